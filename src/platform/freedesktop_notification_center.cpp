/*
 * Shows notifications through D-Bus calls to the desktop service and turns the service's signals
 * back into responses for one handler. initialize stores the categories and the handler,
 * subscribes to the signals and looks for the service's owner; show then sends a request and
 * records the id the daemon answers with. That record lives in two hashes, one by our id and one
 * by the daemon's, which change together in remember, forget and forgetAll. A click reaches the
 * handler only if it comes from the tracked owner and its id is in that record.
 */
#include "freedesktop_notification_center.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// Ten seconds for an answer. A call without one by then comes back as an error message, so the
// waits below end.
constexpr int kCallTimeoutMs = 10000;

QString service()
{
    return QString::fromLatin1(FreedesktopNotificationCenter::kService);
}

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(service(), QString::fromLatin1(FreedesktopNotificationCenter::kPath),
                                          service(), method);
}

QDBusMessage busCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, method);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(Printer print, QObject *parent)
    : FreedesktopNotificationCenter(QDBusConnection::sessionBus(), std::move(print), parent)
{}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus, Printer print, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_print(std::move(print))
{}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

QCoro::Task<> FreedesktopNotificationCenter::initialize(QList<NotificationCategory> categories,
                                                        ResponseHandler onResponse)
{
    // Stored before the bus is looked at and again on each call, so a repeated initialize swaps
    // categories and handler without subscribing anew.
    m_categories = std::move(categories);
    m_onResponse = std::move(onResponse);
    if (!m_bus.isConnected()) {
        reportUnavailable();
        co_return;
    }
    if (!m_signalsConnected) {
        // Connecting twice would deliver every tap twice. The sender is left open here and
        // checked in the slots against the owner we track, so that one rule decides.
        m_signalsConnected = true;
        // The trailing QDBusMessage parameter is how a slot learns which bus name sent the signal.
        m_bus.connect(QString(), QString::fromLatin1(kPath), service(), QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString, QDBusMessage)));
        m_bus.connect(QString(), QString::fromLatin1(kPath), service(), QStringLiteral("NotificationClosed"), this,
                      SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
        m_bus.connect(QString(), QString::fromLatin1(kPath), service(), QStringLiteral("ActivationToken"), this,
                      SLOT(onActivationToken(uint, QString, QDBusMessage)));
        // The watch begins before findServer asks for the owner, so a service that comes or goes
        // from then on is noticed.
        m_watcher = new QDBusServiceWatcher(service(), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &FreedesktopNotificationCenter::onOwnerChanged);
    }
    // The object may be destroyed while the coroutine waits. The pointer lives in the coroutine
    // frame and turns null then, so no member is touched after the wait without checking it.
    QPointer<FreedesktopNotificationCenter> self(this);
    co_await findServer();
    if (!self)
        co_return;
    if (!isAvailable())
        reportUnavailable();
}

QCoro::Task<bool> FreedesktopNotificationCenter::requestPermission()
{
    // The freedesktop service has no permission to ask for.
    co_return true;
}

bool FreedesktopNotificationCenter::isAvailable() const
{
    // A service that is not running still counts when the bus can start it: the first call to it
    // does so.
    return m_bus.isConnected() && (!m_owner.isEmpty() || m_activatable);
}

