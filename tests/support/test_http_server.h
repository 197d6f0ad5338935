#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One request the server received, as it arrived.
struct RecordedRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // the path with its query, exactly as sent, e.g. "/ai/api/records?x=%20"
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    QByteArray header(const QByteArray &name) const; // case-insensitive lookup, first match, empty if none
    bool hasHeader(const QByteArray &name) const;
};
Q_DECLARE_METATYPE(RecordedRequest)

struct ScriptedResponse
{
    enum class Behaviour { Answer, CloseBeforeReply, CloseMidReply, NeverAnswer };
    int status = 200;
    QByteArray body; // sent as is
    QByteArray contentType = "application/json; charset=utf-8";
    // A scripted Content-Type, Content-Length or Connection here replaces the one the server would send;
    // an empty Content-Length sends none (use it with "Connection: close").
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    Behaviour behaviour = Behaviour::Answer;
    int delayMs = 0; // wait before answering (QTimer, no sleeping)

    static ScriptedResponse json(int status, const QByteArray &body);
    static ScriptedResponse closeBeforeReply(); // accept, read the request, close without a byte
    static ScriptedResponse closeMidReply();    // send the status line, headers with a Content-Length larger than what
                                                // follows, part of the body, then close
    static ScriptedResponse neverAnswer();      // read the request, keep the socket open, never reply
};

class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // 127.0.0.1 on a free port, or on `port` again after close(); true on success.
    bool listen(quint16 port = 0);
    void close();         // stop listening and drop every open connection (a later request is refused)
    quint16 port() const; // kept after close() so a test can aim at the dead address
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    // A route answers requests whose method matches and whose path without the query equals `path`.
    // Queued responses for a route are used in order; the last one repeats once the queue is down to it.
    // Adding a route for a method and path that already has one replaces it.
    void addRoute(const QByteArray &method, const QString &path, ScriptedResponse response);
    void addRoute(const QByteArray &method, const QString &path, QList<ScriptedResponse> responses);
    // Dynamic route: computed from the request.
    void addHandler(const QByteArray &method, const QString &path,
                    std::function<ScriptedResponse(const RecordedRequest &)> handler);
    void clearRoutes();
    // Unmatched requests get 404 with body {"error":"no route"}.

    // A connection whose first request asks to become a WebSocket ("Upgrade: websocket")
    // is not answered here: it leaves this server unread, with no parent, and goes to
    // `takeOver`, which owns it from then on (QWebSocketServer::handleConnection takes
    // such a socket). Without a handler such a request is answered like any other.
    void setUpgradeHandler(std::function<void(QTcpSocket *)> takeOver);

    QList<RecordedRequest> requests() const; // every request, in arrival order
    QList<RecordedRequest> requests(const QString &pathWithoutQuery) const;
    void clearRequests();
    // Waits (processing events) until at least `count` requests have arrived or timeoutMs passed; true when reached.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const RecordedRequest &request);

private:
    struct Route
    {
        QByteArray method;
        QString path;
        QList<ScriptedResponse> queue;
        std::function<ScriptedResponse(const RecordedRequest &)> handler;
    };
    struct Connection
    {
        QByteArray buffer;
        bool busy = false;     // a delayed reply is pending; later requests wait behind it
        bool hung = false;     // NeverAnswer: swallow everything until the socket goes
        bool closing = false;  // we asked the socket to close; parse nothing more
        bool sniffing = false; // the first request's head is peeked at, not read, until we know it is no upgrade
    };

    void setRoute(Route route);
    void acceptConnections();
    void readFrom(QTcpSocket *socket);
    bool holdForUpgrade(QTcpSocket *socket); // true: do not read now (head incomplete, or handed over)
    void processBuffer(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, const RecordedRequest &request, bool keepAlive);
    void deliver(QTcpSocket *socket, const ScriptedResponse &response, bool keepAlive, bool headOnly);
    void closeConnection(QTcpSocket *socket);
    void forgetConnection(QTcpSocket *socket);
    ScriptedResponse responseFor(const RecordedRequest &request);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, Connection> m_connections;
    std::function<void(QTcpSocket *)> m_upgradeHandler;
};
