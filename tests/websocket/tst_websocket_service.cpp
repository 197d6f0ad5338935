// The live connection against an in-process WebSocket server the test drives:
// sign-in frame, heartbeat, reconnection, disconnect, the reminder events and
// the new-message notifications. Time moves only through the fake timers.

#include "core/websocket_service.h"
#include "fake_timer_factory.h"
#include "fakes.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <vector>

namespace {

// Frames are compared as whole strings, so key order and spacing count. The id and token must
// match what the tests pass to connectTo().
const QString kAuthFrame = QStringLiteral(R"({"type":"auth","user_id":"42","token":"tok"})");
const QString kPingFrame = QStringLiteral(R"({"type":"ping"})");
// Handled after whatever frame a test sent before it: once it is seen, that frame was handled.
const QString kSentinelFrame =
    QStringLiteral(R"({"type":"new_message","data":{"sender_name":"哨兵","content":"end"}})");

// One client connection as the server sees it.
struct Peer
{
    // Becomes null by itself when the socket is deleted, which is what kill() checks before it
    // aborts.
    QPointer<QWebSocket> socket;
    QStringList frames;
    bool closed = false;
    // Stays -1 until the disconnected handler copies the socket's code.
    int closeCode = -1;
};

// A WebSocket server on 127.0.0.1 that records every connection and frame.
class SocketServer
{
public:
    SocketServer()
        : m_server(QStringLiteral("test"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] { accept(); });
    }

    // The accepted sockets belong to us, not to the server.
    ~SocketServer()
    {
        // The sockets are deleted in the destructor body, while the Peer records still exist,
        // because their handlers write through raw Peer pointers. Deleting a null pointer does
        // nothing.
        for (const auto &peer : peers)
            delete peer->socket;
    }

    // Port 0 lets the system choose a free port. Passing an earlier number brings the server back
    // at the address a service already holds.
    bool listen(quint16 port = 0)
    {
        if (!m_server.listen(QHostAddress::LocalHost, port))
            return false;
        m_port = m_server.serverPort();
        return true;
    }

    // The server goes away: no more listening, every connection dropped.
    void kill()
    {
        // Listening stops before the connections drop, so a client cannot get back in between. The
        // peer records stay, so after a restart the next connection has the next index.
        m_server.close();
        for (const auto &peer : peers)
            if (peer->socket)
                peer->socket->abort();
    }

    quint16 port() const { return m_port; }

    bool waitForPeers(int count)
    {
        return QTest::qWaitFor([&] { return int(peers.size()) >= count; }, 5000);
    }
    // `count` is the total since that peer connected, sign-in included, so the first ping makes it
    // 2. Waiting runs the event loop, which drives the client and the server alike. A missing peer
    // just counts as not there yet.
    bool waitForFrames(int peer, int count)
    {
        return QTest::qWaitFor([&] { return int(peers.size()) > peer && peers[peer]->frames.size() >= count; }, 5000);
    }

    void send(int peer, const QString &frame) { peers.at(peer)->socket->sendTextMessage(frame); }

    // In order of acceptance and never shortened, so index 1 is the second connection even after
    // the first has closed. The unique_ptr keeps each Peer at a fixed address when the vector
    // grows, which the handlers' raw pointers rely on.
    std::vector<std::unique_ptr<Peer>> peers;

private:
    void accept()
    {
        // Takes every waiting connection. Handlers are attached before control returns to the
        // event loop, so the first frame is not missed.
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            auto peer = std::make_unique<Peer>();
            Peer *raw = peer.get();
            raw->socket = socket;
            // The socket is also the context object, so both handlers end with it.
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [raw](const QString &frame) { raw->frames << frame; });
            QObject::connect(socket, &QWebSocket::disconnected, socket, [raw, socket] {
                raw->closed = true;
                raw->closeCode = socket->closeCode();
            });
            peers.push_back(std::move(peer));
        }
    }

    QWebSocketServer m_server;
    quint16 m_port = 0;
};

