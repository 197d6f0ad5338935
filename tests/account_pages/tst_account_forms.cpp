// The registration, reset and change forms: their checks, the e-mail
// pattern, the code button's countdown, what they send, and where each ends.

#include "account_page_fixture.h"
#include "shell/password_forms.h"

#include <QTest>

namespace {

// Paths are written without the /ai web root, because the fixture's requestCount and lastBody put
// it in front before they look a request up. With the prefix written here they would search for
// /ai/ai and count 0 requests.
const QString kSendCode = QStringLiteral("/api/verification/send-code");
const QString kRegister = QStringLiteral("/api/auth/register-with-verification");
const QString kReset = QStringLiteral("/api/auth/reset-password");
const QString kChange = QStringLiteral("/api/user/change-password");

// Turns pairs of field key and message into the map that fieldErrors() is compared with. The
// comparison covers the whole map, so an error the form reports beyond the expected ones fails the
// row as well. A field given twice keeps its last message.
QVariantMap errorsOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QVariantMap map;
    for (const auto &[field, message] : pairs)
        map.insert(QString::fromUtf8(field), QString::fromUtf8(message));
    return map;
}

} // namespace

// Qt Test calls init and cleanup around each run of a slot, and a slot with a matching _data
// function runs once per row, so no row sees the requests, messages or routes of another. The
// tests drive the page states directly, without views, and judge them by what reached the test
// server, the message bar and the navigator's route names.
class TestAccountForms : public QObject
{
    Q_OBJECT

private:
    // The page states get a raw pointer to this fixture's app, so it has to outlive them. The
    // tests keep their pages in locals, which are gone before cleanup resets it.
    std::unique_ptr<AccountPageFixture> m_fx;

    // Builds the form's state but pushes no route. A test that checks which page is left open has
    // to push the matching route itself, otherwise a form that closes itself would act on the
    // sign-in page set up by init.
    std::unique_ptr<RegisterPageState> makeRegister()
    {
        return std::make_unique<RegisterPageState>(m_fx->app.get(), m_fx->services());
    }
    std::unique_ptr<ResetPasswordPageState> makeReset()
    {
        return std::make_unique<ResetPasswordPageState>(m_fx->app.get(), m_fx->services());
    }

private slots:
    // Leaves the navigator holding just LoginPage, the base that the route lists expected further
    // down are built on.
    void init()
    {
        m_fx = std::make_unique<AccountPageFixture>();
        // On failure QVERIFY returns from init at once. That matters here, since start() creates
        // the app last and the next line would otherwise go through a null pointer.
        QVERIFY(m_fx->start());
        m_fx->app->navigator()->clearAndPush(PageRoutes::loginPage());
    }

    // Runs after a failed check too, so a test that returned early still gives up its server and
    // app before the next one starts.
    void cleanup() { m_fx.reset(); }

