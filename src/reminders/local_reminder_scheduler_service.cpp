#include "local_reminder_scheduler_service.h"

#include "core/api_service.h"
#include "core/chat_records.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "scheduler_store.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <exception>

namespace {

const QString kServerSyncLabel = QStringLiteral("服务端提醒同步");
const QString kDetectedSyncLabel = QStringLiteral("检测提醒追加同步");

// A tracked notification that is no longer wanted stays while its time lies
// within this day before now or this minute ahead: it may be showing or
// about to show, and cancelling would take it from the user.
constexpr qint64 kKeepPastSecs = 86'400;
constexpr qint64 kKeepAheadSecs = 60;

qint64 floorMSecs(ReminderTime time)
{
    return time.usecs >= 0 ? time.usecs / 1000 : -((-time.usecs + 999) / 1000);
}

// A payload value as notification text: absent and null give the empty text.
QString payloadText(const OrderedJson &payload, const QString &key)
{
    const OrderedJson *value = payload.find(key);
    if (!value || value->isNull())
        return QString();
    return jsonread::valueText(value->toQJson());
}

// The same JSON value, whatever order the keys were written in.
bool samePayload(const OrderedJson &a, const OrderedJson &b)
{
    return a.toQJson() == b.toQJson();
}

} // namespace

// Notification ids with their payloads, in the order they were put in; an id
// put in again keeps its place and takes the new payload.
class LocalReminderSchedulerService::NotificationMap
{
public:
    void put(Notification notification)
    {
        const auto found = m_index.constFind(notification.id);
        if (found != m_index.constEnd()) {
            m_entries[*found] = std::move(notification);
            return;
        }
        m_index.insert(notification.id, m_entries.size());
        m_entries.push_back(std::move(notification));
    }

    const Notification *find(qint64 id) const
    {
        const auto found = m_index.constFind(id);
        return found == m_index.constEnd() ? nullptr : &m_entries[*found];
    }

    bool contains(qint64 id) const { return m_index.contains(id); }

    void remove(qint64 id)
    {
        const auto found = m_index.constFind(id);
        if (found == m_index.constEnd())
            return;
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(*found));
        m_index.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].id, i);
    }

    const std::vector<Notification> &entries() const { return m_entries; }
    qsizetype size() const { return qsizetype(m_entries.size()); }

    std::vector<TrackedNotification> asTracked() const
    {
        std::vector<TrackedNotification> tracked;
        tracked.reserve(m_entries.size());
        for (const Notification &entry : m_entries)
            tracked.push_back(TrackedNotification{entry.id, entry.payload});
        return tracked;
    }

private:
    std::vector<Notification> m_entries;
    QHash<qint64, std::size_t> m_index;
};

LocalReminderSchedulerService &LocalReminderSchedulerService::instance()
{
    // Lives for the whole run, like the services it uses.
    // The zone is read at each sync: a zone changed while the client runs counts from the next one.
    static auto *const service = new LocalReminderSchedulerService(
        &ApiService::instance(), &NotificationService::instance(), std::make_shared<SettingsPreferenceStore>(),
        &Clock::system(), ZoneSource([] { return QTimeZone::systemTimeZone(); }));
    return *service;
}

