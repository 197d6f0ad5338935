// Starts of the client: the request read from the arguments, its hand-over
// line both ways, and the one client per settings folder that takes later
// starts' requests: the hand-over, another folder apart, a socket left by a
// crashed client, a line over the limit, and idle connections.

#include "platform/launch_request.h"
#include "platform/single_instance.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Test data columns hold their values as QVariant, so both types must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(LaunchRequest)
Q_DECLARE_METATYPE(std::optional<LaunchRequest>)

namespace {

// request({}) has neither part. request(QString()) is different: its link is present but empty, a
// case toLine_data() relies on.
LaunchRequest request(std::optional<QString> link, std::optional<QString> shortcut = {})
{
    return LaunchRequest{std::move(link), std::move(shortcut)};
}

// A socket file whose process is gone: bound, never listened on, closed.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zeroing the whole address also supplies the NUL after the path, which the copy below does
    // not bring along.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // A path exactly as long as sun_path is refused too, since it would leave no room for the
    // closing NUL.
    if (name.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind() creates the socket file, and closing the descriptor does not remove it. With no
    // listener behind it, a later connection is refused, just as after a crash.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Writes raw bytes to the client's socket, as a start that breaks the rules would.
bool sendRaw(const QString &path, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // The instance under test lives in this same thread, and its event loop does not run while
    // this waits. The connection still succeeds, because the kernel completes it from the
    // listening socket's backlog.
    if (!socket.waitForConnected(2000))
        return false;
    // write() only queues the bytes. The loop pushes them out before the disconnect, so true means
    // they left this side, not that the client accepted them.
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(2000))
            return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace

// All tests share one runtime folder and are kept apart by the settings path they pass. The
// waiting checks run the event loop, in which an instance reads its connections, as both ends of
// each hand-over live in this one thread.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;

    // The settings folder serves only to derive the socket's path and is not created here, so
    // made-up paths will do.
    QString socketPath(const QString &settings = QStringLiteral("/home/li/.config/marlow")) const
    {
        return SingleInstance::socketPathFor(m_runtime.path(), settings);
    }

    // The lambda captures this and the connection names no receiver object, so it lasts until the
    // instance is destroyed. A Received must therefore stay in place while requests can still
    // arrive.
    struct Received
    {
        QList<LaunchRequest> requests;
        void listen(SingleInstance &instance)
        {
            QObject::connect(&instance, &SingleInstance::requestReceived,
                             [this](const LaunchRequest &request) { requests.append(request); });
        }
    };

private slots:
    void initTestCase() { QVERIFY(m_runtime.isValid()); }

    void fromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<LaunchRequest>("expected");
        // The first argument is the program's own name and must not be taken for a link.
        QTest::newRow("nothing") << QStringList{"marlow"} << request({});
        QTest::newRow("link") << QStringList{"marlow", "tessel://plans"} << request(QStringLiteral("tessel://plans"));
        QTest::newRow("link after the server")
            << QStringList{"marlow", "--server", "http://127.0.0.1:8/ai", "assistant://chat"}
            << request(QStringLiteral("assistant://chat"));
        // The option takes the argument after it as its value, even when that value looks like a
        // link.
        QTest::newRow("server value is no link") << QStringList{"marlow", "--server", "tessel://plans"} << request({});
        QTest::newRow("shortcut") << QStringList{"marlow", "--shortcut", "voice-record"}
                                  << request({}, QStringLiteral("voice-record"));
        QTest::newRow("shortcut with =") << QStringList{"marlow", "--shortcut=voice-record"}
                                         << request({}, QStringLiteral("voice-record"));
        QTest::newRow("first link wins") << QStringList{"marlow", "tessel://plans", "tessel://chat"}
                                         << request(QStringLiteral("tessel://plans"));
        QTest::newRow("unknown option skipped") << QStringList{"marlow", "--verbose", "tessel://reminders"}
                                                << request(QStringLiteral("tessel://reminders"));
        // An empty argument names nothing: such a start only raises the window.
        QTest::newRow("empty argument is no link") << QStringList{"marlow", ""} << request({});
        QTest::newRow("link after an empty argument")
            << QStringList{"marlow", "", "tessel://plans"} << request(QStringLiteral("tessel://plans"));
        QTest::newRow("empty shortcut with =") << QStringList{"marlow", "--shortcut="} << request({});
        QTest::newRow("empty shortcut value") << QStringList{"marlow", "--shortcut", ""} << request({});
        // One request, which a second start hands over whole: the shortcut, acted on last, wins.
        QTest::newRow("shortcut and link") << QStringList{"marlow", "tessel://plans", "--shortcut=voice-record"}
                                           << request({}, QStringLiteral("voice-record"));
        // A value no hand-over line can carry names nothing.
        QTest::newRow("link with a line break") << QStringList{"marlow", "tessel://plans\nraise"} << request({});
        QTest::newRow("shortcut with a line break")
            << QStringList{"marlow", "--shortcut", "voice-record\n"} << request({});
        // The limit counts the closing newline, hence the first 1. sizeof counts the literal's
        // NUL, so "link " comes to 5 bytes. With a limit of 100, the longest link would be 100 - 1
        // - 5 = 94 bytes.
        const qsizetype longest = LaunchRequest::kMaxLineBytes - 1 - qsizetype(sizeof("link ") - 1);
        // The link is nothing but the letter a: a word that is no option counts as a link whatever
        // its scheme.
        QTest::newRow("longest link") << QStringList{"marlow", QString(longest, QLatin1Char('a'))}
                                      << request(QString(longest, QLatin1Char('a')));
        QTest::newRow("link too long") << QStringList{"marlow", QString(longest + 1, QLatin1Char('a'))} << request({});
        QTest::newRow("shortcut too long")
            << QStringList{"marlow", "--shortcut", QString(LaunchRequest::kMaxLineBytes, QLatin1Char('v'))}
            << request({});
    }

