// The friend, message and report calls against the in-process test server:
// what goes out (method, path with its query, exact body), what each reply
// gives, the success rules, and the texts of every failure.

#include "call_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>
#include <functional>

namespace {

// These builders wrap an ApiService call and its arguments in a CallInvoker, so a data row can
// hold the call and the test can run it later against that row's own fixture.
CallInvoker friendsList()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getFriendsList(); });
}
CallInvoker friends()
{
    return invoke<QJsonObject>([](ApiService &api) { return api.getFriends(); });
}
// The keyword is captured by value because the call runs after the data function, and its
// temporaries, are gone.
CallInvoker search(const QString &keyword)
{
    return invoke<QList<QJsonObject>>([keyword](ApiService &api) { return api.searchUsers(keyword); });
}
// The friend id is fixed at 8 and the remark varies, since an empty remark changes which keys are
// sent.
CallInvoker friendRequest(const QString &remark)
{
    return invoke<QJsonObject>([remark](ApiService &api) { return api.sendFriendRequest(8, remark); });
}
CallInvoker friendRequests()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getFriendRequests(); });
}
// 31 is sent as friendship_id, the id of the request itself, unlike the user id 8 that the delete
// and block calls take.
CallInvoker accept()
{
    return invoke<QJsonObject>([](ApiService &api) { return api.acceptFriendRequest(31); });
}
CallInvoker reject()
{
    return invoke<QJsonObject>([](ApiService &api) { return api.rejectFriendRequest(31); });
}
CallInvoker deleteFriend()
{
    return invoke<void>([](ApiService &api) { return api.deleteFriend(8); });
}
CallInvoker block()
{
    return invoke<void>([](ApiService &api) { return api.blockUser(8); });
}
// Sends the same request as conversations() below but treats failure differently: this call gives
// an empty list where the other raises.
CallInvoker conversationList()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getConversationList(); });
}
CallInvoker conversations()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getConversations(); });
}
CallInvoker conversation()
{
    return invoke<QList<QJsonObject>>([](ApiService &api) { return api.getConversation(8); });
}
// Leaves out the type and file arguments, so the default "text" is sent and no file_id.
CallInvoker sendText()
{
    return invoke<QJsonObject>([](ApiService &api) { return api.sendPrivateMessage(QStringLiteral("你好"), 8); });
}
// The last two arguments go out as message_type "file" and file_id 77.
CallInvoker sendFile()
{
    return invoke<QJsonObject>(
        [](ApiService &api) { return api.sendPrivateMessage(QStringLiteral("a.pdf"), 8, QStringLiteral("file"), 77); });
}
CallInvoker markRead()
{
    return invoke<void>([](ApiService &api) { return api.markMessagesAsRead({3, 5}); });
}
CallInvoker unreadCount()
{
    return invoke<qint64>([](ApiService &api) { return api.getUnreadMessagesCount(); });
}
// The arguments run details, reason, id, type, while the body is written type, id, reason,
// details. Both texts are plain strings, so swapping them would compile and only the body check
// would notice.
CallInvoker report()
{
    return invoke<void>([](ApiService &api) {
        return api.reportContent(QStringLiteral("多次骚扰"), QStringLiteral("骚扰"), 12,
                                 QStringLiteral("private_message"));
    });
}

// Keeps the order of the records. A record without a username adds an empty string, so the number
// of names still equals the number of records.
QStringList namesOf(const QList<QJsonObject> &records)
{
    QStringList names;
    for (const QJsonObject &record : records)
        names << record.value(QStringLiteral("username")).toString();
    return names;
}

} // namespace

// Most tests are tables: a _data function lists calls with their replies and expectations, and the
// function of the same name runs once per row. The rows record that the calls differ in their
// success rules, so a change to one call's handling should show up in its own rows.
class TestSocialCalls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;

    // Runs a call's task to its end and hands back its result. A QCoro task can be moved but not
    // copied, hence the move.
    template<typename T> static T resultOf(QCoro::Task<T> task) { return awaitTask(std::move(task)); }