    // The rows sit on the edges of the pattern: an ending of 2 to 4 characters passes, so .cn and
    // .info are valid while .c and .local are not, and before the @ letters, digits, dots, dashes
    // and underscores are shown to pass.
    void emailPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("li@example.com") << true;
        QTest::newRow("dots, dash and underscore before @") << QStringLiteral("li.wei-x_1@mail.example.cn") << true;
        QTest::newRow("dash in a label") << QStringLiteral("a@my-host.org") << true;
        QTest::newRow("ending of 1") << QStringLiteral("a@example.c") << false;
        QTest::newRow("ending of 2") << QStringLiteral("a@example.cn") << true;
        QTest::newRow("ending of 4") << QStringLiteral("a@example.info") << true;
        QTest::newRow("ending of 5") << QStringLiteral("a@example.local") << false;
        QTest::newRow("digits in the ending") << QStringLiteral("a@example.c0m") << true;
        // In many regular expression dialects a closing $ also matches just before a final line
        // break. This row demands that the match cover the whole text.
        QTest::newRow("trailing line break") << QStringLiteral("a@example.com\n") << false;
        QTest::newRow("leading line break") << QStringLiteral("\na@example.com") << false;
        // A character class that follows Unicode would count this as a letter, and the
        // Arabic-Indic digit below as a digit. Both must be refused, so the classes have to stay
        // ASCII.
        QTest::newRow("non-ASCII letter before @") << QStringLiteral("李@example.com") << false;
        QTest::newRow("non-ASCII letter in the host") << QStringLiteral("a@例子.com") << false;
        QTest::newRow("non-ASCII digit") << QStringLiteral("a٣@example.com") << false;
        QTest::newRow("no @") << QStringLiteral("example.com") << false;
        QTest::newRow("no dot after @") << QStringLiteral("a@localhost") << false;
        QTest::newRow("blank inside") << QStringLiteral("a b@example.com") << false;
        QTest::newRow("plus") << QStringLiteral("a+b@example.com") << false;
        QTest::newRow("two @") << QStringLiteral("a@b@example.com") << false;
    }

    void emailPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(AccountForms::isValidEmail(text), valid);
    }

    // The rows after the first start from a valid set and spoil or vary one input, so the expected
    // map shows which check answered. The order of the texts has to match the arguments of
    // setTexts.
    void registrationChecks_data()
    {
        QTest::addColumn<QStringList>("texts"); // user name, e-mail, code, password, confirmation
        QTest::addColumn<QVariantMap>("errors");
        // Passes all the checks. The rows change copies of it, and a QStringList detaches when it
        // is written to, so this one keeps its values.
        const QStringList good = {QStringLiteral("li wei"), QStringLiteral("li@example.com"), QStringLiteral("123456"),
                                  QStringLiteral("secret"), QStringLiteral("secret")};
        // Five errors from one attempt: the checks go on after the first field that fails.
        QTest::newRow("all empty") << QStringList(5, QString())
                                   << errorsOf({{"username_field", "请输入用户名"},
                                                {"email_field", "请输入邮箱"},
                                                {"code_field", "请输入验证码"},
                                                {"password_field", "请输入密码"},
                                                {"confirm_password_field", "请再次输入密码"}});
        QStringList shortName = good;
        // Three characters typed, but the name is trimmed before it is counted, which leaves 2,
        // below the minimum of 3.
        shortName[0] = QStringLiteral("li ");
        QTest::newRow("two letters and a blank") << shortName << errorsOf({{"username_field", "用户名至少3个字符"}});
        QStringList blanksName = good;
        // Trimming leaves nothing, so the message for a missing name is expected and not the one
        // for a short name.
        blanksName[0] = QStringLiteral("   ");
        QTest::newRow("blank user name") << blanksName << errorsOf({{"username_field", "请输入用户名"}});
        QStringList emojiName = good;
        // Each emoji takes two UTF-16 units, so QString::size() gives 4 here and would satisfy a
        // minimum of 3. The expected error requires counting by code point, which gives 2.
        emojiName[0] = QStringLiteral("😀😀");
        QTest::newRow("two emoji are two characters")
            << emojiName << errorsOf({{"username_field", "用户名至少3个字符"}});
        QStringList badMail = good;
        badMail[1] = QStringLiteral("li@example");
        QTest::newRow("malformed e-mail") << badMail << errorsOf({{"email_field", "邮箱格式不正确"}});
        QStringList mailBlanks = good;
        // The pattern accepts no blanks, so this passes only if the address is trimmed before it
        // is matched.
        mailBlanks[1] = QStringLiteral("  li@example.com ");
        QTest::newRow("e-mail with blanks around") << mailBlanks << QVariantMap();
        QStringList shortCode = good;
        shortCode[2] = QStringLiteral("12345");
        QTest::newRow("five-digit code") << shortCode << errorsOf({{"code_field", "验证码为6位数字"}});
        QStringList letterCode = good;
        // The check is on the length, 6, and not on the kind of character, so this row reaches the
        // server.
        letterCode[2] = QStringLiteral("abcdef");
        QTest::newRow("six letters pass") << letterCode << QVariantMap();
        QStringList shortPassword = good;
        shortPassword[3] = QStringLiteral("12345");
        shortPassword[4] = QStringLiteral("12345");
        QTest::newRow("five-character password") << shortPassword << errorsOf({{"password_field", "密码至少6个字符"}});
        QStringList blankFirst = good;
        // Six characters with the blank, five without it. Passing shows that the password is
        // measured untrimmed; trimmed, it would fail like the row above.
        blankFirst[3] = QStringLiteral(" 12345");
        blankFirst[4] = QStringLiteral(" 12345");
        QTest::newRow("blank counts in a password") << blankFirst << QVariantMap();
    }

    // Runs one row through the real submit path and uses the request count as a second witness: a
    // form with errors must send nothing, one without must send exactly one request.
    void registrationChecks()
    {
        QFETCH(QStringList, texts);
        QFETCH(QVariantMap, errors);
        // The 500 stops the rows that pass the checks right after sending, so none of them goes on
        // to sign in and change the routes.
        m_fx->fx.route("POST", kRegister, 500, R"({"error":"stop here"})");
        auto page = makeRegister();
        page->setTexts(texts[0], texts[1], texts[2], texts[3], texts[4]);
        awaitTask(page->registerAccount());
        QCOMPARE(page->fieldErrors(), errors);
        QCOMPARE(m_fx->requestCount(kRegister), errors.isEmpty() ? 1 : 0);
        // Holds for both ways out, stopped by a check or refused by the server. A flag left set
        // would keep the form locked.
        QVERIFY(!page->busy());
    }

    // The password is 6 characters long with its leading blank, so it passes the length check, and
    // the blank must still be there in the request. A password changed on its way out would not
    // match what the user types at the next sign-in.
    void registrationSendsTrimmedTextsAndPasswordAsTyped()
    {
        m_fx->fx.route("POST", kRegister, 200, R"({"success":true,"token":"tok","user_id":9,"username":"li wei"})");
        auto page = makeRegister();
        page->setTexts(QStringLiteral(" li wei "), QStringLiteral(" li@example.com "), QStringLiteral(" abcdef "),
                       QStringLiteral(" pass1"), QStringLiteral(" pass1"));
        awaitTask(page->registerAccount());
        const QJsonObject body = m_fx->lastBody(kRegister);
        QCOMPARE(body.value(QStringLiteral("username")).toString(), QStringLiteral("li wei"));
        QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral("li@example.com"));
        QCOMPARE(body.value(QStringLiteral("verification_code")).toString(), QStringLiteral("abcdef"));
        QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral(" pass1"));
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("注册成功！"));
        // Signed in: only the main page, for the new user, is left.
        QCOMPARE(m_fx->routes(), QStringList{QStringLiteral("MainPage")});
        // The main page receives its user through the route's properties, so this shows that
        // user_id from the reply was carried into the page that opens.
        const User user = m_fx->app->navigator()->top()->properties.value(QStringLiteral("user")).value<User>();
        QCOMPARE(user.id, std::optional<qint64>(9));
        QCOMPARE(m_fx->fx.api->token(), std::optional<QString>(QStringLiteral("tok")));
    }

    void registrationWithoutTokenReturnsToSignIn()
    {
        // The account exists but the reply signs nobody in.
        m_fx->fx.route("POST", kRegister, 200, R"({"success":true,"user_id":9,"username":"li wei"})");
        // Puts the form above the sign-in page, so the expected single LoginPage proves that the
        // form was closed. Without this push the list would look the same even if nothing had
        // happened.
        m_fx->app->navigator()->push(PageRoutes::registerPage());
        auto page = makeRegister();
        page->setTexts(QStringLiteral("li wei"), QStringLiteral("li@example.com"), QStringLiteral("123456"),
                       QStringLiteral("secret"), QStringLiteral("secret"));
        awaitTask(page->registerAccount());
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("注册成功！"));
        QCOMPARE(m_fx->routes(), QStringList{QStringLiteral("LoginPage")});
        QVERIFY(!m_fx->fx.api->token());
    }

    void registrationLeftBeforeItsAnswer_data()
    {
        // The user goes back while the server registers; the account is made either way.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("signInMeanwhile");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("routes");
        // Compared only in the row that ends on MainPage; the 0 in the other rows is a filler. An
        // empty token in the next column stands for no token at all, as the test turns a missing
        // one into an empty string.
        QTest::addColumn<qint64>("shownUser");
        QTest::addColumn<QString>("token");
        const QByteArray signsIn = R"({"success":true,"token":"tok","user_id":9,"username":"li wei"})";
        // The sign-in page the user went back to stays (what they type
        // there went into the new account's chat): the account is made,
        // its sign-in is not kept.
        QTest::newRow("signed in: signed out again, the sign-in page stays")
            << signsIn << false << QStringLiteral("注册成功！") << QStringList{QStringLiteral("LoginPage")} << qint64(0)
            << QString();
        // The same departure with a reply that carries no token: no message is expected here,
        // while the row above still reports the success.
        QTest::newRow("nobody signed in: the sign-in page stays")
            << QByteArray(R"({"success":true,"user_id":9,"username":"li wei"})") << false << QString()
            << QStringList{QStringLiteral("LoginPage")} << qint64(0) << QString();
        // Back on the sign-in page the user signed in to another account:
        // that one stays on screen and in use.
        QTest::newRow("another user signed in meanwhile")
            << signsIn << true << QString() << QStringList{QStringLiteral("MainPage")} << qint64(1)
            << QStringLiteral("theirs");
    }

    // The order is the point of this test: the request reaches the server, the page is popped and
    // destroyed, someone else may sign in, and only then the answer arrives and the coroutine goes
    // on.
    void registrationLeftBeforeItsAnswer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, signInMeanwhile);
        QFETCH(QString, shown);
        QFETCH(QStringList, routes);
        QFETCH(qint64, shownUser);
        QFETCH(QString, token);
        ScriptedResponse slow = ScriptedResponse::json(200, reply);
        // Holds the answer back long enough for everything between the arrival of the request and
        // the await below to happen first.
        slow.delayMs = 500;
        m_fx->fx.route("POST", kRegister, slow);
        m_fx->app->navigator()->push(PageRoutes::registerPage());
        auto page = makeRegister();
        page->setTexts(QStringLiteral("li wei"), QStringLiteral("li@example.com"), QStringLiteral("123456"),
                       QStringLiteral("secret"), QStringLiteral("secret"));
        // The task is kept in a local of the test, not in the page, so it can still be awaited
        // once the page is gone.
        QCoro::Task<> running = page->registerAccount();
        // Spins the event loop until the server has the request. Leaving earlier could test a
        // registration that was not sent yet.
        QTRY_COMPARE(m_fx->requestCount(kRegister), 1);
        m_fx->app->navigator()->pop();
        // Destroys the state while its coroutine is suspended. Whatever runs after the answer must
        // not touch the page's members.
        page.reset();
        // Puts another account's token and main page in place before the answer. The late reply
        // brings tok and user 9, and neither may replace theirs and user 1.
        if (signInMeanwhile) {
            m_fx->fx.signIn(QStringLiteral("theirs"));
            User theirs;
            theirs.id = 1;
            m_fx->app->navigator()->clearAndPush(PageRoutes::mainPage(theirs));
        }
        awaitTask(std::move(running), 5000);
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->routes(), routes);
        if (routes.first() == QLatin1String("MainPage")) {
            const User user = m_fx->app->navigator()->top()->properties.value(QStringLiteral("user")).value<User>();
            QCOMPARE(user.id, std::optional<qint64>(shownUser));
        }
        QCOMPARE(m_fx->fx.api->token().value_or(QString()), token);
        // The token must be missing from the credential store as well as from the api object,
        // otherwise the dropped sign-in would still lie there under auth_token.
        if (token.isEmpty())
            QVERIFY(!m_fx->fx.credentials->entries.contains(QStringLiteral("auth_token")));
    }

    void registrationRefusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("calls");
        // The two differ by one trailing blank, so the comparison has to use the texts as typed.
        // The reply of 200 is there to show that the form stopped by itself: with 0 calls it was
        // not asked for.
        QTest::newRow("passwords differ") << QStringLiteral("secret") << QStringLiteral("secret ") << 200
                                          << QByteArray("{}") << QStringLiteral("两次输入的密码不一致") << 0;
        // The expected text is built in layers: the server's error, the network layer's wording
        // around it, and the form's own prefix in front.
        QTest::newRow("server refuses") << QStringLiteral("secret") << QStringLiteral("secret") << 400
                                        << QByteArray(R"({"error":"用户名已存在"})")
                                        << QStringLiteral("注册失败: Exception: 网络错误: Exception: 用户名已存在")
                                        << 1;
    }

    // Either refusal leaves the form open on top of the sign-in page and not busy, so the user can
    // correct the input and send again.
    void registrationRefusals()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QFETCH(int, calls);
        m_fx->fx.route("POST", kRegister, status, reply);
        m_fx->app->navigator()->push(PageRoutes::registerPage());
        auto page = makeRegister();
        page->setTexts(QStringLiteral("li wei"), QStringLiteral("li@example.com"), QStringLiteral("123456"), password,
                       confirmation);
        awaitTask(page->registerAccount());
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->requestCount(kRegister), calls);
        QCOMPARE(m_fx->routes(), (QStringList{QStringLiteral("LoginPage"), QStringLiteral("RegisterPage")}));
        QVERIFY(!page->busy());
    }

    // Both pages use the same endpoint but word their results differently. Registration tells an
    // empty address from a malformed one and shows the server's error; the reset page has one
    // message for both bad addresses and shows the server's message on success.
    void codeRequest_data()
    {
        QTest::addColumn<bool>("reset"); // which page asks
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("counting");
        QTest::addColumn<int>("calls");
        // The blanks are deliberate: the test expects the address in the request without them.
        const QString mail = QStringLiteral(" li@example.com ");
        QTest::newRow("register: empty") << false << QStringLiteral("  ") << 200 << QByteArray()
                                         << QStringLiteral("请输入邮箱") << false << 0;
        QTest::newRow("register: malformed") << false << QStringLiteral("li@example") << 200 << QByteArray()
                                             << QStringLiteral("邮箱格式不正确") << false << 0;
        QTest::newRow("register: sent") << false << mail << 200 << QByteArray(R"({"success":true,"message":"ok"})")
                                        << QStringLiteral("验证码已发送到您的邮箱") << true << 1;
        QTest::newRow("register: refused with error")
            << false << mail << 200 << QByteArray(R"({"success":false,"error":"太频繁"})") << QStringLiteral("太频繁")
            << false << 1;
        // The string "true" is not the boolean true. It has to count as a failure, so no countdown
        // starts.
        QTest::newRow("register: success not exactly true")
            << false << mail << 200 << QByteArray(R"({"success":"true"})") << QStringLiteral("发送验证码失败") << false
            << 1;
        QTest::newRow("register: fails") << false << mail << 500 << QByteArray(R"({"message":"坏了"})")
                                         << QStringLiteral("发送验证码失败: Exception: 网络错误: Exception: 坏了")
                                         << false << 1;
        QTest::newRow("reset: empty") << true << QString() << 200 << QByteArray()
                                      << QStringLiteral("请输入正确的邮箱地址") << false << 0;
        QTest::newRow("reset: malformed") << true << QStringLiteral("li@") << 200 << QByteArray()
                                          << QStringLiteral("请输入正确的邮箱地址") << false << 0;
        QTest::newRow("reset: server's own message")
            << true << mail << 200 << QByteArray(R"({"success":true,"message":"已发送"})") << QStringLiteral("已发送")
            << true << 1;
        QTest::newRow("reset: sent without message") << true << mail << 200 << QByteArray(R"({"success":true})")
                                                     << QStringLiteral("验证码已发送至邮箱") << true << 1;
        // The same reply as in the registration row above, yet the reset page answers with its
        // general failure text instead of the server's reason.
        QTest::newRow("reset: refused, error not read")
            << true << mail << 200 << QByteArray(R"({"success":false,"error":"太频繁"})")
            << QStringLiteral("发送验证码失败") << false << 1;
    }

    void codeRequest()
    {
        QFETCH(bool, reset);
        QFETCH(QString, email);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QFETCH(bool, counting);
        QFETCH(int, calls);
        m_fx->fx.route("POST", kSendCode, status, reply);
        std::unique_ptr<AccountPageState> page;
        QString buttonText;
        bool buttonEnabled = false;
        if (reset) {
            auto resetPage = makeReset();
            resetPage->setTexts(email, {}, {}, {});
            awaitTask(resetPage->requestCode());
            // Time is fake and nobody advances it here, so a countdown that has begun still stands
            // at its full 60.
            buttonText = resetPage->codeButtonText();
            buttonEnabled = resetPage->codeButtonEnabled();
            page = std::move(resetPage);
        } else {
            auto registerPage = makeRegister();
            registerPage->setTexts({}, email, {}, {}, {});
            awaitTask(registerPage->requestCode());
            buttonText = registerPage->codeButtonText();
            buttonEnabled = registerPage->codeButtonEnabled();
            page = std::move(registerPage);
        }
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->requestCount(kSendCode), calls);
        if (calls > 0) {
            const QJsonObject body = m_fx->lastBody(kSendCode);
            QCOMPARE(body.value(QStringLiteral("contact_value")).toString(), QStringLiteral("li@example.com"));
            // The code type tells the server what the code is for, and it is the one value checked
            // here that depends on the page.
            QCOMPARE(body.value(QStringLiteral("code_type")).toString(),
                     reset ? QStringLiteral("reset_password") : QStringLiteral("register"));
        }
        // The pages differ in the unit as well: 60秒 on the registration form, 60s on the reset
        // form.
        const QString counted = QStringLiteral("60") + (reset ? QStringLiteral("s") : QStringLiteral("秒"));
        QCOMPARE(buttonText, counting ? counted : QStringLiteral("发送验证码"));
        // After a refused or failed request the button must be usable again at once; only a code
        // that was sent makes the user wait.
        QCOMPARE(buttonEnabled, !counting);
        QVERIFY(!page->busy());
    }

    // Traces the count by hand: 60 at the start, 59 after one second, 1 after 58 more, then 0. At
    // 0 the button is free again though the timer still runs, and it takes one further tick to end
    // it.
    void countdownRunsSixtySecondsThenStops()
    {
        m_fx->fx.route("POST", kSendCode, 200, R"({"success":true})");
        auto page = makeRegister();
        page->setTexts({}, QStringLiteral("li@example.com"), {}, {}, {});
        awaitTask(page->requestCode());
        QCOMPARE(page->codeButtonText(), QStringLiteral("60秒"));
        m_fx->fx.timers->advance(1000);
        QCOMPARE(page->codeButtonText(), QStringLiteral("59秒"));
        m_fx->fx.timers->advance(58'000);
        QCOMPARE(page->codeButtonText(), QStringLiteral("1秒"));
        QVERIFY(!page->codeButtonEnabled());
        m_fx->fx.timers->advance(1000);
        QCOMPARE(page->codeButtonText(), QStringLiteral("发送验证码"));
        QVERIFY(page->codeButtonEnabled());
        QVERIFY(page->countdown().running());
        m_fx->fx.timers->advance(1000); // the tick after 0 stops it
        QVERIFY(!page->countdown().running());
        QCOMPARE(page->codeButtonText(), QStringLiteral("发送验证码"));
    }

    // The second request goes straight to requestCode, past the button, which is disabled while
    // counting. If the first timer kept ticking beside the new one, a single second would take two
    // off and show 58s.
    void newCountdownRestartsAndClosingStopsIt()
    {
        m_fx->fx.route("POST", kSendCode, 200, R"({"success":true})");
        auto page = makeReset();
        page->setTexts(QStringLiteral("li@example.com"), {}, {}, {});
        awaitTask(page->requestCode());
        m_fx->fx.timers->advance(30'000);
        QCOMPARE(page->codeButtonText(), QStringLiteral("30s"));
        awaitTask(page->requestCode()); // a second request while counting starts a new one
        QCOMPARE(page->codeButtonText(), QStringLiteral("60s"));
        m_fx->fx.timers->advance(1000);
        QCOMPARE(page->codeButtonText(), QStringLiteral("59s")); // one timer, not two
        page.reset();                                            // the page closes: its timer goes with it
        // Runs well past what was left of the count. A timer that survived its page would fire
        // here into a destroyed object.
        m_fx->fx.timers->advance(120'000);
        // A new page begins without a countdown: the remaining seconds belong to the page state
        // and are not kept between openings.
        auto reopened = makeReset();
        QVERIFY(reopened->codeButtonEnabled());
        QCOMPARE(reopened->codeButtonText(), QStringLiteral("发送验证码"));
    }

    // Uses sendCode, which returns at once, where the other tests await requestCode, because the
    // state during the request is what counts here.
    void codeRequestHoldsTheBusyFlag()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 200;
        m_fx->fx.route("POST", kSendCode, slow);
        auto page = makeRegister();
        page->setTexts({}, QStringLiteral("li@example.com"), {}, {}, {});
        page->sendCode();
        // No event loop runs between the call and this check, so the flag has to be set before
        // sendCode returns. Otherwise a second click could slip in.
        QVERIFY(page->busy());
        QVERIFY(!page->codeButtonEnabled());
        page->submit(); // ignored while the code is requested
        QTRY_VERIFY(!page->busy());
        QCOMPARE(m_fx->requestCount(kRegister), 0);
        QCOMPARE(m_fx->requestCount(kSendCode), 1);
    }

    void resetChecks_data()
    {
        QTest::addColumn<QStringList>("texts"); // e-mail, code, new password, confirmation
        QTest::addColumn<QVariantMap>("errors");
        QTest::newRow("all empty") << QStringList(4, QString())
                                   << errorsOf({{"email_field", "请输入绑定邮箱"},
                                                {"code_field", "请输入邮箱验证码"},
                                                {"new_password_field", "请输入新密码"},
                                                {"confirm_password_field", "请再次输入新密码"}});
        // Seven characters fail as five do on the registration form, so the code has to be exactly
        // 6 long. The confirmation has no error, being filled in and equal to the password.
        QTest::newRow("malformed e-mail, short code and password")
            << QStringList{QStringLiteral("li@x"), QStringLiteral("1234567"), QStringLiteral("abc"),
                           QStringLiteral("abc")}
            << errorsOf({{"email_field", "邮箱格式不正确"},
                         {"code_field", "验证码为6位数字"},
                         {"new_password_field", "密码至少6个字符"}});
        QTest::newRow("six letters pass") << QStringList{QStringLiteral("li@example.com"), QStringLiteral("abcdef"),
                                                         QStringLiteral("secret"), QStringLiteral("secret")}
                                          << QVariantMap();
    }

    void resetChecks()
    {
        QFETCH(QStringList, texts);
        QFETCH(QVariantMap, errors);
        m_fx->fx.route("POST", kReset, 200, R"({"success":true})");
        // The row without errors succeeds and closes its page, so there must be a reset page on
        // the stack to close.
        m_fx->app->navigator()->push(PageRoutes::resetPasswordPage());
        auto page = makeReset();
        page->setTexts(texts[0], texts[1], texts[2], texts[3]);
        awaitTask(page->resetPassword());
        QCOMPARE(page->fieldErrors(), errors);
        QCOMPARE(m_fx->requestCount(kReset), errors.isEmpty() ? 1 : 0);
    }

    void resetOutcomes_data()
    {
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("routes");
        const QStringList stays = {QStringLiteral("LoginPage"), QStringLiteral("ResetPasswordPage")};
        QTest::newRow("success closes the page")
            << QStringLiteral("secret") << 200 << QStringLiteral("密码重置成功，请使用新密码登录")
            << QStringList{QStringLiteral("LoginPage")};
        // Differs in the case of one letter only. The mismatch is told in the message bar and the
        // page stays open.
        QTest::newRow("passwords differ")
            << QStringLiteral("Secret") << 200 << QStringLiteral("两次输入的新密码不一致") << stays;
        // The server answers with an empty object, so there is no error text to pass on, and the
        // innermost part of the message is the fallback wording.
        QTest::newRow("server refuses") << QStringLiteral("secret") << 400
                                        << QStringLiteral("重置密码失败: Exception: 网络错误: Exception: 重置密码失败")
                                        << stays;
    }

    void resetOutcomes()
    {
        QFETCH(QString, confirmation);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(QStringList, routes);
        m_fx->fx.route("POST", kReset, status, status == 200 ? QByteArray(R"({"success":true})") : QByteArray("{}"));
        m_fx->app->navigator()->push(PageRoutes::resetPasswordPage());
        auto page = makeReset();
        page->setTexts(QStringLiteral(" li@example.com"), QStringLiteral(" 123456 "), QStringLiteral("secret"),
                       confirmation);
        awaitTask(page->resetPassword());
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->routes(), routes);
        QVERIFY(!page->busy());
        // When the passwords differ nothing is sent, and lastBody would return an empty object
        // that fails these comparisons.
        if (m_fx->requestCount(kReset) > 0) {
            const QJsonObject body = m_fx->lastBody(kReset);
            QCOMPARE(body.value(QStringLiteral("contact_value")).toString(), QStringLiteral("li@example.com"));
            QCOMPARE(body.value(QStringLiteral("verification_code")).toString(), QStringLiteral("123456"));
            QCOMPARE(body.value(QStringLiteral("new_password")).toString(), QStringLiteral("secret"));
        }
    }

    void changePassword_data()
    {
        QTest::addColumn<QStringList>("texts"); // old, new, confirmation
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantMap>("errors");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("closed");
        QTest::newRow("all empty") << QStringList(3, QString()) << 200
                                   << errorsOf({{"old_password_field", "请输入旧密码"},
                                                {"new_password_field", "请输入新密码"},
                                                {"confirm_password_field", "请确认新密码"}})
                                   << QString() << false;
        QTest::newRow("five characters") << QStringList{QStringLiteral("x"), QStringLiteral("12345"),
                                                        QStringLiteral("12345")}
                                         << 200 << errorsOf({{"new_password_field", "密码长度至少6位"}}) << QString()
                                         << false;
        // Both passwords have the 6 characters required, so no field is marked; the mismatch is
        // found after the field checks and goes to the message bar.
        QTest::newRow("differ") << QStringList{QStringLiteral("x"), QStringLiteral("123456"), QStringLiteral("123457")}
                                << 200 << QVariantMap() << QStringLiteral("两次输入的新密码不一致") << false;
        // The blanks are part of the passwords: " 12345" reaches the minimum of 6 only with its
        // blank, and the test compares the sent values with the typed ones.
        QTest::newRow("changed") << QStringList{QStringLiteral(" old "), QStringLiteral(" 12345"),
                                                QStringLiteral(" 12345")}
                                 << 200 << QVariantMap() << QStringLiteral("密码修改成功") << true;
        // Unlike registration and reset, this form puts no prefix of its own in front of the
        // error.
        QTest::newRow("refused: the raw description")
            << QStringList{QStringLiteral("x"), QStringLiteral("123456"), QStringLiteral("123456")} << 400
            << QVariantMap() << QStringLiteral("Exception: 网络错误: Exception: 修改密码失败") << false;
    }

    void changePassword()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, status);
        QFETCH(QVariantMap, errors);
        QFETCH(QString, shown);
        QFETCH(bool, closed);
        m_fx->fx.signIn(QStringLiteral("tok"));
        m_fx->fx.route("POST", kChange, status, status == 200 ? QByteArray(R"({"success":true})") : QByteArray("{}"));
        // Gives two routes once the form is pushed, so a size of 1 means the form closed and 2
        // means it stayed.
        m_fx->app->navigator()->clearAndPush(PageRoutes::mainPage(User()));
        m_fx->app->navigator()->push(PageRoutes::changePasswordPage());
        ChangePasswordPageState page(m_fx->app.get(), m_fx->services());
        page.setTexts(texts[0], texts[1], texts[2]);
        awaitTask(page.changePassword());
        QCOMPARE(page.fieldErrors(), errors);
        QCOMPARE(m_fx->shownMessage(), shown);
        // current() is empty when no message is shown, and the rows stopped by a field check
        // expect none, so it must not be dereferenced for them.
        if (!shown.isEmpty())
            QCOMPARE(m_fx->app->messageBar()->current()->duration, std::chrono::milliseconds(4000));
        QCOMPARE(m_fx->routes().size(), closed ? 1 : 2);
        if (closed) {
            const QJsonObject body = m_fx->lastBody(kChange);
            QCOMPARE(body.value(QStringLiteral("old_password")).toString(), texts[0]);
            QCOMPARE(body.value(QStringLiteral("new_password")).toString(), texts[1]);
            // Changing the password keeps the user signed in with the same token.
            QCOMPARE(m_fx->fx.api->token(), std::optional<QString>(QStringLiteral("tok")));
        }
        QVERIFY(!page.busy());
    }

    void changeAnsweredAfterThePageWentClosesNothingMore_data()
    {
        QTest::addColumn<bool>("stateGone");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        // Its view, and the state, stay until the pop's transition ends.
        QTest::newRow("changed, the state still there") << false << 200 << QStringLiteral("密码修改成功");
        // A slow server answers long after: the user is still told, whichever way it went.
        QTest::newRow("changed, the state gone") << true << 200 << QStringLiteral("密码修改成功");
        QTest::newRow("refused, the state gone")
            << true << 400 << QStringLiteral("Exception: 网络错误: Exception: 修改密码失败");
    }

    // Left by the back arrow while the change is sent: the answer closes
    // nothing more, and the page beneath stays.
    void changeAnsweredAfterThePageWentClosesNothingMore()
    {
        QFETCH(bool, stateGone);
        QFETCH(int, status);
        QFETCH(QString, shown);
        m_fx->fx.signIn(QStringLiteral("tok"));
        ScriptedResponse slow =
            ScriptedResponse::json(status, status == 200 ? QByteArray(R"({"success":true})") : QByteArray("{}"));
        slow.delayMs = 150;
        m_fx->fx.route("POST", kChange, slow);
        m_fx->app->navigator()->clearAndPush(PageRoutes::mainPage(User()));
        // The page in between makes a second pop visible. Three routes become two through goBack,
        // and an answer that closed one more would leave just the main page.
        m_fx->app->navigator()->push(PageRoutes::themeSelectionPage());
        m_fx->app->navigator()->push(PageRoutes::changePasswordPage());
        auto page = std::make_unique<ChangePasswordPageState>(m_fx->app.get(), m_fx->services());
        page->setTexts(QStringLiteral("old"), QStringLiteral("123456"), QStringLiteral("123456"));
        QCoro::Task<> changing = page->changePassword();
        // The change has to be on its way before the user leaves, so that the answer belongs to a
        // page that is already gone.
        QTRY_COMPARE(m_fx->requestCount(kChange), 1);
        page->goBack();
        // Covers both moments at which an answer can come: while the state still exists after the
        // pop, and after it was destroyed with the coroutine still waiting.
        if (stateGone)
            page.reset();
        // Taken before the answer as a baseline, so that the same check after it shows that the
        // answer itself popped nothing.
        QCOMPARE(m_fx->routes().size(), 2);
        awaitTask(std::move(changing));
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->routes().size(), 2);
    }
};

// Starts a QCoreApplication, which supplies the event loop the requests and QTRY checks need,
// without any GUI. The moc file is included below because the class with Q_OBJECT is declared in a
// source file.
QTEST_GUILESS_MAIN(TestAccountForms)
#include "tst_account_forms.moc"
