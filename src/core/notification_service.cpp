/*
 * Shows notifications through a NotificationCenter, either at once or when an entry of the stored
 * schedule falls due, and passes taps on to the callbacks. The timers call runDueCheck(), which
 * starts checkDueNotifications(): it takes the due entries out of the schedule, rearms the timers
 * and shows the entries one after another. Whatever changes the schedule must call armTimers()
 * afterwards, so that the timers fit the entries left. The service may be destroyed while a
 * coroutine is suspended, so those that use members after a co_await first test a QPointer to it.
 */
#include "notification_service.h"

#include "api_error.h"
#include "api_service.h"
#include "async.h"
#include "json_read.h"
#include "log_service.h"
#include "platform/clock.h"
#include "platform/freedesktop_notification_center.h"
#include "platform/notification_center.h"
#include "platform/timer_factory.h"

#include <QDir>
#include <QLocale>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Of the notifications that fell due together (after the client was away or
// the machine asleep), those of the same words, one reminder's occurrences,
// show once: the latest of them, in the order they fell due.
QList<NotificationSchedule::Entry> latestOfEachText(const QList<NotificationSchedule::Entry> &due)
{
    // The input is sorted earliest first, so walking backwards meets the latest of each text
    // first, and prepending restores the order. From A at 900, B at 950 and A at 1000, the result
    // is B at 950, A at 1000.
    QList<NotificationSchedule::Entry> kept;
    QSet<QPair<QString, QString>> seen;
    for (auto entry = due.crbegin(); entry != due.crend(); ++entry) {
        // Only title and body are compared. Entries that differ just in payload count as the same,
        // and the payload of the latest is the one kept.
        if (seen.contains({entry->title, entry->body})) {
            print(QStringLiteral("⏭️ [Notification] 同一提醒的较早通知不再显示: ")
                  + QString::number(entry->id));
            continue;
        }
        seen.insert({entry->title, entry->body});
        kept.prepend(*entry);
    }
    return kept;
}

const QString kSettingsFailureLine = QStringLiteral("⚠️ 获取用户设置失败: ");

// Used twice: initialize() registers these actions with the center, and bringsForward() looks up
// their option when one is chosen. An action added here therefore needs no change there.
QList<NotificationCategory> reminderCategories()
{
    using Option = NotificationAction::Option;
    return {NotificationCategory{QString::fromLatin1(NotificationService::kCategoryId),
                                 {NotificationAction{QString::fromLatin1(NotificationService::kDismissActionId),
                                                     QStringLiteral("关闭"), Option::Destructive},
                                  NotificationAction{QString::fromLatin1(NotificationService::kOpenActionId),
                                                     QStringLiteral("打开助理"), Option::Foreground}}}};
}

// A plain tap, or an action offered as one that brings the application forward.
bool bringsForward(const std::optional<QString> &actionId)
{
    if (!actionId)
        return true;
    for (const NotificationCategory &category : reminderCategories())
        for (const NotificationAction &action : category.actions)
            if (action.id == *actionId)
                return action.option == NotificationAction::Option::Foreground;
    // An action id that is not in the categories does not raise the application, though its
    // payload still reaches the tap callback.
    return false;
}

// A double as the console has always shown it: shortest form, "1.0" for whole numbers.
QString volumeText(double volume)
{
    QString text = QString::number(volume, 'g', QLocale::FloatingPointShortest);
    // 1 gives "1" and becomes "1.0", while 0.7 stays "0.7". Text with an exponent is left alone,
    // since ".0" after it would not be a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

NotificationService &NotificationService::instance()
{
    // Built on the first call, and the language makes that initialization safe between threads.
    // The object is held by a plain pointer and not deleted, so its destructor does not run during
    // static teardown.
    static NotificationService *const service = [] {
        auto *center = new FreedesktopNotificationCenter(print);
        auto *created = new NotificationService(Setup{center, defaultScheduleFilePath(), &Clock::system(),
                                                      [] { return ApiService::instance().getUserSettings(); },
                                                      TimerFactory::system()});
        // The constructor needs the center before the service exists, so the parent link, which
        // hands over ownership, can only be set afterwards.
        center->setParent(created);
        return created;
    }();
    return *service;
}

NotificationService::NotificationService(QObject *parent)
    : NotificationService(Setup{}, parent)
{}

NotificationService::NotificationService(Setup setup, QObject *parent)
    : QObject(parent)
    , m_center(setup.center)
    , m_clock(setup.clock ? setup.clock : &Clock::system())
    , m_userSettings(std::move(setup.userSettings))
    , m_schedule(std::move(setup.scheduleFilePath))
    , m_timers(setup.timers ? std::move(setup.timers) : TimerFactory::system())
{
    m_schedule.load();
    // Must come before startNextDue(0): armTimers() sets or clears m_nextDue itself and would
    // replace the immediate check with a later one.
    armTimers();
    // What fell due while the client was not running is shown once, right after start.
    if (m_schedule.hasDue(m_clock->currentMSecsSinceEpoch()))
        startNextDue(0);
}

NotificationService::~NotificationService() = default;

QString NotificationService::defaultScheduleFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("notification_schedule_v1.json"));
}

