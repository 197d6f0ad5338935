/*
 * Keeps a WebSocket open for the signed-in user and turns its frames into reminder signals and
 * new-message notifications. connectTo opens the socket, queues the auth frame that flushPending
 * sends once the socket is up, and starts the heartbeat. Errors and closes lead to
 * scheduleReconnect, which calls connectTo again with the stored user and token until disconnect()
 * clears them. m_generation rises with each opened or abandoned connection, and the socket
 * handlers compare it with the number they captured, so late signals of a replaced socket are
 * ignored.
 */
#include "websocket_service.h"

#include "api_error.h"
#include "api_service.h"
#include "async.h"
#include "json_read.h"
#include "log_service.h"
#include "notification_service.h"
#include "ordered_json.h"
#include "platform/preference_store.h"
#include "platform/timer_factory.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QWebSocket>

using namespace std::chrono_literals;

namespace {

const QString kReminderModeKey = QStringLiteral("reminder_mode");
const QString kAppMode = QStringLiteral("app");

bool isLoopbackHost(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

// The "data" object of an event; anything else fails the frame.
QJsonObject eventData(const QJsonObject &message)
{
    // A missing key yields an undefined value, which fails the same test. receiveFrame catches the
    // throw.
    const QJsonValue data = message.value(QStringLiteral("data"));
    if (!data.isObject())
        throw ApiError::fault(QStringLiteral("\"data\" is not an object"));
    return data.toObject();
}

} // namespace

WebSocketService &WebSocketService::instance()
{
    // Lives for the whole run, like the server client it takes its address from.
    // New messages become desktop notifications, in the foreground and in the background.
    static auto *service = new WebSocketService(
        Setup{ApiService::instance().server(), std::make_shared<SettingsPreferenceStore>(), TimerFactory::system(),
              [](const QString &title, const QString &body, const QString &payload) {
                  // The notification is a task no one here waits for; runDetached takes it over,
                  // so the frame handler can return.
                  runDetached(NotificationService::instance().showNotification(title, body, payload),
                              QStringLiteral("WebSocket new_message"));
              }});
    return *service;
}

// With an empty Setup there is no address, so connectTo logs and gives up; reminders fall back to
// the app mode and new messages are only logged.
WebSocketService::WebSocketService(QObject *parent)
    : WebSocketService(Setup{}, parent)
{}

WebSocketService::WebSocketService(Setup setup, QObject *parent)
    : QObject(parent)
    , m_url(setup.server ? socketUrl(*setup.server) : std::nullopt)
    , m_preferences(std::move(setup.preferences))
    , m_timers(setup.timers ? std::move(setup.timers) : TimerFactory::system())
    , m_notifyNewMessage(std::move(setup.notifyNewMessage))
{}

WebSocketService::~WebSocketService()
{
    // The timers' callbacks hold a bare `this`, so they go first.
    m_reconnectTimer.reset();
    m_pingTimer.reset();
    ++m_generation;
    // Sockets go before this object so none of their last signals reaches it.
    const auto sockets = findChildren<QWebSocket *>(QString(), Qt::FindDirectChildrenOnly);
    // The list also holds retired sockets still waiting for their close, because every socket is a
    // child of this object.
    for (QWebSocket *socket : sockets) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

// An https base on port 8443 with path /api becomes wss on port 8443 with path /ws; the base's own
// path is dropped. Plain http is accepted for loopback hosts only, as the auth frame carries the
// token. No value means there is nowhere to connect.
std::optional<QUrl> WebSocketService::socketUrl(const ServerAddress &server)
{
    const QString scheme = server.base.scheme().toLower();
    const QString host = server.base.host();
    if (host.isEmpty())
        return std::nullopt;
    QUrl url;
    if (scheme == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1String("http") && isLoopbackHost(host))
        url.setScheme(QStringLiteral("ws"));
    else
        return std::nullopt;
    url.setHost(host);
    // -1 means the base names no port; the scheme's default then applies.
    if (server.base.port() != -1)
        url.setPort(server.base.port());
    url.setPath(QStringLiteral("/ws"));
    return url;
}

void WebSocketService::connectTo(const QString &userId, const QString &token)
{
    // Emitted before any state changes, for automatic retries as well as for callers, and even
    // when there turns out to be no address.
    emit connectRequested(userId);
    // Covers only this call. It is false again on return, while the handshake may still be under
    // way.
    m_connecting = true;
    m_userId = userId;
    m_token = token;
    // A connection asked for again (the next sign-in after a sign-out) is kept
    // up as the first one was; only a disconnect that no connect follows, the
    // client's end, leaves a dropped connection closed.
    m_reconnectAllowed = true;
    // This connection supersedes a retry that was still waiting.
    m_reconnectTimer.reset();
    print(QStringLiteral("🔌 正在连接 WebSocket: ") + (m_url ? m_url->toString() : QString()));
    if (!m_url) {
        // Nowhere to connect to; retrying would not change that.
        print(QStringLiteral("❌ WebSocket 连接失败: 没有可用的服务器地址"));
        m_connecting = false;
        return;
    }
    try {
        // open() only starts the handshake, so the auth frame normally lands in m_pending.
        // openConnection has just emptied that list, which puts auth ahead of any ping queued
        // later.
        openConnection();
        const OrderedJson auth = OrderedJson::object({{QStringLiteral("type"), QStringLiteral("auth")},
                                                      {QStringLiteral("user_id"), userId},
                                                      {QStringLiteral("token"), token}});
        sendFrame(QString::fromUtf8(auth.toJson()));
        startPing();
        print(QStringLiteral("✅ WebSocket 已连接"));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ WebSocket 连接失败: ") + describeFailure(error));
        scheduleReconnect();
    }
    m_connecting = false;
}

void WebSocketService::disconnect()
{
    // Cleared first, so nothing set off by the steps below can schedule a retry; connectTo sets it
    // again.
    m_reconnectAllowed = false;
    stopPing();
    m_reconnectTimer.reset();
    // The end of the closed connection changes nothing.
    ++m_generation;
    retireSocket();
    m_pending.clear();
    m_userId.reset();
    m_token.reset();
    print(QStringLiteral("⏹️ WebSocket 已断开"));
    emit disconnected();
}

void WebSocketService::openConnection()
{
    // Bumped first: closing the old socket may signal at once, and must change nothing.
    const quint64 generation = ++m_generation;
    retireSocket();
    // Unsent frames belong to the old connection. Its auth frame, perhaps for another user, must
    // not go out on the new socket.
    m_pending.clear();

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    // A socket opened as generation 3 keeps 3 in its handlers; after the next open or disconnect
    // m_generation is 4 and they do nothing.
    connect(socket, &QWebSocket::connected, this, [this, generation] {
        if (generation == m_generation)
            flushPending(generation);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, generation](const QString &frame) {
        if (generation == m_generation)
            receiveFrame(frame);
    });
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, generation, socket](QAbstractSocket::SocketError) {
                // A matching generation also means the socket has not been retired, so the pointer
                // is still good to read.
                if (generation == m_generation)
                    onError(socket->errorString());
            });
    connect(socket, &QWebSocket::disconnected, this, [this, generation] {
        if (generation == m_generation)
            onDone();
    });
    // connectTo has checked that m_url holds a value.
    socket->open(*m_url);
}

