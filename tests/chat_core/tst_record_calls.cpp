// The record, work-task and plan calls against the in-process test server:
// the exact bodies and queries, the reply shapes each call accepts, and the
// one fixed text of every failure.

#include "api_fixture.h"

#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>
#include <functional>

namespace {

using Call = std::function<QCoro::Task<>(ApiService &)>;

// Pairs a call with the path it must reach. The path is written without the /ai prefix that the
// server records, and it is also the key into failureTexts().
struct Change
{
    QString path;
    Call call;
};

// Every change call, one body each.
QList<std::pair<QString, Change>> changes()
{
    // Each name becomes a test row and is the key into expectedBodies(). A call added here without
    // a body there would be compared with an empty one and fail. The lambdas delay each call until
    // a test hands in its own ApiService.
    return {
        {QStringLiteral("addRecord"),
         {QStringLiteral("/api/record/add"),
          [](ApiService &api) { return api.addRecord(QStringLiteral("读书 & 笔记"), QStringLiteral("第三章")); }}},
        {QStringLiteral("updateRecord"),
         {QStringLiteral("/api/record/update"),
          [](ApiService &api) { return api.updateRecord(12, QStringLiteral("completed")); }}},
        {QStringLiteral("updateRecordTitle with order"),
         {QStringLiteral("/api/record/update"),
          [](ApiService &api) { return api.updateRecordTitle(QJsonValue(12), QStringLiteral("紧急报告"), 3); }}},
        {QStringLiteral("updateRecordTitle, a text id"),
         {QStringLiteral("/api/record/update"),
          [](ApiService &api) {
              // The id keeps its JSON kind: the text 12 is sent as "12" with quotes, the number in
              // the entry before without. The missing order must leave the sort_order key out
              // altogether.
              return api.updateRecordTitle(QJsonValue(QStringLiteral("12")), QStringLiteral("报告"), std::nullopt);
          }}},
        {QStringLiteral("deleteRecord"),
         {QStringLiteral("/api/record/delete"), [](ApiService &api) { return api.deleteRecord(12); }}},
        {QStringLiteral("addWorkTask"),
         {QStringLiteral("/api/work-task/add"),
          [](ApiService &api) { return api.addWorkTask(QStringLiteral("写周报")); }}},
        {QStringLiteral("updateWorkTask"),
         {QStringLiteral("/api/work-task/update"), [](ApiService &api) { return api.updateWorkTask(5); }}},
        {QStringLiteral("deletePlan"),
         {QStringLiteral("/api/plan/delete"), [](ApiService &api) { return api.deletePlan(5); }}},
        {QStringLiteral("updatePlanStatus"),
         {QStringLiteral("/api/plan/update"),
          [](ApiService &api) { return api.updatePlanStatus(5, QStringLiteral("pending")); }}},
        {QStringLiteral("updatePlan, title only"),
         {QStringLiteral("/api/plan/update"),
          [](ApiService &api) { return api.updatePlan(QJsonValue(5), std::nullopt, QStringLiteral("开会")); }}},
        {QStringLiteral("updatePlan, order only"),
         {QStringLiteral("/api/plan/update"),
          [](ApiService &api) { return api.updatePlan(QJsonValue(5), 2, std::nullopt); }}},
        {QStringLiteral("updatePlan, both"),
         {QStringLiteral("/api/plan/update"),
          [](ApiService &api) { return api.updatePlan(QJsonValue(5), 2, QStringLiteral("开会")); }}},
    };
}

// Bodies are compared byte for byte, so key order and spacing matter. updatePlan, for example,
// takes the order before the title but must write title before sort_order.
QMap<QString, QByteArray> expectedBodies()
{
    // Some keys must be sent although the caller gave no value: addRecord adds an empty content,
    // and addWorkTask sends content and priority as null. updateWorkTask(5) takes no status and
    // still sends completed.
    return {
        {QStringLiteral("addRecord"), R"({"title":"第三章","subcategory_name":"读书 & 笔记","content":""})"},
        {QStringLiteral("updateRecord"), R"({"record_id":12,"status":"completed"})"},
        {QStringLiteral("updateRecordTitle with order"), R"({"record_id":12,"title":"紧急报告","sort_order":3})"},
        {QStringLiteral("updateRecordTitle, a text id"), R"({"record_id":"12","title":"报告"})"},
        {QStringLiteral("deleteRecord"), R"({"id":12})"},
        {QStringLiteral("addWorkTask"), R"({"title":"写周报","content":null,"priority":null})"},
        {QStringLiteral("updateWorkTask"), R"({"id":5,"status":"completed"})"},
        {QStringLiteral("deletePlan"), R"({"id":5})"},
        {QStringLiteral("updatePlanStatus"), R"({"id":5,"status":"pending"})"},
        {QStringLiteral("updatePlan, title only"), R"({"id":5,"title":"开会"})"},
        {QStringLiteral("updatePlan, order only"), R"({"id":5,"sort_order":2})"},
        {QStringLiteral("updatePlan, both"), R"({"id":5,"title":"开会","sort_order":2})"},
    };
}

// Keyed by path and not by call, so the twelve calls share seven texts. updateRecord and
// updateRecordTitle, for instance, both fail with 更新记录失败.
QMap<QString, QString> failureTexts()
{
    return {
        {QStringLiteral("/api/record/add"), QStringLiteral("添加记录失败")},
        {QStringLiteral("/api/record/update"), QStringLiteral("更新记录失败")},
        {QStringLiteral("/api/record/delete"), QStringLiteral("删除记录失败")},
        {QStringLiteral("/api/work-task/add"), QStringLiteral("添加工作任务失败")},
        {QStringLiteral("/api/work-task/update"), QStringLiteral("更新工作任务失败")},
        {QStringLiteral("/api/plan/delete"), QStringLiteral("删除计划失败")},
        {QStringLiteral("/api/plan/update"), QStringLiteral("更新计划失败")},
    };
}

// The doubled prefix is intended: the call's fixed text is already an exception of its own and is
// then wrapped once more as a network error. Failures that do not come from the status or shape
// check carry the outer prefix only.
QString wrapped(const QString &text)
{
    return QStringLiteral("Exception: 网络错误: Exception: ") + text;
}

// Keeps the order of the reply. An item without a text title adds an empty string instead of being
// skipped, so the number of items still shows in the comparison.
QStringList titlesOf(const QList<QJsonObject> &items)
{
    QStringList titles;
    for (const QJsonObject &item : items)
        titles << item.value(QStringLiteral("title")).toString();
    return titles;
}

} // namespace