qint32 NotificationService::idForInstant(qint64 msecsSinceEpoch)
{
    // Milliseconds are dropped, so two notifications shown within the same second get the same id.
    // 1700000000999 gives 1700000000, and second 2147483648 wraps to -2147483648.
    const qint64 seconds = msecsSinceEpoch / 1000;
    return static_cast<qint32>(static_cast<quint32>(seconds));
}

QCoro::Task<> NotificationService::initialize()
{
    if (m_initialized)
        co_return;
    QPointer<NotificationService> self(this);
    if (m_center) {
        NotificationCenter *center = m_center;
        // The center is not owned and may outlive the service, so the handler holds a QPointer and
        // ignores responses that come after the service is gone.
        NotificationCenter::ResponseHandler onResponse = [self](const NotificationResponse &response) {
            if (self)
                self->onNotificationTapped(response);
        };
        // Arguments are bound outside the co_await: g++ 12 may destroy temporaries of an
        // awaited expression twice.
        QCoro::Task<> registering = center->initialize(reminderCategories(), std::move(onResponse));
        co_await std::move(registering);
        if (!self)
            co_return;
        // The answer does not change what we do.
        (void)co_await center->requestPermission();
        if (!self)
            co_return;
    }
    // Set only after both awaits, so an exception from either leaves it false and the next call
    // starts over. Without a center it is set straight away, and showNotification() reports the
    // lack later.
    m_initialized = true;
    print(QStringLiteral("✅ 通知服务已初始化"));
}

// The texts are taken by value because the coroutine may outlive the caller's arguments; a
// reference could dangle after the first suspension.
QCoro::Task<> NotificationService::showNotification(QString title, QString body, QString payload)
{
    QPointer<NotificationService> self(this);
    if (!m_initialized) {
        co_await initialize();
        if (!self)
            co_return;
    }
    // A failing settings call does not stop the notification: readUserSound() prints the failure
    // and gives the defaults.
    const UserSound sound = co_await readUserSound();
    if (!self)
        co_return;
    if (!m_center)
        throw NotificationError(QStringLiteral("没有可用的通知服务，通知未显示"));
    // The title is copied where the other texts are moved, because the line printed at the end
    // still needs it.
    NotificationRequest request{idForInstant(m_clock->currentMSecsSinceEpoch()),
                                title,
                                std::move(body),
                                std::move(payload),
                                QString::fromLatin1(kCategoryId),
                                sound.type};
    QCoro::Task<> showing = m_center->show(std::move(request));
    co_await std::move(showing);
    if (!self)
        co_return;
    print(QStringLiteral("✅ 已显示通知: ") + title + QStringLiteral(", 声音: ") + sound.type
          + QStringLiteral(".aiff, 音量设置: ") + sound.volume + QStringLiteral(" (由系统控制)"));
}

