/*
 * Drives TestHttpServer over real loopback connections and compares what the client sees with what
 * the server recorded. Most tests go through QNetworkAccessManager; those that depend on how bytes
 * are split or pipelined write to a QTcpSocket and cut the replies apart themselves. Client and
 * server objects are created in the same thread, so waits for an answer have to keep the event
 * loop running. Each test, and each data row, starts with a new server and a new manager.
 */
#include "test_http_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Lets a whole ScriptedResponse be a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ScriptedResponse)

namespace {

// Processes events while it waits and returns false on timeout. A failed reply counts as finished
// too, so callers check the status or error themselves.
bool finishes(QNetworkReply *reply, int timeoutMs = 5000)
{
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, timeoutMs);
}

// Gives 0 when no status line arrived, because the attribute is then an invalid QVariant.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

struct RawResponse
{
    int status = 0;
    // -1 stands for "no such header", which keeps it apart from a real length of 0.
    qint64 contentLength = -1;
    QByteArray connection;
    QByteArray body;
};

// Cuts a byte stream into responses by their Content-Length; what cannot be cut stays in `rest`.
QList<RawResponse> splitResponses(QByteArray stream, QByteArray &rest)
{
    QList<RawResponse> responses;
    for (;;) {
        const qsizetype headEnd = stream.indexOf("\r\n\r\n");
        // No complete head is left: either everything has been cut or the stream ends inside a
        // head.
        if (headEnd < 0)
            break;
        // Splitting at '\n' leaves a '\r' at the end of each line but the last; trimmed() below
        // removes it from the header values.
        const QList<QByteArray> lines = stream.left(headEnd).split('\n');
        RawResponse response;
        // For "HTTP/1.1 200 OK" the second word gives 200. value(1) yields an empty array when
        // there is no second word, so a garbled line becomes status 0 instead of an out-of-range
        // access.
        response.status = lines.at(0).split(' ').value(1).toInt();
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                response.contentLength = value.toLongLong();
            else if (name == "connection")
                response.connection = value;
        }
        // The 4 is the length of the blank line "\r\n\r\n". With the head ending at 40 and a
        // length of 2, the stream must hold 46 bytes. A reply that is short, or has no
        // Content-Length, stays in the stream with its head and so shows up in `rest`.
        if (response.contentLength < 0 || stream.size() < headEnd + 4 + response.contentLength)
            break;
        response.body = stream.mid(headEnd + 4, response.contentLength);
        stream.remove(0, headEnd + 4 + response.contentLength);
        responses.append(response);
    }
    rest = stream;
    return responses;
}

} // namespace

class TestHttpServerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<QNetworkAccessManager> nam;

    QNetworkRequest requestFor(const QString &pathAndQuery) const
    {
        // The target is appended as text, so escapes such as %20 reach QUrl as the test wrote
        // them.
        return QNetworkRequest(QUrl(server->baseUrl().toString() + pathAndQuery));
    }

    // Takes the method as bytes, so one helper serves GET and DELETE alike. The caller owns the
    // reply and has to let go of it before cleanup() deletes the manager.
    std::unique_ptr<QNetworkReply> send(const QByteArray &method, const QString &pathAndQuery,
                                        const QByteArray &body = {})
    {
        return std::unique_ptr<QNetworkReply>(nam->sendCustomRequest(requestFor(pathAndQuery), method, body));
    }