LocalReminderSchedulerService::LocalReminderSchedulerService(ApiService *api, NotificationService *notifications,
                                                             std::shared_ptr<PreferenceStore> preferences,
                                                             const Clock *clock, ZoneSource zone, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_notifications(notifications)
    , m_preferences(std::move(preferences))
    , m_clock(clock ? clock : &Clock::system())
    , m_zoneSource(std::move(zone))
    , m_zone(m_zoneSource())
    , m_occurrences(m_zone)
{
    Q_ASSERT(m_api && m_notifications && m_preferences);
}

LocalReminderSchedulerService::LocalReminderSchedulerService(ApiService *api, NotificationService *notifications,
                                                             std::shared_ptr<PreferenceStore> preferences,
                                                             const Clock *clock, QTimeZone zone, QObject *parent)
    : LocalReminderSchedulerService(api, notifications, std::move(preferences), clock,
                                    ZoneSource([zone] { return zone; }), parent)
{}

void LocalReminderSchedulerService::followZone()
{
    QTimeZone zone = m_zoneSource();
    if (zone == m_zone)
        return;
    m_zone = std::move(zone);
    m_occurrences = ReminderOccurrences(m_zone);
}

LocalReminderSchedulerService::~LocalReminderSchedulerService() = default;

QCoro::Task<> LocalReminderSchedulerService::syncFromServer()
{
    QPointer<LocalReminderSchedulerService> self(this);
    SerialTurnQueue::Turn turn = co_await m_turns.next();
    if (!turn || !self)
        co_return;
    co_await fetchAndSync();
}

QCoro::Task<> LocalReminderSchedulerService::syncPersistedReminders(QList<QJsonObject> reminders)
{
    QPointer<LocalReminderSchedulerService> self(this);
    SerialTurnQueue::Turn turn = co_await m_turns.next();
    if (!turn || !self)
        co_return;
    co_await syncRecords(std::move(reminders));
}

QCoro::Task<bool> LocalReminderSchedulerService::scheduleDetectedReminders(QList<DetectedReminder> reminders)
{
    QPointer<LocalReminderSchedulerService> self(this);
    SerialTurnQueue::Turn turn = co_await m_turns.next();
    if (!turn || !self)
        co_return false;
    co_return co_await scheduleDetected(std::move(reminders));
}

QCoro::Task<> LocalReminderSchedulerService::restoreForBackground()
{
    QPointer<LocalReminderSchedulerService> self(this);
    SerialTurnQueue::Turn turn = co_await m_turns.next();
    if (!turn || !self)
        co_return;
    co_await restore();
}

QCoro::Task<> LocalReminderSchedulerService::suspendForForeground()
{
    // Touches no schedule, so it need not wait for a running sync.
    print(QStringLiteral("ℹ️ [提醒同步] App 在前台，保留已排程的本地系统通知"));
    co_return;
}

QCoro::Task<> LocalReminderSchedulerService::fetchAndSync()
{
    QPointer<LocalReminderSchedulerService> self(this);
    QList<QJsonObject> reminders = co_await m_api->getReminders();
    if (!self)
        co_return;
    saveCachedReminders(reminders);
    co_await syncRecords(std::move(reminders));
}

QCoro::Task<> LocalReminderSchedulerService::syncRecords(QList<QJsonObject> reminders)
{
    QPointer<LocalReminderSchedulerService> self(this);
    followZone();
    const bool appMode = mode() == QLatin1String(kAppMode);
    NotificationMap tracked = loadTracked();
    if (!appMode) {
        co_await clearTracked(std::move(tracked));
        if (!self)
            co_return;
        print(QStringLiteral("⏭️ [提醒同步] 当前不是 App 提醒模式，已清理本地提醒通知"));
        co_return;
    }
    co_await m_notifications->initialize();
    if (!self)
        co_return;
    CandidateSelection selection = m_occurrences.earliestServerCandidates(reminders, ReminderTime::now(*m_clock));
    co_await applyCandidates(std::move(selection.candidates), selection.candidateCount, kServerSyncLabel,
                             reminders.size(), std::move(tracked));
}

QCoro::Task<bool> LocalReminderSchedulerService::scheduleDetected(QList<DetectedReminder> reminders)
{
    QPointer<LocalReminderSchedulerService> self(this);
    if (mode() != QLatin1String(kAppMode))
        co_return false;
    followZone();
    co_await m_notifications->initialize();
    if (!self)
        co_return false;
    NotificationMap tracked = loadTracked();
    const ReminderTime now = ReminderTime::now(*m_clock);
    std::vector<ReminderCandidate> candidates = m_occurrences.trackedToCandidates(tracked.asTracked());
    for (const DetectedReminder &reminder : reminders) {
        std::vector<ReminderCandidate> found = m_occurrences.detectedReminderCandidates(reminder, now);
        candidates.insert(candidates.end(), std::make_move_iterator(found.begin()),
                          std::make_move_iterator(found.end()));
    }
    CandidateSelection selection = ReminderOccurrences::selectEarliest(std::move(candidates));
    // The server's list kept for the switch to the background lacks these
    // (the server made them with its reply): rebuilt from it, the schedule
    // would cancel them, so that switch asks the server instead.
    if (!reminders.isEmpty())
        m_preferences->remove(QString::fromLatin1(kCachedRemindersKey));
    co_await applyCandidates(std::move(selection.candidates), selection.candidateCount, kDetectedSyncLabel,
                             reminders.size(), std::move(tracked));
    co_return bool(self);
}

QCoro::Task<> LocalReminderSchedulerService::restore()
{
    QPointer<LocalReminderSchedulerService> self(this);
    // The server's list first: the one kept from the last sync here misses
    // what was added, changed or deleted since on another device, and may be
    // another user's of this desktop. No push covers a desktop in the
    // background. The kept list stands in while the server cannot answer.
    QList<QJsonObject> reminders;
    std::exception_ptr unreachable;
    try {
        reminders = co_await m_api->getReminders();
    } catch (const std::exception &) {
        unreachable = std::current_exception();
    }
    if (!self)
        co_return;
    if (!unreachable) {
        saveCachedReminders(reminders);
        co_await syncRecords(std::move(reminders));
        if (!self)
            co_return;
        print(QStringLiteral("✅ [提醒同步] App 进入后台，已从服务器恢复本地通知"));
        co_return;
    }
    QList<QJsonObject> cached = loadCachedReminders();
    if (cached.isEmpty())
        std::rethrow_exception(unreachable);
    co_await syncRecords(std::move(cached));
    if (!self)
        co_return;
    print(QStringLiteral("✅ [提醒同步] App 进入后台，已基于缓存恢复本地通知"));
}

QCoro::Task<> LocalReminderSchedulerService::applyCandidates(std::vector<ReminderCandidate> selected,
                                                             qsizetype candidateCount, QString sourceLabel,
                                                             qsizetype sourceCount, NotificationMap tracked)
{
    QPointer<LocalReminderSchedulerService> self(this);
    // Kept apart so what was done can still be recorded if the service goes away.
    const std::shared_ptr<PreferenceStore> preferences = m_preferences;

    NotificationMap wanted;
    for (ReminderCandidate &candidate : selected)
        wanted.put(Notification{candidate.notificationId, std::move(candidate.payload), candidate.occurrence});

    const QHash<qint32, qint64> pending = co_await m_notifications->getPendingNotificationTimes();
    if (!self)
        co_return;
    const ReminderTime now = ReminderTime::now(*m_clock);

    // What stands scheduled by us as the run goes on: if it stops part-way,
    // this is recorded instead of the wanted map, so every notification it
    // placed stays tracked and one it failed to cancel is cancelled later.
    NotificationMap record = tracked;
    int scheduled = 0;
    int reused = 0;
    int cancelled = 0;
    bool gone = false;
    std::exception_ptr failure;
    try {
        for (const Notification &old : tracked.entries()) {
            if (wanted.contains(old.id))
                continue;
            const OrderedJson *remindTime = old.payload.find(QStringLiteral("remind_time"));
            const std::optional<ReminderTime> time =
                remindTime ? m_occurrences.parseDateTime(remindTime->toQJson()) : std::nullopt;
            if (time && *time > now.addSecs(-kKeepPastSecs) && *time < now.addSecs(kKeepAheadSecs)) {
                wanted.put(Notification{old.id, old.payload, time});
                continue;
            }
            QCoro::Task<> cancelling = m_notifications->cancelNotification(qint32(old.id));
            co_await std::move(cancelling);
            record.remove(old.id);
            ++cancelled;
            if (!self) {
                gone = true;
                break;
            }
        }
        for (std::size_t i = 0; !gone && i < wanted.entries().size(); ++i) {
            const Notification &entry = wanted.entries()[i];
            if (!entry.time)
                continue; // stays tracked, nothing to schedule
            // Due (or shown) already while still tracked unchanged: it has had its turn.
            // A future one goes in again when it is no longer pending (it was
            // removed) or pending at another instant (its wall-clock time now
            // stands for another moment: the time zone changed).
            const Notification *old = tracked.find(entry.id);
            const auto placed = pending.constFind(qint32(entry.id));
            if (old && samePayload(old->payload, entry.payload)
                && (*entry.time <= now || (placed != pending.constEnd() && *placed == floorMSecs(*entry.time)))) {
                ++reused;
                continue;
            }
            // The instant is taken at the call: a just-missed occurrence goes
            // out a second from now, not at a moment already past. The
            // notification service counts whole milliseconds.
            const ReminderTime callNow = ReminderTime::now(*m_clock);
            ReminderTime at = ReminderOccurrences::deliveryTime(*entry.time, callNow);
            if (floorMSecs(at) <= floorMSecs(callNow))
                at = callNow.addSecs(1);
            QCoro::Task<> scheduling =
                m_notifications->scheduleNotification(entry.id, payloadText(entry.payload, QStringLiteral("title")),
                                                      payloadText(entry.payload, QStringLiteral("content")),
                                                      QString::fromUtf8(entry.payload.toJson()), at.toDateTime(m_zone));
            co_await std::move(scheduling);
            record.put(entry);
            ++scheduled;
            if (!self)
                gone = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (keepPartialRecord(*preferences, record, failure, gone))
        co_return;

    saveTracked(*preferences, wanted);
    print(QStringLiteral("✅ [提醒同步] ") + sourceLabel + QStringLiteral("完成: 服务端提醒=")
          + QString::number(sourceCount) + QStringLiteral(", 候选排程=") + QString::number(candidateCount)
          + QStringLiteral(", 实际排程=") + QString::number(wanted.size()) + QStringLiteral(", 新安排=")
          + QString::number(scheduled) + QStringLiteral(", 复用=") + QString::number(reused) + QStringLiteral(", 取消=")
          + QString::number(cancelled));
    if (wanted.size() < candidateCount)
        print(QStringLiteral(
                  "⚠️ [提醒同步] 候选排程超出系统承载上限，已按最近时间均衡保留 ")
              + QString::number(wanted.size()) + QStringLiteral(" 条本地提醒"));
}

QCoro::Task<> LocalReminderSchedulerService::clearTracked(NotificationMap tracked)
{
    QPointer<LocalReminderSchedulerService> self(this);
    const std::shared_ptr<PreferenceStore> preferences = m_preferences;
    NotificationMap record = tracked;
    bool gone = false;
    std::exception_ptr failure;
    try {
        for (const Notification &entry : tracked.entries()) {
            QCoro::Task<> cancelling = m_notifications->cancelNotification(qint32(entry.id));
            co_await std::move(cancelling);
            record.remove(entry.id);
            if (!self) {
                gone = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The ones not cancelled stay tracked, so a later run can still cancel them.
    if (keepPartialRecord(*preferences, record, failure, gone))
        co_return;
    preferences->remove(QString::fromLatin1(kTrackedNotificationsKey));
}

QString LocalReminderSchedulerService::mode() const
{
    return m_preferences->value(QString::fromLatin1(kModeKey)).value_or(QString::fromLatin1(kAppMode));
}

LocalReminderSchedulerService::NotificationMap LocalReminderSchedulerService::loadTracked() const
{
    const std::optional<QString> text = m_preferences->value(QString::fromLatin1(kTrackedNotificationsKey));
    if (!text || text->isEmpty())
        return {};
    QString error;
    const std::optional<std::vector<TrackedNotification>> entries = schedulerstore::readTracked(*text, &error);
    if (!entries) {
        print(QStringLiteral("⚠️ [提醒同步] 解析本地通知跟踪信息失败: ") + error);
        return {};
    }
    NotificationMap tracked;
    for (const TrackedNotification &entry : *entries)
        tracked.put(Notification{entry.notificationId, entry.payload, std::nullopt});
    return tracked;
}

bool LocalReminderSchedulerService::keepPartialRecord(PreferenceStore &preferences, const NotificationMap &record,
                                                      std::exception_ptr failure, bool gone)
{
    if (!failure && !gone)
        return false;
    saveTracked(preferences, record);
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void LocalReminderSchedulerService::saveTracked(PreferenceStore &preferences, const NotificationMap &tracked)
{
    preferences.setValue(QString::fromLatin1(kTrackedNotificationsKey),
                         schedulerstore::writeTracked(tracked.asTracked()));
}

QList<QJsonObject> LocalReminderSchedulerService::loadCachedReminders() const
{
    const std::optional<QString> text = m_preferences->value(QString::fromLatin1(kCachedRemindersKey));
    if (!text || text->isEmpty())
        return {};
    QString error;
    std::optional<QList<QJsonObject>> reminders = schedulerstore::readCachedReminders(*text, &error);
    if (!reminders) {
        print(QStringLiteral("⚠️ [提醒同步] 解析缓存提醒失败: ") + error);
        return {};
    }
    return std::move(*reminders);
}

void LocalReminderSchedulerService::saveCachedReminders(const QList<QJsonObject> &reminders) const
{
    m_preferences->setValue(QString::fromLatin1(kCachedRemindersKey), schedulerstore::writeCachedReminders(reminders));
}
