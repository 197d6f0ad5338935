#pragma once

#include "server_address.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;
class QWebSocket;
class TimerFactory;
class TimerHandle;

// The one live connection to the server. It signs the connection in with the
// user's id and token, keeps it alive with a heartbeat, reconnects after a
// failure, turns "new_message" events into local notifications and hands
// "reminder" events to the main page while the application is in front and
// reminders are handled in the application.
class WebSocketService : public QObject
{
    Q_OBJECT
public:
    // Shows one local notification now, without waiting for it.
    using NewMessageNotifier = std::function<void(const QString &title, const QString &body, const QString &payload)>;

    struct Setup
    {
        // The server; none: connecting only records the request and opens nothing.
        std::optional<ServerAddress> server;
        // Holds "reminder_mode"; none counts as the key being absent.
        std::shared_ptr<PreferenceStore> preferences;
        // None: the timers of the Qt event loop.
        std::shared_ptr<TimerFactory> timers;
        NewMessageNotifier notifyNewMessage;
    };

    static constexpr int kHeartbeatMs = 30000;
    static constexpr int kReconnectDelayMs = 5000;

    // Made on first use from the process-wide server client's address.
    static WebSocketService &instance();
    explicit WebSocketService(QObject *parent = nullptr);
    explicit WebSocketService(Setup setup, QObject *parent = nullptr);
    ~WebSocketService() override;

    // The socket address of a server: "wss://" for https, "ws://" only for a
    // loopback http server, the same host and port, the path "/ws". Gives
    // nothing for any other server, so the token never travels in the clear.
    static std::optional<QUrl> socketUrl(const ServerAddress &server);

    // Opens a connection signed in as the user; an open one is replaced.
    void connectTo(const QString &userId, const QString &token);
    // Closes the connection (status 1001) and turns automatic reconnection
    // off until a later connectTo, which connects and keeps its connection up.
    void disconnect();

    bool isAppInForeground() const { return m_inForeground; }
    void setAppInForeground(bool inForeground) { m_inForeground = inForeground; }

    void setNewMessageNotifier(NewMessageNotifier notifier) { m_notifyNewMessage = std::move(notifier); }

    // One text frame from the server, as the socket hands it in: a frame it
    // cannot read costs that frame only, and is printed.
    void receiveFrame(const QString &frame);

    std::optional<QString> userId() const { return m_userId; }
    bool reconnectAllowed() const { return m_reconnectAllowed; }
    bool isConnecting() const { return m_connecting; }

signals:
    void connectRequested(const QString &userId);
    void disconnected();
    // A "reminder" event's data, delivered on a later turn of the event loop.
    void reminderReceived(const QJsonObject &reminder);

private:
    void openConnection();
    void sendFrame(const QString &frame);
    void flushPending(quint64 generation);
    void retireSocket();
    void scheduleReconnect();
    void startPing();
    void stopPing();
    void onError(const QString &error);
    void onDone();
    void handleReminder(const QJsonObject &message);
    void handleNewMessage(const QJsonObject &message);

    std::optional<QUrl> m_url;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<TimerFactory> m_timers;
    NewMessageNotifier m_notifyNewMessage;

    QPointer<QWebSocket> m_socket;
    QList<QString> m_pending; // frames waiting for the socket to open, in order
    quint64 m_generation = 0; // signals of a replaced socket carry an older number
    std::unique_ptr<TimerHandle> m_reconnectTimer;
    std::unique_ptr<TimerHandle> m_pingTimer;
    bool m_connecting = false;
    bool m_reconnectAllowed = true;
    std::optional<QString> m_userId;
    std::optional<QString> m_token;
    bool m_inForeground = true;
};
