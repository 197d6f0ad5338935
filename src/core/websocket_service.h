#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The one live connection to the server. This build records what the root
// view and main page ask of it (connect with user and token, disconnect, the
// foreground flag); the socket itself comes with the live-connection work.
class WebSocketService : public QObject
{
    Q_OBJECT
public:
    static WebSocketService &instance();
    explicit WebSocketService(QObject *parent = nullptr);

    void connectTo(const QString &userId, const QString &token);
    void disconnect();

    bool isAppInForeground() const { return m_inForeground; }
    void setAppInForeground(bool inForeground) { m_inForeground = inForeground; }

    std::optional<QString> userId() const { return m_userId; }
    bool reconnectAllowed() const { return m_reconnectAllowed; }

signals:
    void connectRequested(const QString &userId);
    void disconnected();

private:
    std::optional<QString> m_userId;
    std::optional<QString> m_token;
    bool m_inForeground = true;
    bool m_reconnectAllowed = false;
};