QCoro::Task<> NotificationService::scheduleNotification(qint64 id, QString title, QString body, QString payload,
                                                        QDateTime scheduledTime)
{
    QPointer<NotificationService> self(this);
    if (!m_initialized) {
        co_await initialize();
        if (!self)
            co_return;
    }
    // Tested at 64 bits, before the narrowing cast in the add() call below could wrap the value
    // into another entry's id.
    if (id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
        throw NotificationError(QStringLiteral("通知 id 必须是 32 位整数: %1").arg(id));
    if (!scheduledTime.isValid())
        throw NotificationError(QStringLiteral("通知时间无效"));
    const qint64 due = scheduledTime.toMSecsSinceEpoch();
    // An instant equal to now is refused as well. The check comes after initialize(), so time
    // spent waiting there counts against the caller's instant.
    if (due <= m_clock->currentMSecsSinceEpoch())
        throw NotificationError(QStringLiteral("通知时间必须在将来: ")
                                + scheduledTime.toUTC().toString(Qt::ISODateWithMs));
    // When the file cannot be saved this throws and armTimers() is not reached. That is sound, as
    // the schedule is then unchanged and the running timers still fit it.
    m_schedule.add({qint32(id), std::move(title), std::move(body), std::move(payload), due});
    armTimers();
}

QCoro::Task<> NotificationService::cancelNotification(qint32 id)
{
    // The pending entry goes first, so it cannot fall due while the center's cancel is awaited. If
    // the schedule cannot be saved this throws, and a shown notification stays open.
    m_schedule.remove(id);
    armTimers();
    if (m_center)
        co_await m_center->cancel(id);
}

QCoro::Task<> NotificationService::closeShownNotifications()
{
    if (m_center)
        co_await m_center->cancelShown();
}

QCoro::Task<QSet<qint32>> NotificationService::getPendingNotificationIds()
{
    QPointer<NotificationService> self(this);
    if (!m_initialized) {
        co_await initialize();
        if (!self)
            co_return {};
    }
    // The ids come from our own schedule and not from the center, so notifications already shown
    // are not among them.
    co_return m_schedule.ids();
}

QCoro::Task<QHash<qint32, qint64>> NotificationService::getPendingNotificationTimes()
{
    QPointer<NotificationService> self(this);
    if (!m_initialized) {
        co_await initialize();
        if (!self)
            co_return {};
    }
    co_return m_schedule.dueTimes();
}

QCoro::Task<std::optional<QString>> NotificationService::getNotificationAppLaunchDetails()
{
    // A payload handed over through setLaunchPayload() wins, and the center is then not asked. It
    // is not cleared, so a repeated call gives the same answer.
    std::optional<QString> payload = m_launchPayload;
    if (!payload && m_center) {
        QPointer<NotificationService> self(this);
        const std::optional<NotificationResponse> launch = co_await m_center->launchDetails();
        if (!self || !launch)
            co_return std::nullopt;
        // A launch without payload becomes an empty text and then the fallback payload below.
        // nullopt thus keeps one meaning for the caller: no notification started the application.
        payload = launch->payload.value_or(QString());
    }
    if (!payload)
        co_return std::nullopt;
    if (payload->isEmpty())
        payload = QString::fromLatin1(kFallbackPayload);
    print(QStringLiteral("📱 App由通知启动，payload: ") + *payload);
    co_return payload;
}

void NotificationService::deliverTap(const QString &payload)
{
    onNotificationTapped(NotificationResponse{std::nullopt, payload, QString()});
}

void NotificationService::onNotificationTapped(const NotificationResponse &response)
{
    QString payload = response.payload.value_or(QString());
    if (payload.isEmpty())
        payload = QString::fromLatin1(kFallbackPayload);
    print(QStringLiteral("📱 用户点击了通知: ") + payload);
    print(QStringLiteral("📱 操作ID: ") + response.actionId.value_or(QStringLiteral("null")));
    // Closing ends here: neither the foreground request nor the tap callback runs.
    if (response.actionId == QLatin1String(kDismissActionId)) {
        print(QStringLiteral("📱 用户选择关闭通知"));
        return;
    }
    if (m_foreground && bringsForward(response.actionId))
        m_foreground(response.activationToken);
    if (m_onTap)
        m_onTap(payload);
}

// Gives the default sound when there is no source, or when the call fails or reports no success.
QCoro::Task<NotificationService::UserSound> NotificationService::readUserSound()
{
    if (!m_userSettings)
        co_return UserSound{};
    // A copy is kept in the coroutine frame, so the callable stays alive while its task is
    // awaited, even if setUserSettingsSource() replaces the member or the service is destroyed. No
    // member is used after the await, so no QPointer is needed.
    const SettingsSource source = m_userSettings;
    QJsonObject result;
    QString failure;
    try {
        result = co_await source();
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!failure.isEmpty()) {
        print(kSettingsFailureLine + failure);
        co_return UserSound{};
    }
    // Only a JSON true passes. A missing value, 1 or "true" gives the defaults without printing a
    // line.
    if (result.value(QStringLiteral("success")) != QJsonValue(true))
        co_return UserSound{};
    const QJsonValue settingsValue = result.value(QStringLiteral("settings"));
    if (!settingsValue.isObject()) {
        print(kSettingsFailureLine + QStringLiteral("\"settings\" 不是对象"));
        co_return UserSound{};
    }
    const QJsonObject settings = settingsValue.toObject();
    UserSound sound;
    // The type has its own try block, so an unreadable one falls back alone and the volume is
    // still read.
    try {
        sound.type = jsonread::optString(settings, QStringLiteral("reminder_sound_type")).value_or(sound.type);
    } catch (const ApiError &error) {
        print(kSettingsFailureLine + error.description());
        sound.type = UserSound{}.type;
    }
    // The volume arrives as text: " 1 " is trimmed, parsed and kept as "1.0". An unusable one
    // returns all the defaults, so a type read just before is not used either.
    try {
        const QString text =
            jsonread::optString(settings, QStringLiteral("reminder_sound_volume")).value_or(UserSound{}.volume);
        bool ok = false;
        const double volume = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(volume))
            throw ApiError::fault(QStringLiteral("FormatException: Invalid double ") + text);
        sound.volume = volumeText(volume);
    } catch (const ApiError &error) {
        print(kSettingsFailureLine + error.description());
        co_return UserSound{};
    }
    co_return sound;
}

