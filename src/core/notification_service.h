#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The one local-notification service. This build carries what the root view
// needs of it (initialisation once, the tap callback, the launch payload);
// showing, scheduling and the desktop notification daemon come with the
// notification work.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    using TapCallback = std::function<void(const QString &payload)>;

    static NotificationService &instance();
    explicit NotificationService(QObject *parent = nullptr);

    // Does its work once; later calls return at once.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    void setOnNotificationTap(TapCallback callback) { m_onTap = std::move(callback); }
    bool hasTapCallback() const { return bool(m_onTap); }

    // The payload of the notification that launched the application, if any.
    QCoro::Task<std::optional<QString>> getNotificationAppLaunchDetails();
    void setLaunchPayload(std::optional<QString> payload) { m_launchPayload = std::move(payload); }

    // Hands a tapped notification's payload to the callback; an empty payload
    // becomes the fallback payload.
    void deliverTap(const QString &payload);

private:
    bool m_initialized = false;
    TapCallback m_onTap;
    std::optional<QString> m_launchPayload;
};
