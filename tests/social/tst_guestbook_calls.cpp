// The guestbook calls against the in-process test server: what goes out
// (path with its query, exact body with its key order and nulls), what each
// reply gives, and the two forms of the unread count.

#include "call_table.h"

#include <QJsonDocument>
#include <QTest>
#include <functional>

namespace {

// Builds an invoker for one posting with owner 7 and content "你好", so the rows made from it differ
// only through the options. The options are captured by value because the row stores the invoker
// and it runs later, in the test function, when the locals of the _data function are gone.
CallInvoker post(ApiService::GuestbookPost options)
{
    return invoke<QJsonObject>(
        [options](ApiService &api) { return api.postGuestbookV2(QStringLiteral("你好"), 7, options); });
}

} // namespace

class TestGuestbookCalls : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() before each test function and each data row, since Qt Test runs init()
    // and cleanup() around every row. Routes and recorded requests therefore do not carry over,
    // which is what lets a test compare request counts with small fixed numbers.
    std::unique_ptr<ApiFixture> m_fx;

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        // A QVERIFY that fails here returns from init() at once, so the token is loaded only into
        // a fixture whose start succeeded.
        QVERIFY(m_fx->start());
        QVERIFY(m_fx->loadToken(QStringLiteral("tok")));
    }

    void cleanup() { m_fx.reset(); }

    // One row for each request form. The values must follow the order and the types of the
    // columns, which Qt Test checks at run time. A bare string literal reaches a row as a QString,
    // so it can serve as the path, while a body has to be wrapped in QByteArray or the row would
    // not match its column.
    void requestsGoOutAsDeclared_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        const QByteArray get("GET");
        const QByteArray postMethod("POST");
        const QString postPath = QStringLiteral("/api/social/guestbook/post-v2");
        // The path carries the whole query here: the caller gives only the owner, and the limit of
        // 50 and offset of 0 are filled in by the call. The tables further down route the same
        // call by its plain path, without a query.
        QTest::newRow("list") << invoke<QList<GuestbookNote>>([](ApiService &api) { return api.getGuestbookV2(7); })
                              << get << "/api/social/guestbook/list-v2?limit=50&offset=0&owner_id=7" << QByteArray();
        // Unset options still go out as explicit nulls, and is_public as true. The keys
        // "visibility" and "visible_to_users" behave otherwise: they are missing here instead of
        // being null, which is why the body has eight keys and the next row ten.
        QTest::newRow("post, content and owner only: eight keys, nulls")
            << post({}) << postMethod << postPath
            << QByteArray(R"({"owner_id":7,"content":"你好","mood_tag":null,"bg_color":null,"image_id":null,)"
                          R"("image_ids":null,"is_public":true,"parent_id":null})");
        // Everything but the parent is set. The users are given as 9, 3 and expected back as
        // [9,3], so a sorted list would fail the row. is_public stays true even though the
        // visibility names specific friends.
        ApiService::GuestbookPost full;
        full.moodTag = QStringLiteral("happy");
        full.bgColor = QStringLiteral("#FFE0B2");
        full.imageId = 4;
        full.imageIds = QList<qint64>{4, 5};
        full.visibility = QStringLiteral("specific_friends");
        full.visibleToUsers = QList<qint64>{9, 3};
        QTest::newRow("post, everything")
            << post(full) << postMethod << postPath
            << QByteArray(R"({"owner_id":7,"content":"你好","mood_tag":"happy","bg_color":"#FFE0B2","image_id":4,)"
                          R"("image_ids":[4,5],"is_public":true,"parent_id":null,"visibility":"specific_friends",)"
                          R"("visible_to_users":[9,3]})");
        // The user list is set but empty, and its key is expected to be absent: neither [] nor
        // null. The visibility beside it still goes out, so the two keys are decided separately.
        ApiService::GuestbookPost noUsers;
        noUsers.visibility = QStringLiteral("specific_friends");
        noUsers.visibleToUsers = QList<qint64>{};
        QTest::newRow("post, empty visible users left out")
            << post(noUsers) << postMethod << postPath
            << QByteArray(R"({"owner_id":7,"content":"你好","mood_tag":null,"bg_color":null,"image_id":null,)"
                          R"("image_ids":null,"is_public":true,"parent_id":null,"visibility":"specific_friends"})");
        // A reply is an ordinary posting whose parent_id holds the number 12 in place of null; the
        // other seven keys read as in the first posting row.
        ApiService::GuestbookPost reply;
        reply.parentId = 12;
        QTest::newRow("post, a reply")
            << post(reply) << postMethod << postPath
            << QByteArray(R"({"owner_id":7,"content":"你好","mood_tag":null,"bg_color":null,"image_id":null,)"
                          R"("image_ids":null,"is_public":true,"parent_id":12})");
        // Deletion is a POST with the id in the body, not an HTTP DELETE with the id in the path.
        // The C++ argument is a bare number; its key on the wire is "message_id".
        QTest::newRow("delete") << invoke<void>([](ApiService &api) { return api.deleteGuestbook(12); }) << postMethod
                                << "/api/social/guestbook/delete" << QByteArray(R"({"message_id":12})");
        QTest::newRow("reaction") << invoke<void>([](ApiService &api) {
            return api.addGuestbookReaction(12, QStringLiteral("like"));
        }) << postMethod << "/api/social/guestbook/reaction"
                                  << QByteArray(R"({"message_id":12,"reaction_type":"like"})");
        // Having nothing to say, this call still sends an empty JSON object. The expected "{}" is
        // not the same as the empty QByteArray of the GET rows, which stands for no body.
        QTest::newRow("mark viewed") << invoke<void>([](ApiService &api) { return api.markGuestbookAsViewed(); })
                                     << postMethod << "/api/social/guestbook/mark-viewed" << QByteArray("{}");
        QTest::newRow("unread count") << invoke<qint64>([](ApiService &api) { return api.getGuestbookUnreadCount(); })
                                      << get << "/api/social/guestbook/unread-count" << QByteArray();
        // The same request as the row before it. The two calls differ in what they make of the
        // reply, which unreadCountInItsForms compares.
        QTest::newRow("check new") << invoke<QJsonObject>(
            [](ApiService &api) { return api.checkNewGuestbookMessages(); })
                                   << get << "/api/social/guestbook/unread-count" << QByteArray();
        QTest::newRow("config") << invoke<GuestbookConfig>([](ApiService &api) { return api.getGuestbookConfig(); })
                                << get << "/api/social/guestbook/config" << QByteArray();
    }

    void requestsGoOutAsDeclared()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        checkSentRequest(*m_fx, call, method, path, body);
    }

    // Replies that must end a call with an exception, and the text it carries. Posting and
    // reacting pass on the server's "message" when there is one and use a fixed text of their own
    // when the body is "{}". Deleting and the configuration are tried with the bare body alone.
    void raisingFailures_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        const CallInvoker list = invoke<QList<GuestbookNote>>([](ApiService &api) { return api.getGuestbookV2(7); });
        const CallInvoker del = invoke<void>([](ApiService &api) { return api.deleteGuestbook(12); });
        const CallInvoker react =
            invoke<void>([](ApiService &api) { return api.addGuestbookReaction(12, QStringLiteral("like")); });
        const CallInvoker config = invoke<GuestbookConfig>([](ApiService &api) { return api.getGuestbookConfig(); });
        const QString listPath = QStringLiteral("/api/social/guestbook/list-v2");
        // The reply does hold a message, "x", yet the expected text is the list's fixed one:
        // unlike posting, the list call does not pass the server's words on.
        QTest::newRow("list status") << list << QByteArray("GET") << listPath << 500 << QByteArray(R"({"message":"x"})")
                                     << kWrapped + "Exception: 获取便签列表失败";
        // Status 200 is not enough for the list: "messages" given as an object raises a type
        // failure. An absent "messages" is accepted, as listGivesTheNotesAsTheyCome shows, so only
        // a wrong type is refused.
        QTest::newRow("list not a list") << list << QByteArray("GET") << listPath << 200
                                         << QByteArray(R"({"messages":{}})") << kWrapped + "type 'Map'";
        QTest::newRow("post status with message")
            << post({}) << QByteArray("POST") << QStringLiteral("/api/social/guestbook/post-v2") << 400
            << QByteArray(R"({"message":"内容违规"})") << kWrapped + "Exception: 内容违规";
        QTest::newRow("post status bare")
            << post({}) << QByteArray("POST") << QStringLiteral("/api/social/guestbook/post-v2") << 500
            << QByteArray("{}") << kWrapped + "Exception: 发布失败";
        QTest::newRow("delete status bare")
            << del << QByteArray("POST") << QStringLiteral("/api/social/guestbook/delete") << 403 << QByteArray("{}")
            << kWrapped + "Exception: 删除留言失败";
        // Compare with the bare row after it: same call, but here the server's own words "已回应"
        // replace the fixed text "添加表情失败".
        QTest::newRow("reaction status with message")
            << react << QByteArray("POST") << QStringLiteral("/api/social/guestbook/reaction") << 400
            << QByteArray(R"({"message":"已回应"})") << kWrapped + "Exception: 已回应";
        QTest::newRow("reaction status bare")
            << react << QByteArray("POST") << QStringLiteral("/api/social/guestbook/reaction") << 500
            << QByteArray("{}") << kWrapped + "Exception: 添加表情失败";
        QTest::newRow("config status") << config << QByteArray("GET") << QStringLiteral("/api/social/guestbook/config")
                                       << 500 << QByteArray("{}") << kWrapped + "Exception: 获取配置失败";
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

    // Deleting and reacting succeed on status 200 alone: the server may answer with no body at all.
    void succeedsByItsRule_data()
    {
        QTest::addColumn<CallInvoker>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray postMethod("POST");
        const CallInvoker del = invoke<void>([](ApiService &api) { return api.deleteGuestbook(12); });
        const CallInvoker react =
            invoke<void>([](ApiService &api) { return api.addGuestbookReaction(12, QStringLiteral("like")); });
        const QString delPath = QStringLiteral("/api/social/guestbook/delete");
        const QString reactPath = QStringLiteral("/api/social/guestbook/reaction");
        QTest::newRow("delete, empty body") << del << postMethod << delPath << QByteArray();
        QTest::newRow("delete, body not json") << del << postMethod << delPath << QByteArray("<html>");
        // A body that says "success": false still counts as a deletion that went through, because
        // the status is the one thing looked at. A caller cannot learn of a refusal sent this way.
        QTest::newRow("delete, the flag not read")
            << del << postMethod << delPath << QByteArray(R"({"success":false})");
        QTest::newRow("reaction, empty body") << react << postMethod << reactPath << QByteArray();
        QTest::newRow("reaction, body not json") << react << postMethod << reactPath << QByteArray("ok");
        // Posting and reading the configuration return what the body holds, yet they too leave the
        // flag alone: a 200 with "success": false raises nothing.
        QTest::newRow("post ignores the flag")
            << post({}) << postMethod << QStringLiteral("/api/social/guestbook/post-v2")
            << QByteArray(R"({"success":false})");
        QTest::newRow("config ignores the flag")
            << invoke<GuestbookConfig>([](ApiService &api) { return api.getGuestbookConfig(); }) << QByteArray("GET")
            << QStringLiteral("/api/social/guestbook/config") << QByteArray(R"({"success":false})");
    }

    void succeedsByItsRule()
    {
        QFETCH(CallInvoker, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        m_fx->route(method, path, 200, reply);
        // failureOf gives the text of what the call raised, or "<no failure>" when it ended
        // normally. The count after it proves that the call did reach the server, and reached it
        // once, without a second try.
        QCOMPARE(failureOf(call, *m_fx->api), QStringLiteral("<no failure>"));
        QCOMPARE(m_fx->server.requests().size(), 1);
    }

    // The list call leaves its input nearly raw: "success": false does not stop it, and the
    // rotation stays the text "2.5" instead of becoming a number. Turning such values into
    // something to show is left to the wall's model, whose roles the page tests read.
    void listGivesTheNotesAsTheyCome()
    {
        m_fx->route("GET", QStringLiteral("/api/social/guestbook/list-v2"), 200,
                    R"({"success":false,"messages":[{"id":1,"rotation":"2.5"},{"id":2}]})");
        const QList<GuestbookNote> notes = awaitTask(m_fx->api->getGuestbookV2(7));
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.at(0).values.value(QStringLiteral("rotation")).toString(), QStringLiteral("2.5"));
        // Routing the same path again replaces the answer for the calls that follow. With no
        // "messages" key the result is an empty list, not a failure.
        m_fx->route("GET", QStringLiteral("/api/social/guestbook/list-v2"), 200, R"({"success":true})");
        QVERIFY(awaitTask(m_fx->api->getGuestbookV2(7)).isEmpty());
    }

    // Beside the values, the key order of the tables the wall shows in order.
    void theTablesComeWithTheKeyOrderWritten()
    {
        // QJsonObject keeps its keys sorted, so the parsed values alone would give like, wow. The
        // order lists must come from the text of the reply. The second note has an array where a
        // table belongs and the third has nothing; both give an empty order and leave the notes
        // themselves in the list.
        m_fx->route("GET", QStringLiteral("/api/social/guestbook/list-v2"), 200,
                    R"({"messages":[{"id":1,"reactions":{"wow":{},"like":{"count":3}}},)"
                    R"({"id":2,"reactions":["like"]},{"id":3}]})");
        const QList<GuestbookNote> notes = awaitTask(m_fx->api->getGuestbookV2(7));
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes.at(0).reactionOrder, (QStringList{QStringLiteral("wow"), QStringLiteral("like")}));
        QVERIFY(notes.at(1).reactionOrder.isEmpty());
        QVERIFY(notes.at(2).reactionOrder.isEmpty());

        // The keys z, a, m are in no alphabetical order on purpose: sorted they would read a, m,
        // z, and happy would come before sad. The size check at the end shows that the values are
        // kept beside the order list.
        m_fx->route("GET", QStringLiteral("/api/social/guestbook/config"), 200,
                    R"({"mood_tags":{"sad":{},"happy":{}},"reaction_types":{"z":"😮","a":"👍","m":"❤️"}})");
        const GuestbookConfig config = awaitTask(m_fx->api->getGuestbookConfig());
        QCOMPARE(config.moodOrder, (QStringList{QStringLiteral("sad"), QStringLiteral("happy")}));
        QCOMPARE(config.reactionOrder, (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));
        QCOMPARE(config.values.value(QStringLiteral("reaction_types")).toObject().size(), 3);
    }

    // The badge's count needs "success" true; the main page's form hands the
    // reply on; the total's form is unknown (-1 here) wherever the badge's fails.
    void unreadCountInItsForms_data()
    {
        // Each row feeds one reply to three calls: "count" is what getGuestbookUnreadCount gives,
        // "checked" what checkNewGuestbookMessages gives, and "known" what
        // guestbookUnreadCountIfKnown gives. The types matter: a count must be written qint64(0),
        // since a plain 0 is an int and would not fit the column.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QByteArray>("checked"); // compact JSON of the checking form
        QTest::addColumn<qint64>("known");
        QTest::newRow("success") << 200 << QByteArray(R"({"success":true,"unread_count":120})") << qint64(120)
                                 << QByteArray(R"({"success":true,"unread_count":120})") << qint64(120);
        // The reply names 4 unread notes but its flag is false, so the badge shows 0 and the total
        // is unknown. The checking form still hands over the 4 together with the false flag,
        // leaving the decision to its caller.
        QTest::newRow("flag false") << 200 << QByteArray(R"({"success":false,"unread_count":4})") << qint64(0)
                                    << QByteArray(R"({"success":false,"unread_count":4})") << qint64(-1);
        QTest::newRow("flag false, count absent") << 200 << QByteArray(R"({"success":false})") << qint64(0)
                                                  << QByteArray(R"({"success":false})") << qint64(-1);
        // A true flag without a number is a known zero, not an unknown count. Together with the
        // flag-false rows this shows that the flag, not the presence of the number, separates 0
        // from -1.
        QTest::newRow("count absent") << 200 << QByteArray(R"({"success":true})") << qint64(0)
                                      << QByteArray(R"({"success":true})") << qint64(0);
        // The body claims success with 4 notes, but with status 500 it is not used: the checking
        // form gives an object of its own with a false flag and a count of 0. The two rows after
        // this one get the same object for a body that is not JSON and for JSON that is not an
        // object.
        QTest::newRow("status 500") << 500 << QByteArray(R"({"success":true,"unread_count":4})") << qint64(0)
                                    << QByteArray(R"({"success":false,"unread_count":0})") << qint64(-1);
        QTest::newRow("not json") << 200 << QByteArray("<html>") << qint64(0)
                                  << QByteArray(R"({"success":false,"unread_count":0})") << qint64(-1);
        QTest::newRow("a list") << 200 << QByteArray("[1]") << qint64(0)
                                << QByteArray(R"({"success":false,"unread_count":0})") << qint64(-1);
    }

    void unreadCountInItsForms()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(qint64, count);
        QFETCH(QByteArray, checked);
        QFETCH(qint64, known);
        // One route serves the three calls below, made one after the other, so their results can
        // be compared for the same reply.
        m_fx->route("GET", QStringLiteral("/api/social/guestbook/unread-count"), status, reply);
        QCOMPARE(awaitTask(m_fx->api->getGuestbookUnreadCount()), count);
        const QJsonObject got = awaitTask(m_fx->api->checkNewGuestbookMessages());
        // The comparison is on exact text. It can be, because QJsonObject writes its keys sorted
        // and the expected strings have "success" before "unread_count".
        QCOMPARE(QJsonDocument(got).toJson(QJsonDocument::Compact), checked);
        // The -1 is put in by this test for an empty optional, so that a known 0 and an unknown
        // count stay apart in one column.
        QCOMPARE(awaitTask(m_fx->api->guestbookUnreadCountIfKnown()).value_or(-1), known);
    }

    void neverFailingCallsSurviveAClosedServer()
    {
        // The fixture started the server in init(), so closing it here makes the calls fail at the
        // connection, before there is a status or a body to judge. That is another path than the
        // replies of status 500 in the table above.
        m_fx->server.close();
        QCOMPARE(failureOf(invoke<void>([](ApiService &api) { return api.markGuestbookAsViewed(); }), *m_fx->api),
                 QStringLiteral("<no failure>"));
        QCOMPARE(awaitTask(m_fx->api->getGuestbookUnreadCount()), qint64(0));
        QCOMPARE(awaitTask(m_fx->api->checkNewGuestbookMessages()).value(QStringLiteral("success")), QJsonValue(false));
    }

    void markViewedIgnoresTheAnswer()
    {
        // Both the status and the body are bad here, and marking as viewed still ends without an
        // exception. Code that waits for it can therefore go on, but cannot tell whether the
        // server took the mark.
        m_fx->route("POST", QStringLiteral("/api/social/guestbook/mark-viewed"), 500, "<html>");
        QCOMPARE(failureOf(invoke<void>([](ApiService &api) { return api.markGuestbookAsViewed(); }), *m_fx->api),
                 QStringLiteral("<no failure>"));
    }
};

// The guiless form creates a QCoreApplication: an event loop for the network but no display
// needed. The moc file has to be included after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestGuestbookCalls)
#include "tst_guestbook_calls.moc"
