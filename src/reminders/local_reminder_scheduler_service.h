#pragma once

#include "reminder_occurrences.h"
#include "serial_turn_queue.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApiService;
class Clock;
class NotificationService;
class PreferenceStore;
struct DetectedReminder;

// Keeps the system's scheduled local notifications in line with the user's
// reminders, and is the only code that schedules reminder notifications. It
// turns the server's list (or the reminders found in a chat reply) into the
// notifications of their coming occurrences, keeps the earliest 60, and
// reconciles them with what it scheduled before. What it scheduled is tracked
// in the preferences, so it only ever cancels its own notifications; the last
// server list is kept there for a switch to the background while the server
// cannot answer. The device
// setting "reminder_mode" other than "app" switches it off.
//
// Its entry points take turns: one that is called while another runs starts
// when the earlier ones have finished, so none works on a tracked list that
// another is rewriting.
class LocalReminderSchedulerService : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kModeKey = "reminder_mode";
    static constexpr auto kCachedRemindersKey = "cached_server_reminders_v1";
    static constexpr auto kTrackedNotificationsKey = "tracked_local_reminder_notifications_v2";
    static constexpr auto kAppMode = "app";

    // The time zone that reminders' wall-clock times are read in, asked at every sync.
    using ZoneSource = std::function<QTimeZone()>;

    // The desktop service over the process-wide server client and
    // notifications, in the system's time zone of the moment.
    static LocalReminderSchedulerService &instance();
    LocalReminderSchedulerService(ApiService *api, NotificationService *notifications,
                                  std::shared_ptr<PreferenceStore> preferences, const Clock *clock, ZoneSource zone,
                                  QObject *parent = nullptr);
    // Always in `zone`.
    LocalReminderSchedulerService(ApiService *api, NotificationService *notifications,
                                  std::shared_ptr<PreferenceStore> preferences, const Clock *clock, QTimeZone zone,
                                  QObject *parent = nullptr);
    ~LocalReminderSchedulerService() override;

    // Fetches the server's list, caches it and reconciles the schedule with
    // it. A failed fetch changes nothing and reaches the caller.
    QCoro::Task<> syncFromServer();
    // Reconciles the schedule with a given list of server reminder maps.
    QCoro::Task<> syncPersistedReminders(QList<QJsonObject> reminders);
    // Adds the occurrences of reminders found in a chat reply to the tracked
    // ones, without a fetch; does nothing outside the "app" mode. True when
    // the schedule took them (false in any other mode).
    QCoro::Task<bool> scheduleDetectedReminders(QList<DetectedReminder> reminders);
    // The application goes to the background: rebuilds the schedule from the
    // server's list, or from the cached one while the server cannot answer.
    QCoro::Task<> restoreForBackground();
    // The application is in the foreground: the schedule stays as it is.
    QCoro::Task<> suspendForForeground();

private:
    struct Notification
    {
        qint64 id = 0;
        OrderedJson payload;
        std::optional<ReminderTime> time; // the occurrence it stands for
    };
    class NotificationMap;

    QCoro::Task<> fetchAndSync();
    QCoro::Task<> syncRecords(QList<QJsonObject> reminders);
    QCoro::Task<bool> scheduleDetected(QList<DetectedReminder> reminders);
    QCoro::Task<> restore();
    QCoro::Task<> applyCandidates(std::vector<ReminderCandidate> selected, qsizetype candidateCount,
                                  QString sourceLabel, qsizetype sourceCount, NotificationMap tracked);
    QCoro::Task<> clearTracked(NotificationMap tracked);

    // Takes the zone of this moment for the sync that starts.
    void followZone();
    QString mode() const;
    NotificationMap loadTracked() const;
    QList<QJsonObject> loadCachedReminders() const;
    void saveCachedReminders(const QList<QJsonObject> &reminders) const;
    static void saveTracked(PreferenceStore &preferences, const NotificationMap &tracked);
    // After a run that failed or lost its service: keeps what really stands,
    // then lets the failure go on. Gives true when the run must stop there.
    static bool keepPartialRecord(PreferenceStore &preferences, const NotificationMap &record,
                                  std::exception_ptr failure, bool gone);

    ApiService *m_api = nullptr;
    NotificationService *m_notifications = nullptr;
    std::shared_ptr<PreferenceStore> m_preferences;
    const Clock *m_clock = nullptr;
    ZoneSource m_zoneSource;
    QTimeZone m_zone;
    ReminderOccurrences m_occurrences;
    SerialTurnQueue m_turns;
};