    void fromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(LaunchRequest, expected);
        // The round trip below holds for each row because a request read from arguments has at
        // most one part, and a line carries only one.
        QCOMPARE(LaunchRequest::fromArguments(arguments), expected);
        // A second start given the same arguments hands the running client this request.
        QCOMPARE(LaunchRequest::fromLine(expected.toLine()), std::optional(expected));
    }

    void toLine_data()
    {
        QTest::addColumn<LaunchRequest>("request");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("link") << request(QStringLiteral("tessel://plans")) << QByteArray("link tessel://plans");
        QTest::newRow("shortcut") << request({}, QStringLiteral("voice-record")) << QByteArray("shortcut voice-record");
        QTest::newRow("nothing") << request({}) << QByteArray("raise");
        // A link that is present but empty must not be written as "link ", because fromLine()
        // refuses that line and the start would be lost. Written as "raise", it still brings up
        // the window.
        QTest::newRow("empty link") << request(QString()) << QByteArray("raise");
        QTest::newRow("empty shortcut") << request({}, QString()) << QByteArray("raise");
        QTest::newRow("empty link, a shortcut")
            << request(QString(), QStringLiteral("voice-record")) << QByteArray("shortcut voice-record");
        // One line has room for one part, and the shortcut takes precedence, as it does when the
        // arguments are read.
        QTest::newRow("link and shortcut") << request(QStringLiteral("tessel://plans"), QStringLiteral("voice-record"))
                                           << QByteArray("shortcut voice-record");
    }

    void toLine()
    {
        QFETCH(LaunchRequest, request);
        QFETCH(QByteArray, line);
        QCOMPARE(request.toLine(), line);
        // Whatever a start writes, the running client reads.
        QVERIFY(LaunchRequest::fromLine(line));
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<LaunchRequest>>("expected");
        // No value at all means the line is refused. That differs from request({}), a valid
        // request with neither link nor shortcut, which is what "raise" gives.
        const std::optional<LaunchRequest> dropped;
        QTest::newRow("link") << QByteArray("link tessel://plans")
                              << std::optional(request(QStringLiteral("tessel://plans")));
        QTest::newRow("utf-8 link") << QStringLiteral("link tessel://计划").toUtf8()
                                    << std::optional(request(QStringLiteral("tessel://计划")));
        QTest::newRow("shortcut") << QByteArray("shortcut voice-record")
                                  << std::optional(request({}, QStringLiteral("voice-record")));
        QTest::newRow("raise") << QByteArray("raise") << std::optional(request({}));
        // fromLine() gets the line without its newline: 5 + (limit - 6) = limit - 1 bytes, which
        // the newline brings to exactly the limit.
        QTest::newRow("longest") << QByteArray("link ") + QByteArray(LaunchRequest::kMaxLineBytes - 6, 'a')
                                 << std::optional(request(QString(LaunchRequest::kMaxLineBytes - 6, QLatin1Char('a'))));
        // One letter more makes the line as long as the limit, leaving no room for the newline.
        QTest::newRow("one byte over") << QByteArray("link ") + QByteArray(LaunchRequest::kMaxLineBytes - 5, 'a')
                                       << dropped;
        // The bytes 0xff and 0xfe occur nowhere in valid UTF-8. The line is refused outright
        // instead of being read with replacement characters.
        QTest::newRow("not utf-8") << QByteArray("link tessel://\xff\xfe") << dropped;
        // A newline ends a request, so one inside the line would make two of it.
        QTest::newRow("two lines") << QByteArray("link a\nlink b") << dropped;
        QTest::newRow("empty link") << QByteArray("link ") << dropped;
        QTest::newRow("unknown word") << QByteArray("open tessel://plans") << dropped;
        QTest::newRow("empty") << QByteArray() << dropped;
    }

    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<LaunchRequest>, expected);
        QCOMPARE(LaunchRequest::fromLine(line), expected);
        // Refused lines have no value to write back. For the others, reading, writing and reading
        // again must give the same request.
        if (expected)
            QCOMPARE(LaunchRequest::fromLine(expected->toLine()), expected);
    }

    void socketPerSettingsFolder()
    {
        // The paths are brought to one form before they are compared, so "..", or a slash at the
        // end, does not give one folder two sockets.
        QCOMPARE(socketPath(QStringLiteral("/a/marlow")), socketPath(QStringLiteral("/a/../a/marlow/")));
        QVERIFY(socketPath(QStringLiteral("/a/marlow")) != socketPath(QStringLiteral("/b/marlow")));
        QVERIFY(socketPath().startsWith(m_runtime.path() + QLatin1Char('/')));
    }

    void laterStartHandsOver_data()
    {
        QTest::addColumn<LaunchRequest>("sent");
        QTest::newRow("link") << request(QStringLiteral("tessel://plans"));
        QTest::newRow("shortcut") << request({}, QStringLiteral("voice-record"));
        QTest::newRow("nothing: raise") << request({});
    }

    void laterStartHandsOver()
    {
        QFETCH(LaunchRequest, sent);
        SingleInstance first(socketPath());
        Received received;
        received.listen(first);
        // Making the object settles nothing; claim() decides who is primary. The first must claim
        // before the second does, or the roles would be swapped.
        QCOMPARE(first.claim(request({})), SingleInstance::Claim::Primary);

        SingleInstance second(socketPath());
        QCOMPARE(second.claim(sent), SingleInstance::Claim::HandedOver);
        // The line may still be unread when claim() returns. QTRY_COMPARE runs the event loop
        // until the first instance has received it or the time is up.
        QTRY_COMPARE(received.requests.size(), 1);
        QCOMPARE(received.requests.constFirst(), sent);

        // Another settings folder runs a client of its own.
        SingleInstance apart(socketPath(QStringLiteral("/elsewhere/marlow")));
        QCOMPARE(apart.claim(sent), SingleInstance::Claim::Primary);
        // Gives a request sent to the wrong client time to arrive. Without running the event loop,
        // the count would still be 1 whatever had been sent.
        QTest::qWait(20);
        QCOMPARE(received.requests.size(), 1);
    }

    void aSocketNobodyAnswersIsReplaced()
    {
        const QString path = socketPath(QStringLiteral("/crashed/marlow"));
        QVERIFY(leaveDeadSocket(path));
        // Makes sure the leftover file is really there; otherwise the claim below would succeed
        // without having replaced anything.
        QVERIFY(QFile::exists(path));

        Received received;
        SingleInstance instance(path);
        // The file still occupies the path, and binding to an existing path fails, so claim() has
        // to find that nobody answers and clear it away first.
        QCOMPARE(instance.claim(request(QStringLiteral("tessel://plans"))), SingleInstance::Claim::Primary);
        received.listen(instance);
        SingleInstance later(path);
        // Shows that the replaced socket is a working one: a later start reaches it instead of
        // becoming a second primary.
        QCOMPARE(later.claim(request(QStringLiteral("tessel://chat"))), SingleInstance::Claim::HandedOver);
        QTRY_COMPARE(received.requests.size(), 1);
    }

    void aLineOverTheLimitIsDropped()
    {
        Received received;
        SingleInstance instance(socketPath(QStringLiteral("/limit/marlow")));
        QCOMPARE(instance.claim(request({})), SingleInstance::Claim::Primary);
        received.listen(instance);

        // The prefix is 14 bytes, so the line is 15 bytes over the limit, newline included. It is
        // otherwise well formed, which leaves its length as the only ground for dropping it.
        const QByteArray tooLong = "link tessel://" + QByteArray(LaunchRequest::kMaxLineBytes, 'p') + "\n";
        QVERIFY(sendRaw(instance.socketPath(), tooLong));
        // sendRaw() disconnects after writing, so the line ends without its newline. What came
        // before the disconnect must not count as a request.
        QVERIFY(sendRaw(instance.socketPath(), "no newline at all"));
        QVERIFY(sendRaw(instance.socketPath(), "garbage line\n"));
        // A well-formed hand-over after them still arrives, and alone.
        QVERIFY(sendRaw(instance.socketPath(), "link tessel://plans\n"));
        QTRY_COMPARE(received.requests.size(), 1);
        // The good line is sent last, but each line has a connection of its own, and one of the
        // earlier ones might still be reported later. The wait leaves time for that before the
        // whole list is compared.
        QTest::qWait(50);
        QCOMPARE(received.requests, QList<LaunchRequest>{request(QStringLiteral("tessel://plans"))});
    }

    void idleConnectionsDoNotBlockHandOvers()
    {
        Received received;
        SingleInstance instance(socketPath(QStringLiteral("/idle/marlow")));
        QCOMPARE(instance.claim(request({})), SingleInstance::Claim::Primary);
        received.listen(instance);

        // Keeps each socket alive and silent, since destroying one would close its connection.
        // They are held by pointer because a QObject cannot be moved.
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        // Two more than may be pending. With a limit of 8, ten connect, and numbers 0 and 1 have
        // to make way for 8 and 9.
        for (int i = 0; i < SingleInstance::kMaxPendingConnections + 2; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(instance.socketPath());
            QVERIFY(idle.back()->waitForConnected(2000));
        }
        // Every idle one is taken: the two oldest were let go for the last two.
        QTRY_COMPARE_WITH_TIMEOUT(idle.at(1)->state(), QLocalSocket::UnconnectedState, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(idle.front()->state(), QLocalSocket::UnconnectedState, 5000);
        // The pending places are full again at this point. If new connections were refused instead
        // of old ones dropped, this start would not get through.
        QVERIFY(sendRaw(instance.socketPath(), "shortcut voice-record\n"));
        QTRY_COMPARE(received.requests.size(), 1);
        // The hand-over let the next oldest go.
        QTRY_COMPARE(idle.at(2)->state(), QLocalSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
