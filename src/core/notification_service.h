#pragma once

#include "notification_schedule.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class NotificationCenter;
class TimerFactory;
class TimerHandle;
struct NotificationResponse;

// The one local-notification service: registers the reminder category and
// asks for permission once, shows a notification now with the user's sound,
// keeps scheduled notifications (in its own file, since the desktop service
// has no schedule) and shows them when they fall due, cancels, lists the
// pending ids, gives the launching notification's payload, and hands a
// tapped notification's payload to the one tap callback, bringing the
// application forward first when the tap asks for it.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    using TapCallback = std::function<void(const QString &payload)>;
    // Brings the application forward, with the platform's activation token of the click (may be empty).
    using ForegroundRequest = std::function<void(const QString &activationToken)>;
    // Gives the result map of the user's settings call ({"success":..., "settings":{...}}).
    using SettingsSource = std::function<QCoro::Task<QJsonObject>()>;

    struct Setup
    {
        NotificationCenter *center = nullptr; // not owned, outlives the service; none: nothing can be shown
        QString scheduleFilePath;             // empty: the schedule lasts this run only
        const Clock *clock = nullptr;         // none: the system clock
        SettingsSource userSettings;          // none: the default sound
        std::shared_ptr<TimerFactory> timers; // none: Qt timers
    };

    static constexpr auto kCategoryId = "reminder_category";
    static constexpr auto kDismissActionId = "dismiss_action";
    static constexpr auto kOpenActionId = "open_action";
    static constexpr auto kFallbackPayload = "{\"type\":\"notification_fallback\"}";
    // How often due entries are looked for, so a machine waking from sleep fires what fell due.
    static constexpr int kDueCheckIntervalMs = 60000;

    // The desktop service: the freedesktop notification daemon, the schedule in the data folder.
    static NotificationService &instance();
    // No center and a schedule in memory: for tests that need only the tap callback.
    explicit NotificationService(QObject *parent = nullptr);
    explicit NotificationService(Setup setup, QObject *parent = nullptr);
    ~NotificationService() override;

    static QString defaultScheduleFilePath();
    // The id of a notification shown at once: the whole seconds since the epoch,
    // kept to 32 bits by wrapping (negative from 2038-01-19 on).
    static qint32 idForInstant(qint64 msecsSinceEpoch);

    // Does its work once; a failure reaches the caller and the next call tries again.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    QCoro::Task<> showNotification(QString title, QString body, QString payload);
    // Refuses (NotificationError) an id outside 32 bits and an instant that is not in the future.
    QCoro::Task<> scheduleNotification(qint64 id, QString title, QString body, QString payload,
                                       QDateTime scheduledTime);
    // Removes the pending entry and closes a shown notification with that id.
    QCoro::Task<> cancelNotification(qint32 id);
    // Closes what this run showed, the schedule kept: for a user who signed out.
    QCoro::Task<> closeShownNotifications();
    QCoro::Task<QSet<qint32>> getPendingNotificationIds();
    // The same, each with the instant it is due at (ms since the epoch).
    QCoro::Task<QHash<qint32, qint64>> getPendingNotificationTimes();

    // The payload of the notification that launched the application, if any.
    QCoro::Task<std::optional<QString>> getNotificationAppLaunchDetails();
    // A launching payload handed over from outside (the desktop daemon cannot
    // start the client itself); an empty text stands for one without payload.
    void setLaunchPayload(std::optional<QString> payload) { m_launchPayload = std::move(payload); }

    void setOnNotificationTap(TapCallback callback) { m_onTap = std::move(callback); }
    bool hasTapCallback() const { return bool(m_onTap); }
    // A plain tap and every action of the foreground kind ("打开助理") ask
    // for this first; the payload still goes to the tap callback after it.
    void setForegroundRequest(ForegroundRequest request) { m_foreground = std::move(request); }
    void setUserSettingsSource(SettingsSource source) { m_userSettings = std::move(source); }

    // A plain tap on a notification with this payload.
    void deliverTap(const QString &payload);

    // Shows every entry whose instant has come. The timers run it; tests run it after moving the clock.
    QCoro::Task<> checkDueNotifications();

private:
    struct UserSound
    {
        QString type = QStringLiteral("default");
        QString volume = QStringLiteral("0.7");
    };

    void onNotificationTapped(const NotificationResponse &response);
    QCoro::Task<UserSound> readUserSound();
    void armTimers();
    void startNextDue(qint64 delayMs);
    void runDueCheck();

    NotificationCenter *m_center = nullptr;
    const Clock *m_clock = nullptr;
    SettingsSource m_userSettings;
    NotificationSchedule m_schedule;
    std::shared_ptr<TimerFactory> m_timers;
    std::unique_ptr<TimerHandle> m_periodicCheck;
    std::unique_ptr<TimerHandle> m_nextDue;
    bool m_initialized = false;
    TapCallback m_onTap;
    ForegroundRequest m_foreground;
    std::optional<QString> m_launchPayload;
};
