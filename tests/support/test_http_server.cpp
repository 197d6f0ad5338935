/*
 * Answers HTTP/1.x requests on the loopback address with replies a test has scripted, and records
 * each request that parses. Bytes from a socket gather in its connection's buffer; takeRequest
 * cuts complete requests off the front, handleRequest records and announces them and picks the
 * reply, and deliver writes it or breaks the connection as scripted. The connection map decides
 * what is still served: a socket missing from it was closed, forgotten or handed over, so it is
 * looked up again after any call that may run a test's code. Everything is driven by signals and
 * timers, so nothing is answered unless an event loop runs.
 */
#include "test_http_server.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Routes and the request filter compare this form, "/a" for "/a?x=1", while the recorded path
// keeps its query.
QString withoutQuery(const QString &path)
{
    const qsizetype query = path.indexOf(u'?');
    return query < 0 ? path : path.left(query);
}

// Clients act on the number, so a status not listed here still works with the placeholder phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// HTTP gives these statuses no body; bytes sent after such a head would be read as the start of
// the next reply on a kept connection.
bool statusHasBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

// The first match wins, whatever its case. The pointer leads into `headers`, so it holds only
// while that list lives unchanged.
const QPair<QByteArray, QByteArray> *findHeader(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return &header;
    }
    return nullptr;
}

// Connection is a comma-separated token list ("Upgrade, HTTP2-Settings"), so compare token by token.
bool hasToken(const QByteArray &value, const QByteArray &token)
{
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray &part : parts) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The length is passed in rather than taken from the response, because a reply cut short announces
// more than it sends. Scripted headers replace the defaults instead of being sent beside them.
QByteArray responseHead(const ScriptedResponse &response, qint64 contentLength, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    const auto add = [&head](const QByteArray &name, const QByteArray &value) { head += name + ": " + value + "\r\n"; };
    const HeaderList &extra = response.extraHeaders;
    if (statusHasBody(response.status) && !response.contentType.isEmpty() && !findHeader(extra, "Content-Type"))
        add("Content-Type", response.contentType);
    if (!findHeader(extra, "Content-Length"))
        add("Content-Length", QByteArray::number(contentLength));
    if (!findHeader(extra, "Connection"))
        add("Connection", keepAlive ? "keep-alive" : "close");
    for (const auto &[name, value] : extra) {
        // A scripted empty Content-Length sends none: the body ends when the connection does.
        if (value.isEmpty() && name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        add(name, value);
    }
    head += "\r\n";
    return head;
}

// How much of a first request's head is peeked at before giving up on finding its end.
constexpr qint64 kMaxPeekedHead = 64 * 1024;

// A GET whose Upgrade header names "websocket".
bool asksForWebSocket(const QByteArray &head)
{
    // Splitting at the line feed leaves a carriage return on each line, which the trimming of the
    // value below removes.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty() || !lines.constFirst().startsWith("GET "))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Upgrade", Qt::CaseInsensitive) == 0
            && hasToken(line.mid(colon + 1).trimmed(), "websocket"))
            return true;
    }
    return false;
}

enum class Parse { Incomplete, Done, Malformed };

