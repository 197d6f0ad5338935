// The account and user calls against the in-process test server: what each
// sends, how each reads its reply, and the text of each kind of failure.

#include "api_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("a@b.cn");
// The length is given because the data holds a zero byte, at which a plain C string would end. The
// bytes above 0x7f would also show up a file read as text instead of binary.
const QByteArray kImageBytes("\x89PNG\r\n\x1a\n\x00\x01\xfe\xff", 12);

// The path of each call after the web root.
QString pathOf(const QString &call)
{
    // Five names share the update-profile path: the theme call and four forms of the profile call,
    // which differ only in the arguments run() gives them.
    static const QHash<QString, QString> paths{
        {QStringLiteral("register"), QStringLiteral("/api/auth/register-with-verification")},
        {QStringLiteral("sendCode"), QStringLiteral("/api/verification/send-code")},
        {QStringLiteral("resetPassword"), QStringLiteral("/api/auth/reset-password")},
        {QStringLiteral("changePassword"), QStringLiteral("/api/user/change-password")},
        {QStringLiteral("deleteAccount"), QStringLiteral("/api/user/delete-account")},
        {QStringLiteral("settings"), QStringLiteral("/api/user/settings")},
        {QStringLiteral("theme"), QStringLiteral("/api/user/update-profile")},
        {QStringLiteral("phoneOnly"), QStringLiteral("/api/user/update-profile")},
        {QStringLiteral("backgroundOnly"), QStringLiteral("/api/user/update-profile")},
        {QStringLiteral("bothProfileValues"), QStringLiteral("/api/user/update-profile")},
        {QStringLiteral("noProfileValues"), QStringLiteral("/api/user/update-profile")},
        {QStringLiteral("aiAvatar"), QStringLiteral("/api/user/update-ai-avatar")},
        {QStringLiteral("uploadAvatar"), QStringLiteral("/api/user/upload-avatar")},
    };
    // The assertion names a mistyped call at once in a debug build; without it the lookup would
    // quietly give an empty path.
    Q_ASSERT(paths.contains(call));
    return paths.value(call);
}

} // namespace