void WebSocketService::retireSocket()
{
    QWebSocket *old = m_socket;
    // Cleared before closing, so code run by a signal during the close finds no current socket.
    m_socket = nullptr;
    if (!old)
        return;
    if (old->state() == QAbstractSocket::ConnectedState) {
        // Kept until the close has gone out.
        connect(old, &QWebSocket::disconnected, old, &QObject::deleteLater);
        old->close(QWebSocketProtocol::CloseCodeGoingAway);
    } else {
        // Without an open connection there is no closing handshake to wait for. deleteLater and
        // not delete, because this can run inside one of the socket's own signals.
        old->abort();
        old->deleteLater();
    }
}

void WebSocketService::sendFrame(const QString &frame)
{
    // A socket drops what it is given before it is open.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        // Held until flushPending; a heartbeat that fires during a slow handshake waits here too.
        m_pending.append(frame);
        return;
    }
    // sendTextMessage counts UTF-8 bytes, not characters: "提醒" is 2 characters but 6 bytes. A
    // smaller count than the whole frame is a failed send, which makes connectTo schedule a retry
    // and the heartbeat log it.
    const qint64 size = frame.toUtf8().size();
    if (m_socket->sendTextMessage(frame) < size)
        throw ApiError::transport(m_socket->errorString());
}

void WebSocketService::flushPending(quint64 generation)
{
    // Taken out of the member first, since a send may signal and end in code that clears or
    // refills m_pending during the loop.
    const QList<QString> frames = std::exchange(m_pending, {});
    for (const QString &frame : frames) {
        // Tested before every frame: an earlier send may have led to a disconnect or a new
        // connection, and the rest would then belong to neither.
        if (generation != m_generation || !m_socket)
            return;
        m_socket->sendTextMessage(frame);
    }
}

// The delay is the same for every attempt and attempts are not counted, so the cycle ends only
// with a connection that holds or with disconnect().
void WebSocketService::scheduleReconnect()
{
    if (!m_reconnectAllowed || !m_userId || !m_token)
        return;
    // One pending retry at most: a second failure of the same connection restarts it.
    m_reconnectTimer = m_timers->startSingleShot(std::chrono::milliseconds(kReconnectDelayMs), [this] {
        print(QStringLiteral("🔄 尝试重新连接 WebSocket..."));
        if (m_userId && m_token) {
            // Copies, because connectTo takes references and emits a signal before it stores them;
            // a slot that calls disconnect() would reset the members they point into.
            const QString userId = *m_userId;
            const QString token = *m_token;
            connectTo(userId, token);
        }
    });
}

