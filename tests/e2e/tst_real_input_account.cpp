// A new user registers by real clicks and typing: the registration page
// from the sign-in page, a code for the address, the five fields, and the
// main page once the server has created the account. The sign-in page's
// password keeps to what was typed into it.

#include "real_input_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestRealInputAccount : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void registerWithAnEmailedCode()
    {
        m_ui.server().addRoute("POST", QStringLiteral("/ai/api/verification/send-code"),
                               ScriptedResponse::json(200, R"({"success":true})"));
        m_ui.server().addRoute(
            "POST", QStringLiteral("/ai/api/auth/register-with-verification"),
            ScriptedResponse::json(200, R"({"success":true,"token":"new-token","user_id":42,"username":"新用户"})"));
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("立即注册"));
        QVERIFY2(m_ui.field(QStringLiteral("用户名 *")), qPrintable(m_ui.describe()));
        m_ui.typeInto(QStringLiteral("用户名 *"), QStringLiteral("新用户"), QStringLiteral("新用户"));
        m_ui.typeInto(QStringLiteral("邮箱 *"), QStringLiteral("new@example.org"), QStringLiteral("new@example.org"));
        if (QTest::currentTestFailed())
            return;

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("发送验证码"));
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_ui.server().requests(QStringLiteral("/ai/api/verification/send-code")).isEmpty(); },
            RealInputFixture::kReactMs));
        const QJsonObject codeBody =
            QJsonDocument::fromJson(
                m_ui.server().requests(QStringLiteral("/ai/api/verification/send-code")).constFirst().body)
                .object();
        QCOMPARE(codeBody.value(QStringLiteral("contact_value")).toString(), QStringLiteral("new@example.org"));
        QCOMPARE(codeBody.value(QStringLiteral("code_type")).toString(), QStringLiteral("register"));
        // The button counts down in its own label (a slow build may show it past 60 already).
        QVERIFY2(m_ui.waitForText(QStringLiteral("秒")), qPrintable(m_ui.describe()));

        m_ui.typeInto(QStringLiteral("验证码 *"), QStringLiteral("123456"), QStringLiteral("123456"));
        m_ui.clickInto(QStringLiteral("密码 *"));
        QVERIFY(m_ui.x().type(QStringLiteral(" secret")));
        m_ui.clickInto(QStringLiteral("确认密码 *"));
        QVERIFY(m_ui.x().type(QStringLiteral(" secret")));
        if (QTest::currentTestFailed())
            return;
        m_ui.saveScreenshot(QStringLiteral("register"));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("注册"));

        QVERIFY(QTest::qWaitFor(
            [&] {
                return !m_ui.server().requests(QStringLiteral("/ai/api/auth/register-with-verification")).isEmpty();
            },
            RealInputFixture::kReactMs));
        const QJsonObject body =
            QJsonDocument::fromJson(
                m_ui.server().requests(QStringLiteral("/ai/api/auth/register-with-verification")).constFirst().body)
                .object();
        QCOMPARE(body.value(QStringLiteral("username")).toString(), QStringLiteral("新用户"));
        QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral("new@example.org"));
        QCOMPARE(body.value(QStringLiteral("verification_code")).toString(), QStringLiteral("123456"));
        // The password goes as typed, its leading blank included.
        QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral(" secret"));
        QVERIFY2(m_ui.waitForText(QStringLiteral("注册成功！")), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.field(QStringLiteral("输入消息...")), qPrintable(m_ui.describe()));
    }

    // Tab from the password goes to its eye; what is typed there, by a user
    // who thinks the focus is still in the field, leaves the password alone.
    void keysOnThePasswordsEyeLeaveThePasswordAlone()
    {
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.typeInto(QStringLiteral("用户名"), QStringLiteral("小明"), QStringLiteral("小明"));
        m_ui.clickInto(QStringLiteral("密码"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.x().type(QStringLiteral("pw1")));
        QVERIFY(m_ui.x().key(QStringLiteral("Tab")));
        QVERIFY2(m_ui.waitForNode([](const AtSpiClient::Node &node) {
            return node.name == QStringLiteral("显示密码") && node.focused;
        }),
                 qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().type(QStringLiteral("ZZ")));
        QVERIFY(m_ui.x().key(QStringLiteral("BackSpace")));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("登录"));

        QVERIFY(m_ui.server().waitForRequests(1, RealInputFixture::kReactMs));
        const QList<RecordedRequest> login = m_ui.server().requests(QStringLiteral("/ai/api/auth/login"));
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.constFirst().body, QStringLiteral(R"({"username":"小明","password":"pw1"})").toUtf8());
    }

    // The sign-in page opens with the keys in the user name, so a keyboard
    // user signs in without reaching for the mouse: type, Tab, type, Tab on
    // to "登录" and Return; then types a message.
    void aKeyboardUserSignsInWithoutAClick()
    {
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        QVERIFY2(m_ui.waitUntil(QStringLiteral("用户名"), [](const auto &node) { return node.focused; }),
                 qPrintable(QStringLiteral("the user name does not have the keys:\n") + m_ui.describe()));
        QVERIFY(m_ui.x().type(QStringLiteral("小明")));
        QVERIFY(m_ui.waitUntil(QStringLiteral("用户名"),
                               [](const auto &node) { return node.text == QStringLiteral("小明"); }));
        QVERIFY(m_ui.x().key(QStringLiteral("Tab")));
        QVERIFY(m_ui.x().type(QStringLiteral("pw1")));
        const auto signInFocused = [&] {
            return m_ui.waitForNode(
                [](const AtSpiClient::Node &node) {
                    return node.role == QStringLiteral("push button") && node.name == QStringLiteral("登录")
                           && node.focused;
                },
                300);
        };
        for (int tabs = 0; tabs < 3 && !signInFocused(); ++tabs)
            QVERIFY(m_ui.x().key(QStringLiteral("Tab")));
        QVERIFY2(signInFocused(), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));

        QVERIFY(m_ui.server().waitForRequests(1, RealInputFixture::kReactMs));
        const QList<RecordedRequest> login = m_ui.server().requests(QStringLiteral("/ai/api/auth/login"));
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.constFirst().body, QStringLiteral(R"({"username":"小明","password":"pw1"})").toUtf8());

        // Signed in, the keys are in the chat's input: the user types on.
        const QString input = QStringLiteral("输入消息...");
        QVERIFY2(m_ui.field(input, RealInputFixture::kAppearMs), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.waitUntil(input, [](const auto &node) { return node.focused; }),
                 qPrintable(QStringLiteral("the chat's input does not have the keys:\n") + m_ui.describe()));
        QVERIFY(m_ui.x().type(QStringLiteral("hi")));
        QVERIFY2(m_ui.waitUntil(input, [](const auto &node) { return node.text == QStringLiteral("hi"); }),
                 qPrintable(m_ui.describe()));
    }
};

QTEST_GUILESS_MAIN(TestRealInputAccount)
#include "tst_real_input_account.moc"
