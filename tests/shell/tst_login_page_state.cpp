// The sign-in form: its checks, the texts it sends, its failures, and the
// hand-over that replaces the sign-in page by the main page.

#include "api_fixture.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "shell/login_page_state.h"
#include "shell/page_routes.h"
#include "shell/tessel_app_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The same path scripts the reply and filters the recorded requests, so a mismatch would make the
// request counts read zero.
const QString kLoginPath = QStringLiteral("/ai/api/auth/login");
// The reply of a successful sign-in. The checks on token "tok", id 7 and name "li" read these
// values back, so change both together.
const QByteArray kSignedIn = R"({"success":true,"token":"tok","user_id":7,"username":"li"})";

} // namespace

// Qt Test runs init() and cleanup() around each data row, so every row gets its own server, app
// state and page. The notification and socket services are plain members and live on across the
// rows.
class TestLoginPageState : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    NotificationService m_notifications;
    WebSocketService m_socket;
    std::unique_ptr<TesselAppState> m_app;
    std::unique_ptr<LoginPageState> m_page;

    // Having no current message gives an empty string, so a test that expects a text fails by
    // comparison instead of reading an empty optional.
    QString shownMessage() const
    {
        const auto current = m_app->messageBar()->current();
        return current ? current->text : QString();
    }

    // Blocks until the sign-in coroutine has ended, running the event loop meanwhile, so callers
    // can check the outcome on the next line. Use startSlowLogin() to act while a call is still
    // running.
    void signIn(const QString &username, const QString &password)
    {
        m_page->setUsername(username);
        m_page->setPassword(password);
        QCoro::waitFor(m_page->signIn());
    }

    // Starts a sign-in by the button whose reply takes `delayMs`.
    void startSlowLogin(int delayMs)
    {
        ScriptedResponse slow = ScriptedResponse::json(200, kSignedIn);
        slow.delayMs = delayMs;
        m_fx->server.addRoute("POST", kLoginPath, slow);
        m_page->setUsername(QStringLiteral("li"));
        m_page->setPassword(QStringLiteral("pw"));
        // Returns while the reply is still held back, which leaves the caller about `delayMs` to
        // act on a call under way.
        m_page->login();
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_app = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_fx->api.get(), &m_notifications, &m_socket, nullptr});
        // The sign-in page is the one route on the stack, so later checks can tell a page that
        // stayed from a page that was replaced.
        m_app->navigator()->clearAndPush(PageRoutes::loginPage());
        m_page = std::make_unique<LoginPageState>(m_app.get());
    }

    void cleanup()
    {
        // Reverse order of init(): the page was given the app state, and the app state was given a
        // raw pointer to the fixture's api.
        m_page.reset();
        m_app.reset();
        m_fx.reset();
    }

    void emptyTextsAreRefused_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("no user name") << QString() << QStringLiteral("pw");
        QTest::newRow("no password") << QStringLiteral("li") << QString();
        QTest::newRow("neither") << QString() << QString();
    }

    // The refusal happens before any network call: the server records nothing, the page does not
    // stay busy and the route does not change.
    void emptyTextsAreRefused()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        signIn(username, password);
        QCOMPARE(shownMessage(), QStringLiteral("请输入用户名和密码"));
        QVERIFY(m_fx->server.requests().isEmpty());
        QVERIFY(!m_page->busy());
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("LoginPage")});
    }

    void sendsTrimmedNameAndPasswordAsTyped_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sentUsername");
        QTest::addColumn<QString>("sentPassword");
        QTest::newRow("plain") << QStringLiteral("li") << QStringLiteral("pw") << QStringLiteral("li")
                               << QStringLiteral("pw");
        QTest::newRow("blanks around the name")
            << QStringLiteral("  li\t") << QStringLiteral("pw") << QStringLiteral("li") << QStringLiteral("pw");
        // The emptiness check looks at the text as typed, so three blanks pass it and the request
        // goes out with an empty name.
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("pw") << QString()
                                     << QStringLiteral("pw");
        QTest::newRow("blanks around the password")
            << QStringLiteral("li") << QStringLiteral(" pw ") << QStringLiteral("li") << QStringLiteral(" pw ");
    }

    // Reads the JSON body the server received. The name "  li\t" arrives as "li", while the
    // password " pw " keeps both blanks.
    void sendsTrimmedNameAndPasswordAsTyped()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, sentUsername);
        QFETCH(QString, sentPassword);
        m_fx->server.addRoute("POST", kLoginPath, ScriptedResponse::json(200, kSignedIn));
        signIn(username, password);
        // Must come before constFirst(), which needs a non-empty list; a failed QCOMPARE leaves
        // the test function here.
        QCOMPARE(m_fx->server.requests(kLoginPath).size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_fx->server.requests(kLoginPath).constFirst().body).object();
        QCOMPARE(body.value(QStringLiteral("username")).toString(), sentUsername);
        QCOMPARE(body.value(QStringLiteral("password")).toString(), sentPassword);
    }

    void signingInReplacesTheSignInPage()
    {
        m_fx->server.addRoute("POST", kLoginPath, ScriptedResponse::json(200, kSignedIn));
        signIn(QStringLiteral("li"), QStringLiteral("pw"));
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("MainPage")});
        // The new route carries the user as a property. A missing property would give a default
        // User, which the id check below would catch.
        const User user = m_app->navigator()->top()->properties.value(QStringLiteral("user")).value<User>();
        QCOMPARE(user.id, std::optional<qint64>(7));
        QCOMPARE(user.username, QStringLiteral("li"));
        QCOMPARE(m_fx->api->token(), std::optional<QString>(QStringLiteral("tok")));
        QVERIFY(!m_page->busy());
        QVERIFY(!m_app->messageBar()->current());
        // Going back has nowhere to go: the sign-in page is gone.
        m_app->navigator()->pop();
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("MainPage")});
    }

    void failuresAreShownUnwrapped_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops before a reply
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: the transport's own text follows the prefix

        QTest::newRow("refused") << 401 << QByteArray(R"({"error":"用户名或密码错误"})")
                                 << QStringLiteral("登录失败: Exception: 用户名或密码错误");
        // With no text in the reply the fallback is 登录失败, so the words appear twice: once as the
        // prefix, once as the reason.
        QTest::newRow("status without text")
            << 500 << QByteArray("{}") << QStringLiteral("登录失败: Exception: 登录失败");
        // HTTP 200 alone is not a success; the body's own flag decides, and its message becomes
        // the reason.
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"message":"账号已停用"})")
                                       << QStringLiteral("登录失败: Exception: 账号已停用");
        // A success without a token still counts as a failure, and its reason carries the extra
        // 网络错误 prefix.
        QTest::newRow("no token") << 200 << QByteArray(R"({"success":true,"user_id":7,"username":"li"})")
                                  << QStringLiteral("登录失败: Exception: 网络错误: 登录响应缺少 token");
        QTest::newRow("connection dropped") << 0 << QByteArray() << QString();
    }

    void failuresAreShownUnwrapped()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_fx->server.addRoute("POST", kLoginPath,
                              status == 0 ? ScriptedResponse::closeBeforeReply()
                                          : ScriptedResponse::json(status, body));
        // The password starts hidden, so one toggle shows it. The check after the failure then
        // proves that failing does not reset the toggle.
        m_page->togglePasswordHidden();
        signIn(QStringLiteral("li"), QStringLiteral("pw"));

        const QString shown = shownMessage();
        // The transport's wording is not fixed here, so this branch checks the prefix, the absence
        // of "Exception" and that some text follows.
        if (expected.isEmpty()) {
            QVERIFY2(shown.startsWith(QStringLiteral("登录失败: ")), qPrintable(shown));
            QVERIFY2(!shown.contains(QLatin1String("Exception")), qPrintable(shown));
            QVERIFY(shown.size() > QStringLiteral("登录失败: ").size());
        } else {
            QCOMPARE(shown, expected);
        }
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("LoginPage")});
        QVERIFY(!m_page->busy());
        // The form keeps what was typed, so the user can correct it and try again.
        QCOMPARE(m_page->username(), QStringLiteral("li"));
        QCOMPARE(m_page->password(), QStringLiteral("pw"));
        QVERIFY(!m_page->passwordHidden());
        // A failed sign-in leaves no token in the api and nothing in the credential store.
        QVERIFY(!m_fx->api->token());
        QVERIFY(m_fx->credentials->entries.isEmpty());
    }

    // login() marks the page busy before it returns, and further calls do nothing while it is
    // busy. Three presses within the 300 ms therefore give one request.
    void oneSignInAtATime()
    {
        startSlowLogin(300);
        QVERIFY(m_page->busy());
        m_page->login();
        m_page->login();
        QTRY_VERIFY(!m_page->busy());
        QCOMPARE(m_fx->server.requests(kLoginPath).size(), 1);
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("MainPage")});
    }

    // The links stay usable while the call runs; the page opened meanwhile
    // must not keep the sign-in page under the main page.
    void pageOpenedDuringTheCallLeavesNoSignInBehind_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("register") << QStringLiteral("RegisterPage");
        QTest::newRow("reset password") << QStringLiteral("ResetPasswordPage");
    }

    void pageOpenedDuringTheCallLeavesNoSignInBehind()
    {
        QFETCH(QString, link);
        startSlowLogin(200);
        if (link == QLatin1String("RegisterPage"))
            m_page->openRegister();
        else
            m_page->openResetPassword();
        // Checked before the reply can arrive, so the success really meets two routes, and the
        // final check shows that both were replaced.
        QCOMPARE(m_app->navigator()->routeNames(), (QStringList{QStringLiteral("LoginPage"), link}));
        QTRY_VERIFY(!m_page->busy());
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("MainPage")});
    }

    // Destroying the page does not cancel the request: the api still stores the token, but no page
    // is left to navigate. The token's arrival proves that the reply was handled before the route
    // is checked.
    void closedPageChangesNothing()
    {
        startSlowLogin(200);
        m_page.reset();
        QTRY_VERIFY(m_fx->api->token().has_value());
        QCOMPARE(m_app->navigator()->routeNames(), QStringList{QStringLiteral("LoginPage")});
    }
};

// Supplies main() with an application object, whose event loop the tests need. The .moc include
// has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLoginPageState)
#include "tst_login_page_state.moc"
