// The server client against the in-process test server: headers, the token's
// keeping, sign-in, sign-out, the profile, the retried GET, the three failure
// styles and the address rules.

#include "api_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using Status = CredentialStore::ReadResult::Status;

namespace {

// How the named call ends: its failure's description, or "<no failure>".
// The service is only used before the call's first wait.
QCoro::Task<QString> outcomeOf(ApiService *api, QString name)
{
    // The name picks one call, and a name that matches none of the first three runs
    // getReminders(), which is how the "reminders" row gets there. Both parameters are taken by
    // value because a coroutine keeps copies in its frame, so the name stays valid after the
    // caller's string is gone; the pointer is copied too, but not what it points to. An exception
    // that is not an ApiError passes on through the task.
    try {
        if (name == QLatin1String("profile"))
            co_await api->getUserProfile();
        else if (name == QLatin1String("sign-in"))
            co_await api->login(QStringLiteral("li"), QStringLiteral("pw"));
        else if (name == QLatin1String("sign-out"))
            co_await api->logout();
        else
            co_await api->getReminders();
    } catch (const ApiError &error) {
        // Ending the coroutine from inside the handler is allowed, whereas a co_await there would
        // not compile.
        co_return error.description();
    }
    co_return QStringLiteral("<no failure>");
}

} // namespace

// Qt Test runs the private slots in order and pairs each one with the slot of the same name plus
// "_data", whose rows feed the QFETCH calls. init() and cleanup() run around each row, so a row
// starts with a new fixture and must set up its own token, routes and timeouts. Most tests script
// the server or the stores first, then run a call to its end, then look at the recorded requests.
class TestApiService : public QObject
{
    Q_OBJECT

private:
    // The process-wide instance's clock; each test's service has one that reads the same.
    FakeClock m_clock{1'700'000'000'123, 567};
    // Owned here and rebuilt for each row. Some tests reset the service inside it early, while the
    // server, the timers and the stores go on living until cleanup().
    std::unique_ptr<ApiFixture> m_fx;

private slots:
    // Runs once, before the first test. The setup takes the address of m_clock, a member, so the
    // clock lives as long as this test object and not just for the length of this slot.
    void initTestCase()
    {
        // getFullAvatarUrl reads the process-wide instance.
        ApiService::configure({ServerAddress{QUrl(QStringLiteral("https://assistant.test/ai"))},
                               std::make_shared<FakeCredentialStore>(), std::make_shared<MemoryPreferenceStore>(),
                               &m_clock});
    }

    void init()
    {
        // Assigning a new fixture also drops any earlier one, so no route, recorded request or
        // stored token carries over from one row to the next.
        m_fx = std::make_unique<ApiFixture>();
        // The clock is set before start(), so whatever start() reads from it is already the fixed
        // time that the session id test calculates with.
        m_fx->clock.setUSecsSinceEpoch(m_clock.currentUSecsSinceEpoch());
        // If the server can't start, the failed check in init() makes Qt Test skip the test
        // itself, which would otherwise run against nothing.
        QVERIFY(m_fx->start());
    }

    void cleanup() { m_fx.reset(); }

    void sessionIdIsMillisecondsAndFourDigits()
    {
        // The first part is the clock in milliseconds, the second is the microsecond count % 9000
        // + 1000. Here 1700000000123567 % 9000 is 5567, so the id ends in 6567. The remainder lies
        // in 0 to 8999, which keeps the sum in 1000 to 9999 and so always at four digits.
        QCOMPARE(m_fx->api->sessionId(), QStringLiteral("1700000000123-%1").arg(1'700'000'000'123'567LL % 9000 + 1000));
        static const QRegularExpression shape(QStringLiteral("^\\d{13}-\\d{4}$"));
        QVERIFY(shape.match(m_fx->api->sessionId()).hasMatch());
    }

    void headersFollowTheToken_data()
    {
        // The names are listed in the order headers() must return them. A null authorization
        // stands for "header not sent", which is a different thing from a header with a blank
        // value.
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("includeAuth");
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QByteArray>("authorization");
        const QByteArrayList all{"Content-Type", "Authorization", "X-Session-ID"};
        const QByteArrayList noAuth{"Content-Type", "X-Session-ID"};
        QTest::newRow("no token") << std::optional<QString>() << true << noAuth << QByteArray();
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("abc")) << true << all
                               << QByteArray("Bearer abc");
        // The optional holds a string here, although an empty one, so the client counts as signed
        // in and sends the scheme with nothing after it. Testing the token for emptiness instead
        // of presence would break this row.
        QTest::newRow("empty token still sent")
            << std::optional<QString>(QString()) << true << all << QByteArray("Bearer ");
        QTest::newRow("auth not wanted") << std::optional<QString>(QStringLiteral("abc")) << false << noAuth
                                         << QByteArray();
    }

    void headersFollowTheToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, includeAuth);
        QFETCH(QByteArrayList, names);
        QFETCH(QByteArray, authorization);
        // Signing in depends on the optional having a value, not on its text, so the empty token
        // really reaches the service.
        if (token)
            m_fx->signIn(*token);
        m_fx->route("GET", QStringLiteral("/api/ping"), 200, "{}");
        const HttpResponse reply =
            awaitTask(m_fx->api->send("GET", QStringLiteral("/api/ping"), includeAuth, std::nullopt));
        QCOMPARE(reply.status, 200);