QCoro::Task<> FreedesktopNotificationCenter::show(NotificationRequest request)
{
    if (!isAvailable())
        throw NotificationError(QStringLiteral("桌面通知服务不可用，通知未显示"));
    QPointer<FreedesktopNotificationCenter> self(this);
    // Asked once per service: onOwnerChanged resets the answer. A failed query leaves it unset, so
    // the next show asks again.
    if (!m_bodyMarkup) {
        co_await readCapabilities();
        if (!self)
            co_return;
    }
    // Unknown capabilities count as markup: an escaped body is at worst shown with entities,
    // an unescaped one could carry links or images into a daemon that renders them.
    const QString body = m_bodyMarkup.value_or(true) ? request.body.toHtmlEscaped() : request.body;
    QVariantMap hints;
    if (request.sound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(kSoundName));
    // Looked up after the wait for the capabilities, since the records may change during it. An id
    // of 0 asks the daemon for a new notification; a known one is replaced in place.
    const auto known = m_shown.constFind(request.id);
    const quint32 replaces = known == m_shown.constEnd() ? 0 : known->daemonId;

    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // Order and integer types must match the Notify signature, hence the explicit qint32. The -1
    // leaves the time on screen to the daemon.
    call << QString::fromLatin1(kApplicationName) << replaces << QString() << request.title << body
         << actionsFor(request.categoryId) << hints << qint32(-1);
    const QDBusPendingCall pending = m_bus.asyncCall(call, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    // An error, a timeout and an answer without an id all end here, before anything is recorded.
    // An earlier record under the same id therefore stays as it was.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw NotificationError(QStringLiteral("显示通知失败: ") + reply.errorMessage());
    // A service the bus started for this call answers before we hear of its name.
    if (m_owner.isEmpty())
        m_owner = reply.service();
    // The id is taken from the answer even for a replacement, because the daemon may have given a
    // new one.
    remember(request.id, reply.arguments().constFirst().toUInt(), request.payload);
}

QCoro::Task<> FreedesktopNotificationCenter::cancel(qint32 id)
{
    const auto known = m_shown.constFind(id);
    if (known == m_shown.constEnd() || m_owner.isEmpty())
        co_return;
    // Copied out first, because forget erases the entry that known points to.
    const quint32 daemonId = known->daemonId;
    // Dropped before the call goes out, so a click arriving during the wait is already ignored.
    forget(id);
    QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
    call << daemonId;
    // The printer is taken before the wait: the centre may be gone when the answer comes.
    const Printer print = m_print;
    const QDBusPendingCall pending = m_bus.asyncCall(call, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // A notification the user or the daemon closed already is what we wanted.
    if (reply.type() == QDBusMessage::ErrorMessage && print)
        print(QStringLiteral("⚠️ [Notification] 关闭通知 ") + QString::number(id)
              + QStringLiteral(" 时服务答复: ") + reply.errorMessage());
}

QCoro::Task<> FreedesktopNotificationCenter::cancelShown()
{
    // The ids are copied before forgetAll empties the hash they come from.
    const QList<quint32> daemonIds = m_byDaemonId.keys();
    forgetAll();
    if (m_owner.isEmpty())
        co_return;
    // No answer is awaited: one already closed is what we wanted.
    for (const quint32 daemonId : daemonIds) {
        QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
        call << daemonId;
        m_bus.send(call);
    }
}

QCoro::Task<std::optional<NotificationResponse>> FreedesktopNotificationCenter::launchDetails()
{
    // The freedesktop service cannot start the client from a notification.
    co_return std::nullopt;
}

void FreedesktopNotificationCenter::onActionInvoked(uint daemonId, const QString &actionKey,
                                                    const QDBusMessage &message)
{
    // Anyone on the bus may emit this signal; only the service we talk to counts.
    if (m_owner.isEmpty() || message.service() != m_owner)
        return;
    // Taken out even if the click is then ignored, so a token goes with one click at most.
    const QString token = m_tokens.take(daemonId);
    const auto ours = m_byDaemonId.constFind(daemonId);
    if (ours == m_byDaemonId.constEnd())
        return;
    std::optional<QString> actionId;
    // The default key leaves actionId empty, which marks a plain tap. Any other key must be the id
    // of an action in one of the categories, not necessarily the one this notification was shown
    // with.
    if (actionKey != QLatin1String(kDefaultActionKey)) {
        bool offered = false;
        for (const NotificationCategory &category : std::as_const(m_categories))
            for (const NotificationAction &action : category.actions)
                offered = offered || action.id == actionKey;
        if (!offered)
            return;
        actionId = actionKey;
    }
    // The response holds its own copies, so the handler may cancel or show notifications without
    // changing what it was given.
    const NotificationResponse response{actionId, m_shown.value(*ours).payload, token};
    // A copy is called, so a handler that leads to another initialize does not replace the
    // function while it runs.
    if (const ResponseHandler handler = m_onResponse)
        handler(response);
}

void FreedesktopNotificationCenter::onActivationToken(uint daemonId, const QString &token, const QDBusMessage &message)
{
    if (m_owner.isEmpty() || message.service() != m_owner || !m_byDaemonId.contains(daemonId))
        return;
    // Kept until the click takes it or the notification is forgotten; a second token for the same
    // id replaces the first.
    m_tokens.insert(daemonId, token);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint daemonId, uint reason, const QDBusMessage &message)
{
    Q_UNUSED(reason);
    if (m_owner.isEmpty() || message.service() != m_owner)
        return;
    // After cancel or cancelShown the record is gone already, and the signal changes nothing.
    const auto ours = m_byDaemonId.constFind(daemonId);
    if (ours != m_byDaemonId.constEnd())
        forget(*ours);
}

// With an empty old owner the records stay: show may already have recorded a notification from a
// service the bus started for that very call, and whose name is announced only here.
void FreedesktopNotificationCenter::onOwnerChanged(const QString &, const QString &oldOwner, const QString &newOwner)
{
    // The daemon's ids mean nothing to the next one.
    if (!oldOwner.isEmpty())
        forgetAll();
    m_owner = newOwner;
    // The next service may treat the body differently, so show has to ask it again.
    m_bodyMarkup.reset();
    if (!isAvailable())
        reportUnavailable();
}

QCoro::Task<> FreedesktopNotificationCenter::findServer()
{
    QPointer<FreedesktopNotificationCenter> self(this);
    QDBusMessage ownerCall = busCall(QStringLiteral("GetNameOwner"));
    ownerCall << service();
    // The bus answers with an error when nobody owns the name. Only then is the second question
    // asked, whether it could start the service.
    const QDBusPendingCall ownerPending = m_bus.asyncCall(ownerCall, kCallTimeoutMs);
    const QDBusMessage owner = co_await ownerPending;
    if (!self)
        co_return;
    if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty()) {
        m_owner = owner.arguments().constFirst().toString();
        co_return;
    }
    const QDBusPendingCall namesPending =
        m_bus.asyncCall(busCall(QStringLiteral("ListActivatableNames")), kCallTimeoutMs);
    const QDBusMessage names = co_await namesPending;
    if (!self)
        co_return;
    m_activatable = names.type() == QDBusMessage::ReplyMessage && !names.arguments().isEmpty()
                    && names.arguments().constFirst().toStringList().contains(service());
}

QCoro::Task<> FreedesktopNotificationCenter::readCapabilities()
{
    QPointer<FreedesktopNotificationCenter> self(this);
    const QDBusPendingCall pending =
        m_bus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    // On failure the value stays unset, which show treats as markup.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_bodyMarkup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

QStringList FreedesktopNotificationCenter::actionsFor(const std::optional<QString> &categoryId) const
{
    // A click on the notification itself is the plain tap; it takes the label of the
    // action that brings the client forward.
    QString defaultLabel;
    // The first foreground action with a title wins, in the order of the categories, whichever
    // category the notification itself has.
    for (const NotificationCategory &category : m_categories)
        for (const NotificationAction &action : category.actions)
            if (defaultLabel.isEmpty() && action.option == NotificationAction::Option::Foreground)
                defaultLabel = action.title;
    // The list alternates key and label, as Notify expects. A category with the one action "reply"
    // titled "Reply" gives four entries: "default", its label, "reply", "Reply". An unknown
    // category id leaves just the first pair.
    QStringList actions{QString::fromLatin1(kDefaultActionKey), defaultLabel};
    if (!categoryId)
        return actions;
    for (const NotificationCategory &category : m_categories) {
        if (category.id != *categoryId)
            continue;
        for (const NotificationAction &action : category.actions)
            actions << action.id << action.title;
    }
    return actions;
}

void FreedesktopNotificationCenter::remember(qint32 id, quint32 daemonId, const QString &payload)
{
    // The old record goes first, so showing an id again neither counts twice towards the limit nor
    // leaves its former daemon id in m_byDaemonId.
    forget(id);
    // The hash has no order of its own, so the smallest order number is searched for. With 500
    // records the oldest is dropped and the new one makes 500 again. The dropped notification may
    // still be on screen, but its clicks are ignored and cancel no longer finds it.
    if (m_shown.size() >= kMaxRecords) {
        auto oldest = m_shown.constBegin();
        for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it)
            if (it->order < oldest->order)
                oldest = it;
        forget(oldest.key());
    }
    // A daemon that ignored replaces_id may have given the id to another of ours.
    if (const auto other = m_byDaemonId.constFind(daemonId); other != m_byDaemonId.constEnd())
        forget(*other);
    // A notification shown again gets a fresh number and so counts as the newest.
    m_shown.insert(id, Shown{daemonId, payload, m_nextOrder++});
    m_byDaemonId.insert(daemonId, id);
}

void FreedesktopNotificationCenter::forget(qint32 id)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // Both removals read the daemon id from the entry, so the entry itself is erased last. An id
    // without a record is ignored above, which lets callers forget without checking.
    m_byDaemonId.remove(it->daemonId);
    m_tokens.remove(it->daemonId);
    m_shown.erase(it);
}

void FreedesktopNotificationCenter::forgetAll()
{
    m_shown.clear();
    m_byDaemonId.clear();
    m_tokens.clear();
}

void FreedesktopNotificationCenter::reportUnavailable() const
{
    if (!m_print)
        return;
    // Tells a missing session bus from a bus that has no notification service.
    if (!m_bus.isConnected())
        m_print(QStringLiteral(
            "⚠️ [Notification] 没有 D-Bus 会话总线：通知不会显示，提醒计划仍会保留"));
    else
        m_print(QStringLiteral(
            "⚠️ [Notification] 会话总线上没有桌面通知服务 (org.freedesktop.Notifications)："
            "通知不会显示，提醒计划仍会保留"));
}
