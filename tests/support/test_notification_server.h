/*
 * Clients' calls arrive over D-Bus in the public slots, which record them in public lists that a
 * test reads directly. Signals go back over the same private connection when a test calls one of
 * the emit methods, or by themselves when a client closes a notification. start() has to come
 * before any signal, since it creates the connection they are sent on. stop() gives up the name
 * and the connection but keeps the records, so a test can let the service vanish, return and still
 * see what came earlier.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A small freedesktop notification service of our own on the test session
// bus: takes the name org.freedesktop.Notifications on its own connection,
// records what clients send, and emits the service's signals on demand.
class TestNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct NotifyCall
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        // The id Notify answered with, which a test passes to the emit methods to address this
        // notification.
        uint returnedId = 0;
    };

    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";

    explicit TestNotificationServer(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {}
    ~TestNotificationServer() override { stop(); }

    // Joins the bus under a fresh connection (a new unique name each time) and takes the service name.
    bool start()
    {
        // Shared by all instances, because connectToBus() hands back an existing connection when
        // its name is already in use. A new number gives a connection of its own each time.
        static int s_connections = 0;
        m_connectionName = QStringLiteral("marlow-test-notification-server-%1").arg(++s_connections);
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName));
        m_nextId = 1;
        // The object is registered before the name is taken, so a client that reacts to the name
        // appearing already finds the slots there. The chain stops at the first failure and
        // returns false.
        return m_bus->isConnected()
               && m_bus->registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAllSlots)
               && m_bus->registerService(QString::fromLatin1(kService));
    }

    void stop()
    {
        // Makes a second call harmless, such as the destructor's after an explicit stop().
        if (!m_bus)
            return;
        m_bus->unregisterService(QString::fromLatin1(kService));
        m_bus->unregisterObject(QString::fromLatin1(kPath));
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    void setCapabilities(QStringList capabilities) { m_capabilities = std::move(capabilities); }

    void emitActionInvoked(uint id, const QString &actionKey) const
    {
        m_bus->send(signalMessage(QStringLiteral("ActionInvoked")) << id << actionKey);
    }
    // What a service of version 1.2 sends just before the ActionInvoked of a click.
    void emitActivationToken(uint id, const QString &token) const
    {
        m_bus->send(signalMessage(QStringLiteral("ActivationToken")) << id << token);
    }
    void emitNotificationClosed(uint id, uint reason) const
    {
        m_bus->send(signalMessage(QStringLiteral("NotificationClosed")) << id << reason);
    }

    static QDBusMessage signalMessage(const QString &name)
    {
        return QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kService), name);
    }

    QList<NotifyCall> notifies;
    QList<uint> closed;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        // A nonzero replacesId is answered with the same id and uses up no new one: calls with 0,
        // 1 and 0 after start() return 1, 1 and 2.
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        notifies.append(NotifyCall{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
        return id;
    }
    void CloseNotification(uint id)
    {
        closed.append(id);
        // The client hears back at once, with the same reason every time, even for an id that
        // Notify never gave out.
        emitNotificationClosed(id, 3);
    }
    QStringList GetCapabilities() const { return m_capabilities; }
    // QtDBus sends the return value first and then the non-const reference parameters, so the
    // reply holds four strings: name, vendor, version, specification version.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) const
    {
        vendor = QStringLiteral("marlow tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-notification-server");
    }

private:
    QStringList m_capabilities;
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_bus;
    uint m_nextId = 1;
};