// Call is a column type below and must be known to the meta-type system. The macro specialises a
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestRecordCalls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;

private slots:
    // QtTest runs this before every data row, so each row gets a fresh server and client. The
    // checks for exactly one recorded request depend on that.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        // If the server does not start, this returns early and QtTest does not run the row, so no
        // call is made against a missing server.
        QVERIFY(m_fx->start());
        // The same token is expected back as "Bearer tok" in the Authorization header.
        m_fx->signIn(QStringLiteral("tok"));
    }

    void cleanup() { m_fx.reset(); }

    // Joins the two tables by name: the path and call come from changes(), the body from
    // expectedBodies().
    void changesSendTheirBodies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("body");
        const QMap<QString, QByteArray> bodies = expectedBodies();
        for (const auto &[name, change] : changes())
            QTest::newRow(qPrintable(name)) << change.path << change.call << bodies.value(name);
    }

    void changesSendTheirBodies()
    {
        QFETCH(QString, path);
        QFETCH(Call, call);
        QFETCH(QByteArray, body);
        // A reply that is not even JSON: the body of a change is never read.
        m_fx->route("POST", path, ScriptedResponse::json(200, "OK"));
        awaitTask(call(*m_fx->api));
        // The client puts its base path in front, so /api/record/add is recorded as
        // /ai/api/record/add.
        const QList<RecordedRequest> sent = m_fx->server.requests(QStringLiteral("/ai") + path);
        // Exactly one request means that a change is neither repeated nor followed by a second
        // call.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, body);
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok"));
    }

    // Only status 200 counts, and no reply text names the failure.
    void changesFailWithTheirOwnText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        for (const auto &[name, change] : changes()) {
            // 204 is a success in HTTP terms but must be reported as a failure here. With the 500
            // below, the twelve calls give 24 rows.
            QTest::newRow(qPrintable(name + QStringLiteral(", 204"))) << change.path << change.call << 204;
            QTest::newRow(qPrintable(name + QStringLiteral(", 500"))) << change.path << change.call << 500;
        }
    }

    void changesFailWithTheirOwnText()
    {
        QFETCH(QString, path);
        QFETCH(Call, call);
        QFETCH(int, status);
        // The reply claims success and brings a message of its own. Getting the fixed text all the
        // same shows that neither is consulted once the status is not 200.
        m_fx->route("POST", path, status, R"({"success":true,"message":"服务器说的"})");
        QCOMPARE(failureOf(call(*m_fx->api)), wrapped(failureTexts().value(path)));
    }

    // The queries are compared in their encoded form. In the first row the blank becomes %20, &
    // becomes %26 and + becomes %2B. Left bare, the & would start a new parameter and the + could
    // be read as a blank.
    void recordsAreAskedForByAnEncodedName_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("query");
        QTest::newRow("Chinese with a blank, & and +")
            << QStringLiteral("读书 & 笔记+") << std::optional<QString>(QStringLiteral("pending"))
            << QStringLiteral("subcategory_name=%E8%AF%BB%E4%B9%A6%20%26%20%E7%AC%94%E8%AE%B0%2B&status=pending");
        // Without a status the whole parameter is left out, not sent with an empty value.
        QTest::newRow("no status") << QStringLiteral("生活") << std::optional<QString>()
                                   << QStringLiteral("subcategory_name=%E7%94%9F%E6%B4%BB");
        // The marks - _ . ! ~ * ' ( ) stay as they are, as in JavaScript's encodeURIComponent. The
        // status "a b" shows that the second value is encoded as well.
        QTest::newRow("marks a URI component keeps")
            << QStringLiteral("a-b_c.d!e~f*g'h(i)j") << std::optional<QString>(QStringLiteral("a b"))
            << QStringLiteral("subcategory_name=a-b_c.d!e~f*g'h(i)j&status=a%20b");
    }

    void recordsAreAskedForByAnEncodedName()
    {
        QFETCH(QString, category);
        QFETCH(std::optional<QString>, status);
        QFETCH(QString, query);
        m_fx->route("GET", QStringLiteral("/api/records"), 200, R"([{"id":1,"title":"甲"}])");
        const QList<QJsonObject> items = awaitTask(m_fx->api->getRecords(category, status));
        QCOMPARE(titlesOf(items), QStringList{QStringLiteral("甲")});
        const QList<RecordedRequest> sent = m_fx->server.requests(QStringLiteral("/ai/api/records"));
        QCOMPARE(sent.size(), 1);
        // The recorded path includes the query, although the lookup above names the path alone.
        QCOMPARE(sent.first().path, QStringLiteral("/ai/api/records?") + query);
        // Reads the query back as a server would and must arrive at the original name.
        // FullyDecoded is needed because the default mode may leave some characters escaped.
        QCOMPARE(QUrlQuery(QUrl(sent.first().path).query())
                     .queryItemValue(QStringLiteral("subcategory_name"), QUrl::FullyDecoded),
                 category);
    }

    // An empty failure means that the call must succeed with the given titles. Otherwise it is the
    // exact text, except for <decoding>, a marker for parser errors whose wording is not pinned
    // down.
    void recordReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a list") << 200 << QByteArray(R"([{"id":1,"title":"甲"},{"id":2,"title":"乙"}])")
                                << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << QString();
        // An object in place of the list gives no items and no error, and so does null. The
        // work-task call is stricter and rejects an object without a tasks key.
        QTest::newRow("an object is no list")
            << 200 << QByteArray(R"({"records":[{"id":1}]})") << QStringList() << QString();
        QTest::newRow("null") << 200 << QByteArray("null") << QStringList() << QString();
        // The first element is valid, but one wrong element fails the whole list. The message has
        // a single outer prefix, so it is not built with wrapped().
        QTest::newRow("an element that is no object")
            << 200 << QByteArray(R"([{"id":1},3])") << QStringList()
            << QStringLiteral("Exception: 网络错误: type 'int' is not a subtype of type 'Map<String, dynamic>'");
        // The body is a valid empty list, but the status is checked first and rules it out.
        QTest::newRow("status 204") << 204 << QByteArray("[]") << QStringList()
                                    << wrapped(QStringLiteral("获取记录失败"));
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringList() << QStringLiteral("<decoding>");
    }

    void recordReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, titles);
        QFETCH(QString, failure);
        m_fx->route("GET", QStringLiteral("/api/records"), status, reply);
        if (failure.isEmpty()) {
            QCOMPARE(titlesOf(awaitTask(m_fx->api->getRecords(QStringLiteral("生活")))), titles);
            return;
        }
        const QString got = failureOf(m_fx->api->getRecords(QStringLiteral("生活")));
        // Checks the outer prefix and that the status text is absent. This shows that the failure
        // arose after the status was accepted, without tying the test to the parser's wording.
        if (failure == QLatin1String("<decoding>"))
            QVERIFY2(got.startsWith(QStringLiteral("Exception: 网络错误: "))
                         && !got.contains(QStringLiteral("获取记录失败")),
                     qPrintable(got));
        else
            QCOMPARE(got, failure);
    }

    // Two shapes are accepted: a bare list, or an object with the list under tasks. Other shapes
    // fail with 数据格式错误, which differs from the text used for a bad status.
    void workTaskReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a list") << 200 << QByteArray(R"([{"id":1,"title":"甲"}])") << QStringList{QStringLiteral("甲")}
                                << QString();
        QTest::newRow("under tasks") << 200 << QByteArray(R"({"tasks":[{"id":2,"title":"乙"}]})")
                                     << QStringList{QStringLiteral("乙")} << QString();
        // Null under tasks means no tasks. The next row, where the key is missing altogether, is a
        // format error even though it also holds an empty list.
        QTest::newRow("tasks null") << 200 << QByteArray(R"({"tasks":null})") << QStringList() << QString();
        QTest::newRow("items instead") << 200 << QByteArray(R"({"items":[]})") << QStringList()
                                       << wrapped(QStringLiteral("数据格式错误"));
        QTest::newRow("tasks not a list")
            << 200 << QByteArray(R"({"tasks":"无"})") << QStringList() << wrapped(QStringLiteral("数据格式错误"));
        QTest::newRow("a number") << 200 << QByteArray("3") << QStringList() << wrapped(QStringLiteral("数据格式错误"));
        QTest::newRow("an element that is no object")
            << 200 << QByteArray(R"({"tasks":["甲"]})") << QStringList()
            << QStringLiteral("Exception: 网络错误: type 'String' is not a subtype of type 'Map<String, dynamic>'");
        // The server's own error text is dropped and a 401 gets no special wording: the fixed text
        // is used as for any other bad status.
        QTest::newRow("status 401") << 401 << QByteArray(R"({"error":"未登录"})") << QStringList()
                                    << wrapped(QStringLiteral("获取工作任务失败"));
    }

    void workTaskReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, titles);
        QFETCH(QString, failure);
        m_fx->route("GET", QStringLiteral("/api/work-tasks"), status, reply);
        if (failure.isEmpty())
            QCOMPARE(titlesOf(awaitTask(m_fx->api->getWorkTasks(QStringLiteral("pending")))), titles);
        else
            QCOMPARE(failureOf(m_fx->api->getWorkTasks(QStringLiteral("pending"))), failure);
        // Stands after both branches, so rows that fail must have sent the same query as rows that
        // succeed.
        QCOMPARE(m_fx->server.requests().constLast().path, QStringLiteral("/ai/api/work-tasks?status=pending"));
    }

    // Leaving the argument out must give a path without any question mark, not one with an empty
    // status.
    void workTasksWithoutStatusAskForAll()
    {
        m_fx->route("GET", QStringLiteral("/api/work-tasks"), 200, "[]");
        QVERIFY(awaitTask(m_fx->api->getWorkTasks()).isEmpty());
        QCOMPARE(m_fx->server.requests().constLast().path, QStringLiteral("/ai/api/work-tasks"));
    }

    // The server is closed after init has set up the client, so the address is valid but nobody
    // listens there. The fixed text belongs to bad status codes and must not appear; the rest is
    // left open because it comes from the network layer.
    void aRefusedConnectionIsWrapped()
    {
        m_fx->server.close();
        const QString got = failureOf(m_fx->api->addWorkTask(QStringLiteral("写周报")));
        QVERIFY2(got.startsWith(QStringLiteral("Exception: 网络错误: "))
                     && !got.contains(QStringLiteral("添加工作任务失败")),
                 qPrintable(got));
    }
};

// The calls need an application object for their network events. Which kind this macro creates
// depends on the Qt modules the target links.
QTEST_MAIN(TestRecordCalls)
#include "tst_record_calls.moc"