void WebSocketService::startPing()
{
    // Assigning replaces the previous timer, so a reconnect never leaves two heartbeats running.
    m_pingTimer = m_timers->startPeriodic(std::chrono::milliseconds(kHeartbeatMs), [this] {
        if (!m_socket)
            return;
        try {
            sendFrame(
                QString::fromUtf8(OrderedJson::object({{QStringLiteral("type"), QStringLiteral("ping")}}).toJson()));
        } catch (const std::exception &error) {
            // A failed ping starts no retry itself; that is left to the socket's error and
            // disconnected signals.
            print(QStringLiteral("❌ 发送心跳失败: ") + describeFailure(error));
        }
    });
}

void WebSocketService::stopPing()
{
    m_pingTimer.reset();
}

void WebSocketService::onError(const QString &error)
{
    print(QStringLiteral("❌ WebSocket 错误: ") + error);
    // The heartbeat runs on until the end of the connection stops it.
    scheduleReconnect();
}

// Reached only for a close we did not ask for, since disconnect() and openConnection() raise the
// generation before they retire a socket.
void WebSocketService::onDone()
{
    print(QStringLiteral("⚠️ WebSocket 连接已关闭"));
    stopPing();
    scheduleReconnect();
}

void WebSocketService::receiveFrame(const QString &frame)
{
    try {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw ApiError::decoding(parseError.errorString());
        if (!document.isObject())
            throw ApiError::fault(QStringLiteral("the frame is not a JSON object"));
        const QJsonObject message = document.object();
        const std::optional<QString> type = jsonread::optString(message, QStringLiteral("type"));
        // A frame without a type is logged as "null" and ends in the unknown branch below.
        const QString typeText = type.value_or(QStringLiteral("null"));
        print(QStringLiteral("📨 收到 WebSocket 消息: ") + typeText);
        if (typeText == QLatin1String("connected"))
            print(QStringLiteral("✅ WebSocket 认证成功"));
        else if (typeText == QLatin1String("reminder"))
            handleReminder(message);
        else if (typeText == QLatin1String("new_message"))
            handleNewMessage(message);
        else if (typeText != QLatin1String("pong"))
            print(QStringLiteral("⚠️ 未知消息类型: ") + typeText);
    } catch (const std::exception &error) {
        // A frame we cannot read costs that frame only; the connection stays.
        print(QStringLiteral("❌ 处理消息失败: ") + describeFailure(error));
    }
}

void WebSocketService::handleReminder(const QJsonObject &message)
{
    // Read afresh for each reminder, so a changed setting applies to the next one. With no store
    // or no stored value the app mode applies.
    const QString mode = m_preferences ? m_preferences->value(kReminderModeKey).value_or(kAppMode) : kAppMode;
    if (mode != kAppMode) {
        print(QStringLiteral("⏭️ 跳过本地通知（用户选择了系统提醒事项）"));
        return;
    }
    // Both skips come before the data is looked at, so a reminder that is not shown cannot fail on
    // a malformed body.
    if (!m_inForeground) {
        print(QStringLiteral("⏭️ App 不在前台，跳过应用内弹窗，交由本地排程通知处理"));
        return;
    }
    const QJsonObject reminder = eventData(message);
    // Queued, so the slots run after the frame handler has returned: a dialog they open does not
    // block inside the socket's signal, and what they throw does not land in receiveFrame. The
    // lambda holds its own copy of the reminder, and the call is dropped if this object goes
    // first.
    QMetaObject::invokeMethod(
        this, [this, reminder] { emit reminderReceived(reminder); }, Qt::QueuedConnection);
    print(QStringLiteral("✅ 已发送提醒事件到Stream（前台弹窗）"));
}

// Unlike a reminder, this depends on neither the foreground nor the reminder mode. A missing name
// or text gets a default wording, while sender_id is passed on as whatever JSON value it was.
void WebSocketService::handleNewMessage(const QJsonObject &message)
{
    const QJsonObject data = eventData(message);
    const QString name = jsonread::optString(data, QStringLiteral("sender_name")).value_or(QStringLiteral("好友"));
    const QString body =
        jsonread::optString(data, QStringLiteral("content")).value_or(QStringLiteral("发来一条新消息"));
    const OrderedJson payload = OrderedJson::object(
        {{QStringLiteral("type"), QStringLiteral("new_message")},
         {QStringLiteral("sender_id"), OrderedJson::fromQJson(data.value(QStringLiteral("sender_id")))},
         {QStringLiteral("sender_name"), name}});
    // The callback is optional, and calling an empty std::function would throw.
    if (m_notifyNewMessage)
        m_notifyNewMessage(QStringLiteral("💬 ") + name, body, QString::fromUtf8(payload.toJson()));
    print(QStringLiteral("✅ 已显示新消息通知: ") + name + QStringLiteral(" - ") + body);
}