// Takes one complete request off the front of `buffer`, or leaves it alone until more arrives.
Parse takeRequest(QByteArray &buffer, RecordedRequest &out, bool &keepAlive)
{
    // Stray CRLFs between requests are tolerated by HTTP/1.1 servers; some clients send them.
    qsizetype skip = 0;
    while (buffer.size() - skip >= 2 && buffer.at(skip) == '\r' && buffer.at(skip + 1) == '\n')
        skip += 2;
    if (skip > 0)
        buffer.remove(0, skip);

    // Until the blank line is in, the request stays in the buffer and is parsed from its start
    // again when more bytes come.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return Parse::Incomplete;

    const QByteArray head = buffer.left(headEnd);
    QList<QByteArray> lines;
    // The head was cut before its final CRLF, so the last line has no end of its own and takes the
    // rest (-1). At least one line is always appended, which takeFirst() below relies on.
    for (qsizetype pos = 0;;) {
        const qsizetype eol = head.indexOf("\r\n", pos);
        lines.append(head.mid(pos, eol < 0 ? -1 : eol - pos));
        if (eol < 0)
            break;
        pos = eol + 2;
    }

    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || requestLine.at(1).isEmpty()
        || !requestLine.at(2).startsWith("HTTP/1."))
        return Parse::Malformed;

    RecordedRequest request;
    request.method = requestLine.at(0);
    request.path = QString::fromUtf8(requestLine.at(1));
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Parse::Malformed;
        const QByteArray name = line.left(colon);
        // Refuses "Host : a" as well as a header continued on an indented line, whose name would
        // begin with the blank.
        if (name.contains(' ') || name.contains('\t'))
            return Parse::Malformed;
        request.headers.append({name, line.mid(colon + 1).trimmed()});
    }

    qint64 length = 0;
    bool lengthSeen = false;
    for (const auto &[name, value] : std::as_const(request.headers)) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // A repeated Content-Length passes when it agrees: 5 and 5 are taken as 5, while 5 and
            // 6 are malformed.
            if (!ok || n < 0 || (lengthSeen && n != length))
                return Parse::Malformed;
            length = n;
            lengthSeen = true;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Chunked uploads are not supported; refusing beats waiting forever for a length.
            return Parse::Malformed;
        }
    }

    // The 4 is the blank line's "\r\n\r\n": with the head ending at 40 and a body of 5, the
    // request takes 49 bytes. With fewer there, nothing is consumed.
    const qint64 total = headEnd + 4 + length;
    if (buffer.size() < total)
        return Parse::Incomplete;
    request.body = buffer.mid(headEnd + 4, length);
    // Only this request's bytes go; one pipelined behind it becomes the new front of the buffer.
    buffer.remove(0, total);

    const QByteArray connection = request.header("Connection");
    // HTTP/1.0 closes unless asked to keep the connection, later versions keep it unless asked to
    // close.
    keepAlive = requestLine.at(2) == "HTTP/1.0" ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    out = std::move(request);
    return Parse::Done;
}

} // namespace

// Empty both for an absent header and for one without a value; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    const auto *found = findHeader(headers, name);
    return found ? found->second : QByteArray();
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return findHeader(headers, name) != nullptr;
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray &body)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    return response;
}

ScriptedResponse ScriptedResponse::closeBeforeReply()
{
    ScriptedResponse response;
    response.behaviour = Behaviour::CloseBeforeReply;
    return response;
}

// The cut itself is made in deliver(), which announces a longer body than it writes and then
// closes.
ScriptedResponse ScriptedResponse::closeMidReply()
{
    ScriptedResponse response;
    response.behaviour = Behaviour::CloseMidReply;
    return response;
}

// The request is still recorded, but its connection stays open and mute, and whatever else arrives
// on it is dropped.
ScriptedResponse ScriptedResponse::neverAnswer()
{
    ScriptedResponse response;
    response.behaviour = Behaviour::NeverAnswer;
    return response;
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::acceptConnections);
}

TestHttpServer::~TestHttpServer()
{
    // Sockets are children of m_server and go with it; this only makes sure
    // no signal of theirs reaches us half-destroyed.
    close();
}

// While already listening this succeeds without looking at `port`. Port 0 lets the system choose,
// so the real one is read back. It is kept after close(), so a test can aim at the stopped server
// or listen on the same port again.
bool TestHttpServer::listen(quint16 port)
{
    if (m_server->isListening())
        return true;
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void TestHttpServer::close()
{
    m_server->close();
    // The map is copied and emptied before any abort, since abort() can emit disconnected() at
    // once and forgetConnection would change the map under the loop. Deletion is deferred because
    // close() may be called from within a socket's own signal. Sockets given to the upgrade
    // handler are no longer in the map and stay untouched.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 TestHttpServer::port() const
{
    return m_port;
}

QUrl TestHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// A queue of one, which is never used up: every matching request gets this response.
void TestHttpServer::addRoute(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    setRoute({method, path, {std::move(response)}, {}});
}

// Given in order, the last one repeating: A and B answer three requests with A, B, B. An empty
// list answers 404.
void TestHttpServer::addRoute(const QByteArray &method, const QString &path, QList<ScriptedResponse> responses)
{
    setRoute({method, path, std::move(responses), {}});
}

void TestHttpServer::addHandler(const QByteArray &method, const QString &path,
                                std::function<ScriptedResponse(const RecordedRequest &)> handler)
{
    setRoute({method, path, {}, std::move(handler)});
}

// Affects connections accepted from now on, as each one's sniffing is decided when it is accepted.
void TestHttpServer::setUpgradeHandler(std::function<void(QTcpSocket *)> takeOver)
{
    m_upgradeHandler = std::move(takeOver);
}

void TestHttpServer::clearRoutes()
{
    m_routes.clear();
}

// Keeps at most one route per method and path. Setting one again replaces it whole, so its queue
// starts over.
void TestHttpServer::setRoute(Route route)
{
    for (Route &existing : m_routes) {
        if (existing.method == route.method && existing.path == route.path) {
            existing = std::move(route);
            return;
        }
    }
    m_routes.append(std::move(route));
}

QList<RecordedRequest> TestHttpServer::requests() const
{
    return m_requests;
}

QList<RecordedRequest> TestHttpServer::requests(const QString &pathWithoutQuery) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (withoutQuery(request.path) == pathWithoutQuery)
            matching.append(request);
    }
    return matching;
}

