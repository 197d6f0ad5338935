// The chat, security-code, category and quick-button calls against the
// in-process test server: what goes out (path, header, exact body), what each
// reply gives, and the texts of every failure.

#include "call_table.h"
#include "core/chat_records.h"

#include <QTest>
#include <functional>

namespace {

// Returns a call to be run later against a given ApiService, so that a table row can hold it. The
// id is captured by value because the row outlives this function; a present id also selects the
// other message text.
CallInvoker sendMessage(std::optional<qint64> fileId = std::nullopt)
{
    return invoke<ChatResponse>([fileId](ApiService &api) {
        return api.sendMessage(fileId ? QStringLiteral("看图") : QStringLiteral("你好"), fileId);
    });
}
// The two codes differ on purpose: the request must still go out with both as given, which shows
// that the client leaves the comparison to the server and does not swap the fields.
CallInvoker setSecurityCode()
{
    return invoke<void>(
        [](ApiService &api) { return api.setSecurityCode(QStringLiteral("1234"), QStringLiteral("1235")); });
}
CallInvoker verifySecurityCode()
{
    return invoke<ChatResponse>(
        [](ApiService &api) { return api.verifySecurityCodeAndResume(QStringLiteral("1234")); });
}
CallInvoker requestResetCode()
{
    return invoke<void>([](ApiService &api) { return api.requestSecurityResetCode(); });
}
// Three different values, so that two arguments swapped on their way into the body would show up
// in the exact body comparison.
CallInvoker resetSecurityCode()
{
    return invoke<ChatResponse>([](ApiService &api) {
        return api.resetSecurityCode(QStringLiteral("888888"), QStringLiteral("5678"), QStringLiteral("5679"));
    });
}
CallInvoker customCategories()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getCustomCategories(); });
}
// Unlike most calls here this one needs a category object in the reply, so a row that expects
// success must supply one.
CallInvoker addCategory()
{
    return invoke<QJsonObject>([](ApiService &api) { return api.addCustomCategory(QStringLiteral("读书")); });
}
CallInvoker deleteCategory()
{
    return invoke<QJsonObject>([](ApiService &api) { return api.deleteCustomCategory(3); });
}
CallInvoker enabledCategories()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getEnabledSystemCategories(); });
}
CallInvoker hideButton()
{
    return invoke<void>([](ApiService &api) { return api.hideButton(QStringLiteral("工作")); });
}
CallInvoker showButton()
{
    return invoke<void>([](ApiService &api) { return api.showButton(QStringLiteral("工作")); });
}
CallInvoker hiddenButtons()
{
    return invoke<QStringList>([](ApiService &api) { return api.getHiddenButtons(); });
}
// Gives no result and, as recordingUsageNeverFails checks, no failure either.
CallInvoker recordUsage()
{
    return invoke<void>([](ApiService &api) { return api.recordButtonUsage(QStringLiteral("工作")); });
}
CallInvoker usageStats()
{
    return invoke<QHash<QString, qint64>>([](ApiService &api) { return api.getButtonUsageStats(); });
}

using Stats = QHash<QString, qint64>;

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just each test function, so every
// row starts with a fresh server, an empty request log and a loaded token.
class TestChatCalls : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each row. Request counts such as "exactly one" hold only because no earlier
    // row's requests are left in it.
    std::unique_ptr<ApiFixture> m_fx;

    // Every call under test is a POST, even those that only read a list, so the method is fixed
    // here.
    void route(const QString &path, int status, const QByteArray &body) { m_fx->route("POST", path, status, body); }

    // For tests that look at the returned value; those that only care about the failure text go
    // through failureOf. The task is moved along because a QCoro task cannot be copied.
    template<typename T> static T resultOf(QCoro::Task<T> task) { return awaitTask(std::move(task)); }

