#pragma once

#include "notification_center.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <functional>

class QDBusMessage;
class QDBusServiceWatcher;

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Our 32-bit ids are
// mapped to the daemon's ids, taps are taken only from the current owner of
// the service name and only for notifications this process showed, and a
// tap's payload comes from our own record, never from the bus; the
// activation token a service sends just before a click goes with that
// click's response. With no
// service on the bus it says so once and refuses to show. What it has to say
// beyond its return values goes to the console printer it is given.
class FreedesktopNotificationCenter final : public QObject, public NotificationCenter
{
    Q_OBJECT
public:
    using Printer = std::function<void(const QString &line)>;

    explicit FreedesktopNotificationCenter(Printer print, QObject *parent = nullptr);
    FreedesktopNotificationCenter(QDBusConnection bus, Printer print, QObject *parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";
    static constexpr auto kApplicationName = "marlow";
    // The key the freedesktop service reports for a click on the notification itself.
    static constexpr auto kDefaultActionKey = "default";
    // The themed sound of a new instant message, standing in for the user's sound file.
    static constexpr auto kSoundName = "message-new-instant";
    // Records of shown notifications kept at most; the oldest goes first.
    static constexpr int kMaxRecords = 500;

    QCoro::Task<> initialize(QList<NotificationCategory> categories, ResponseHandler onResponse) override;
    QCoro::Task<bool> requestPermission() override;
    bool isAvailable() const override;
    QCoro::Task<> show(NotificationRequest request) override;
    QCoro::Task<> cancel(qint32 id) override;
    QCoro::Task<> cancelShown() override;
    QCoro::Task<std::optional<NotificationResponse>> launchDetails() override;

private slots:
    void onActionInvoked(uint daemonId, const QString &actionKey, const QDBusMessage &message);
    void onActivationToken(uint daemonId, const QString &token, const QDBusMessage &message);
    void onNotificationClosed(uint daemonId, uint reason, const QDBusMessage &message);
    void onOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    struct Shown
    {
        quint32 daemonId = 0;
        QString payload;
        quint64 order = 0;
    };

    QCoro::Task<> findServer();
    QCoro::Task<> readCapabilities();
    QStringList actionsFor(const std::optional<QString> &categoryId) const;
    void remember(qint32 id, quint32 daemonId, const QString &payload);
    void forget(qint32 id);
    void forgetAll();
    void reportUnavailable() const;

    QDBusConnection m_bus;
    Printer m_print;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_signalsConnected = false;
    QString m_owner;                  // unique bus name of the running service, empty when none runs
    bool m_activatable = false;       // the bus starts a service on the first call
    std::optional<bool> m_bodyMarkup; // none until the service was asked
    QList<NotificationCategory> m_categories;
    ResponseHandler m_onResponse;
    QHash<qint32, Shown> m_shown;
    QHash<quint32, qint32> m_byDaemonId;
    QHash<quint32, QString> m_tokens; // by daemon id, until the click they came before
    quint64 m_nextOrder = 0;
};