QCoro::Task<> NotificationService::checkDueNotifications()
{
    if (!m_center)
        co_return; // kept: nothing could show them
    QPointer<NotificationService> self(this);
    if (!m_initialized) {
        co_await initialize();
        if (!self)
            co_return;
    }
    // This has to be tested before takeDue(), which removes the entries it gives; taking them with
    // nothing to show them would lose them.
    if (!m_center->isAvailable())
        co_return; // kept until a notification service appears
    // The entries leave the schedule before the first show() is awaited, so a check started by a
    // timer in the meantime cannot pick them up again.
    const QList<NotificationSchedule::Entry> due =
        latestOfEachText(m_schedule.takeDue(m_clock->currentMSecsSinceEpoch()));
    // Rearmed before the loop, so a slow show() does not hold up the timer for the next entry.
    armTimers();
    for (const NotificationSchedule::Entry &entry : due) {
        QString failure;
        try {
            // Unlike showNotification(), this passes neither a category nor a sound type.
            QCoro::Task<> showing = m_center->show(
                NotificationRequest{entry.id, entry.title, entry.body, entry.payload, std::nullopt, std::nullopt});
            co_await std::move(showing);
        } catch (const std::exception &error) {
            // Caught for each entry, so one failure does not keep the rest from being shown. The
            // failed entry is not put back into the schedule.
            failure = describeFailure(error);
        }
        if (!self)
            co_return;
        if (failure.isEmpty())
            print(QStringLiteral("✅ [Notification] 到时的提醒通知已显示: ") + QString::number(entry.id));
        else
            print(QStringLiteral("❌ [Notification] 到时的提醒通知未能显示: ") + QString::number(entry.id)
                  + QStringLiteral(", ") + failure);
    }
}

// Brings both timers in line with the schedule. It can be called after every change, whether or
// not timers are running.
void NotificationService::armTimers()
{
    if (m_schedule.isEmpty()) {
        m_periodicCheck.reset();
        m_nextDue.reset();
        return;
    }
    // A running periodic check is left alone; restarting it on every change would keep pushing its
    // next run back. The handles are members, so the callbacks that capture `this` are held by the
    // service itself.
    if (!m_periodicCheck)
        m_periodicCheck =
            m_timers->startPeriodic(std::chrono::milliseconds(kDueCheckIntervalMs), [this] { runDueCheck(); });
    const qint64 now = m_clock->currentMSecsSinceEpoch();
    // The wait is capped at the check interval. An entry 90 s away gives a 60 s timer; the check
    // it runs finds nothing due and arms again for the remaining 30 s. Entries already due are not
    // counted here and are left to the periodic check.
    if (const std::optional<qint64> next = m_schedule.nextDueAfter(now))
        startNextDue(std::min<qint64>(*next - now, kDueCheckIntervalMs));
    else
        m_nextDue.reset();
}

void NotificationService::startNextDue(qint64 delayMs)
{
    // Replacing a running handle cancels it; that may happen inside its own callback.
    m_nextDue = m_timers->startSingleShot(std::chrono::milliseconds(delayMs), [this] { runDueCheck(); });
}

void NotificationService::runDueCheck()
{
    // A timer callback cannot await, so the coroutine is started detached, with a label naming the
    // task.
    runDetached(checkDueNotifications(), QStringLiteral("到时提醒通知检查"));
}