ServerAddress loopback(quint16 port)
{
    return ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:%1/ai").arg(port))};
}

} // namespace

class TestWebSocketService : public QObject
{
    Q_OBJECT

private:
    struct Notice
    {
        QString title;
        QString body;
        QString payload;
    };

    std::unique_ptr<SocketServer> m_server;
    std::shared_ptr<FakeTimerFactory> m_timers;
    std::shared_ptr<MemoryPreferenceStore> m_preferences;
    QList<Notice> m_notices;
    // Declared last and so destroyed first, because its notification callback appends to m_notices
    // through `this`.
    std::unique_ptr<WebSocketService> m_service;

    // Replaces the current service, so a spy has to be made after this call. The preferences and
    // timers are shared with the service, which lets a test change them from outside; init() must
    // have created them. An empty `server` means none is configured.
    void makeService(std::optional<ServerAddress> server)
    {
        m_service = std::make_unique<WebSocketService>(
            WebSocketService::Setup{std::move(server), m_preferences, m_timers,
                                    [this](const QString &title, const QString &body, const QString &payload) {
                                        m_notices.append({title, body, payload});
                                    }});
    }

    // Connects and waits for the server to see the sign-in as the first frame.
    [[nodiscard]] bool connectAndSignIn()
    {
        m_service->connectTo(QStringLiteral("42"), QStringLiteral("tok"));
        // Looks at peer 0 only, so it serves a test's first connection; later ones are checked by
        // their own index. The wait comes first, so peers[0] exists when it is read.
        return m_server->waitForFrames(0, 1) && m_server->peers[0]->frames.constFirst() == kAuthFrame;
    }

    // Sends the sentinel and waits until it, and so every frame before it, was handled.
    [[nodiscard]] bool settle(int peer = 0)
    {
        // Notices already collected do not count: with two present, the wait ends at the third.
        const qsizetype before = m_notices.size();
        m_server->send(peer, kSentinelFrame);
        if (!QTest::qWaitFor([&] { return m_notices.size() > before; }, 5000)
            || m_notices.constLast().title != QStringLiteral("💬 哨兵"))
            return false;
        // With the sentinel's own notice removed, a caller can check m_notices.isEmpty() and see
        // only what its own frames caused.
        m_notices.removeLast();
        // Reminder events go out on a later turn of the event loop.
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // A port nothing listens on.
    static quint16 deadPort()
    {
        // Listening on a system-chosen port and closing again yields a number that was free a
        // moment ago. 0 means the probe could not listen.
        SocketServer probe;
        if (!probe.listen())
            return 0;
        const quint16 port = probe.port();
        probe.kill();
        return port;
    }

private slots:
    // Qt Test calls this before every test function and every data row, so each starts with new
    // timers, empty preferences and peer index 0. The server must be listening before
    // makeService(), which needs its port.
    void init()
    {
        m_server = std::make_unique<SocketServer>();
        QVERIFY(m_server->listen());
        m_timers = std::make_shared<FakeTimerFactory>();
        m_preferences = std::make_shared<MemoryPreferenceStore>();
        m_notices.clear();
        makeService(loopback(m_server->port()));
    }

    void cleanup()
    {
        // The client goes first, so the server's end finds no live service that would react by
        // planning a retry.
        m_service.reset();
        m_server.reset();
    }

    void socketAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("socket"); // empty: no socket address
        QTest::newRow("https") << QStringLiteral("https://assistant.test/ai")
                               << QStringLiteral("wss://assistant.test/ws");
        QTest::newRow("https with port") << QStringLiteral("https://assistant.test:8443/ai")
                                         << QStringLiteral("wss://assistant.test:8443/ws");
        QTest::newRow("loopback http") << QStringLiteral("http://127.0.0.1:5000/ai")
                                       << QStringLiteral("ws://127.0.0.1:5000/ws");
        QTest::newRow("localhost http") << QStringLiteral("http://localhost:5000/ai")
                                        << QStringLiteral("ws://localhost:5000/ws");
        // The token would travel in the clear.
        QTest::newRow("remote http") << QStringLiteral("http://assistant.test/ai") << QString();
        QTest::newRow("other scheme") << QStringLiteral("ftp://assistant.test/ai") << QString();
    }