private slots:
    // A failed check here makes Qt Test skip the row's test body, so the bodies may use m_fx
    // without testing it. The token "tok" is what comes back as "Bearer tok" in
    // requestsGoOutAsDeclared.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        QVERIFY(m_fx->loadToken(QStringLiteral("tok")));
    }

    // Releases the fixture before the next row builds its own.
    void cleanup() { m_fx.reset(); }

    void requestsGoOutAsDeclared_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        // The smallest reply that most of these calls accept. Chat and verify also take it,
        // although it holds no response text.
        const QByteArray ok = R"({"success":true})";
        QTest::newRow("chat") << sendMessage() << "/api/ai/chat" << ok << QByteArray(R"({"message":"你好"})");
        // The file_id key appears only when an id was given; the row above expects a body without
        // it, not one with null.
        QTest::newRow("chat with a file")
            << sendMessage(7) << "/api/ai/chat" << ok << QByteArray(R"({"message":"看图","file_id":7})");
        QTest::newRow("set code") << setSecurityCode() << "/api/security/set-code" << ok
                                  << QByteArray(R"({"security_code":"1234","confirm_security_code":"1235"})");
        QTest::newRow("verify code") << verifySecurityCode() << "/api/security/verify-and-resume" << ok
                                     << QByteArray(R"({"security_code":"1234"})");
        // A call without arguments still sends an empty JSON object, not an empty body.
        QTest::newRow("request reset code")
            << requestResetCode() << "/api/security/request-reset-code" << ok << QByteArray("{}");
        QTest::newRow("reset code")
            << resetSecurityCode() << "/api/security/reset-code" << ok
            << QByteArray(
                   R"({"verification_code":"888888","new_security_code":"5678","confirm_security_code":"5679"})");
        QTest::newRow("custom categories")
            << customCategories() << "/api/custom-category/list" << ok << QByteArray("{}");
        // The bare success reply would not do here: without a category object the call raises, as
        // "add success without the category" shows.
        QTest::newRow("add category") << addCategory() << "/api/custom-category/add"
                                      << QByteArray(R"({"success":true,"category":{"id":9,"name":"读书"}})")
                                      << QByteArray(R"({"name":"读书"})");
        QTest::newRow("delete category") << deleteCategory() << "/api/custom-category/delete" << ok
                                         << QByteArray(R"({"id":3})");
        QTest::newRow("enabled categories")
            << enabledCategories() << "/api/system-category/enabled" << ok << QByteArray("{}");
        QTest::newRow("hide button") << hideButton() << "/api/button/hide" << ok
                                     << QByteArray(R"({"button_name":"工作"})");
        QTest::newRow("show button") << showButton() << "/api/button/show" << ok
                                     << QByteArray(R"({"button_name":"工作"})");
        QTest::newRow("hidden buttons") << hiddenButtons() << "/api/button/hidden-list" << ok << QByteArray("{}");
        QTest::newRow("record usage") << recordUsage() << "/api/button-usage/record" << ok
                                      << QByteArray(R"({"button_name":"工作"})");
        QTest::newRow("usage stats") << usageStats() << "/api/button-usage/stats" << ok << QByteArray("{}");
    }

    void requestsGoOutAsDeclared()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        // The route has to be in place before the call, since the call runs to its end inside the
        // next line.
        route(path, 200, reply);
        call(*m_fx->api);
        // Exactly one request: nothing is retried and no extra call goes along. The check also
        // protects constFirst(), which must not be used on an empty list.
        QCOMPARE(m_fx->server.requests().size(), 1);
        const RecordedRequest request = m_fx->server.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        // Routes are registered without the leading "/ai", but the server records the full path.
        // The chat call, for example, arrives as "/ai/api/ai/chat".
        QCOMPARE(request.path, QStringLiteral("/ai") + path);
        // Compared byte for byte, so key order and spacing count too. "message" before "file_id"
        // is not alphabetical order, which is the order a QJsonObject would write.
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    // The rows pin down, call by call, whether the status or the body is looked at first, which
    // keys supply the text, and which fixed text is used when none does.
    void raisingFailures_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure"); // after "Exception: 网络错误: "

        const QString chat = QStringLiteral("/api/ai/chat");
        // The body is not JSON, yet no FormatException appears: for chat, 401 is decided before
        // any decoding.
        QTest::newRow("chat 401 body not read")
            << sendMessage() << chat << 401 << QByteArray("<html>") << "Exception: 未登录或登录已过期";
        QTest::newRow("chat 401 ignores the error key")
            << sendMessage() << chat << 401 << QByteArray(R"({"error":"x"})") << "Exception: 未登录或登录已过期";
        QTest::newRow("chat other status with error")
            << sendMessage() << chat << 500 << QByteArray(R"({"error":"服务器忙"})") << "Exception: 服务器忙";
        // For a failed chat only "error" is read. A "message" key is passed over and the fixed
        // text is used, in contrast to the security-code calls below.
        QTest::newRow("chat other status, message is not read")
            << sendMessage() << chat << 403 << QByteArray(R"({"message":"m"})") << "Exception: 发送失败";
        // With status 200 the body has to be decoded, so broken JSON surfaces as a format failure.
        // The text after the colon is left open because only the start is compared.
        QTest::newRow("chat 200 not json") << sendMessage() << chat << 200 << QByteArray("oops") << "FormatException: ";

        const QString setCode = QStringLiteral("/api/security/set-code");
        // A refusal can arrive with status 200; success being false is enough to raise. The text
        // comes from "message", then "error", then a fixed text, as this row and the next two
        // show.
        QTest::newRow("set code refused with message")
            << setSecurityCode() << setCode << 200 << QByteArray(R"({"success":false,"message":"两次输入不一致"})")
            << "Exception: 两次输入不一致";
        QTest::newRow("set code refused with error only")
            << setSecurityCode() << setCode << 200 << QByteArray(R"({"success":false,"error":"e"})") << "Exception: e";
        QTest::newRow("set code refused bare") << setSecurityCode() << setCode << 200
                                               << QByteArray(R"({"success":false})") << "Exception: 设置安全验证码失败";
        // Both keys are present to prove the order: "m" wins over "e".
        QTest::newRow("set code status: message before error")
            << setSecurityCode() << setCode << 400 << QByteArray(R"({"message":"m","error":"e"})") << "Exception: m";
        QTest::newRow("set code status: error")
            << setSecurityCode() << setCode << 400 << QByteArray(R"({"error":"e"})") << "Exception: e";
        QTest::newRow("set code status bare")
            << setSecurityCode() << setCode << 500 << QByteArray("{}") << "Exception: 设置安全验证码失败";
        // The reverse of chat's 401: the body is decoded first, so a 500 with an HTML page reports
        // the format failure and not the fixed text for this call.
        QTest::newRow("set code decoded before the status")
            << setSecurityCode() << setCode << 500 << QByteArray("<html>") << "FormatException: ";
        // Valid JSON of the wrong shape is a type failure, distinct from a format failure.
        QTest::newRow("set code reply is a list")
            << setSecurityCode() << setCode << 200 << QByteArray("[]") << "type 'List' is not a subtype";

        const QString verify = QStringLiteral("/api/security/verify-and-resume");
        QTest::newRow("wrong code") << verifySecurityCode() << verify << 200
                                    << QByteArray(R"({"success":false,"message":"安全码错误"})")
                                    << "Exception: 安全码错误";
        QTest::newRow("verify status bare")
            << verifySecurityCode() << verify << 403 << QByteArray("{}") << "Exception: 验证码校验失败";
        // Status and success flag raise no objection here, so the failure comes from reading
        // "response", which must be text and is the number 1.
        QTest::newRow("verify held reply malformed")
            << verifySecurityCode() << verify << 200 << QByteArray(R"({"response":1})") << "type 'int'";

        const QString requestReset = QStringLiteral("/api/security/request-reset-code");
        QTest::newRow("request reset refused")
            << requestResetCode() << requestReset << 200 << QByteArray(R"({"success":false,"error":"太频繁"})")
            << "Exception: 太频繁";
        // The fixed text names the action that failed, so this call has its own even though it
        // takes the same kinds of refusal as setting a code.
        QTest::newRow("request reset status")
            << requestResetCode() << requestReset << 500 << QByteArray("{}") << "Exception: 发送重置验证码失败";

        const QString reset = QStringLiteral("/api/security/reset-code");
        QTest::newRow("reset status") << resetSecurityCode() << reset << 500 << QByteArray("{}")
                                      << "Exception: 重置安全验证码失败";
        QTest::newRow("reset refused") << resetSecurityCode() << reset << 200
                                       << QByteArray(R"({"success":false,"message":"验证码已过期"})")
                                       << "Exception: 验证码已过期";

        const QString list = QStringLiteral("/api/custom-category/list");
        // The list calls check the status before the body: "message" is ignored here, and in the
        // next row an HTML page causes no format failure.
        QTest::newRow("categories status, body not read")
            << customCategories() << list << 500 << QByteArray(R"({"message":"x"})") << "Exception: 获取自定义类别失败";
        QTest::newRow("categories status, not json")
            << customCategories() << list << 502 << QByteArray("<html>") << "Exception: 获取自定义类别失败";
        // An absent success flag is a failure for this call, whereas setCodeSucceedsUnlessRefused
        // expects it to pass for the security-code calls.
        QTest::newRow("categories success absent")
            << customCategories() << list << 200 << QByteArray("{}") << "Exception: 获取自定义类别失败";
        QTest::newRow("categories refused with message")
            << customCategories() << list << 200 << QByteArray(R"({"success":false,"message":"m"})") << "Exception: m";
        // One element of the wrong type fails the whole call; the list is not returned with that
        // element left out.
        QTest::newRow("categories element not an object")
            << customCategories() << list << 200 << QByteArray(R"({"success":true,"categories":[1]})") << "type 'int'";
        QTest::newRow("categories not a list")
            << customCategories() << list << 200 << QByteArray(R"({"success":true,"categories":{}})") << "type 'Map'";

        const QString add = QStringLiteral("/api/custom-category/add");
        // Adding does read "message" on an error status, unlike listing. The next row shows that
        // "error" is not read and leads to the fixed text.
        QTest::newRow("add status with message")
            << addCategory() << add << 400 << QByteArray(R"({"message":"已存在"})") << "Exception: 已存在";
        QTest::newRow("add status bare") << addCategory() << add << 400 << QByteArray(R"({"error":"e"})")
                                         << "Exception: 添加自定义类别失败";
        QTest::newRow("add decoded before the status")
            << addCategory() << add << 500 << QByteArray("<html>") << "FormatException: ";
        // The category is there but success is not, and that alone makes it a failure.
        QTest::newRow("add success absent")
            << addCategory() << add << 200 << QByteArray(R"({"category":{}})") << "Exception: 添加自定义类别失败";
        // Success without the category has nothing to return, so the missing value is reported as
        // a type failure on Null.
        QTest::newRow("add success without the category")
            << addCategory() << add << 200 << QByteArray(R"({"success":true})") << "type 'Null'";

        const QString del = QStringLiteral("/api/custom-category/delete");
        // The server may refuse a deletion with status 200; its reason is passed on to the caller
        // unchanged.
        QTest::newRow("delete refused") << deleteCategory() << del << 200
                                        << QByteArray(R"({"success":false,"message":"仍有任务"})")
                                        << "Exception: 仍有任务";
        QTest::newRow("delete status bare")
            << deleteCategory() << del << 404 << QByteArray("{}") << "Exception: 删除自定义类别失败";

        const QString enabled = QStringLiteral("/api/system-category/enabled");
        // Like the custom list, this call ignores the body of an error status.
        QTest::newRow("enabled status") << enabledCategories() << enabled << 500 << QByteArray(R"({"message":"x"})")
                                        << "Exception: 获取已启用类别失败";
        QTest::newRow("enabled refused bare") << enabledCategories() << enabled << 200
                                              << QByteArray(R"({"success":false})") << "Exception: 获取已启用类别失败";

        // The button calls go by the status alone, so the error text in the body is not used.
        QTest::newRow("hide status, body not read")
            << hideButton() << "/api/button/hide" << 500 << QByteArray(R"({"error":"x"})") << "Exception: 隐藏按键失败";
        // Only 200 counts as success here; even another 2xx status such as 201 raises.
        QTest::newRow("show 201 is a failure")
            << showButton() << "/api/button/show" << 201 << QByteArray("{}") << "Exception: 显示按键失败";
    }

    void raisingFailures()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        route(path, status, reply);
        const QString got = failureOf(call, *m_fx->api);
        // Server refusals carry the network-error wording too, because each failure is wrapped
        // once more. A wrong code therefore reads "Exception: 网络错误: Exception: 安全码错误".
        const QString expected = QStringLiteral("Exception: 网络错误: ") + failure;
        // Only the start is compared, since decoder and type failures go on with details the table
        // leaves open. The full text is printed when the check fails.
        QVERIFY2(got.startsWith(expected), qPrintable(got));
    }

    // One call from each group is enough for the table: chat, security code, category and button.
    void transportFailuresAreWrapped_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::newRow("chat") << sendMessage();
        QTest::newRow("verify code") << verifySecurityCode();
        QTest::newRow("custom categories") << customCategories();
        QTest::newRow("hide button") << hideButton();
    }

    void transportFailuresAreWrapped()
    {
        QFETCH(CallInvoker, call);
        // The server is closed only now, after init() has set up the api for its address, so the
        // request goes to a port where nobody answers.
        m_fx->server.close();
        const QString got = failureOf(call, *m_fx->api);
        QVERIFY2(got.startsWith(QStringLiteral("Exception: 网络错误: ")), qPrintable(got));
        // A transport failure is wrapped only once. The doubled "Exception: " belongs to failures
        // raised from a server reply, so its absence tells the two kinds apart.
        QVERIFY2(!got.startsWith(QStringLiteral("Exception: 网络错误: Exception: ")), qPrintable(got));
    }

    // Chat goes by the status and takes the reply even with success false, unlike the other calls
    // that return data. The reminder's id arrives as the text "5" and is read as the number 5.
    void chatReplyIgnoresTheSuccessFlag()
    {
        route(QStringLiteral("/api/ai/chat"), 200,
              R"({"success":false,"response":"已记下","detected_reminders":[{"content":"开会","id":"5"}]})");
        const ChatResponse reply = resultOf(m_fx->api->sendMessage(QStringLiteral("明天开会")));
        QCOMPARE(reply.response, QStringLiteral("已记下"));
        // detectedReminders is optional. This check ends the test when it is missing, so the
        // dereferences below are reached only with a value.
        QVERIFY(reply.detectedReminders);
        QCOMPARE(reply.detectedReminders->size(), 1);
        QCOMPARE(reply.detectedReminders->constFirst().id, std::optional<qint64>(5));
    }

    // Both calls hand back the chat reply that was held until the code was accepted, and neither
    // needs a success flag for that; only an explicit false counts as a refusal.
    void heldReplyComesBack_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("verify, success absent") << false << QByteArray(R"({"response":"你的密码是…"})");
        QTest::newRow("verify, success true") << false << QByteArray(R"({"success":true,"response":"你的密码是…"})");
        QTest::newRow("reset, success absent") << true << QByteArray(R"({"response":"你的密码是…"})");
    }

    void heldReplyComesBack()
    {
        QFETCH(bool, reset);
        QFETCH(QByteArray, reply);
        route(reset ? QStringLiteral("/api/security/reset-code") : QStringLiteral("/api/security/verify-and-resume"),
              200, reply);
        // Both branches give the same ChatResponse, so a single set of checks covers them. The
        // code values do not matter, since the route answers whatever the body holds.
        const ChatResponse got =
            reset
                ? resultOf(m_fx->api->resetSecurityCode(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")))
                : resultOf(m_fx->api->verifySecurityCodeAndResume(QStringLiteral("1234")));
        QCOMPARE(got.response, QStringLiteral("你的密码是…"));
        // The replies do not mention verification, and its absence must read as false; otherwise
        // the user would be asked for the code again.
        QVERIFY(!got.needsVerification);
    }

    void setCodeSucceedsUnlessRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("success absent") << QByteArray("{}");
        QTest::newRow("success true") << QByteArray(R"({"success":true})");
    }

    // Setting a code and requesting a reset share the lenient rule, so the same reply is tried on
    // both. The marker "<no failure>" is what failureOf gives when the call ends normally.
    void setCodeSucceedsUnlessRefused()
    {
        QFETCH(QByteArray, reply);
        route(QStringLiteral("/api/security/set-code"), 200, reply);
        QCOMPARE(failureOf(setSecurityCode(), *m_fx->api), QStringLiteral("<no failure>"));
        route(QStringLiteral("/api/security/request-reset-code"), 200, reply);
        QCOMPARE(failureOf(requestResetCode(), *m_fx->api), QStringLiteral("<no failure>"));
    }

    // The two lists differ in their key: "categories" for custom ones, "enabled" for system ones.
    // An absent or null list together with success true is an empty list, not a failure.
    void categoryLists_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("custom")
            << false << QByteArray(R"({"success":true,"categories":[{"id":1,"name":"读书"},{"id":2,"name":"健身"}]})")
            << QStringList{QStringLiteral("读书"), QStringLiteral("健身")};
        QTest::newRow("custom absent") << false << QByteArray(R"({"success":true})") << QStringList();
        QTest::newRow("custom null") << false << QByteArray(R"({"success":true,"categories":null})") << QStringList();
        QTest::newRow("enabled") << true << QByteArray(R"({"success":true,"enabled":[{"name":"工作"}]})")
                                 << QStringList{QStringLiteral("工作")};
        QTest::newRow("enabled absent") << true << QByteArray(R"({"success":true})") << QStringList();
    }

    void categoryLists()
    {
        QFETCH(bool, enabled);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, names);
        route(enabled ? QStringLiteral("/api/system-category/enabled") : QStringLiteral("/api/custom-category/list"),
              200, reply);
        // The conditional starts only the chosen call, and that is the one whose route was set
        // above.
        const QList<QJsonObject> got =
            resultOf(enabled ? m_fx->api->getEnabledSystemCategories() : m_fx->api->getCustomCategories());
        QStringList gotNames;
        for (const QJsonObject &category : got)
            gotNames << category.value(QStringLiteral("name")).toString();
        // Compares names in sequence, so the server's order has to be kept as well.
        QCOMPARE(gotNames, names);
    }

    // The caller gets the inner category object, not the whole reply, so id and name are found at
    // the top level.
    void addGivesTheNewCategory()
    {
        route(QStringLiteral("/api/custom-category/add"), 200, R"({"success":true,"category":{"id":9,"name":"读书"}})");
        const QJsonObject category = resultOf(m_fx->api->addCustomCategory(QStringLiteral("读书")));
        QCOMPARE(category.value(QStringLiteral("id")).toInteger(), 9);
        QCOMPARE(category.value(QStringLiteral("name")).toString(), QStringLiteral("读书"));
    }

    void deleteGivesAffectedTasks_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("affected");
        QTest::newRow("given") << QByteArray(R"({"success":true,"affected_tasks":4})") << qint64(4);
        QTest::newRow("absent") << QByteArray(R"({"success":true})") << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"success":true,"affected_tasks":null})") << qint64(0);
    }

    // The result is built anew and always holds both keys: a count that is absent or null in the
    // reply becomes 0.
    void deleteGivesAffectedTasks()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, affected);
        route(QStringLiteral("/api/custom-category/delete"), 200, reply);
        const QJsonObject result = resultOf(m_fx->api->deleteCustomCategory(3));
        QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(true));
        // The fallback of -1 keeps a missing or non-numeric value apart from a real 0. Without it
        // the "absent" row would pass even if the key were never filled in.
        QCOMPARE(result.value(QStringLiteral("affected_tasks")).toInteger(-1), affected);
        // Exactly success and affected_tasks, with nothing else in the result.
        QCOMPARE(result.size(), 2);
    }

    void buttonCallsDoNotReadTheBody_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("not json") << QByteArray("ok");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("refusing flag") << QByteArray(R"({"success":false})");
    }

    // With status 200 both calls succeed whatever the body says: broken JSON, no body at all, or
    // even success false.
    void buttonCallsDoNotReadTheBody()
    {
        QFETCH(QByteArray, reply);
        route(QStringLiteral("/api/button/hide"), 200, reply);
        route(QStringLiteral("/api/button/show"), 200, reply);
        QCOMPARE(failureOf(hideButton(), *m_fx->api), QStringLiteral("<no failure>"));
        QCOMPARE(failureOf(showButton(), *m_fx->api), QStringLiteral("<no failure>"));
    }

    // This call never raises for a bad reply. An error status, broken JSON, a refusal or a wrong
    // type all give an empty list, so the caller cannot tell them from "nothing hidden".
    void hiddenButtonList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("expected");
        const QStringList two{QStringLiteral("提醒"), QStringLiteral("读书")};
        QTest::newRow("listed") << 200 << QByteArray(R"({"success":true,"hidden":["提醒","读书"]})") << two;
        QTest::newRow("absent") << 200 << QByteArray(R"({"success":true})") << QStringList();
        // The flag must be present and true; a list without it is dropped although it is well
        // formed.
        QTest::newRow("success absent") << 200 << QByteArray(R"({"hidden":["提醒"]})") << QStringList();
        QTest::newRow("refused") << 200 << QByteArray(R"({"success":false,"hidden":["提醒"]})") << QStringList();
        QTest::newRow("status") << 500 << QByteArray(R"({"success":true,"hidden":["提醒"]})") << QStringList();
        QTest::newRow("not json") << 200 << QByteArray("<html>") << QStringList();
        // One wrong element empties the whole result; the valid "提醒" before it is not kept.
        QTest::newRow("a number in the list")
            << 200 << QByteArray(R"({"success":true,"hidden":["提醒",1]})") << QStringList();
        QTest::newRow("not a list") << 200 << QByteArray(R"({"success":true,"hidden":"提醒"})") << QStringList();
    }

    void hiddenButtonList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, expected);
        route(QStringLiteral("/api/button/hidden-list"), status, reply);
        QCOMPARE(resultOf(m_fx->api->getHiddenButtons()), expected);
    }

    // As with the hidden list, each bad reply gives an empty result instead of a failure.
    void usageCounts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Stats>("expected");
        // The two adjacent raw strings are joined by the compiler into one JSON text; the split
        // only keeps the line short.
        QTest::newRow("counts") << 200
                                << QByteArray(R"({"success":true,"stats":[{"button_name":"工作","usage_count":5},)"
                                              R"({"button_name":"读书","usage_count":2}]})")
                                << Stats{{QStringLiteral("工作"), 5}, {QStringLiteral("读书"), 2}};
        // The same button listed twice is not added up to 6: the second entry replaces the first
        // and leaves 1.
        QTest::newRow("a later entry wins")
            << 200
            << QByteArray(R"({"success":true,"stats":[{"button_name":"工作","usage_count":5},)"
                          R"({"button_name":"工作","usage_count":1}]})")
            << Stats{{QStringLiteral("工作"), 1}};
        QTest::newRow("absent") << 200 << QByteArray(R"({"success":true})") << Stats();
        QTest::newRow("refused") << 200 << QByteArray(R"({"success":false,"stats":[]})") << Stats();
        QTest::newRow("success absent") << 200 << QByteArray(R"({"stats":[{"button_name":"工作","usage_count":5}]})")
                                        << Stats();
        QTest::newRow("status") << 401 << QByteArray(R"({"success":true,"stats":[]})") << Stats();
        // 1.5 is neither rounded nor cut to 1; a count that is not whole gives an empty result.
        QTest::newRow("count is a fraction")
            << 200 << QByteArray(R"({"success":true,"stats":[{"button_name":"工作","usage_count":1.5}]})") << Stats();
        // A count written as text is not converted, unlike the reminder id in
        // chatReplyIgnoresTheSuccessFlag, where "5" becomes 5.
        QTest::newRow("count is text") << 200
                                       << QByteArray(
                                              R"({"success":true,"stats":[{"button_name":"工作","usage_count":"3"}]})")
                                       << Stats();
        QTest::newRow("name missing") << 200 << QByteArray(R"({"success":true,"stats":[{"usage_count":3}]})")
                                      << Stats();
        QTest::newRow("entry not an object") << 200 << QByteArray(R"({"success":true,"stats":[3]})") << Stats();
        QTest::newRow("stats not a list") << 200 << QByteArray(R"({"success":true,"stats":{"工作":3}})") << Stats();
    }

    void usageCounts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(Stats, expected);
        route(QStringLiteral("/api/button-usage/stats"), status, reply);
        // The whole map is compared, so an additional entry fails the row just as a missing one
        // does.
        QCOMPARE(resultOf(m_fx->api->getButtonUsageStats()), expected);
    }

    // Recording is a side matter for the caller, so each way of going wrong must end quietly.
    void recordingUsageNeverFails_data()
    {
        QTest::addColumn<int>("mode"); // 0 answers 200, 1 answers 500 with no JSON, 2 unreachable
        QTest::newRow("200") << 0;
        QTest::newRow("500") << 1;
        QTest::newRow("unreachable") << 2;
    }

    void recordingUsageNeverFails()
    {
        QFETCH(int, mode);
        // Nothing can be routed once the server is closed. The other two modes answer with HTML,
        // so the 200 row also shows that the body is not decoded.
        if (mode == 2)
            m_fx->server.close();
        else
            route(QStringLiteral("/api/button-usage/record"), mode == 0 ? 200 : 500, "<html>");
        QCOMPARE(failureOf(recordUsage(), *m_fx->api), QStringLiteral("<no failure>"));
        // Without this a call that sent nothing would pass as well. The unreachable mode is left
        // out because a closed server receives no request to count.
        if (mode != 2)
            QCOMPARE(m_fx->server.requests().size(), 1);
    }
};

// Creates a QCoreApplication without any GUI: the network calls and the in-process server need an
// event loop, but no window system.
QTEST_GUILESS_MAIN(TestChatCalls)
#include "tst_chat_calls.moc"