// Most tests set a canned reply with routeCall(), make the call with run(), and compare the
// failure text or the recorded request. The call names are shared by pathOf() and run(), so a new
// call needs an entry in both.
class TestAccountCalls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The file that run() uploads. init() points it at a small image, and the tests for unreadable
    // and empty files point it elsewhere before the call.
    QString m_imagePath;

    void routeCall(const QString &call, int status, const QByteArray &body)
    {
        // Settings are the one call here that goes out as GET; a new GET call has to be added to
        // this condition.
        m_fx->route(call == QLatin1String("settings") ? "GET" : "POST", pathOf(call), status, body);
    }

    // Runs one call by name; gives its failure description, or nothing on success.
    std::optional<QString> run(const QString &call)
    {
        // Only ApiError becomes a returned text; another exception type would leave this function
        // and not pass for an expected failure. Results are thrown away, so the tests that look at
        // a returned user, object or URL call the API directly.
        try {
            if (call == QLatin1String("register"))
                awaitTask(m_fx->api->registerWithVerification(kEmail, QStringLiteral("pw"), QStringLiteral("li"),
                                                              QStringLiteral("123456")));
            else if (call == QLatin1String("sendCode"))
                awaitTask(m_fx->api->sendVerificationCode(QStringLiteral("register"), kEmail));
            else if (call == QLatin1String("resetPassword"))
                awaitTask(m_fx->api->resetPassword(kEmail, QStringLiteral("new-pw"), QStringLiteral("654321")));
            else if (call == QLatin1String("changePassword"))
                awaitTask(m_fx->api->changePassword(QStringLiteral("new-pw"), QStringLiteral("old-pw")));
            else if (call == QLatin1String("deleteAccount"))
                awaitTask(m_fx->api->deleteAccount(QStringLiteral("DELETE"), QStringLiteral("pw")));
            else if (call == QLatin1String("settings"))
                awaitTask(m_fx->api->getUserSettings());
            else if (call == QLatin1String("theme"))
                awaitTask(m_fx->api->updateUserTheme(QStringLiteral("dark")));
            else if (call == QLatin1String("phoneOnly"))
                awaitTask(m_fx->api->updateUserProfile(QStringLiteral("13800000000")));
            else if (call == QLatin1String("backgroundOnly"))
                awaitTask(m_fx->api->updateUserProfile(std::nullopt, QString()));
            else if (call == QLatin1String("bothProfileValues"))
                awaitTask(
                    m_fx->api->updateUserProfile(QStringLiteral("13800000000"), QStringLiteral("uploads/bg.png")));
            else if (call == QLatin1String("noProfileValues"))
                awaitTask(m_fx->api->updateUserProfile());
            else if (call == QLatin1String("aiAvatar"))
                awaitTask(m_fx->api->updateAIAvatar(QStringLiteral("preset:cat")));
            else if (call == QLatin1String("uploadAvatar"))
                awaitTask(m_fx->api->uploadAvatar(m_imagePath));
            else
                qFatal("unknown call %s", qPrintable(call));
        } catch (const ApiError &error) {
            return error.description();
        }
        return std::nullopt;
    }

    // Does not go through run(): this call reports a refusal or a network failure inside the
    // object it returns, and that object is what settingsResults() compares.
    QJsonObject settingsResult() { return awaitTask(m_fx->api->getUserSettings()); }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no route, token
    // or recorded request carries over from one row to the next.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_imagePath = m_dir->filePath(QStringLiteral("avatar.png"));
        QFile image(m_imagePath);
        QVERIFY(image.open(QIODevice::WriteOnly));
        QCOMPARE(image.write(kImageBytes), qint64(kImageBytes.size()));
        // Closed here so that the bytes are flushed to disk before an upload reads the file by its
        // path.
        image.close();
        // The profile the theme update reads back.
        m_fx->route("GET", QStringLiteral("/api/user/profile"), 200,
                    R"({"user":{"id":1,"username":"li","theme":"dark"}})");
    }

    // Runs after failed rows too. The fixture goes first, before the directory that its upload
    // calls read from.
    void cleanup()
    {
        m_fx.reset();
        m_dir.reset();
    }

    // The body column is compared byte for byte, so the order of the keys and the compact spacing
    // are part of what is checked, not only the values.
    void requestsGoOutAsDeclared_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QByteArray>("reply");

        const QByteArray ok(R"({"success":true})");
        // The phone key is sent empty although the call takes no phone. The reply carries a user
        // and a token because a successful registration is read into a User, where the plain
        // success reply would say too little.
        QTest::newRow("register")
            << QStringLiteral("register") << QByteArray("POST")
            << QByteArray(
                   R"({"username":"li","password":"pw","email":"a@b.cn","phone":"","verification_code":"123456"})")
            << false << QByteArray(R"({"success":true,"token":"t9","user_id":5,"username":"li"})");
        // The call takes the code type first and the address second; the contact type "email" is
        // added by the call itself.
        QTest::newRow("send code") << QStringLiteral("sendCode") << QByteArray("POST")
                                   << QByteArray(
                                          R"({"contact_type":"email","contact_value":"a@b.cn","code_type":"register"})")
                                   << false << ok;
        QTest::newRow("reset password")
            << QStringLiteral("resetPassword") << QByteArray("POST")
            << QByteArray(
                   R"({"contact_type":"email","contact_value":"a@b.cn","verification_code":"654321","new_password":"new-pw"})")
            << false << ok;
        // The call takes the new password first and the old one second, the reverse of the keys in
        // the body. Distinct values make a swap show up here.
        QTest::newRow("change password") << QStringLiteral("changePassword") << QByteArray("POST")
                                         << QByteArray(R"({"old_password":"old-pw","new_password":"new-pw"})") << true
                                         << ok;
        // Here too the arguments run the other way round from the body: the confirmation text is
        // passed first, the password second.
        QTest::newRow("delete account") << QStringLiteral("deleteAccount") << QByteArray("POST")
                                        << QByteArray(R"({"password":"pw","confirm_text":"DELETE"})") << true << ok;
        // An empty body, yet the test still expects the JSON content type on this GET.
        QTest::newRow("settings") << QStringLiteral("settings") << QByteArray("GET") << QByteArray() << true
                                  << QByteArray(R"({"success":true,"settings":{}})");
        // A theme update is followed by a GET of the profile, answered by the route from init().
        // The test counts requests on the update path only, so it still finds one.
        QTest::newRow("theme") << QStringLiteral("theme") << QByteArray("POST") << QByteArray(R"({"theme":"dark"})")
                               << true << ok;
        QTest::newRow("phone only") << QStringLiteral("phoneOnly") << QByteArray("POST")
                                    << QByteArray(R"({"phone":"13800000000"})") << true << ok;
        // An empty background is a value and is sent as an empty string, while the phone, passed
        // as nullopt, leaves no key at all.
        QTest::newRow("empty background only") << QStringLiteral("backgroundOnly") << QByteArray("POST")
                                               << QByteArray(R"({"chat_background":""})") << true << ok;
        QTest::newRow("phone then background")
            << QStringLiteral("bothProfileValues") << QByteArray("POST")
            << QByteArray(R"({"phone":"13800000000","chat_background":"uploads/bg.png"})") << true << ok;
        // With neither value given the request still goes out, with an empty object as its body.
        QTest::newRow("no profile values")
            << QStringLiteral("noProfileValues") << QByteArray("POST") << QByteArray("{}") << true << ok;
        QTest::newRow("assistant look") << QStringLiteral("aiAvatar") << QByteArray("POST")
                                        << QByteArray(R"({"ai_avatar_url":"preset:cat"})") << true << ok;
        // The expected text is built from the same bytes as the file: 12 bytes give 16 base64
        // characters, with no padding.
        QTest::newRow("upload avatar") << QStringLiteral("uploadAvatar") << QByteArray("POST")
                                       << QByteArray("{\"avatar\":\"" + kImageBytes.toBase64() + "\"}") << true
                                       << QByteArray(R"({"avatar_url":"uploads/a.png"})");
    }

    void requestsGoOutAsDeclared()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, auth);
        QFETCH(QByteArray, reply);
        // Signed in for the rows without authorization as well, so a missing header there shows
        // that the call leaves the token out, not that there was none.
        m_fx->signIn(QStringLiteral("tok"));
        routeCall(call, 200, reply);

        const std::optional<QString> failure = run(call);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));

        // The server records the full path, with the web root that the routes are given without.
        // Exactly one request also rules out a silent retry.
        const QList<RecordedRequest> sent = m_fx->server.requests(QStringLiteral("/ai") + pathOf(call));
        QCOMPARE(sent.size(), 1);
        const RecordedRequest &request = sent.constFirst();
        QCOMPARE(request.method, method);
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-Session-ID"), m_fx->api->sessionId().toUtf8());
        QCOMPARE(request.hasHeader("Authorization"), auth);
        if (auth)
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("prefixOnly");

        // The text has two layers, the inner exception inside the network wrapper: a 400 with the
        // error "邮箱已注册" reads "Exception: 网络错误: Exception: 邮箱已注册".
        const QString wrapped = QStringLiteral("Exception: 网络错误: Exception: ");
        // The decoder's own words follow this prefix and are not pinned down, so the rows using it
        // set prefixOnly.
        const QString notJson = QStringLiteral("Exception: 网络错误: FormatException: ");
        const auto row = [&](const char *name, const char *call, int status, const QByteArray &reply,
                             const QString &expected, bool prefixOnly = false) {
            QTest::newRow(name) << QString::fromLatin1(call) << status << reply << expected << prefixOnly;
        };

        // Registration reads a different key for each kind of failure: "error" when the status is
        // bad, "message" when a 200 reply says success false. The other key is ignored, and the
        // fixed text stands in.
        row("register: status, error", "register", 400, R"({"error":"邮箱已注册","message":"m"})",
            wrapped + "邮箱已注册");
        row("register: status, no error", "register", 400, R"({"message":"m"})", wrapped + "注册失败");
        row("register: refused, message", "register", 200, R"({"success":false,"message":"验证码错误"})",
            wrapped + "验证码错误");
        row("register: refused, no message", "register", 200, R"({"success":false,"error":"e"})", wrapped + "注册失败");
        // Status 200 is the only success; a 201 fails even with success true and a token in the
        // body.
        row("register: status 201", "register", 201, R"({"success":true,"token":"t"})", wrapped + "注册失败");
        // The reply has no success flag and so is not refused; it fails later, when the user's id
        // turns out to be a string where a number is expected.
        row("register: malformed user", "register", 200, R"({"token":"t","id":"7"})",
            QStringLiteral("Exception: 网络错误: type 'String' is not a subtype of type 'int?'"), true);

        // Both keys are present to show the order: "message" wins over "error" for this call, and
        // the fixed text comes last.
        row("send code: message first", "sendCode", 429, R"({"message":"发送太频繁","error":"e"})",
            wrapped + "发送太频繁");
        row("send code: else error", "sendCode", 400, R"({"error":"邮箱无效"})", wrapped + "邮箱无效");
        row("send code: else text", "sendCode", 500, "{}", wrapped + "发送验证码失败");
        row("send code: body not json", "sendCode", 500, "<html>", notJson, true);
        // Valid JSON, but a list where an object is expected, so it fails on the type and not in
        // the decoder.
        row("send code: list reply", "sendCode", 200, "[]",
            QStringLiteral("Exception: 网络错误: type 'List' is not a subtype"), true);

        row("reset: error", "resetPassword", 400, R"({"error":"验证码已过期"})", wrapped + "验证码已过期");
        // Only "error" is read for this call, so a reply with just a message falls back to the
        // fixed text.
        row("reset: message not read", "resetPassword", 400, R"({"message":"m"})", wrapped + "重置密码失败");

        row("change: error", "changePassword", 401, R"({"error":"原密码错误"})", wrapped + "原密码错误");
        row("change: status 201", "changePassword", 201, "{}", wrapped + "修改密码失败");
        // The failure text is read from the body, so an empty one fails to decode.
        row("change: status 204", "changePassword", 204, "", notJson, true);

        // Deletion looks for "message", then "error", then uses the fixed text. The first three
        // rows take these away one by one on a 200 reply, and the 403 row shows "error" being read
        // for a bad status too.
        row("delete: refused, message", "deleteAccount", 200, R"({"success":false,"message":"密码错误"})",
            wrapped + "密码错误");
        row("delete: refused, else error", "deleteAccount", 200, R"({"success":false,"error":"确认词不对"})",
            wrapped + "确认词不对");
        row("delete: refused, else text", "deleteAccount", 200, R"({"success":false})", wrapped + "删除账号失败");
        row("delete: status, else error", "deleteAccount", 403, R"({"error":"禁止"})", wrapped + "禁止");
        // The body decides whether a deletion succeeded, so text that is not JSON fails here even
        // with status 200, unlike the calls in bodilessCallsSucceedOnStatusAlone().
        row("delete: body not json", "deleteAccount", 200, "OK", notJson, true);

        row("theme: error", "theme", 400, R"({"error":"主题无效"})", wrapped + "主题无效");
        row("theme: else text", "theme", 500, "{}", wrapped + "更新主题失败");
        row("profile values: error", "phoneOnly", 400, R"({"error":"手机号无效"})", wrapped + "手机号无效");
        row("profile values: else text", "backgroundOnly", 500, R"({"message":"m"})", wrapped + "更新资料失败");
        row("assistant look: else text", "aiAvatar", 500, "{}", wrapped + "更新AI头像失败");

        // Success true is not enough for an upload: without a URL there is nothing to return, and
        // a missing key and a null one give the same text.
        row("upload: no avatar_url", "uploadAvatar", 200, R"({"success":true})",
            wrapped + "服务器返回的avatar_url为空");
        row("upload: null avatar_url", "uploadAvatar", 200, R"({"avatar_url":null})",
            wrapped + "服务器返回的avatar_url为空");
        row("upload: error", "uploadAvatar", 413, R"({"error":"图片太大"})", wrapped + "图片太大");
        row("upload: else text", "uploadAvatar", 500, "{}", wrapped + "上传头像失败");
    }

    void failureTexts()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        QFETCH(bool, prefixOnly);
        m_fx->signIn(QStringLiteral("tok"));
        routeCall(call, status, reply);

        const std::optional<QString> failure = run(call);
        // Has to come before the comparisons below, which dereference the optional.
        QVERIFY2(failure, "the call must fail");
        if (prefixOnly)
            QVERIFY2(failure->startsWith(expected), qPrintable(*failure));
        else
            QCOMPARE(*failure, expected);
        // A failed call never drops the sign-in.
        QCOMPARE(m_fx->api->token(), std::optional<QString>(QStringLiteral("tok")));
        // The stored token is checked besides the one in memory, since a successful registration
        // or deletion can change both.
        QCOMPARE(m_fx->credentials->entries.value(QStringLiteral("auth_token")), QStringLiteral("tok"));
    }

    void unreachableServerIsWrapped_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"register", "sendCode", "changePassword", "deleteAccount", "theme", "uploadAvatar"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }

    void unreachableServerIsWrapped()
    {
        QFETCH(QString, call);
        // init() has already started the server, so closing it here leaves the API with an address
        // where nothing answers.
        m_fx->server.close();
        const std::optional<QString> failure = run(call);
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(QStringLiteral("Exception: 网络错误: ")), qPrintable(*failure));
        // A transport failure is wrapped once. The doubled prefix belongs to failures read from a
        // server's reply, so finding it here would mean the two were mixed up.
        QVERIFY2(!failure->startsWith(QStringLiteral("Exception: 网络错误: Exception: ")), qPrintable(*failure));
    }

    // Calls whose body is not read succeed on status 200 whatever it holds.
    void bodilessCallsSucceedOnStatusAlone_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("reply");
        // deleteAccount and register are left out because their replies are read: success false in
        // a 200 reply fails them.
        for (const char *call : {"resetPassword", "changePassword", "phoneOnly", "aiAvatar", "theme"}) {
            QTest::addRow("%s, not json", call) << QString::fromLatin1(call) << QByteArray("OK");
            QTest::addRow("%s, success false", call) << QString::fromLatin1(call) << QByteArray(R"({"success":false})");
        }
    }

    void bodilessCallsSucceedOnStatusAlone()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, reply);
        m_fx->signIn(QStringLiteral("tok"));
        routeCall(call, 200, reply);
        const std::optional<QString> failure = run(call);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    }

    void themeUpdateGivesTheFreshProfile()
    {
        m_fx->signIn(QStringLiteral("tok"));
        // The update's own reply is an empty object, so the theme checked below can only come from
        // the profile that init() routes. That profile holds no token either; the user gets the
        // one signed in with.
        routeCall(QStringLiteral("theme"), 200, "{}");
        const User user = awaitTask(m_fx->api->updateUserTheme(QStringLiteral("dark")));
        QCOMPARE(user.theme, std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(user.token, QStringLiteral("tok"));
        const QList<RecordedRequest> sent = m_fx->server.requests();
        // The order matters as well as the count: a profile fetched before the update would still
        // show the old theme.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).path, QStringLiteral("/ai/api/user/update-profile"));
        QCOMPARE(sent.at(1).path, QStringLiteral("/ai/api/user/profile"));
    }

    void themeUpdateWrapsAFailedProfileTwice()
    {
        m_fx->signIn(QStringLiteral("tok"));
        routeCall(QStringLiteral("theme"), 200, "{}");
        // Takes the place of the good profile reply from init(), so the update succeeds and only
        // the read after it fails.
        m_fx->route("GET", QStringLiteral("/api/user/profile"), 500, "{}");
        // The profile call's failure is already "Exception: 网络错误: Exception: 获取用户信息失败"; the theme
        // call puts its own "Exception: 网络错误: " in front of that whole text.
        QCOMPARE(run(QStringLiteral("theme")),
                 std::optional<QString>(
                     QStringLiteral("Exception: 网络错误: Exception: 网络错误: Exception: 获取用户信息失败")));
    }

    void registrationTakesTheReplysToken_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("stored");
        QTest::newRow("token given") << QByteArray(R"({"success":true,"token":"t9","user_id":5,"username":"li"})")
                                     << std::optional<QString>(QStringLiteral("t9")) << QStringLiteral("t9");
        // A missing success flag counts as success for registration; only an explicit false
        // refuses it.
        QTest::newRow("flag absent") << QByteArray(R"({"token":"t9","user_id":5,"username":"li"})")
                                     << std::optional<QString>(QStringLiteral("t9")) << QStringLiteral("t9");
        // No token is not a failure: the one in memory goes, the stored one is left alone.
        QTest::newRow("no token") << QByteArray(R"({"success":true,"user_id":5,"username":"li"})")
                                  << std::optional<QString>() << QStringLiteral("old");
    }

    void registrationTakesTheReplysToken()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, stored);
        // An earlier sign-in makes the cases distinguishable: "old" is replaced by "t9" in memory
        // and in the store, or is cleared from memory and left in the store.
        m_fx->signIn(QStringLiteral("old"));
        routeCall(QStringLiteral("register"), 200, reply);
        const User user = awaitTask(m_fx->api->registerWithVerification(
            kEmail, QStringLiteral("pw"), QStringLiteral("li"), QStringLiteral("123456")));
        QCOMPARE(user.id, std::optional<qint64>(5));
        QCOMPARE(user.username, QStringLiteral("li"));
        // The user's token is a plain string, so a reply without one shows as empty here, while
        // the API's own token is an optional with no value.
        QCOMPARE(user.token, token.value_or(QString()));
        QCOMPARE(m_fx->api->token(), token);
        QCOMPARE(m_fx->credentials->entries.value(QStringLiteral("auth_token")), stored);
    }

    void deletingTheAccountDropsTheSignIn_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("success true") << QByteArray(R"({"success":true})");
        // As with registration, leaving the flag out counts as success: the account is taken as
        // deleted and the sign-in goes.
        QTest::newRow("success absent") << QByteArray(R"({"message":"已删除"})");
    }

    void deletingTheAccountDropsTheSignIn()
    {
        QFETCH(QByteArray, reply);
        m_fx->signIn(QStringLiteral("tok"));
        routeCall(QStringLiteral("deleteAccount"), 200, reply);
        QVERIFY(!run(QStringLiteral("deleteAccount")));
        QVERIFY(!m_fx->api->token());
        // The stored token has to go too, or a later start could take up a sign-in for a deleted
        // account.
        QVERIFY(!m_fx->credentials->entries.contains(QStringLiteral("auth_token")));
    }

    // A refusal in a 200 reply does not throw for this call. The object goes back unchanged, so
    // the caller has to look at the success flag itself.
    void sendCodeGivesTheReplyAsItComes()
    {
        routeCall(QStringLiteral("sendCode"), 200, R"({"success":false,"message":"今日次数已用完"})");
        const QJsonObject reply = awaitTask(m_fx->api->sendVerificationCode(QStringLiteral("reset_password"), kEmail));
        QCOMPARE(reply, (QJsonObject{{QStringLiteral("success"), false},
                                     {QStringLiteral("message"), QStringLiteral("今日次数已用完")}}));
        // The other tests send "register" as the code type; this shows that the argument reaches
        // the body and is not fixed.
        QVERIFY(m_fx->server.requests().constFirst().body.endsWith("\"code_type\":\"reset_password\"}"));
    }

    void settingsResults_data()
    {
        QTest::addColumn<int>("status"); // 0: server unreachable
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("expected"); // compact JSON of the result
        QTest::addColumn<bool>("prefixOnly");
        // The result is built anew, not passed through: the extra key "x" is gone. QJsonObject
        // keeps its keys sorted, so "settings" comes before "success" whatever their order in the
        // reply.
        QTest::newRow("settings") << 200
                                  << QByteArray(R"({"success":true,"settings":{"reminder_sound_type":"bell"},"x":1})")
                                  << QByteArray(R"({"settings":{"reminder_sound_type":"bell"},"success":true})")
                                  << false;
        // Missing settings and null settings both become an empty object, so a caller finds an
        // object under that key after any success.
        QTest::newRow("no settings") << 200 << QByteArray(R"({"success":true})")
                                     << QByteArray(R"({"settings":{},"success":true})") << false;
        QTest::newRow("null settings") << 200 << QByteArray(R"({"success":true,"settings":null})")
                                       << QByteArray(R"({"settings":{},"success":true})") << false;
        // Here a missing flag is a refusal, the opposite of registration and deletion, even though
        // the settings themselves are present.
        QTest::newRow("flag absent") << 200 << QByteArray(R"({"settings":{}})")
                                     << QByteArray(R"({"message":"获取设置失败","success":false})") << false;
        QTest::newRow("refused with message") << 200 << QByteArray(R"({"success":false,"message":"无权限"})")
                                              << QByteArray(R"({"message":"无权限","success":false})") << false;
        QTest::newRow("401 with message") << 401 << QByteArray(R"({"message":"未登录"})")
                                          << QByteArray(R"({"message":"未登录","success":false})") << false;
        // Only "message" is read from a failed reply; the "error" key is passed over for the fixed
        // text.
        QTest::newRow("401 without message") << 401 << QByteArray(R"({"error":"e"})")
                                             << QByteArray(R"({"message":"获取设置失败","success":false})") << false;
        QTest::newRow("401 not json") << 401 << QByteArray("<html>")
                                      << QByteArray("{\"message\":\"网络错误: FormatException: ") << true;
        // The text after the prefix comes from the network layer and is left open.
        QTest::newRow("unreachable") << 0 << QByteArray() << QByteArray("{\"message\":\"网络错误: ") << true;
    }

    void settingsResults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, expected);
        QFETCH(bool, prefixOnly);
        if (status == 0)
            m_fx->server.close();
        else
            routeCall(QStringLiteral("settings"), status, reply);
        const QByteArray got = QJsonDocument(settingsResult()).toJson(QJsonDocument::Compact);
        if (prefixOnly) {
            QVERIFY2(got.startsWith(expected), got.constData());
            // The middle of the text is not fixed, so the end is checked as well: it shows that
            // the result is whole and carries success false.
            QVERIFY2(got.endsWith("\",\"success\":false}"), got.constData());
        } else {
            QCOMPARE(got, expected);
        }
    }

    void uploadGivesTheAvatarUrl()
    {
        m_fx->signIn(QStringLiteral("tok"));
        routeCall(QStringLiteral("uploadAvatar"), 200, R"({"success":true,"avatar_url":"uploads/avatars/1.png"})");
        QCOMPARE(awaitTask(m_fx->api->uploadAvatar(m_imagePath)), QStringLiteral("uploads/avatars/1.png"));
    }

    void unreadableFileFailsWithoutARequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("missing.png") << QStringLiteral("Cannot open file");
        // Only the first word is expected, as the rest of the reason for a directory is not fixed
        // by this test.
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("Cannot");
    }

    void unreadableFileFailsWithoutARequest()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        const QString path = m_dir->filePath(name);
        // A reply that would succeed is in place, so a failure can only come from reading the
        // file.
        routeCall(QStringLiteral("uploadAvatar"), 200, R"({"avatar_url":"x"})");
        // Kept in the member because run() takes the upload's path from there; the next init()
        // sets it back.
        m_imagePath = path;
        const std::optional<QString> failure = run(QStringLiteral("uploadAvatar"));
        QVERIFY(failure);
        const QString prefix = QStringLiteral("Exception: 网络错误: FileSystemException: ") + reason;
        QVERIFY2(failure->startsWith(prefix), qPrintable(*failure));
        QVERIFY2(failure->contains(path), qPrintable(*failure));
        // The file is read before anything is sent, so the server has recorded no request at all.
        QVERIFY(m_fx->server.requests().isEmpty());
    }

    // An empty file is readable and therefore no error on this side: its base64 text is empty and
    // the request still goes out, leaving the server to judge it.
    void emptyFileUploadsAnEmptyText()
    {
        QFile empty(m_dir->filePath(QStringLiteral("empty.png")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        m_imagePath = empty.fileName();
        routeCall(QStringLiteral("uploadAvatar"), 200, R"({"avatar_url":"uploads/e.png"})");
        QVERIFY(!run(QStringLiteral("uploadAvatar")));
        QCOMPARE(m_fx->server.requests().constFirst().body, QByteArray(R"({"avatar":""})"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAccountCalls)
#include "tst_account_calls.moc"