        // Asked again after the request, with the token unchanged, so this list can be held
        // against what the server recorded.
        const auto headers = m_fx->api->headers(includeAuth);
        QByteArrayList sentNames;
        for (const auto &header : headers)
            sentNames << header.first;
        QCOMPARE(sentNames, names);

        const RecordedRequest request = m_fx->server.requests().constLast();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-Session-ID"), m_fx->api->sessionId().toUtf8());
        // isNull() and not isEmpty() is the test, in keeping with the rows: a null array means no
        // header. In the empty token row "Bearer " is expected from headers(), and the server is
        // expected to have seen "Bearer".
        QCOMPARE(request.hasHeader("Authorization"), !authorization.isNull());
        // The server trims trailing blanks of header values; what was sent is in headers().
        QCOMPARE(request.header("Authorization"), authorization.trimmed());
        // Authorization is second in the expected order, after Content-Type, hence index 1. This
        // is where the trailing blank of "Bearer " is checked.
        if (!authorization.isNull())
            QCOMPARE(headers.at(1).second, authorization);
        // No connection is kept for a later call.
        QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
    }

    void loginOutcomes_data()
    {
        // The failure column holds the start of the expected text, not all of it, because a
        // parser's message goes on after "FormatException: ". The rows pin two levels: a refusal
        // by the server reads "Exception: " plus its text, while an unusable reply also gets
        // "网络错误: " in between.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: signs in
        QTest::newRow("signed in") << 200 << QByteArray(R"({"success":true,"token":"t1","user_id":7,"username":"li"})")
                                   << QString();
        // A missing success flag does not count as a refusal, and the user's number is accepted
        // under "id" as well as "user_id".
        QTest::newRow("success flag absent")
            << 200 << QByteArray(R"({"token":"t1","id":7,"username":"li"})") << QString();
        QTest::newRow("refused with message")
            << 200 << QByteArray(R"({"success":false,"message":"密码错误"})") << QStringLiteral("Exception: 密码错误");
        QTest::newRow("refused without message")
            << 200 << QByteArray(R"({"success":false})") << QStringLiteral("Exception: 登录失败");
        QTest::newRow("status with error")
            << 401 << QByteArray(R"({"error":"用户不存在"})") << QStringLiteral("Exception: 用户不存在");
        // With a failing status the text comes from "error", not from "message", so the "x" here
        // is ignored and the fixed text is used. With status 200 and a false flag it is the other
        // way round: there "message" is read.
        QTest::newRow("status without error")
            << 500 << QByteArray(R"({"message":"x"})") << QStringLiteral("Exception: 登录失败");
        QTest::newRow("no token is a fault") << 200 << QByteArray(R"({"success":true,"user_id":7})")
                                             << QStringLiteral("Exception: 网络错误: 登录响应缺少 token");
        QTest::newRow("malformed user is a fault")
            << 200 << QByteArray(R"({"token":"t1","id":"7"})")
            << QStringLiteral("Exception: 网络错误: type 'String' is not a subtype of type 'int?' (key \"id\")");
        QTest::newRow("not json passes unwrapped")
            << 200 << QByteArray("<html>") << QStringLiteral("FormatException: ");
    }

    void loginOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_fx->route("POST", QStringLiteral("/api/auth/login"), status, body);

        // An empty failure selects the success path. The token has to turn up in three places: the
        // returned user, the service's memory and the credential store, where it is kept under
        // "auth_token".
        if (failure.isEmpty()) {
            const User user = awaitTask(m_fx->api->login(QStringLiteral("li"), QStringLiteral("pw")));
            QCOMPARE(user.id, std::optional<qint64>(7));
            QCOMPARE(user.token, QStringLiteral("t1"));
            QCOMPARE(m_fx->api->token(), std::optional<QString>(QStringLiteral("t1")));
            QCOMPARE(m_fx->credentials->entries.value(QStringLiteral("auth_token")), QStringLiteral("t1"));
        } else {
            const QString got = failureOf(m_fx->api->login(QStringLiteral("li"), QStringLiteral("pw")));
            QVERIFY2(got.startsWith(failure), qPrintable(got));
            // A failed sign-in leaves no token in memory or in the store.
            QVERIFY(!m_fx->api->token());
            QVERIFY(!m_fx->credentials->entries.contains(QStringLiteral("auth_token")));
        }
        // The request is checked for failing rows as well. route() was given the path below the
        // server's base, and the recorded path shows the "/ai" that the service puts in front. The
        // body is compared byte for byte, so key order and spacing count. No token is set at this
        // point, so none may be sent.
        const RecordedRequest request = m_fx->server.requests().constFirst();
        QCOMPARE(request.path, QStringLiteral("/ai/api/auth/login"));
        QCOMPARE(request.body, QByteArray(R"({"username":"li","password":"pw"})"));
        QVERIFY(!request.hasHeader("Authorization"));
    }

    void loginTransportFailureIsUnwrapped()
    {
        // addRoute() takes the full path with "/ai", unlike the fixture's route(). The server
        // drops the connection without a reply, so the failure comes from the transport and not
        // from a status or a body.
        m_fx->server.addRoute("POST", QStringLiteral("/ai/api/auth/login"), ScriptedResponse::closeBeforeReply());
        const QString got = failureOf(m_fx->api->login(QStringLiteral("li"), QStringLiteral("pw")));
        // Sign-in hands on transport failures as they are, without the "Exception: 网络错误: " that
        // the profile call puts in front. The exact words belong to Qt, so the test only requires
        // that there are some.
        QVERIFY2(!got.startsWith(QLatin1String("Exception:")), qPrintable(got));
        QVERIFY2(!got.isEmpty(), "the transport's own description");
    }

    void logoutClearsWhateverTheServerDoes_data()
    {
        QTest::addColumn<int>("mode"); // 0 answers, 1 unreachable, 2 never answers, 3 left waiting
        QTest::newRow("answers") << 0;
        QTest::newRow("unreachable") << 1;
        QTest::newRow("never answers") << 2;
        QTest::newRow("the client closed before the answer") << 3;
    }

    void logoutClearsWhateverTheServerDoes()
    {
        QFETCH(int, mode);
        m_fx->signIn(QStringLiteral("t1"));
        // A token under the old preference key is planted as well, because loadSavedToken() would
        // move it back into the store at the next start and so undo the sign-out.
        m_fx->preferences->setValue(QStringLiteral("auth_token"), QStringLiteral("old"));
        // Shortened so that the row whose server never answers ends soon. It must be set before
        // logout() is called.
        m_fx->api->setLogoutTimeout(std::chrono::milliseconds(400));
        if (mode == 0)
            m_fx->route("POST", QStringLiteral("/api/auth/logout"), 200, "{}");
        else if (mode == 1)
            m_fx->server.close();
        else
            m_fx->server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), ScriptedResponse::neverAnswer());
        QVERIFY(m_fx->credentials->entries.contains(QStringLiteral("auth_token")));

        if (mode == 3) {
            // The next start must not find the sign-in the user gave up.
            QCoro::Task<> leaving = m_fx->api->logout();
            // Waiting for the request makes sure the sign-out is really under way, with its reply
            // outstanding, before the service is destroyed. Without this the reset could come
            // before anything had been sent.
            QVERIFY(m_fx->server.waitForRequests(1));
            m_fx->api.reset();
            // The task outlives the service and still has to finish. The stores belong to the
            // fixture, so they can be inspected after the service is gone.
            awaitTask(std::move(leaving));
            QVERIFY(!m_fx->credentials->entries.contains(QStringLiteral("auth_token")));
            QVERIFY(!m_fx->preferences->value(QStringLiteral("auth_token")));
            // The checks further down call the service, which no longer exists in this mode.
            return;
        }
        QElapsedTimer timer;
        timer.start();
        awaitTask(m_fx->api->logout());
        // This is real time, not the fake timers. The bound is far above the 400 ms limit, so a
        // slow machine passes, but a sign-out that waits for the silent server does not.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!m_fx->api->token());
        QVERIFY(!m_fx->credentials->entries.contains(QStringLiteral("auth_token")));
        QVERIFY(!m_fx->preferences->value(QStringLiteral("auth_token")));
        // The token is cleared on the client, yet the request must still have carried it, since
        // the server needs it to know which sign-in to end.
        if (mode == 0)
            QCOMPARE(m_fx->server.requests().constLast().header("Authorization"), QByteArray("Bearer t1"));
    }

    // Signed out while the server answers slowly, the user signed in again
    // meanwhile: that sign-in keeps its token.
    void aSignInDuringASignOutKeepsItsToken()
    {
        m_fx->signIn(QStringLiteral("t1"));
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        // The delay leaves a gap between the server receiving the request and its answer, and the
        // second sign-in has to fall into that gap.
        slow.delayMs = 400;
        m_fx->server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), slow);
        QCoro::Task<> leaving = m_fx->api->logout();
        QVERIFY(m_fx->server.waitForRequests(1));
        // The order matters: the request for t1 has arrived, its answer is still out, and now t2
        // takes over. When the answer comes, the sign-out resumes and must not clear a token that
        // is no longer the one it set out to end.
        m_fx->signIn(QStringLiteral("t2"));
        awaitTask(std::move(leaving));
        QCOMPARE(m_fx->api->token(), std::optional<QString>(QStringLiteral("t2")));
        QVERIFY(m_fx->credentials->entries.contains(QStringLiteral("auth_token")));
    }

    void serviceDestroyedWhileCallsWait_data()
    {
        // One event, three endings. The profile and the list wrap the cancellation text, sign-in
        // passes it on bare, and sign-out reports nothing, in line with how each of them treats
        // transport failures elsewhere in these tests.
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("inRetryPause");
        QTest::addColumn<QString>("outcome");
        const QString gone = QStringLiteral("客户端已关闭，请求已取消");
        QTest::newRow("profile, reply pending") << "profile" << false << QStringLiteral("Exception: 网络错误: ") + gone;
        QTest::newRow("sign-in, reply pending") << "sign-in" << false << gone;
        QTest::newRow("sign-out never fails") << "sign-out" << false << "<no failure>";
        QTest::newRow("reminder list, in the retry pause")
            << "reminders" << true << QStringLiteral("Exception: 网络错误: ") + gone;
    }

    // Suites make and drop their own service while its calls still wait: each
    // call ends at once as a failure and touches nothing of the dead service.
    void serviceDestroyedWhileCallsWait()
    {
        QFETCH(QString, call);
        QFETCH(bool, inRetryPause);
        QFETCH(QString, outcome);
        if (call == QLatin1String("sign-out"))
            m_fx->signIn(QStringLiteral("t1"));
        // All three paths are left hanging whichever call is tested. The profile is a GET and the
        // other two are POSTs, which the path's ending decides.
        for (const QString &path : {QStringLiteral("/ai/api/user/profile"), QStringLiteral("/ai/api/auth/login"),
                                    QStringLiteral("/ai/api/auth/logout")})
            m_fx->server.addRoute(path.endsWith(QLatin1String("profile")) ? "GET" : "POST", path,
                                  ScriptedResponse::neverAnswer());
        // With the server closed the first attempt is refused at once, which takes the list call
        // into its pause instead of leaving it waiting for a reply.
        if (inRetryPause)
            m_fx->server.close();

        // A QCoro task starts running when it is called, so the request is on its way before
        // anything awaits the task. That lets the test destroy the service in mid-call.
        QCoro::Task<QString> ending = outcomeOf(m_fx->api.get(), call);
        // Both branches wait until the call has reached the point where it should be interrupted:
        // one pending single-shot timer means the retry pause, one recorded request means a reply
        // is awaited.
        if (inRetryPause)
            QTRY_COMPARE(m_fx->timers->singleShotCount(), 1);
        else
            QVERIFY(m_fx->server.waitForRequests(1));
        m_fx->api.reset();
        // Time moves on after the service is gone, so a pause that still ran would end now and go
        // on to its second attempt. The call must end with the cancellation text instead of using
        // the dead service.
        m_fx->timers->advance(ApiService::kRetryPause.count());
        QCOMPARE(awaitTask(std::move(ending), 5000), outcome);
    }

    void hungRequestsEndWithAReadableTimeout_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("failure");
        const QString wrapped = QStringLiteral("Exception: 网络错误: ") + ApiService::kTimedOutText;
        QTest::newRow("raw request") << "send" << ApiService::kTimedOutText;
        QTest::newRow("raise style") << "raise" << wrapped;
        QTest::newRow("result-map style") << "result" << QStringLiteral("网络错误: ") + ApiService::kTimedOutText;
        // A server that stalls is no handshake hiccup: the list is not asked again.
        QTest::newRow("retried GET, not retried") << "reminders" << wrapped;
    }

    void hungRequestsEndWithAReadableTimeout()
    {
        QFETCH(QString, style);
        QFETCH(QString, failure);
        // A real timeout of 200 ms, which has to be set before the call. The 5000 ms given to the
        // waits below is just a guard against a call that never ends.
        m_fx->api->setTransferTimeout(std::chrono::milliseconds(200));
        const QString path =
            style == QLatin1String("reminders") ? QStringLiteral("/api/reminders") : QStringLiteral("/api/thing");
        m_fx->server.addRoute("GET", QStringLiteral("/ai") + path, ScriptedResponse::neverAnswer());
        CallRow row;
        row.path = path;

        QString got;
        // send() throws the transport failure bare, callRaising() throws it wrapped, and
        // callForResult() does not throw but puts it into the map's "message". If send() did not
        // throw, the text would stay empty and the comparison below would fail.
        if (style == QLatin1String("send")) {
            try {
                awaitTask(m_fx->api->send("GET", path, true, std::nullopt), 5000);
            } catch (const ApiError &error) {
                QCOMPARE(error.kind(), ApiError::Kind::Transport);
                got = error.description();
            }
        } else if (style == QLatin1String("raise")) {
            got = failureOf(m_fx->api->callRaising(row), 5000);
        } else if (style == QLatin1String("result")) {
            got = awaitTask(m_fx->api->callForResult(row), 5000).value(QStringLiteral("message")).toString();
        } else {
            got = failureOf(m_fx->api->getReminders(), 5000);
        }
        QCOMPARE(got, failure);
        // The comparison above would still pass if the constant itself named the host, so this is
        // checked separately.
        QVERIFY2(!got.contains(QLatin1String("127.0.0.1")), qPrintable(got));
        // One request and no pending pause together show that a timeout does not start the retry,
        // not even for the list call.
        QCOMPARE(m_fx->server.requests().size(), 1);
        QCOMPARE(m_fx->timers->singleShotCount(), 0);
    }

    void profileReadsInnerOrFlatReply_data()
    {
        // The user may sit under "user" or be the reply itself. Two of the replies carry a token
        // of their own, so that the test can tell it from the client's.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("inner user") << QByteArray(
            R"({"success":true,"user":{"id":3,"username":"wang","token":"server"}})");
        QTest::newRow("flat") << QByteArray(R"({"id":3,"username":"wang","token":"server"})");
        QTest::newRow("success flag ignored") << QByteArray(R"({"success":false,"id":3,"username":"wang"})");
    }

    void profileReadsInnerOrFlatReply()
    {
        QFETCH(QByteArray, body);
        m_fx->signIn(QStringLiteral("mine"));
        m_fx->route("GET", QStringLiteral("/api/user/profile"), 200, body);
        const User user = awaitTask(m_fx->api->getUserProfile());
        QCOMPARE(user.id, std::optional<qint64>(3));
        QCOMPARE(user.username, QStringLiteral("wang"));
        // Always the client's own token, never the server's.
        QCOMPARE(user.token, QStringLiteral("mine"));
        QCOMPARE(m_fx->server.requests().constLast().header("Authorization"), QByteArray("Bearer mine"));
    }

    void profileFailuresAreWrapped_data()
    {
        // The last column is the HTTP status the error must carry. It is 401 or 500 when the
        // status was the reason, but 0 when a 200 reply could not be read, so a caller can tell a
        // refused token from a malformed reply. The status rows show the same text for a JSON body
        // and for plain "oops": the body does not shape the message.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("failedStatus");
        QTest::newRow("refused token") << 401 << QByteArray(R"({"error":"x"})")
                                       << QStringLiteral("Exception: 网络错误: Exception: 获取用户信息失败") << 401;
        QTest::newRow("server error") << 500 << QByteArray("oops")
                                      << QStringLiteral("Exception: 网络错误: Exception: 获取用户信息失败") << 500;
        QTest::newRow("wrong kind")
            << 200 << QByteArray(R"({"id":3,"username":5})")
            << QStringLiteral("Exception: 网络错误: type 'int' is not a subtype of type 'String?' (key \"username\")")
            << 0;
    }

    void profileFailuresAreWrapped()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(int, failedStatus);
        m_fx->route("GET", QStringLiteral("/api/user/profile"), status, body);
        try {
            awaitTask(m_fx->api->getUserProfile());
            // QFAIL leaves the slot, so a profile call that succeeds can't slip through without
            // its checks.
            QFAIL("no failure");
        } catch (const ApiError &error) {
            QCOMPARE(error.description(), failure);
            QCOMPARE(error.httpStatus(), failedStatus);
        }
    }

    void savedToken_data()
    {
        // An empty string in the first two columns means that nothing is saved in that place. The
        // last two columns describe both places after loading, so a row shows where the token went
        // and not just whether it was found.
        QTest::addColumn<QString>("stored"); // in the credential store
        QTest::addColumn<QString>("oldPreference");
        QTest::addColumn<QString>("readFailure");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("preferenceKept");
        QTest::newRow("in the store") << "t1"
                                      << ""
                                      << "" << true << "t1" << false;
        QTest::newRow("moved from the old key") << ""
                                                << "t0"
                                                << "" << true << "t0" << false;
        // With a token in the store the old key is not touched: t1 is used and t0 stays where it
        // was. The old key is removed when its token has been moved.
        QTest::newRow("store wins over old key") << "t1"
                                                 << "t0"
                                                 << "" << true << "t1" << true;
        QTest::newRow("nothing saved") << ""
                                       << ""
                                       << "" << false << "" << false;
        // A locked or missing keyring is not a corrupted token: nothing is deleted.
        QTest::newRow("store unavailable") << "t1"
                                           << "t0"
                                           << "locked" << false << "t1" << true;
    }

    void savedToken()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldPreference);
        QFETCH(QString, readFailure);
        QFETCH(bool, loaded);
        QFETCH(QString, storedAfter);
        QFETCH(bool, preferenceKept);
        // Both places are filled, and the read failure set, before loading, because
        // loadSavedToken() makes its choice from what it finds then.
        if (!stored.isEmpty())
            m_fx->credentials->entries.insert(QStringLiteral("auth_token"), stored);
        if (!oldPreference.isEmpty())
            m_fx->preferences->setValue(QStringLiteral("auth_token"), oldPreference);
        m_fx->credentials->failReadWith = readFailure;

        QCOMPARE(awaitTask(m_fx->api->loadSavedToken()), loaded);
        QCOMPARE(m_fx->api->token().has_value(), loaded);
        if (loaded)
            QCOMPARE(*m_fx->api->token(), storedAfter);
        // For the row with nothing saved, value() gives a null string for the missing key, which
        // QString treats as equal to the empty one in the table.
        QCOMPARE(m_fx->credentials->entries.value(QStringLiteral("auth_token")), storedAfter);
        QCOMPARE(m_fx->preferences->value(QStringLiteral("auth_token")).has_value(), preferenceKept);
    }

    void failedMoveKeepsTheOldKey()
    {
        m_fx->preferences->setValue(QStringLiteral("auth_token"), QStringLiteral("t0"));
        m_fx->credentials->failWriteWith = QStringLiteral("denied");
        // Loading still succeeds when the store refuses the write: the token is used for this run.
        // The old key must stay, because it is then the one saved copy, and deleting it would sign
        // the user out at the next start.
        QVERIFY(awaitTask(m_fx->api->loadSavedToken()));
        QCOMPARE(m_fx->api->token(), std::optional<QString>(QStringLiteral("t0")));
        QCOMPARE(m_fx->preferences->value(QStringLiteral("auth_token")), std::optional<QString>(QStringLiteral("t0")));
    }

    void retriedGet()
    {
        // Refused at first; the server is back before the retry.
        const quint16 port = m_fx->server.port();
        // The port is noted before closing, since the service's address is fixed and the server
        // has to come back on the same one.
        m_fx->server.close();
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"), ScriptedResponse::json(200, "[]"));
        QCoro::Task<HttpResponse> getting = m_fx->api->getWithRetry(QStringLiteral("/api/reminders"), true);
        QTRY_COMPARE(m_fx->timers->singleShotCount(), 1); // the first attempt failed: the pause runs
        QVERIFY(m_fx->server.listen(port));
        // One millisecond short of the pause the timer must still be waiting, and the next
        // millisecond must fire it. This pins the length of the pause exactly without spending
        // real time.
        m_fx->timers->advance(ApiService::kRetryPause.count() - 1);
        QCOMPARE(m_fx->timers->singleShotCount(), 1);
        m_fx->timers->advance(1);
        QCOMPARE(m_fx->timers->singleShotCount(), 0);
        const HttpResponse reply = awaitTask(std::move(getting));
        QCOMPARE(reply.status, 200);
        // The refused attempt never reached the server, so just the retry is on record.
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/reminders")).size(), 1);
    }

    void retriedGetStopsAfterTwo_data()
    {
        // An empty list of responses means that the server is closed. The expected count is of
        // requests that arrived, so two refused attempts count as 0.
        QTest::addColumn<QList<ScriptedResponse>>("responses");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("fails");
        QTest::newRow("status 500 is a reply")
            << QList<ScriptedResponse>{ScriptedResponse::json(500, "{}")} << 1 << false;
        QTest::newRow("two refusals") << QList<ScriptedResponse>() << 0 << true;
    }

    void retriedGetStopsAfterTwo()
    {
        QFETCH(QList<ScriptedResponse>, responses);
        QFETCH(int, requests);
        QFETCH(bool, fails);
        const QString path = QStringLiteral("/ai/api/reminders");
        if (responses.isEmpty())
            m_fx->server.close();
        else
            m_fx->server.addRoute("GET", path, responses);
        QCoro::Task<HttpResponse> getting = m_fx->api->getWithRetry(QStringLiteral("/api/reminders"), true);
        // Refusals are retried once, after the pause; a reply is not.
        if (fails) {
            // The pause has to exist before time is advanced, otherwise the advance would pass
            // before the timer was started and the retry would never come.
            QTRY_COMPARE(m_fx->timers->singleShotCount(), 1);
            m_fx->timers->advance(ApiService::kRetryPause.count());
        }
        bool failed = false;
        try {
            awaitTask(std::move(getting));
        } catch (const ApiError &error) {
            failed = true;
            // getWithRetry() hands on the transport failure itself. The wrapping into a raised
            // error is added by the calls built on top of it, such as getReminders().
            QCOMPARE(error.kind(), ApiError::Kind::Transport);
        }
        QCOMPARE(failed, fails);
        QCOMPARE(m_fx->server.requests(path).size(), requests);
        QCOMPARE(m_fx->timers->singleShotCount(), 0); // no third attempt waits
    }

    // Qt's own TLS failure: the client speaks TLS to a server that answers in plain HTTP.
    void tlsFailureKeepsQtsCodeThroughTheWrapping()
    {
        QTcpServer plain;
        // No port is given, so the system picks a free one, which then goes into the service's
        // address.
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left. The count feeds the last check of this test.
            while (QTcpSocket *socket = plain.nextPendingConnection()) {
                ++connections;
                // The first bytes to arrive are the client's TLS greeting. Plain HTTP in return is
                // not a TLS record, which makes the handshake fail inside Qt with its real error
                // code.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        ApiService tls(
            ApiService::Setup{ServerAddress{QUrl(QStringLiteral("https://127.0.0.1:%1/ai").arg(plain.serverPort()))},
                              m_fx->credentials, m_fx->preferences, &m_fx->clock});
        // With the fixture's fake timers the retry pause can be skipped by hand, as in the tests
        // that use the fixture's own service.
        tls.setTimerFactory(m_fx->timers);

        try {
            awaitTask(tls.getUserProfile(), 5000);
            QFAIL("no failure");
        } catch (const ApiError &error) {
            // The text has been wrapped by now, but the network code must survive, or a caller
            // could no longer recognise a TLS problem.
            QCOMPARE(error.networkError(), QNetworkReply::SslHandshakeFailedError);
            QVERIFY2(error.description().startsWith(QStringLiteral("Exception: 网络错误: ")),
                     qPrintable(error.description()));
        }

        // The list call retries a handshake failure once, then hands it on with Qt's code.
        QCoro::Task<QList<QJsonObject>> listing = tls.getReminders();
        QTRY_COMPARE(m_fx->timers->singleShotCount(), 1);
        m_fx->timers->advance(ApiService::kRetryPause.count());
        try {
            awaitTask(std::move(listing), 5000);
            QFAIL("no failure");
        } catch (const ApiError &error) {
            QCOMPARE(error.kind(), ApiError::Kind::Raised);
            QCOMPARE(error.networkError(), QNetworkReply::SslHandshakeFailedError);
        }
        // One connection for the profile, which is not retried, and two for the list: its first
        // attempt and the one after the pause.
        QCOMPARE(connections, 3);
    }

    void failureStyles_data()
    {
        // Each row gives the outcome in two styles. For a refusal by the server the raised text is
        // wrapped, while the result map holds the bare text, such as "固定". For a fault in reading
        // the reply the map's text has the "网络错误: " prefix too.
        QTest::addColumn<int>("flag"); // SuccessFlag
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("raised"); // description in the raise style, empty: success
        QTest::addColumn<QString>("resultMessage");
        QTest::addColumn<bool>("defaultPrints");
        const int mustBeTrue = int(SuccessFlag::MustBeTrue);
        const int mustNotBeFalse = int(SuccessFlag::MustNotBeFalse);
        const int ignored = int(SuccessFlag::Ignored);
        QTest::newRow("ok") << mustBeTrue << 200 << QByteArray(R"({"success":true,"n":1})") << QString() << QString()
                            << false;
        // This row and the next send the same reply and differ in the flag rule: MustBeTrue treats
        // an absent flag as failure, MustNotBeFalse lets it pass.
        QTest::newRow("flag absent, must be true")
            << mustBeTrue << 200 << QByteArray(R"({"n":1})") << QStringLiteral("Exception: 网络错误: Exception: 固定")
            << QStringLiteral("固定") << false;
        QTest::newRow("flag absent, must not be false")
            << mustNotBeFalse << 200 << QByteArray(R"({"n":1})") << QString() << QString() << false;
        QTest::newRow("flag false with message")
            << mustNotBeFalse << 200 << QByteArray(R"({"success":false,"message":"不行"})")
            << QStringLiteral("Exception: 网络错误: Exception: 不行") << QStringLiteral("不行") << false;
        QTest::newRow("flag ignored") << ignored << 200 << QByteArray(R"({"success":false,"n":1})") << QString()
                                      << QString() << false;
        QTest::newRow("status with reply text")
            << ignored << 403 << QByteArray(R"({"message":"无权"})")
            << QStringLiteral("Exception: 网络错误: Exception: 无权") << QStringLiteral("无权") << false;
        // Reading the failure text needs an object: any other reply is a caught fault.
        QTest::newRow("status with a reply that is no object")
            << ignored << 400 << QByteArray("[]")
            << QStringLiteral("Exception: 网络错误: type 'List' is not a subtype of type 'Map<String, dynamic>'")
            << QStringLiteral("网络错误: type 'List' is not a subtype of type 'Map<String, dynamic>'") << true;
        // Success here means status 200 exactly, not the whole 2xx range. The reply has no
        // "message", so the fixed text is used.
        QTest::newRow("201 is a failure")
            << ignored << 201 << QByteArray(R"({})") << QStringLiteral("Exception: 网络错误: Exception: 固定")
            << QStringLiteral("固定") << false;
        QTest::newRow("reply not json") << ignored << 200 << QByteArray("nope")
                                        << QStringLiteral("Exception: 网络错误: FormatException: ")
                                        << QStringLiteral("网络错误: FormatException: ") << true;
    }

    void failureStyles()
    {
        QFETCH(int, flag);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, raised);
        QFETCH(QString, resultMessage);
        QFETCH(bool, defaultPrints);
        Q_UNUSED(defaultPrints);
        m_fx->route("POST", QStringLiteral("/api/thing"), status, body);
        // The same description of a call is run through all three styles below, each sending its
        // own request, so the route has to answer more than once.
        CallRow row;
        row.method = "POST";
        row.path = QStringLiteral("/api/thing");
        row.successFlag = SuccessFlag(flag);
        row.statusFailureKey = QStringLiteral("message");
        row.statusFailureText = QStringLiteral("固定");
        row.flagFailureText = QStringLiteral("固定");
        // The keys are deliberately out of alphabetical order. A QJsonObject would sort them and
        // send "a" first, so the check on the body shows that the written order is kept.
        const OrderedJson payload = OrderedJson::object({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});

        const QString got = failureOf(m_fx->api->callRaising(row, payload));
        if (raised.isEmpty())
            QCOMPARE(got, QStringLiteral("<no failure>"));
        else
            QVERIFY2(got.startsWith(raised), qPrintable(got));
        // The body goes out in the order it was written.
        QCOMPARE(m_fx->server.requests().constLast().body, QByteArray(R"({"b":1,"a":2})"));

        const QJsonObject result = awaitTask(m_fx->api->callForResult(row, payload));
        // On success the map is the reply itself, and the successful rows all carry n = 1. On
        // failure it is built by the client, with success set to false and the reason in
        // "message".
        if (raised.isEmpty()) {
            QCOMPARE(result.value(QStringLiteral("n")).toInt(), 1);
        } else {
            QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(false));
            QVERIFY2(result.value(QStringLiteral("message")).toString().startsWith(resultMessage),
                     qPrintable(result.value(QStringLiteral("message")).toString()));
        }

        // This style neither throws nor gives a reason: the caller just gets no value. It must
        // agree with the raise style about which replies are failures.
        const auto fallback = awaitTask(m_fx->api->callOrDefault(row, QStringLiteral("❌ 失败: "), payload));
        QCOMPARE(fallback.has_value(), raised.isEmpty());
    }

    void redirectToAnotherOriginIsNotFollowed()
    {
        // A second server on the same host but another port is another origin, since an origin is
        // made up of scheme, host and port.
        TestHttpServer other;
        QVERIFY(other.listen());
        other.addRoute("GET", QStringLiteral("/steal"), ScriptedResponse::json(200, "{}"));
        ScriptedResponse redirect = ScriptedResponse::json(302, "");
        // The location is a full address on the other server. A client that followed it would
        // leave the origin for which the token is meant.
        redirect.extraHeaders.append({"Location", other.baseUrl().toString().toUtf8() + "/steal"});
        m_fx->route("GET", QStringLiteral("/api/user/profile"), 302, "");
        m_fx->server.clearRoutes();
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/user/profile"), redirect);
        m_fx->signIn(QStringLiteral("secret"));
        m_fx->server.clearRoutes();
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/user/profile"), redirect);

        const QString got = failureOf(m_fx->api->getUserProfile());
        QVERIFY2(!got.isEmpty() && got != QLatin1String("<no failure>"), qPrintable(got));
        // A redirect followed late would arrive after the call has ended, so the event loop gets a
        // moment before the count. The count covers all paths on the other server, not just the
        // one in the redirect.
        QTest::qWait(100);
        QCOMPARE(other.requests().size(), 0);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The port is filled in later by arg(), which replaces the lowest-numbered marker. In
        // "a%20b%2Bc%2Fd" the sequences read as markers 20 and 2, so %1 is still the lowest and
        // they stay intact. A new row whose encoded token contained %1 followed by a letter would
        // be altered as well.
        const QString base = QStringLiteral("http://127.0.0.1:%1/ai");
        QTest::newRow("relative, no token") << QString() << "uploads/a.png" << base + "/uploads/a.png";
        QTest::newRow("token encoded") << "a b+c/d"
                                       << "/uploads/a.png" << base + "/uploads/a.png?token=a%20b%2Bc%2Fd";
        QTest::newRow("kept marks") << "x!*'()~-_."
                                    << "/f" << base + "/f?token=x!*'()~-_.";
        // A path that already has a query gets the token after "&", not after a second "?", which
        // would make it part of the id's value.
        QTest::newRow("joined with &") << "t"
                                       << "/f?id=1" << base + "/f?id=1&token=t";
    }

    void addresses()
    {
        QFETCH(QString, token);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // An empty token in the table means signed out, and then no token parameter is added at
        // all.
        if (!token.isEmpty())
            m_fx->signIn(token);
        QCOMPARE(m_fx->api->buildProtectedFileUrl(path), expected.arg(m_fx->server.port()));
    }

    void downloadAddressCarriesTheTokenWhole_data()
    {
        // The query is kept apart from the address and appended after arg() has run, so its
        // percent signs are never taken for markers.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "abc123"
                               << "token=abc123";
        QTest::newRow("plus and slash") << "a+b/c"
                                        << "token=a%2Bb%2Fc";
        // Left as they are, these marks would cut the query into token=x and y=z, and the server
        // would see a shortened token.
        QTest::newRow("ampersand and equals") << "x&y=z"
                                              << "token=x%26y%3Dz";
        QTest::newRow("kept marks") << "x!*'()~-_."
                                    << "token=x!*'()~-_.";
    }

    void downloadAddressCarriesTheTokenWhole()
    {
        QFETCH(QString, token);
        QFETCH(QString, query);
        m_fx->signIn(token);
        const QString address = m_fx->api->fileDownloadUrl(42);
        QCOMPARE(address,
                 QStringLiteral("http://127.0.0.1:%1/ai/api/file/42/download?").arg(m_fx->server.port()) + query);
        // What a server reads back out of the query is the token itself.
        const QUrlQuery read(QUrl(address).query(QUrl::FullyEncoded));
        // The query was parsed in its encoded form, so %26 is split off as part of the value and
        // decoded only here. Parsing decoded text would bring back the bare "&" and break the
        // token in two. Comparing with a list of one also shows that the parameter occurs once.
        QCOMPARE(read.allQueryItemValues(QStringLiteral("token"), QUrl::FullyDecoded), QStringList{token});
    }

    void fullAvatarUrl_data()
    {
        // Both columns are optional because having no avatar is a valid answer. An empty path
        // gives no value, not the bare server address.
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QString>();
        QTest::newRow("absolute") << std::optional<QString>(QStringLiteral("https://cdn/x.png"))
                                  << std::optional<QString>(QStringLiteral("https://cdn/x.png"));
        // The path is joined to the base as it stands, giving "/aiuploads".
        // buildProtectedFileUrl() differs: it puts in the missing slash.
        QTest::newRow("server path, no slash added")
            << std::optional<QString>(QStringLiteral("uploads/a.png"))
            << std::optional<QString>(QStringLiteral("https://assistant.test/aiuploads/a.png"));
        QTest::newRow("server path") << std::optional<QString>(QStringLiteral(
            "/uploads/a.png")) << std::optional<QString>(QStringLiteral("https://assistant.test/ai/uploads/a.png"));
    }

    void fullAvatarUrl()
    {
        QFETCH(std::optional<QString>, path);
        QFETCH(std::optional<QString>, expected);
        // A free function that reads the instance configured in initTestCase(), hence the
        // assistant.test address and not the fixture's local server.
        QCOMPARE(getFullAvatarUrl(path), expected);
    }
};

// Gives the tests an event loop through QCoreApplication, which the sockets and timers need,
// without requiring a display. The .moc include below belongs with it: the Q_OBJECT class is
// defined in this .cpp, so its generated code has to be compiled here.
QTEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