private slots:
    void init()
    {
        // listen() without an argument picks a free port, so test runs side by side do not
        // collide.
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        QVERIFY(server->port() != 0);
        nam = std::make_unique<QNetworkAccessManager>();
        // A proxy from the environment must not swallow loopback traffic.
        nam->setProxy(QNetworkProxy::NoProxy);
    }

    void cleanup()
    {
        // The client goes first, so that its connections are not cut by the server disappearing
        // under them.
        nam.reset();
        server.reset();
    }

    void answersAsScripted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QByteArray>("expectedBody");

        QTest::newRow("200") << 200 << QByteArray(R"({"ok":true})") << 0 << QByteArray(R"({"ok":true})");
        QTest::newRow("201") << 201 << QByteArray(R"({"id":7})") << 0 << QByteArray(R"({"id":7})");
        QTest::newRow("500 keeps its body")
            << 500 << QByteArray(R"({"error":"boom"})") << 0 << QByteArray(R"({"error":"boom"})");
        // A 204 must not carry a body, so the scripted text has to be missing from what the client
        // reads.
        QTest::newRow("204 drops the body") << 204 << QByteArray("ignored") << 0 << QByteArray();
        QTest::newRow("delayed") << 200 << QByteArray("late") << 250 << QByteArray("late");
    }

    void answersAsScripted()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QByteArray, expectedBody);

        ScriptedResponse response = ScriptedResponse::json(status, body);
        response.delayMs = delayMs;
        server->addRoute("GET", "/thing", response);

        // Started before the request is sent, so the measured time covers the whole delay. The 250
        // ms row must take at least 240 ms.
        QElapsedTimer clock;
        clock.start();
        const auto reply = send("GET", "/thing");
        QVERIFY(finishes(reply.get()));
        QCOMPARE(statusOf(reply.get()), status);
        QCOMPARE(reply->readAll(), expectedBody);
        // Only the 204 row expects an empty body, and it is left out of the Content-Type check.
        if (!expectedBody.isEmpty())
            QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // Allow for timer granularity, but an undelayed answer would be far quicker.
        if (delayMs > 0)
            QVERIFY2(clock.elapsed() >= delayMs - 10, qPrintable(QString::number(clock.elapsed())));
    }

    void routeQueueRunsInOrderThenRepeatsLast()
    {
        server->addRoute(
            "GET", "/queue",
            QList<ScriptedResponse>{ScriptedResponse::json(200, "first"), ScriptedResponse::json(201, "second")});
        // Three requests meet a queue of two, so the third has to get "second" again.
        const QList<QPair<int, QByteArray>> expected{{200, "first"}, {201, "second"}, {201, "second"}};
        for (const auto &[status, body] : expected) {
            const auto reply = send("GET", "/queue");
            QVERIFY(finishes(reply.get()));
            QCOMPARE(statusOf(reply.get()), status);
            QCOMPARE(reply->readAll(), body);
        }
    }

    void handlerComputesFromRequest()
    {
        // The reply is built from a header and the body together: tag "a" with body "body-a" must
        // come back as "a:body-a". The second round, with another tag, shows that the handler runs
        // again for a later request.
        server->addHandler("POST", "/echo", [](const RecordedRequest &request) {
            return ScriptedResponse::json(200, request.header("X-Tag") + ':' + request.body);
        });
        for (const QByteArray &tag : {QByteArray("a"), QByteArray("bb")}) {
            QNetworkRequest request = requestFor("/echo");
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
            request.setRawHeader("X-Tag", tag);
            const std::unique_ptr<QNetworkReply> reply(nam->post(request, "body-" + tag));
            QVERIFY(finishes(reply.get()));
            QCOMPARE(reply->readAll(), tag + ":body-" + tag);
        }
    }

    void routeMatching_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");

        QTest::newRow("match") << QByteArray("GET") << QStringLiteral("/known") << 200;
        QTest::newRow("query ignored") << QByteArray("GET") << QStringLiteral("/known?a=1") << 200;
        QTest::newRow("unknown path") << QByteArray("GET") << QStringLiteral("/unknown") << 404;
        // Guards against prefix matching: "/known" must not answer for paths below it.
        QTest::newRow("longer path") << QByteArray("GET") << QStringLiteral("/known/more") << 404;
        QTest::newRow("other method") << QByteArray("DELETE") << QStringLiteral("/known") << 404;
    }

    void routeMatching()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);

        // The only route in every row, so a 404 can come only from the method or path not
        // matching.
        server->addRoute("GET", "/known", ScriptedResponse::json(200, "known"));
        const auto reply = send(method, path);
        QVERIFY(finishes(reply.get()));
        QCOMPARE(statusOf(reply.get()), status);
        QCOMPARE(reply->readAll(), status == 404 ? QByteArray(R"({"error":"no route"})") : QByteArray("known"));
    }

    void recordsRequestAsSent()
    {
        // Created before the request is sent, as a spy sees only signals emitted after it is
        // attached.
        QSignalSpy received(server.get(), &TestHttpServer::requestReceived);
        server->addRoute("POST", "/ai/api/records", ScriptedResponse::json(201, "{}"));

        // Holds both %20 and + so that any decoding or re-encoding on the way would change the
        // recorded path.
        const QString target = QStringLiteral("/ai/api/records?x=%20&y=a+b");
        const QByteArray body = R"({"name":"tea"})";
        QNetworkRequest request = requestFor(target);
        request.setRawHeader("X-First", "1");
        request.setRawHeader("X-Second", "2");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const std::unique_ptr<QNetworkReply> reply(nam->post(request, body));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(statusOf(reply.get()), 201);

        const QList<RecordedRequest> all = server->requests();
        QCOMPARE(all.size(), 1);
        const RecordedRequest &recorded = all.constFirst();
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.path, target);
        QCOMPARE(recorded.body, body);
        QCOMPARE(recorded.header("x-first"), QByteArray("1"));
        // The test never sets this header; the client derives it from the body. Asking for it in
        // capitals also exercises the case-insensitive lookup.
        QCOMPARE(recorded.header("CONTENT-LENGTH"), QByteArray::number(body.size()));
        QVERIFY(recorded.hasHeader("x-second"));
        QVERIFY(!recorded.hasHeader("X-Third"));
        QVERIFY(recorded.header("X-Third").isEmpty());

        // -1 means not found. The comparison uses the exact spelling, so the loop checks that
        // names are kept as sent, and the two checks after it fail if either header is missing or
        // their order is swapped.
        qsizetype first = -1;
        qsizetype second = -1;
        for (qsizetype i = 0; i < recorded.headers.size(); ++i) {
            if (recorded.headers.at(i).first == "X-First")
                first = i;
            else if (recorded.headers.at(i).first == "X-Second")
                second = i;
        }
        QVERIFY(first >= 0);
        QVERIFY(second > first);

        // The filter leaves out the query but compares the rest of the path in full, so the
        // shorter "/ai/api" finds nothing.
        QCOMPARE(server->requests("/ai/api/records").size(), 1);
        QCOMPARE(server->requests("/ai/api").size(), 0);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).value<RecordedRequest>().path, target);

        server->clearRequests();
        QVERIFY(server->requests().isEmpty());
    }

    void brokenRepliesFailOnClient_data()
    {
        QTest::addColumn<ScriptedResponse>("response");

        QTest::newRow("close before reply") << ScriptedResponse::closeBeforeReply();
        // Covers a cut inside a scripted body and, in the row after it, a cut when no body was
        // scripted. The client has to notice both.
        ScriptedResponse mid = ScriptedResponse::closeMidReply();
        mid.body = R"({"items":[1,2,3,4,5,6,7,8]})";
        QTest::newRow("close mid reply") << mid;
        QTest::newRow("close mid reply, no body scripted") << ScriptedResponse::closeMidReply();
    }

    // The three ways to break a reply must all surface as the same client error. The record is
    // checked for at least one request and not for exactly one, because the client may send a
    // request again when its connection drops without a reply.
    void brokenRepliesFailOnClient()
    {
        QFETCH(ScriptedResponse, response);

        server->addRoute("GET", "/broken", response);
        const auto reply = send("GET", "/broken");
        QVERIFY(finishes(reply.get()));
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        // Recorded even though it was never answered properly.
        QVERIFY(!server->requests("/broken").isEmpty());
    }

    void neverAnswerHoldsUntilClose()
    {
        server->addRoute("GET", "/hang", ScriptedResponse::neverAnswer());
        const auto reply = send("GET", "/hang");
        // Once the request has arrived, an unfinished reply means that the server is holding it,
        // not that it is still on its way.
        QVERIFY(server->waitForRequests(1));
        QTest::qWait(300);
        QVERIFY(!reply->isFinished());
        // A second request within 50 ms would mean the client had given up and tried again.
        QVERIFY(!server->waitForRequests(2, 50));

        // Closing has to drop the held connection, otherwise the reply would stay unfinished until
        // the wait runs out. Any error will do here, as only the end of the waiting matters.
        server->close();
        QVERIFY(finishes(reply.get()));
        QVERIFY(reply->error() != QNetworkReply::NoError);
    }

    void closeRefusesLaterRequests()
    {
        server->addRoute("GET", "/ping", ScriptedResponse::json(200, "pong"));
        {
            // Shows that the route works while the server listens, so the later failure can be put
            // down to close(). The block frees this reply before the server goes.
            const auto reply = send("GET", "/ping");
            QVERIFY(finishes(reply.get()));
            QCOMPARE(reply->readAll(), QByteArray("pong"));
        }
        server->close();
        // Otherwise the manager may first try its pooled keep-alive socket.
        nam->clearConnectionCache();
        const auto reply = send("GET", "/ping");
        QVERIFY(finishes(reply.get()));
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    }

    // Raw bytes, to control how requests are split and pipelined.
    void rawConnection_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArrayList>("connections");
        QTest::addColumn<QByteArrayList>("bodies");
        // Kept apart from the number of statuses because a malformed request is answered but not
        // recorded.
        QTest::addColumn<int>("recorded");

        // Both requests arrive in one write, so the server must go on with the bytes left after
        // the first and answer in order. The first reply has to keep the connection open for the
        // second.
        QTest::newRow("pipelined, then close")
            << QByteArrayList{"GET /raw HTTP/1.1\r\nHost: a\r\n\r\n"
                              "POST /raw HTTP/1.1\r\nHost: a\r\nConnection: close\r\nContent-Length: 2\r\n\r\nhi"}
            << QList<int>{200, 200} << QByteArrayList{"keep-alive", "close"} << QByteArrayList{"got", "hi"} << 2;
        // The cuts fall inside the method, a header name, the blank line and the body, the places
        // where a parser could take a part for the whole. The last piece then checks that the
        // connection is still usable.
        QTest::newRow("arrives in pieces")
            << QByteArrayList{"PO",
                              "ST /raw HTTP/1.1\r\nContent-Le",
                              "ngth: 5\r\n\r",
                              "\nhel",
                              "lo",
                              "POST /raw HTTP/1.1\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabc"}
            << QList<int>{200, 200} << QByteArrayList{"keep-alive", "close"} << QByteArrayList{"hello", "abc"} << 2;
        QTest::newRow("HTTP/1.0 closes by default") << QByteArrayList{"GET /raw HTTP/1.0\r\n\r\n"} << QList<int>{200}
                                                    << QByteArrayList{"close"} << QByteArrayList{"got"} << 1;
        // The empty body passes only if the reply states a Content-Length of 0: without the header
        // splitResponses() would not cut it, and any text sent after the head would be left in
        // `rest`.
        QTest::newRow("no body for 204") << QByteArrayList{"DELETE /raw HTTP/1.1\r\nConnection: close\r\n\r\n"}
                                         << QList<int>{204} << QByteArrayList{"close"} << QByteArrayList{""} << 1;
        QTest::newRow("malformed") << QByteArrayList{"NONSENSE\r\n\r\n"} << QList<int>{400} << QByteArrayList{"close"}
                                   << QByteArrayList{R"({"error":"bad request"})"} << 0;
    }

    void rawConnection()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArrayList, connections);
        QFETCH(QByteArrayList, bodies);
        QFETCH(int, recorded);

        server->addRoute("GET", "/raw", ScriptedResponse::json(200, "got"));
        // Echoes the body, so the expected reply bodies double as the expected request bodies for
        // POST.
        server->addHandler("POST", "/raw",
                           [](const RecordedRequest &request) { return ScriptedResponse::json(200, request.body); });
        server->addRoute("DELETE", "/raw", ScriptedResponse::json(204, "should not be sent"));

        QTcpSocket socket;
        QByteArray received;
        // Collects data whenever the event loop runs, including between chunks, so replies to
        // early requests are not lost.
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        // This blocks without running the server's event loop. It still succeeds because the
        // system completes the connection for a listening port before the server accepts it.
        QVERIFY(socket.waitForConnected(5000));
        for (const QByteArray &chunk : std::as_const(chunks)) {
            socket.write(chunk);
            QVERIFY(socket.waitForBytesWritten(5000));
            QTest::qWait(20); // let the server see each piece on its own
        }
        // Every row ends with a request after which the server has to close, so the disconnect
        // marks the point where all replies are in. If the server kept the connection open, this
        // would time out.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        received += socket.readAll();

        QByteArray rest;
        const QList<RawResponse> responses = splitResponses(received, rest);
        // Nothing may be left over: a remainder is a truncated reply or bytes beyond the stated
        // length.
        QCOMPARE(rest, QByteArray());
        QCOMPARE(responses.size(), statuses.size());
        for (qsizetype i = 0; i < responses.size(); ++i) {
            QCOMPARE(responses.at(i).status, statuses.at(i));
            QCOMPARE(responses.at(i).connection, connections.at(i));
            QCOMPARE(responses.at(i).body, bodies.at(i));
        }
        QCOMPARE(server->requests().size(), recorded);
        // Replies come in request order, so index i means the same exchange in both lists. The
        // malformed row records nothing and skips the loop.
        for (qsizetype i = 0; i < recorded; ++i) {
            if (server->requests().at(i).method == "POST")
                QCOMPARE(server->requests().at(i).body, bodies.at(i));
        }
    }

    // Only a GET asking for "websocket" as the first request leaves the server, unread.
    void upgradeHandOver_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QList<int>>("statuses");

        // The header name itself is cut in two and the head ends only with the third piece, so the
        // server cannot decide on the first one. No statuses are expected, since a connection
        // handed over gets no HTTP answer.
        QTest::newRow("websocket, head in pieces")
            << QByteArrayList{"GET /ws HTTP/1.1\r\nHost: a\r\nUpg", "rade: websocket\r\nConnection: Upgrade\r\n",
                              "\r\n"}
            << true << QList<int>{};
        // The header value is a comma-separated list, so "WebSocket" must be found behind "h2c"
        // and whatever its case.
        QTest::newRow("websocket among other tokens, any case")
            << QByteArrayList{"GET /ws HTTP/1.1\r\nupgrade: h2c, WebSocket\r\n\r\n"} << true << QList<int>{};
        QTest::newRow("another protocol is answered")
            << QByteArrayList{"GET /raw HTTP/1.1\r\nUpgrade: h2c\r\nConnection: close\r\n\r\n"} << false
            << QList<int>{200};
        QTest::newRow("not a GET is answered")
            << QByteArrayList{"POST /raw HTTP/1.1\r\nUpgrade: websocket\r\nConnection: close\r\n\r\n"} << false
            << QList<int>{200};
        // The first request has no Upgrade header, which settles the connection as plain HTTP. The
        // same header in the second request then gets an ordinary 200.
        QTest::newRow("only the first request is looked at")
            << QByteArrayList{"GET /raw HTTP/1.1\r\n\r\n",
                              "GET /raw HTTP/1.1\r\nUpgrade: websocket\r\nConnection: close\r\n\r\n"}
            << false << QList<int>{200, 200};
    }

    void upgradeHandOver()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(bool, handedOver);
        QFETCH(QList<int>, statuses);

        server->addRoute("GET", "/raw", ScriptedResponse::json(200, "got"));
        server->addRoute("POST", "/raw", ScriptedResponse::json(200, "got"));
        std::unique_ptr<QTcpSocket> taken;
        // The socket arrives without a parent, so the test takes ownership here and deletes it
        // when it returns.
        server->setUpgradeHandler([&taken](QTcpSocket *socket) { taken.reset(socket); });

        QTcpSocket socket;
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(socket.waitForConnected(5000));
        for (const QByteArray &chunk : std::as_const(chunks)) {
            socket.write(chunk);
            QVERIFY(socket.waitForBytesWritten(5000));
            QTest::qWait(20); // let the server see each piece on its own
        }

        if (handedOver) {
            QTRY_VERIFY_WITH_TIMEOUT(taken != nullptr, 5000);
            QCOMPARE(taken->parent(), nullptr);
            // All bytes sent must still be waiting in the socket, since a WebSocket server has to
            // read the handshake from its start. One byte read by this server would make the
            // comparison fail.
            QCOMPARE(taken->peek(taken->bytesAvailable()), chunks.join());
            QCOMPARE(server->requests().size(), 0);
            QCOMPARE(received, QByteArray());
            // No reply and no disconnect is due on a connection handed over, so the checks below
            // would not apply.
            return;
        }
        // The rows that are answered end with "Connection: close", so the disconnect shows that
        // all replies have arrived.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        received += socket.readAll();
        QByteArray rest;
        const QList<RawResponse> responses = splitResponses(received, rest);
        QCOMPARE(responses.size(), statuses.size());
        for (qsizetype i = 0; i < responses.size(); ++i)
            QCOMPARE(responses.at(i).status, statuses.at(i));
        // Well-formed requests are recorded one for one with their answers, and the handler must
        // not have been called.
        QCOMPARE(server->requests().size(), statuses.size());
        QVERIFY(!taken);
    }

    void destructionWithOpenSocketsAndPendingReplies()
    {
        server->addRoute("GET", "/hang", ScriptedResponse::neverAnswer());
        ScriptedResponse late = ScriptedResponse::json(200, "late");
        // Long enough for the server to be destroyed while this reply is still waiting for its
        // timer.
        late.delayMs = 200;
        server->addRoute("GET", "/late", late);
        const auto hanging = send("GET", "/hang");
        const auto delayed = send("GET", "/late");
        // Without this wait the server could go before it had read the requests, and neither the
        // held socket nor the pending reply would be put to the test.
        QVERIFY(server->waitForRequests(2));

        // Destroys the server in the middle of the test; the reset in cleanup() then finds nothing
        // to delete.
        server.reset();
        // Both clients must see their connection end with an error, which shows that the
        // destructor drops open sockets as close() does.
        QVERIFY(finishes(hanging.get()));
        QVERIFY(finishes(delayed.get()));
        QVERIFY(hanging->error() != QNetworkReply::NoError);
        QVERIFY(delayed->error() != QNetworkReply::NoError);
        QTest::qWait(300); // the delayed reply's timer would have fired by now
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "tst_test_http_server.moc"