void TestHttpServer::clearRequests()
{
    m_requests.clear();
}

// `count` is the total recorded since the last clearRequests(), not the number of new ones: with 2
// there, waiting for 3 needs one more. Without a positive timeout it only checks and runs no
// events. True means recorded; a delayed reply may still be due.
bool TestHttpServer::waitForRequests(int count, int timeoutMs)
{
    if (m_requests.size() >= count || timeoutMs <= 0)
        return m_requests.size() >= count;

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so this connection ends with it and the captured reference
    // cannot outlive it.
    connect(this, &TestHttpServer::requestReceived, &loop, [this, count, &loop] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
    return m_requests.size() >= count;
}

void TestHttpServer::acceptConnections()
{
    // One newConnection signal may stand for several waiting sockets, so all are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        Connection connection;
        connection.sniffing = bool(m_upgradeHandler);
        m_connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forgetConnection(socket); });
        // Bytes that came before readyRead was connected announce themselves to nobody, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void TestHttpServer::readFrom(QTcpSocket *socket)
{
    const auto sniffed = m_connections.constFind(socket);
    if (sniffed != m_connections.cend() && sniffed->sniffing && holdForUpgrade(socket))
        return;
    // Read even when the connection is hung or closing, which drains the socket and discards the
    // data. A busy connection keeps its data in the buffer until the delayed reply is out.
    const QByteArray data = socket->readAll();
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->hung || it->closing)
        return;
    it->buffer += data;
    processBuffer(socket);
}

// True tells the caller to leave the socket alone: its head is not complete yet, or it now belongs
// to the upgrade handler.
bool TestHttpServer::holdForUpgrade(QTcpSocket *socket)
{
    // Peeked, not read: a WebSocket server must find the handshake still in the socket.
    const QByteArray peeked = socket->peek(qMin(socket->bytesAvailable(), kMaxPeekedHead));
    const qsizetype headEnd = peeked.indexOf("\r\n\r\n");
    if (headEnd < 0 && peeked.size() < kMaxPeekedHead)
        return true;
    // Decided once per connection, so only its first request can ask for an upgrade.
    m_connections[socket].sniffing = false;
    if (headEnd < 0 || !asksForWebSocket(peeked.left(headEnd)))
        return false;
    // All ties are cut before the handover: our slots no longer read or delete the socket, close()
    // does not abort it, and without a parent it does not die with the server. From here the
    // handler is responsible for it.
    m_connections.remove(socket);
    socket->disconnect(this);
    socket->setParent(nullptr);
    // A copy: the handler may replace itself.
    const auto takeOver = m_upgradeHandler;
    takeOver(socket);
    return true;
}

void TestHttpServer::processBuffer(QTcpSocket *socket)
{
    const QPointer<QTcpSocket> guard(socket);
    // Look the connection up afresh each round: listeners and handlers may close or clear us.
    while (guard) {
        const auto it = m_connections.find(socket);
        // Stopping while a delayed reply is pending keeps the replies in the order of their
        // requests.
        if (it == m_connections.end() || it->busy || it->hung || it->closing)
            return;
        RecordedRequest request;
        bool keepAlive = true;
        const Parse result = takeRequest(it->buffer, request, keepAlive);
        if (result == Parse::Incomplete)
            return;
        if (result == Parse::Malformed) {
            // The bad bytes stay in the buffer and the request is not recorded; passing false for
            // keepAlive marks the connection as closing, so they are not parsed again.
            deliver(socket, ScriptedResponse::json(400, R"({"error":"bad request"})"), false, false);
            return;
        }
        handleRequest(socket, request, keepAlive);
    }
}