private slots:
    // Runs before every test and every data row, so each starts with an empty request log. The
    // checks that read constFirst() rely on that.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        QVERIFY(m_fx->loadToken(QStringLiteral("tok")));
    }

    void cleanup() { m_fx.reset(); }

    void requestsGoOutAsDeclared_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // with its query, as sent
        // Compared exactly, so the order of the JSON keys counts; the GET rows expect an empty
        // body.
        QTest::addColumn<QByteArray>("body");
        const QByteArray get("GET");
        const QByteArray post("POST");
        QTest::newRow("friends") << friendsList() << get << "/api/social/friends/list" << QByteArray();
        // The same request as the row above; the two calls differ in the shape of their result and
        // the text of their failure.
        QTest::newRow("friends wrapped") << friends() << get << "/api/social/friends/list" << QByteArray();
        QTest::newRow("search, plain") << search(QStringLiteral("li")) << get << "/api/social/users/search?keyword=li"
                                       << QByteArray();
        // The keyword must be encoded exactly once: the space becomes %20, & becomes %26, =
        // becomes %3D and # becomes %23, while each Chinese character becomes three UTF-8 bytes. A
        // raw & would start a second parameter and a raw # would cut the query off.
        QTest::newRow("search, one encoded value")
            << search(QStringLiteral("张 三&x=1#")) << get
            << "/api/social/users/search?keyword=%E5%BC%A0%20%E4%B8%89%26x%3D1%23" << QByteArray();
        // These are the marks that JavaScript's encodeURIComponent leaves alone, so they must
        // arrive unescaped.
        QTest::newRow("search, component marks stay")
            << search(QStringLiteral("a-b_c.d!~*'()")) << get << "/api/social/users/search?keyword=a-b_c.d!~*'()"
            << QByteArray();
        // Many servers read a raw plus in a query as a space, so it has to go out as %2B.
        QTest::newRow("search, plus and slash")
            << search(QStringLiteral("a+b/c")) << get << "/api/social/users/search?keyword=a%2Bb%2Fc" << QByteArray();
        QTest::newRow("request with remark")
            << friendRequest(QStringLiteral("我是小李")) << post << "/api/social/friends/request"
            << QByteArray(R"({"friend_id":8,"remark":"我是小李"})");
        // The remark key is left out altogether instead of being sent as an empty string.
        QTest::newRow("request, empty remark not sent")
            << friendRequest(QString()) << post << "/api/social/friends/request" << QByteArray(R"({"friend_id":8})");
        QTest::newRow("requests") << friendRequests() << get << "/api/social/friends/requests" << QByteArray();
        QTest::newRow("accept") << accept() << post << "/api/social/friends/accept"
                                << QByteArray(R"({"friendship_id":31})");
        QTest::newRow("reject") << reject() << post << "/api/social/friends/reject"
                                << QByteArray(R"({"friendship_id":31})");
        QTest::newRow("delete") << deleteFriend() << post << "/api/social/friends/delete"
                                << QByteArray(R"({"friend_id":8})");
        // Blocking names the user target_id, where deleting a friend uses friend_id for the same
        // id 8.
        QTest::newRow("block") << block() << post << "/api/social/friends/block" << QByteArray(R"({"target_id":8})");
        QTest::newRow("conversation list")
            << conversationList() << get << "/api/social/messages/conversations" << QByteArray();
        QTest::newRow("conversations") << conversations() << get << "/api/social/messages/conversations"
                                       << QByteArray();
        // The caller passes just the friend id; the limit and offset are defaults that still
        // appear in the query.
        QTest::newRow("conversation") << conversation() << get
                                      << "/api/social/messages/conversation?friend_id=8&limit=5000&offset=0"
                                      << QByteArray();
        // No file_id key appears here, in contrast to the file row that follows.
        QTest::newRow("send text by default")
            << sendText() << post << "/api/social/messages/send"
            << QByteArray(R"({"receiver_id":8,"content":"你好","message_type":"text"})");
        QTest::newRow("send a file")
            << sendFile() << post << "/api/social/messages/send"
            << QByteArray(R"({"receiver_id":8,"content":"a.pdf","message_type":"file","file_id":77})");
        QTest::newRow("mark read") << markRead() << post << "/api/social/messages/mark-read"
                                   << QByteArray(R"({"message_ids":[3,5]})");
        QTest::newRow("unread count") << unreadCount() << get << "/api/social/messages/unread-count" << QByteArray();
        QTest::newRow("report")
            << report() << post << "/api/social/report"
            << QByteArray(R"({"target_type":"private_message","target_id":12,"reason":"骚扰","details":"多次骚扰"})");
    }

    void requestsGoOutAsDeclared()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        checkSentRequest(*m_fx, call, method, path, body);
        // A failed check inside the helper returns from the helper alone, so this function must
        // stop by itself. Otherwise constFirst() could run on an empty list.
        if (QTest::currentTestFailed())
            return;
        // The header is expected on the GET rows too, although they have no body.
        QCOMPARE(m_fx->server.requests().constFirst().header("Content-Type"), QByteArray("application/json"));
    }

    void searchSendsTheKeywordAsOneValue()
    {
        const QString keyword = QStringLiteral("张 三&x=1");
        // The route is given without a query, while the recorded path read below includes it.
        m_fx->route("GET", QStringLiteral("/api/social/users/search"), 200, R"({"users":[]})");
        resultOf(m_fx->api->searchUsers(keyword));
        const QUrlQuery query(QUrl(m_fx->server.requests().constFirst().path).query());
        // An unescaped & would give two items here, "keyword" and "x".
        QCOMPARE(query.queryItems().size(), 1);
        // Full decoding undoes the escapes, so the value can be compared with the keyword as
        // typed.
        QCOMPARE(query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded), keyword);
    }

    void raisingFailures_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure"); // the whole description, or its start

        const QByteArray get("GET");
        const QByteArray post("POST");
        const QString list = QStringLiteral("/api/social/friends/list");
        // The reply has a message, but this call raises its own fixed text whatever the body says.
        QTest::newRow("friends status, body not read")
            << friendsList() << get << list << 500 << QByteArray(R"({"message":"x"})")
            << kWrapped + "Exception: 获取好友列表失败";
        // The body is valid JSON and 201 is a success code in HTTP, yet this call accepts 200
        // alone.
        QTest::newRow("friends 201 is a failure")
            << friendsList() << get << list << 201 << QByteArray("{}") << kWrapped + "Exception: 获取好友列表失败";
        // An object where the list belongs raises an error naming the type found, whereas a
        // missing or null list counts as empty.
        QTest::newRow("friends not a list")
            << friendsList() << get << list << 200 << QByteArray(R"({"friends":{}})") << kWrapped + "type 'Map'";
        QTest::newRow("friends not json")
            << friendsList() << get << list << 200 << QByteArray("<html>") << kWrapped + "FormatException";
        // getFriends() puts its own prefix around a failure that is already wrapped, so the same
        // text appears twice and the row cannot start with kWrapped.
        QTest::newRow("friends wrapped with its own prefix")
            << friends() << get << list << 500 << QByteArray("{}")
            << "Exception: 获取好友列表失败: Exception: 网络错误: Exception: 获取好友列表失败";

        const QString search = QStringLiteral("/api/social/users/search");
        // The local string above hides the function of the same name, so the call needs the global
        // qualifier.
        QTest::newRow("search status") << ::search(QStringLiteral("li")) << get << search << 400
                                       << QByteArray(R"({"message":"x"})") << kWrapped + "Exception: 搜索用户失败";

        const QString request = QStringLiteral("/api/social/friends/request");
        QTest::newRow("request status with message")
            << friendRequest(QString()) << post << request << 400 << QByteArray(R"({"message":"已经是好友"})")
            << kWrapped + "Exception: 已经是好友";
        // The "error" key is not consulted by this call, so the fallback text appears instead of
        // "e".
        QTest::newRow("request status bare")
            << friendRequest(QString()) << post << request << 400 << QByteArray(R"({"error":"e"})")
            << kWrapped + "Exception: 发送好友请求失败";
        // The body is decoded to look for a message, so a page that is not JSON gives a format
        // error in place of the fallback text.
        QTest::newRow("request status, not json") << friendRequest(QString()) << post << request << 500
                                                  << QByteArray("<html>") << kWrapped + "FormatException";
        // Even with status 200, the top level of the reply has to be an object.
        QTest::newRow("request reply is a list")
            << friendRequest(QString()) << post << request << 200 << QByteArray("[]") << kWrapped + "type 'List'";

        QTest::newRow("requests status") << friendRequests() << get << QStringLiteral("/api/social/friends/requests")
                                         << 500 << QByteArray("{}") << kWrapped + "Exception: 获取好友请求失败";
        QTest::newRow("accept status") << accept() << post << QStringLiteral("/api/social/friends/accept") << 404
                                       << QByteArray("{}") << kWrapped + "Exception: 接受好友请求失败";
        QTest::newRow("reject status with message")
            << reject() << post << QStringLiteral("/api/social/friends/reject") << 404
            << QByteArray(R"({"message":"请求不存在"})") << kWrapped + "Exception: 请求不存在";

        const QString del = QStringLiteral("/api/social/friends/delete");
        QTest::newRow("delete status with message")
            << deleteFriend() << post << del << 403 << QByteArray(R"({"message":"不是好友"})")
            << kWrapped + "Exception: 不是好友";
        // With no message in the body, the call falls back to its own text.
        QTest::newRow("delete status bare")
            << deleteFriend() << post << del << 500 << QByteArray("{}") << kWrapped + "Exception: 删除好友失败";

        const QString blk = QStringLiteral("/api/social/friends/block");
        // Blocking reads the success flag, so a 200 reply can still be a failure.
        QTest::newRow("block refused with message")
            << block() << post << blk << 200 << QByteArray(R"({"success":false,"message":"已拉黑"})")
            << kWrapped + "Exception: 已拉黑";
        // With no message, this call takes the text from "error", which the friend request call
        // does not do.
        QTest::newRow("block refused with error")
            << block() << post << blk << 200 << QByteArray(R"({"success":false,"error":"e"})")
            << kWrapped + "Exception: e";
        // With neither key present, the fixed text is the last resort.
        QTest::newRow("block refused bare")
            << block() << post << blk << 200 << QByteArray(R"({"success":false})") << kWrapped + "Exception: 拉黑失败";
        QTest::newRow("block status: error when no message")
            << block() << post << blk << 500 << QByteArray(R"({"error":"e"})") << kWrapped + "Exception: e";
        // Decoding comes first, so the unreadable body is what gets reported and not the status
        // 500.
        QTest::newRow("block decoded before the status")
            << block() << post << blk << 500 << QByteArray("<html>") << kWrapped + "FormatException";
        // A 200 status alone is not enough, since the flag has to be looked for in a decoded body.
        QTest::newRow("block 200 not json")
            << block() << post << blk << 200 << QByteArray("ok") << kWrapped + "FormatException";

        QTest::newRow("conversations status")
            << conversations() << get << QStringLiteral("/api/social/messages/conversations") << 500 << QByteArray("{}")
            << kWrapped + "Exception: 获取会话列表失败";
        QTest::newRow("conversation status")
            << conversation() << get << QStringLiteral("/api/social/messages/conversation") << 500 << QByteArray("{}")
            << kWrapped + "Exception: 获取聊天记录失败";
        // The elements of the list are checked as well: the number 1 raises an error naming its
        // type.
        QTest::newRow("conversation element not an object")
            << conversation() << get << QStringLiteral("/api/social/messages/conversation") << 200
            << QByteArray(R"({"messages":[1]})") << kWrapped + "type 'int'";

        const QString send = QStringLiteral("/api/social/messages/send");
        QTest::newRow("send status with message")
            << sendText() << post << send << 403 << QByteArray(R"({"message":"对方已将你拉黑"})")
            << kWrapped + "Exception: 对方已将你拉黑";
        QTest::newRow("send status bare")
            << sendText() << post << send << 500 << QByteArray("{}") << kWrapped + "Exception: 发送消息失败";

        QTest::newRow("mark read status") << markRead() << post << QStringLiteral("/api/social/messages/mark-read")
                                          << 500 << QByteArray("{}") << kWrapped + "Exception: 标记已读失败";

        const QString rep = QStringLiteral("/api/social/report");
        QTest::newRow("report refused with message")
            << report() << post << rep << 200 << QByteArray(R"({"success":false,"message":"已举报过"})")
            << kWrapped + "Exception: 已举报过";
        QTest::newRow("report status bare")
            << report() << post << rep << 500 << QByteArray("{}") << kWrapped + "Exception: 举报失败";
        // Fixes the order of the two keys: with both present, "m" is raised and "e" is dropped.
        QTest::newRow("report message wins over error")
            << report() << post << rep << 400 << QByteArray(R"({"message":"m","error":"e"})")
            << kWrapped + "Exception: m";
    }

    void raisingFailures()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        checkRaisedFailure(*m_fx, call, method, path, status, reply, failure);
    }

    void succeedsByItsRule_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray get("GET");
        const QByteArray post("POST");
        // An explicit refusal with status 200. The calls given this reply do not look at the flag;
        // block and report do, and raise on it in the failure table.
        const QByteArray refusing(R"({"success":false})");
        QTest::newRow("friends ignore the flag")
            << friendsList() << get << QStringLiteral("/api/social/friends/list") << refusing;
        QTest::newRow("request ignores the flag")
            << friendRequest(QString()) << post << QStringLiteral("/api/social/friends/request") << refusing;
        QTest::newRow("accept ignores the flag")
            << accept() << post << QStringLiteral("/api/social/friends/accept") << refusing;
        QTest::newRow("send ignores the flag")
            << sendText() << post << QStringLiteral("/api/social/messages/send") << refusing;
        QTest::newRow("conversations ignore the flag")
            << conversations() << get << QStringLiteral("/api/social/messages/conversations") << refusing;
        // This body would be a format error for a call that decodes it, so success shows that the
        // status alone decides.
        QTest::newRow("delete does not read the body")
            << deleteFriend() << post << QStringLiteral("/api/social/friends/delete") << QByteArray("<html>");
        QTest::newRow("mark read does not read the body")
            << markRead() << post << QStringLiteral("/api/social/messages/mark-read") << QByteArray();
        // For block and report just an explicit false refuses, so a missing flag passes. The
        // unread count and conversation list take the opposite view and need the flag.
        QTest::newRow("block with the flag absent")
            << block() << post << QStringLiteral("/api/social/friends/block") << QByteArray("{}");
        QTest::newRow("report with the flag absent")
            << report() << post << QStringLiteral("/api/social/report") << QByteArray("{}");
    }

    void succeedsByItsRule()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        m_fx->route(method, path, 200, reply);
        // failureOf() gives a text in either case; this one stands for a call that raised nothing.
        QCOMPARE(failureOf(call, *m_fx->api), QStringLiteral("<no failure>"));
    }

    // The rows mix calls that give a list, an object and nothing, to show that the wrapping does
    // not depend on the result type.
    void transportFailuresAreWrapped_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::newRow("friends") << friendsList();
        QTest::newRow("send") << sendText();
        QTest::newRow("block") << block();
        QTest::newRow("report") << report();
    }

    void transportFailuresAreWrapped()
    {
        QFETCH(CallInvoker, call);
        // Closing the server before the call makes the connection itself fail, so there is neither
        // a status nor a body to judge.
        m_fx->server.close();
        const QString got = failureOf(call, *m_fx->api);
        QVERIFY2(got.startsWith(kWrapped), qPrintable(got));
        // Status failures and refusals read "Exception: " right after the wrapper. A transport
        // failure must not, which shows that the raw error was wrapped. Its exact wording is left
        // open.
        QVERIFY2(!got.startsWith(kWrapped + QStringLiteral("Exception: ")), qPrintable(got));
    }

    void listsGiveTheirRecords_data()
    {
        // A plain name and not a CallInvoker, because this test needs the records themselves; the
        // name selects the branch to run.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("names");
        const QStringList two{QStringLiteral("小李"), QStringLiteral("阿芳")};
        QTest::newRow("friends") << "friends" << QByteArray(R"({"friends":[{"username":"小李"},{"username":"阿芳"}]})")
                                 << two;
        // A missing list and a null one both give an empty result without raising.
        QTest::newRow("friends absent") << "friends" << QByteArray("{}") << QStringList();
        QTest::newRow("friends null") << "friends" << QByteArray(R"({"friends":null})") << QStringList();
        QTest::newRow("users") << "users" << QByteArray(R"({"users":[{"username":"小李"},{"username":"阿芳"}]})")
                               << two;
        QTest::newRow("requests") << "requests" << QByteArray(R"({"requests":[{"username":"小李"}]})")
                                  << QStringList{QStringLiteral("小李")};
        QTest::newRow("messages") << "messages" << QByteArray(R"({"messages":[{"username":"阿芳"}]})")
                                  << QStringList{QStringLiteral("阿芳")};
        QTest::newRow("messages absent") << "messages" << QByteArray(R"({"success":true})") << QStringList();
    }

    void listsGiveTheirRecords()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, names);
        ApiService &api = *m_fx->api;
        QList<QJsonObject> got;
        if (call == QLatin1String("friends")) {
            m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 200, reply);
            got = resultOf(api.getFriendsList());
        } else if (call == QLatin1String("users")) {
            m_fx->route("GET", QStringLiteral("/api/social/users/search"), 200, reply);
            got = resultOf(api.searchUsers(QStringLiteral("x")));
        } else if (call == QLatin1String("requests")) {
            m_fx->route("GET", QStringLiteral("/api/social/friends/requests"), 200, reply);
            got = resultOf(api.getFriendRequests());
        } else {
            // Reached for the "messages" rows, and for any name the branches above do not match,
            // so a new kind of row needs its own branch.
            m_fx->route("GET", QStringLiteral("/api/social/messages/conversation"), 200, reply);
            got = resultOf(api.getConversation(8));
        }
        // Comparing the name lists checks the order as well as the content.
        QCOMPARE(namesOf(got), names);
    }

    void friendsAreWrappedInAnObject()
    {
        m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 200,
                    R"({"success":true,"friends":[{"friend_id":8,"username":"小李"}]})");
        const QJsonObject got = resultOf(m_fx->api->getFriends());
        // The reply also held "success", so this shows that the call builds a new object with the
        // list alone instead of passing the reply on.
        QCOMPARE(got.keys(), QStringList{QStringLiteral("friends")});
        const QJsonArray list = got.value(QStringLiteral("friends")).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("friend_id")).toInteger(), 8);
    }

    void repliesComeAsTheyAre()
    {
        // The false flag and the extra keys are there to show that both calls return the whole
        // reply without judging it.
        const QByteArray reply = R"({"success":false,"message":"已发送","id":4})";
        m_fx->route("POST", QStringLiteral("/api/social/friends/request"), 200, reply);
        m_fx->route("POST", QStringLiteral("/api/social/messages/send"), 200, reply);
        // Compared as objects, so the order of the keys does not matter here.
        const QJsonObject expected = QJsonDocument::fromJson(reply).object();
        QCOMPARE(resultOf(m_fx->api->sendFriendRequest(8, QString())), expected);
        QCOMPARE(resultOf(m_fx->api->sendPrivateMessage(QStringLiteral("hi"), 8)), expected);
    }

    // The unread total's call never raises: every failure gives 0.
    void unreadCountDefaults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("count");
        QTest::newRow("counted") << 200 << QByteArray(R"({"success":true,"count":6})") << qint64(6);
        QTest::newRow("count absent") << 200 << QByteArray(R"({"success":true})") << qint64(0);
        // The flag must be present and true here, so a usable count of 6 is still given up for 0.
        QTest::newRow("success absent") << 200 << QByteArray(R"({"count":6})") << qint64(0);
        // The body alone would give 6, so the 0 comes from the status.
        QTest::newRow("status") << 500 << QByteArray(R"({"success":true,"count":6})") << qint64(0);
        // Text is not converted, so "6" counts as no number at all.
        QTest::newRow("count is text") << 200 << QByteArray(R"({"success":true,"count":"6"})") << qint64(0);
        // A fraction is not rounded or cut to 1; it gives the default like any other unusable
        // value.
        QTest::newRow("count is a fraction") << 200 << QByteArray(R"({"success":true,"count":1.5})") << qint64(0);
        QTest::newRow("not json") << 200 << QByteArray("<html>") << qint64(0);
    }

    void unreadCountDefaults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(qint64, count);
        m_fx->route("GET", QStringLiteral("/api/social/messages/unread-count"), status, reply);
        QCOMPARE(resultOf(m_fx->api->getUnreadMessagesCount()), count);
    }

    void conversationListDefaults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("size");
        QTest::newRow("listed") << 200 << QByteArray(R"({"success":true,"conversations":[{"friend_id":1}]})") << 1;
        // The same list as the row above gives one entry there and none here, because this call
        // wants the success flag to be present.
        QTest::newRow("success absent") << 200 << QByteArray(R"({"conversations":[{"friend_id":1}]})") << 0;
        QTest::newRow("status") << 401 << QByteArray("{}") << 0;
        // A number where the list belongs is swallowed, while getFriendsList() raises when its
        // list has the wrong type.
        QTest::newRow("not a list") << 200 << QByteArray(R"({"success":true,"conversations":3})") << 0;
        // Status 0 is no reply at all but a mark for the test, which then closes the server
        // instead of setting a route.
        QTest::newRow("unreachable") << 0 << QByteArray() << 0;
    }

    void conversationListDefaults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, size);
        if (status == 0)
            m_fx->server.close();
        else
            m_fx->route("GET", QStringLiteral("/api/social/messages/conversations"), status, reply);
        // If the call raised in the failing rows, no size could be compared, so this also checks
        // that failures stay inside the call.
        QCOMPARE(resultOf(m_fx->api->getConversationList()).size(), size);
    }
};

QTEST_GUILESS_MAIN(TestSocialCalls)
#include "tst_social_calls.moc"