    void socketAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, socket);
        const std::optional<QUrl> url = WebSocketService::socketUrl(ServerAddress{QUrl(base)});
        // A missing URL becomes an empty string, so one column can hold both outcomes.
        QCOMPARE(url ? url->toString() : QString(), socket);
    }

    void signsInFirstWithKeysInOrder()
    {
        // The spy has to exist before connecting, as it records only later emissions.
        QSignalSpy requested(m_service.get(), &WebSocketService::connectRequested);
        QVERIFY(connectAndSignIn());
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("42"));
        QCOMPARE(m_service->userId(), std::optional<QString>(QStringLiteral("42")));
        QVERIFY(!m_service->isConnecting());
    }

    void heartbeatEveryThirtySeconds()
    {
        QVERIFY(connectAndSignIn());
        // Comparing the whole list also shows that no second periodic timer is running.
        QCOMPARE(m_timers->periodicIntervals(), QList<qint64>{WebSocketService::kHeartbeatMs});
        m_timers->advance(WebSocketService::kHeartbeatMs - 1);
        m_timers->advance(1);
        QVERIFY(m_server->waitForFrames(0, 2));
        m_timers->advance(WebSocketService::kHeartbeatMs);
        QVERIFY(m_server->waitForFrames(0, 3));
        // One ping per period, none early.
        QCOMPARE(m_server->peers[0]->frames, (QStringList{kAuthFrame, kPingFrame, kPingFrame}));
    }

    // Nothing runs the event loop between connectTo() and the tick, so the socket cannot be open
    // yet. The ping has to be held back and sent after the sign-in.
    void framesBeforeTheOpenWaitInOrder()
    {
        m_service->connectTo(QStringLiteral("42"), QStringLiteral("tok"));
        // The heartbeat ticks before the socket is open.
        m_timers->advance(WebSocketService::kHeartbeatMs);
        QVERIFY(m_server->waitForFrames(0, 2));
        QCOMPARE(m_server->peers[0]->frames, (QStringList{kAuthFrame, kPingFrame}));
    }

    void reconnectsFiveSecondsAfterAClose()
    {
        QSignalSpy requested(m_service.get(), &WebSocketService::connectRequested);
        QVERIFY(connectAndSignIn());
        m_server->peers[0]->socket->close();
        // The close travels over a real socket, so its arrival is awaited in real time. The retry
        // timer it starts is fake and fires only through advance().
        QTRY_COMPARE(m_timers->singleShotCount(), 1);
        QCOMPARE(m_timers->periodicCount(), 0); // the end of the connection stops the heartbeat

        m_timers->advance(WebSocketService::kReconnectDelayMs - 1);
        QCOMPARE(requested.size(), 1);
        m_timers->advance(1);
        // The request is emitted inside advance(), so no wait is needed. The test passes no
        // credentials again: the service signs in with those it kept.
        QCOMPARE(requested.size(), 2);
        QVERIFY(m_server->waitForFrames(1, 1));
        QCOMPARE(m_server->peers[1]->frames.constFirst(), kAuthFrame);
        QCOMPARE(m_timers->periodicCount(), 1);
    }

    void failedConnectRetriesOnceEachTime()
    {
        makeService(loopback(deadPort()));
        QSignalSpy requested(m_service.get(), &WebSocketService::connectRequested);
        m_service->connectTo(QStringLiteral("42"), QStringLiteral("tok"));
        // The refusal comes as an error and then the end of the connection.
        QTRY_COMPARE(m_timers->singleShotCount(), 1);
        // Real time for a second report of the same failure to arrive. If both reports planned a
        // retry, the count would be 2.
        QTest::qWait(100);
        QCOMPARE(m_timers->singleShotCount(), 1);

        m_timers->advance(WebSocketService::kReconnectDelayMs);
        // Each round adds exactly one request, 1, 2, 3, and the next timer appears only after that
        // attempt has been refused.
        QCOMPARE(requested.size(), 2);
        QTRY_COMPARE(m_timers->singleShotCount(), 1);
        m_timers->advance(WebSocketService::kReconnectDelayMs);
        QCOMPARE(requested.size(), 3);
    }

    void disconnectClosesAndStaysClosed()
    {
        QSignalSpy requested(m_service.get(), &WebSocketService::connectRequested);
        QSignalSpy disconnected(m_service.get(), &WebSocketService::disconnected);
        QVERIFY(connectAndSignIn());
        m_service->disconnect();
        // The signal comes during the call itself, while the server learns of the close only once
        // the event loop runs.
        QCOMPARE(disconnected.size(), 1);
        QTRY_VERIFY(m_server->peers[0]->closed);
        QCOMPARE(m_server->peers[0]->closeCode, 1001);
        QVERIFY(!m_service->userId());
        QVERIFY(!m_service->reconnectAllowed());
        QCOMPARE(m_timers->singleShotCount(), 0);
        QCOMPARE(m_timers->periodicCount(), 0);
        // Moves well past the retry delay and the heartbeat period, so a timer left behind would
        // show as a second request or peer.
        m_timers->advance(60000);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(m_server->peers.size(), size_t(1));

        // A later connect (the next sign-in) signs in again, and its connection
        // is kept as the first one was: a drop is followed by a retry.
        m_service->connectTo(QStringLiteral("42"), QStringLiteral("tok"));
        QVERIFY(m_server->waitForFrames(1, 1));
        QCOMPARE(m_server->peers[1]->frames.constFirst(), kAuthFrame);
        QCOMPARE(m_timers->periodicCount(), 1);
        QVERIFY(m_service->reconnectAllowed());
        m_server->peers[1]->socket->close();
        QTRY_COMPARE(m_timers->periodicCount(), 0);
        // Checked without a wait: once the heartbeat is seen to be gone, the retry must already be
        // planned.
        QCOMPARE(m_timers->singleShotCount(), 1);
        m_timers->advance(WebSocketService::kReconnectDelayMs);
        // Three requests: the first connect, the connect after disconnect(), and the retry. The
        // retry arrives as peer 2.
        QCOMPARE(requested.size(), 3);
        QVERIFY(m_server->waitForFrames(2, 1));
        QCOMPARE(m_server->peers[2]->frames.constFirst(), kAuthFrame);
    }

    void aReplacedConnectionChangesNothing()
    {
        QVERIFY(connectAndSignIn());
        // Connects again while the first socket is still open, so the service has to close the old
        // one itself. It does so with the same code as disconnect().
        m_service->connectTo(QStringLiteral("42"), QStringLiteral("tok"));
        QVERIFY(m_server->waitForFrames(1, 1));
        QCOMPARE(m_server->peers[1]->frames.constFirst(), kAuthFrame);
        QTRY_VERIFY(m_server->peers[0]->closed);
        QCOMPARE(m_server->peers[0]->closeCode, 1001);
        // Proves that the new connection still handles frames after the old one has ended.
        QVERIFY(settle(1));
        // The old socket's end neither stopped the new heartbeat nor asked for a retry.
        QCOMPARE(m_timers->periodicCount(), 1);
        QCOMPARE(m_timers->singleShotCount(), 0);
        m_timers->advance(WebSocketService::kHeartbeatMs);
        QVERIFY(m_server->waitForFrames(1, 2));
        QCOMPARE(m_server->peers[1]->frames.at(1), kPingFrame);
    }

    void serverRestartIsFollowedBySignInAgain()
    {
        QVERIFY(connectAndSignIn());
        // The service keeps the address it was built with, so the server must come back on this
        // very port.
        const quint16 port = m_server->port();
        m_server->kill();
        QTRY_COMPARE(m_timers->singleShotCount(), 1);

        // The first retry finds nobody and waits again.
        m_timers->advance(WebSocketService::kReconnectDelayMs);
        // Read straight after advance(): the fired timer is gone, and the refusal that plans the
        // next one needs the event loop.
        QCOMPARE(m_timers->singleShotCount(), 0);
        QTRY_COMPARE(m_timers->singleShotCount(), 1);

        QVERIFY(m_server->listen(port));
        m_timers->advance(WebSocketService::kReconnectDelayMs);
        QVERIFY(m_server->waitForFrames(1, 1));
        QCOMPARE(m_server->peers[1]->frames.constFirst(), kAuthFrame);
        QCOMPARE(m_timers->singleShotCount(), 0);
        QVERIFY(settle(1));
    }

    void reminderReachesListenersWhenHandledInTheApp_data()
    {
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("delivered");
        // Row data is raw JSON text placed into the frame by arg(), which is why the non-object
        // row carries its own quotes. Delivery needs the app in front, a mode other than "system"
        // and an object as data.
        const QString reminder = QStringLiteral(R"({"id":7,"content":"喝水","remind_time":"2024-05-01 09:00:00"})");
        const std::optional<QString> absent;
        const std::optional<QString> app = QStringLiteral("app");
        const std::optional<QString> system = QStringLiteral("system");
        QTest::newRow("mode absent, in front") << absent << true << reminder << true;
        QTest::newRow("app, in front") << app << true << reminder << true;
        QTest::newRow("app, behind") << app << false << reminder << false;
        QTest::newRow("mode absent, behind") << absent << false << reminder << false;
        QTest::newRow("system, in front") << system << true << reminder << false;
        QTest::newRow("data not an object") << app << true << QStringLiteral(R"("x")") << false;
    }

    void reminderReachesListenersWhenHandledInTheApp()
    {
        QFETCH(std::optional<QString>, mode);
        QFETCH(bool, foreground);
        QFETCH(QString, data);
        QFETCH(bool, delivered);
        // An empty mode leaves the preference unset, which is a different case from storing "app",
        // though both rows expect the same result.
        if (mode)
            m_preferences->setValue(QStringLiteral("reminder_mode"), *mode);
        m_service->setAppInForeground(foreground);
        QSignalSpy reminders(m_service.get(), &WebSocketService::reminderReceived);
        QVERIFY(connectAndSignIn());

        m_server->send(0, QStringLiteral(R"({"type":"reminder","data":%1})").arg(data));
        // Needed mostly for the rows that expect nothing: a count of 0 means something only once
        // the reminder frame has surely been handled.
        QVERIFY(settle());
        QCOMPARE(reminders.size(), delivered ? 1 : 0);
        if (delivered)
            QCOMPARE(reminders.at(0).at(0).toJsonObject(), QJsonDocument::fromJson(data.toUtf8()).object());
        // Holds for every row: even a reminder that is not delivered to listeners raises no
        // notification through this callback.
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(m_timers->singleShotCount(), 0);
    }

    void newMessageShowsANotification_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("payload");
        // An empty object falls back to default texts, and the missing id is written as null.
        // Payloads are compared as text, so key order matters and an id of 7 must stay a number
        // while "7" stays text.
        QTest::newRow("no names") << QStringLiteral("{}") << true << QStringLiteral("💬 好友")
                                  << QStringLiteral("发来一条新消息")
                                  << QStringLiteral(R"({"type":"new_message","sender_id":null,"sender_name":"好友"})");
        QTest::newRow("named, behind") << QStringLiteral(R"({"sender_id":7,"sender_name":"li","content":"你好"})")
                                       << false << QStringLiteral("💬 li") << QStringLiteral("你好")
                                       << QStringLiteral(R"({"type":"new_message","sender_id":7,"sender_name":"li"})");
        QTest::newRow("id as text") << QStringLiteral(R"({"sender_id":"7","sender_name":"li","content":"在吗"})")
                                    << true << QStringLiteral("💬 li") << QStringLiteral("在吗")
                                    << QStringLiteral(R"({"type":"new_message","sender_id":"7","sender_name":"li"})");
    }

    void newMessageShowsANotification()
    {
        QFETCH(QString, data);
        QFETCH(bool, foreground);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, payload);
        m_service->setAppInForeground(foreground);
        QVERIFY(connectAndSignIn());
        m_server->send(0, QStringLiteral(R"({"type":"new_message","data":%1})").arg(data));
        // The notice itself marks the end of handling, so settle() is not needed. The foreground
        // column takes both values because the notification is expected either way.
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.at(0).title, title);
        QCOMPARE(m_notices.at(0).body, body);
        QCOMPARE(m_notices.at(0).payload, payload);
    }

    void frameFailuresKeepTheConnection_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("not json") << QStringLiteral("not json{");
        QTest::newRow("a list") << QStringLiteral("[1,2]");
        QTest::newRow("type not text") << QStringLiteral(R"({"type":5})");
        QTest::newRow("unknown type") << QStringLiteral(R"({"type":"typing"})");
        QTest::newRow("no type") << QStringLiteral(R"({"data":{}})");
        QTest::newRow("reminder without data") << QStringLiteral(R"({"type":"reminder"})");
        QTest::newRow("message data not an object") << QStringLiteral(R"({"type":"new_message","data":"x"})");
        // Unlike a missing body, which gets the default text, a body of the wrong type must
        // produce no notification at all.
        QTest::newRow("message body not text") << QStringLiteral(R"({"type":"new_message","data":{"content":3}})");
        QTest::newRow("connected") << QStringLiteral(R"({"type":"connected"})");
        QTest::newRow("pong") << QStringLiteral(R"({"type":"pong"})");
    }

    void frameFailuresKeepTheConnection()
    {
        QFETCH(QString, frame);
        QSignalSpy reminders(m_service.get(), &WebSocketService::reminderReceived);
        QVERIFY(connectAndSignIn());
        m_server->send(0, frame);
        // A frame that broke the handling or dropped the connection would keep the sentinel from
        // arriving, so settle() would fail here.
        QVERIFY(settle());
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(reminders.size(), 0);
        QVERIFY(!m_server->peers[0]->closed);
        QCOMPARE(m_server->peers.size(), size_t(1));
        QCOMPARE(m_timers->singleShotCount(), 0);
        // The heartbeat has to survive the frame too: the next tick must still reach the same
        // peer, as its second frame.
        m_timers->advance(WebSocketService::kHeartbeatMs);
        QVERIFY(m_server->waitForFrames(0, 2));
        QCOMPARE(m_server->peers[0]->frames.at(1), kPingFrame);
    }

    void withoutAServerNothingOpens()
    {
        makeService(std::nullopt);
        QSignalSpy requested(m_service.get(), &WebSocketService::connectRequested);
        m_service->connectTo(QStringLiteral("42"), QStringLiteral("tok"));
        // The request is announced even though no address exists, but neither a heartbeat nor a
        // retry follows from it.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(m_timers->singleShotCount(), 0);
        QCOMPARE(m_timers->periodicCount(), 0);
        QTest::qWait(50);
        // init() left a server listening, so an attempt to reach it would have been recorded
        // during the wait.
        QVERIFY(m_server->peers.empty());
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for the sockets without
// needing a display.
QTEST_GUILESS_MAIN(TestWebSocketService)
#include "tst_websocket_service.moc"