void TestHttpServer::handleRequest(QTcpSocket *socket, const RecordedRequest &request, bool keepAlive)
{
    const QPointer<QTcpSocket> guard(socket);
    // Recorded before the signal, so a listener such as waitForRequests already counts this
    // request.
    m_requests.append(request);
    emit requestReceived(request);
    if (!guard || !m_connections.contains(socket))
        return;

    // Held by value, because the route it came from may be replaced before a delayed delivery. A
    // handler may also close the server, so the connection is looked up only afterwards.
    const ScriptedResponse response = responseFor(request);
    const auto it = m_connections.find(socket);
    if (!guard || it == m_connections.end())
        return;

    const bool headOnly = request.method == "HEAD";
    if (response.behaviour == ScriptedResponse::Behaviour::NeverAnswer) {
        it->hung = true;
        return;
    }
    if (response.delayMs > 0) {
        it->busy = true;
        // The timer is dropped if the server goes first, and the guard turns null if the socket
        // does. If it was closed but not yet deleted, deliver finds no entry and writes nothing.
        QTimer::singleShot(response.delayMs, this, [this, guard, response, keepAlive, headOnly] {
            if (!guard)
                return;
            deliver(guard, response, keepAlive, headOnly);
            // Anything pipelined behind the delayed request is still waiting.
            processBuffer(guard);
        });
        return;
    }
    deliver(socket, response, keepAlive, headOnly);
}

void TestHttpServer::deliver(QTcpSocket *socket, const ScriptedResponse &response, bool keepAlive, bool headOnly)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->busy = false;

    switch (response.behaviour) {
    case ScriptedResponse::Behaviour::NeverAnswer: it->hung = true; return;
    case ScriptedResponse::Behaviour::CloseBeforeReply: closeConnection(socket); return;
    case ScriptedResponse::Behaviour::CloseMidReply: {
        // Need something to cut in half even when the script gave no body.
        const QByteArray body = response.body.isEmpty() ? QByteArray(R"({"truncated":"reply"})") : response.body;
        // The default body has 21 bytes, so the head announces 85 while 10 are sent. The extra 64
        // keep the announced length out of reach even for a body of one byte.
        socket->write(responseHead(response, body.size() + 64, false) + body.left(body.size() / 2));
        closeConnection(socket);
        return;
    }
    case ScriptedResponse::Behaviour::Answer: break;
    }

    // A scripted "Connection: close" must be honoured, or the client would wait on a socket we keep.
    if (const auto *scripted = findHeader(response.extraHeaders, "Connection"))
        keepAlive = keepAlive && !hasToken(scripted->second, "close");
    // This has to follow the keepAlive decision above, as the head states it. A HEAD reply keeps
    // the length of the body it leaves out.
    const bool withBody = statusHasBody(response.status);
    QByteArray bytes = responseHead(response, withBody ? response.body.size() : 0, keepAlive);
    if (withBody && !headOnly)
        bytes += response.body;
    socket->write(bytes);
    if (!keepAlive)
        closeConnection(socket);
}

void TestHttpServer::closeConnection(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    // Marked before disconnecting, since a disconnected() emitted there removes the entry and
    // leaves `it` invalid.
    if (it != m_connections.end())
        it->closing = true;
    // Flushes what was written first; may emit disconnected() right here.
    socket->disconnectFromHost();
}

// Runs inside the socket's own signal, possibly with processBuffer still on the stack, so the
// socket must not be deleted at once.
void TestHttpServer::forgetConnection(QTcpSocket *socket)
{
    m_connections.remove(socket);
    socket->deleteLater();
}

ScriptedResponse TestHttpServer::responseFor(const RecordedRequest &request)
{
    const QString path = withoutQuery(request.path);
    for (Route &route : m_routes) {
        if (route.method != request.method || route.path != path)
            continue;
        if (route.handler) {
            // A copy, since the handler may well add or clear routes.
            const auto handler = route.handler;
            return handler(request);
        }
        // Taken off only while another response remains, which is what makes the last one repeat.
        if (route.queue.size() > 1)
            return route.queue.takeFirst();
        if (!route.queue.isEmpty())
            return route.queue.constFirst();
        // A route with neither handler nor responses falls through to the 404; no later route can
        // match, as setRoute keeps the pairs unique.
        break;
    }
    return ScriptedResponse::json(404, R"({"error":"no route"})");
}
