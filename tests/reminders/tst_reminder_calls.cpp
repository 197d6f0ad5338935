// The reminder calls against the in-process test server: paths, bodies and
// headers, the list with its retry, the three failure styles, and the ack and
// snooze replies decoded by their declared character set.

#include "api_fixture.h"
#include "console_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Unparsable text gives a null document whose object() is empty, so a slip in an expected map
// shows up as a comparison against {} and not as a parse error.
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Every call by name, its result dropped: for the checks on what goes out.
QCoro::Task<> runAnyCall(ApiService *api, QString name)
{
    // Minutes without seconds, so the rows show that add and update forward the text as given: the
    // expected bodies hold "2026-03-05 08:07" unchanged, with no ":00" appended.
    const QString time = QStringLiteral("2026-03-05 08:07");
    // The name picks the call, and an unknown one ends the program through qFatal, so a misspelt
    // row cannot pass by sending nothing. The name is taken by value because a coroutine keeps its
    // own copy of such a parameter across the co_await, whereas a reference could outlive the
    // caller's string.
    if (name == QLatin1String("getReminders"))
        co_await api->getReminders();
    else if (name == QLatin1String("getUnconfirmedPersonalReminders"))
        co_await api->getUnconfirmedPersonalReminders();
    else if (name == QLatin1String("getUnconfirmedFriendReminders"))
        co_await api->getUnconfirmedFriendReminders();
    else if (name == QLatin1String("addReminder"))
        co_await api->addReminder(QStringLiteral("喝水"), time, QStringLiteral("daily"));
    else if (name == QLatin1String("updateReminder"))
        co_await api->updateReminder(QStringLiteral("喝水"), 12, time, QStringLiteral("weekly"));
    else if (name == QLatin1String("deleteReminder"))
        co_await api->deleteReminder(12);
    else if (name == QLatin1String("createFriendReminder"))
        co_await api->createFriendReminder(QStringLiteral("带伞"), 5, QStringLiteral("2026-03-05 08:07:00"));
    else if (name == QLatin1String("confirmPersonalReminder"))
        co_await api->confirmPersonalReminder(12);
    else if (name == QLatin1String("confirmFriendReminder"))
        co_await api->confirmFriendReminder(12);
    else if (name == QLatin1String("recordReminderAck"))
        co_await api->recordReminderAck(12);
    else if (name == QLatin1String("snoozeMinutes"))
        co_await api->snoozeReminderV2(12, QStringLiteral("minutes"));
    else if (name == QLatin1String("snoozeTomorrow"))
        co_await api->snoozeReminderV2(12, QStringLiteral("tomorrow_same_time"));
    else
        qFatal("unknown call %s", qPrintable(name));
}

// The result-map calls by name.
QCoro::Task<QJsonObject> mapCall(ApiService &api, const QString &name)
{
    // This is a plain function, not a coroutine: it hands back the task that the call made and
    // reads the name before returning, which is why a reference is enough here. The fixed
    // arguments do not matter to the tables, which look at replies.
    if (name == QLatin1String("createFriendReminder"))
        return api.createFriendReminder(QStringLiteral("带伞"), 5, QStringLiteral("2026-03-05 08:07:00"));
    if (name == QLatin1String("confirmPersonalReminder"))
        return api.confirmPersonalReminder(12);
    if (name == QLatin1String("confirmFriendReminder"))
        return api.confirmFriendReminder(12);
    if (name == QLatin1String("recordReminderAck"))
        return api.recordReminderAck(12);
    // The fallback takes any name not matched above, so "snoozeReminderV2" lands here and a
    // misspelt name would too. pathOf has no entry for a misspelt name, so the route would then
    // sit on an empty path and not on the snooze one.
    return api.snoozeReminderV2(12, QStringLiteral("minutes"));
}

// Keys are the same names that mapCall understands, which lets one table column choose both the
// call and the path to script. Add a new call to both functions together.
QString pathOf(const QString &name)
{
    // Built once, on first use, and shared by the later rows. Personal confirmations live under
    // /api/reminders, friends' ones under /api/social/reminders, and ack and snooze under the
    // singular /api/reminder.
    static const QHash<QString, QString> paths{
        {QStringLiteral("createFriendReminder"), QStringLiteral("/api/social/reminders/create")},
        {QStringLiteral("confirmPersonalReminder"), QStringLiteral("/api/reminders/confirm")},
        {QStringLiteral("confirmFriendReminder"), QStringLiteral("/api/social/reminders/confirm")},
        {QStringLiteral("recordReminderAck"), QStringLiteral("/api/reminder/ack")},
        {QStringLiteral("snoozeReminderV2"), QStringLiteral("/api/reminder/snooze")},
    };
    // value() gives an empty string for a name that is not in the table and does not insert it.
    return paths.value(name);
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. A row
// scripts a reply on the test server, makes the call through the real ApiService, then looks at
// the returned value, the recorded requests or the console text.
class TestReminderCalls : public QObject
{
    Q_OBJECT

private:
    // Owns the server, the service and the timers for one row; the test slots reach them through
    // this pointer alone and keep none of them.
    std::unique_ptr<ApiFixture> m_fx;

private slots:
    // Qt Test runs this before each row, not just before each slot. The recorded requests
    // therefore start from nothing, which the checks for exactly one request rely on. When the
    // QVERIFY fails, Qt Test does not run the row.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        // The token must be set before a call goes out: sendsEachCall expects it back as "Bearer
        // tk" in the Authorization header.
        m_fx->signIn(QStringLiteral("tk"));
    }

    // Runs after failed rows too, so a server that a test closed or reopened does not reach the
    // next row.
    void cleanup() { m_fx.reset(); }

    void sendsEachCall_data()
    {
        // Column order is the order of the << values below. A bare string literal is stored as
        // QString, so the columns of type QByteArray need their values wrapped; a bare literal
        // there would stop the row with a type mismatch.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The three list calls are GET requests and must carry no body.
        QTest::newRow("list") << "getReminders" << QByteArray("GET") << "/api/reminders" << QByteArray();
        QTest::newRow("unconfirmed own") << "getUnconfirmedPersonalReminders" << QByteArray("GET")
                                         << "/api/reminders/unconfirmed" << QByteArray();
        QTest::newRow("unconfirmed friends'") << "getUnconfirmedFriendReminders" << QByteArray("GET")
                                              << "/api/social/reminders/unconfirmed" << QByteArray();
        // Bodies are compared byte for byte, so key order counts as well as content. Adding sends
        // the text as "message" and includes "recurrence" as an explicit null, while updating
        // sends it as "content" and has no "recurrence" key.
        QTest::newRow("add")
            << "addReminder" << QByteArray("POST") << "/api/reminder/add"
            << QByteArray(
                   R"({"message":"喝水","remind_time":"2026-03-05 08:07","recurrence":null,"repeat_type":"daily"})");
        QTest::newRow("update")
            << "updateReminder" << QByteArray("POST") << "/api/reminder/update"
            << QByteArray(R"({"id":12,"content":"喝水","remind_time":"2026-03-05 08:07","repeat_type":"weekly"})");
        QTest::newRow("delete") << "deleteReminder" << QByteArray("POST") << "/api/reminder/delete"
                                << QByteArray(R"({"id":12})");
        // runAnyCall gives no repeat type for this call, so "once" in the body has to come from
        // the service.
        QTest::newRow("friend reminder, once by default")
            << "createFriendReminder" << QByteArray("POST") << "/api/social/reminders/create"
            << QByteArray(
                   R"({"friend_id":5,"content":"带伞","remind_time":"2026-03-05 08:07:00","repeat_type":"once"})");
        QTest::newRow("confirm own") << "confirmPersonalReminder" << QByteArray("POST") << "/api/reminders/confirm"
                                     << QByteArray(R"({"reminder_id":12})");
        QTest::newRow("confirm a friend's") << "confirmFriendReminder" << QByteArray("POST")
                                            << "/api/social/reminders/confirm" << QByteArray(R"({"reminder_id":12})");
        // The caller supplies just the id 12; the action "snoozed" and the token field are filled
        // in by the service.
        QTest::newRow("ack") << "recordReminderAck" << QByteArray("POST") << "/api/reminder/ack"
                             << QByteArray(R"({"reminder_id":12,"device_token":"","action":"snoozed"})");
        QTest::newRow("snooze an hour") << "snoozeMinutes" << QByteArray("POST") << "/api/reminder/snooze"
                                        << QByteArray(R"({"id":12,"snooze_type":"minutes","minutes":60})");
        // The "minutes" key is sent with this snooze type as well, with the same 60 as in the row
        // above, so both types share one body shape.
        QTest::newRow("snooze to tomorrow")
            << "snoozeTomorrow" << QByteArray("POST") << "/api/reminder/snooze"
            << QByteArray(R"({"id":12,"snooze_type":"tomorrow_same_time","minutes":60})");
    }

    // Covers what leaves the client. The result of the call is dropped; the reply needs only to be
    // good enough for the call to end without throwing.
    void sendsEachCall()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // One reply serves all the rows: it has the success flag that some calls look at and the
        // list that others read. The route is given without the "/ai" prefix that the recorded
        // path carries.
        m_fx->route(method, path, ScriptedResponse::json(200, R"({"success":true,"reminders":[]})"));
        awaitTask(runAnyCall(m_fx->api.get(), call));
        const QList<RecordedRequest> requests = m_fx->server.requests();
        // Exactly one request means that a successful call is neither repeated nor accompanied by
        // another. It also guards the first() calls below, since QCOMPARE leaves the slot on a
        // mismatch and first() must not be used on an empty list.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, method);
        // The server records the full path, for example "/ai/api/reminders" for the route
        // "/api/reminders".
        QCOMPARE(requests.first().path, QStringLiteral("/ai") + path);
        QCOMPARE(requests.first().body, body);
        QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer tk"));
        // Expected on the GET rows too, although they have no body.
        QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
    }

    void listsReminders_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");       // -1: the call fails
        QTest::addColumn<QString>("failure"); // the start of the failure's description
        // The second record has its id as text and no remind_time. Both oddities must pass
        // through, as the check at the end of listsReminders shows.
        QTest::newRow("two") << 200 << QByteArray(R"({"reminders":[{"id":1,"remind_time":"a"},{"id":"2"}]})") << 2
                             << "";
        QTest::newRow("absent is empty") << 200 << QByteArray("{}") << 0 << "";
        QTest::newRow("null is empty") << 200 << QByteArray(R"({"reminders":null})") << 0 << "";
        // The one record is an empty object and still counts as 1: the list call looks neither at
        // the success flag nor inside the records.
        QTest::newRow("success false is ignored")
            << 200 << QByteArray(R"({"success":false,"reminders":[{}]})") << 1 << "";
        // The text is nested: the refusal is raised as an exception of its own and then wrapped by
        // the outer "网络错误" one, which gives two "Exception: " parts.
        QTest::newRow("status 500") << 500 << QByteArray("{}") << -1 << "Exception: 网络错误: Exception: 获取提醒失败";
        // The row stops at "type " because the rest describes the mismatched types. One wrong
        // element fails the whole list instead of being skipped.
        QTest::newRow("an element that is no object")
            << 200 << QByteArray(R"({"reminders":[1]})") << -1 << "Exception: 网络错误: type ";
        QTest::newRow("a list that is no list")
            << 200 << QByteArray(R"({"reminders":{"id":1}})") << -1 << "Exception: 网络错误: type ";
        QTest::newRow("a reply that is no object") << 200 << QByteArray("[]") << -1 << "Exception: 网络错误: type ";
        // Text that does not parse is reported as a FormatException, which sets it apart from the
        // "type " failures for valid JSON of the wrong shape.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << -1 << "Exception: 网络错误: FormatException: ";
    }

    void listsReminders()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, failure);
        m_fx->route("GET", QStringLiteral("/api/reminders"), ScriptedResponse::json(status, body));
        // A negative count marks a failing row: the call must throw, and its description is
        // compared by its start. The return keeps such rows from making the call a second time
        // below.
        if (count < 0) {
            const QString description = failureOf(m_fx->api->getReminders());
            QVERIFY2(description.startsWith(failure), qPrintable(description));
            return;
        }
        const QList<QJsonObject> reminders = awaitTask(m_fx->api->getReminders());
        QCOMPARE(reminders.size(), count);
        // Just the "two" row has this count. Its second record is compared as a whole, so turning
        // "2" into a number or adding a missing remind_time would fail here.
        if (count == 2) // passed on as they came
            QCOMPARE(reminders.at(1), object(R"({"id":"2"})"));
    }

    void listPrintsItsPreview()
    {
        // Four records, one more than the preview shows, so that cutting the preview and counting
        // the list can be told apart. The two raw strings join into one JSON text.
        m_fx->route("GET", QStringLiteral("/api/reminders"),
                    ScriptedResponse::json(200, R"({"reminders":[{"id":1,"remind_time":"2026-03-05 08:00"},{"id":"2"},)"
                                                R"({"id":3,"remind_time":"x"},{"id":4,"remind_time":"y"}]})"));
        // Declared outside the lambda so that the result is still there once the console capture
        // has ended.
        QList<QJsonObject> reminders;
        const QString printed = captureConsole([&] { reminders = awaitTask(m_fx->api->getReminders()); });
        QCOMPARE(reminders.size(), 4);
        QVERIFY2(printed.contains(QStringLiteral("📋 [ApiService.getReminders] 响应状态码: 200\n")),
                 qPrintable(printed));
        // The count is 4 while the preview stops after three records. "#2@null" comes from the
        // record without remind_time, whose text id prints without quotes, and times print as they
        // came, even "x".
        QVERIFY2(printed.contains(QStringLiteral(
                     "📋 [ApiService.getReminders] 获取成功: 数量=4, 预览=#1@2026-03-05 08:00, #2@null, #3@x\n")),
                 qPrintable(printed));

        // The path is scripted again, and the call below has to meet this 500 rather than the list
        // above.
        m_fx->route("GET", QStringLiteral("/api/reminders"), ScriptedResponse::json(500, "{}"));
        // failureOf takes up the exception, so the slot goes on to the console text. The printed
        // line holds the inner exception, without the "网络错误" wrapper that the caller receives in
        // listsReminders.
        const QString failed = captureConsole([&] { (void)failureOf(m_fx->api->getReminders()); });
        QVERIFY2(failed.contains(QStringLiteral("❌ [ApiService.getReminders] 捕获异常: Exception: 获取提醒失败\n")),
                 qPrintable(failed));
    }

    // The pause before the retry runs on the timers of the test setup, so the test moves time
    // itself and can check the length of the pause without waiting for it.
    void listIsRetriedAfterARefusedConnection()
    {
        // Read before closing, because the service goes on calling the address it was given: the
        // server has to come back on the same port for the retry to find it.
        const quint16 port = m_fx->server.port();
        m_fx->server.close();
        m_fx->route("GET", QStringLiteral("/api/reminders"),
                    ScriptedResponse::json(200, R"({"reminders":[{"id":1}]})"));
        // A QCoro task starts running when it is created, so the first attempt is under way here.
        // Awaiting it now would block, since the pause ends only when the timers are advanced
        // further down.
        QCoro::Task<QList<QJsonObject>> listing = m_fx->api->getReminders();
        // Runs the event loop until the refused connection has led to a pending single shot.
        // Advancing earlier would move time before the retry is scheduled.
        QTRY_COMPARE(m_fx->timers->singleShotCount(), 1);
        // The server must listen again before the pause ends, otherwise the retry would be refused
        // as well.
        QVERIFY(m_fx->server.listen(port));
        // 499 leaves the shot pending and one more step makes 500, which pins the pause from both
        // sides: a shorter one would have fired already, a longer one would leave the task
        // unfinished.
        m_fx->timers->advance(499);
        QCOMPARE(m_fx->timers->singleShotCount(), 1); // still pausing
        m_fx->timers->advance(1);
        // Tasks can be moved but not copied, hence the std::move.
        QCOMPARE(awaitTask(std::move(listing)).size(), 1);
        // The refused attempt never reached the server, so its record holds the retry alone.
        QCOMPARE(m_fx->server.requests().size(), 1);
    }

    void listsUnconfirmedReminders_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("printsFailure");
        QTest::newRow("success true") << 200 << QByteArray(R"({"success":true,"reminders":[{"reminder_id":3}]})") << 1
                                      << false;
        // Unlike getReminders, these calls need success to be true: with the flag absent the
        // record is dropped and the result is empty, without a failure line.
        QTest::newRow("success absent") << 200 << QByteArray(R"({"reminders":[{"id":3}]})") << 0 << false;
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"reminders":[{"id":3}]})") << 0
                                       << false;
        QTest::newRow("no list") << 200 << QByteArray(R"({"success":true})") << 0 << false;
        // The body alone would give one record, so the empty result comes from the status. This is
        // quiet, in contrast to the two rows below, where reading the body fails and a line is
        // printed.
        QTest::newRow("status 500") << 500 << QByteArray(R"({"success":true,"reminders":[{}]})") << 0 << false;
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << 0 << true;
        // One element of the wrong type loses the whole list, and the failure is printed instead
        // of thrown.
        QTest::newRow("list of numbers") << 200 << QByteArray(R"({"success":true,"reminders":[1,2]})") << 0 << true;
    }

    void listsUnconfirmedReminders()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(bool, printsFailure);
        // Both paths get the same reply, because the personal and the friends' call must react
        // alike; the row is therefore checked twice.
        m_fx->route("GET", QStringLiteral("/api/reminders/unconfirmed"), ScriptedResponse::json(status, body));
        m_fx->route("GET", QStringLiteral("/api/social/reminders/unconfirmed"), ScriptedResponse::json(status, body));
        QList<QJsonObject> own;
        QList<QJsonObject> friends;
        // One capture serves both calls. Their failure lines have different wording, so the checks
        // below can still tell which call printed.
        const QString printed = captureConsole([&] {
            own = awaitTask(m_fx->api->getUnconfirmedPersonalReminders());
            friends = awaitTask(m_fx->api->getUnconfirmedFriendReminders());
        });
        QCOMPARE(own.size(), count);
        QCOMPARE(friends.size(), count);
        // Comparing the two booleans checks both directions: the line must appear when reading
        // fails and must be missing in the quiet rows.
        QCOMPARE(printed.contains(QStringLiteral("获取未确认个人提醒失败: ")), printsFailure);
        QCOMPARE(printed.contains(QStringLiteral("获取未确认好友提醒失败: ")), printsFailure);
    }

    void addsReminders_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty optional means that the reminder was added but the reply gave no usable id.
        // That is a success and differs from the rows with a failure text.
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<QString>("failure");
        QTest::newRow("integer id") << 200 << QByteArray(R"({"id":12})") << std::optional<qint64>(12) << "";
        QTest::newRow("id as text") << 200 << QByteArray(R"({"id":"12"})") << std::optional<qint64>(12) << "";
        QTest::newRow("no id") << 200 << QByteArray(R"({"success":true})") << std::optional<qint64>() << "";
        // An id that cannot be read as a number gives no id; it does not make the call fail.
        QTest::newRow("unparsable id") << 200 << QByteArray(R"({"id":"abc"})") << std::optional<qint64>() << "";
        QTest::newRow("success false is ignored")
            << 200 << QByteArray(R"({"success":false,"id":4})") << std::optional<qint64>(4) << "";
        // The body has a usable id, yet the status decides first and the call throws.
        QTest::newRow("status 500") << 500 << QByteArray(R"({"id":12})") << std::optional<qint64>()
                                    << "Exception: 网络错误: Exception: 添加提醒失败";
        QTest::newRow("a reply that is no object")
            << 200 << QByteArray("[12]") << std::optional<qint64>() << "Exception: 网络错误: type 'List'";
    }

    void addsReminders()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<qint64>, id);
        QFETCH(QString, failure);
        m_fx->route("POST", QStringLiteral("/api/reminder/add"), ScriptedResponse::json(status, body));
        const QString time = QStringLiteral("2026-03-05 08:07");
        // A row with a failure text has to throw, so its id column is not looked at.
        if (!failure.isEmpty()) {
            const QString description =
                failureOf(m_fx->api->addReminder(QStringLiteral("a"), time, QStringLiteral("once")));
            QVERIFY2(description.startsWith(failure), qPrintable(description));
            return;
        }
        QCOMPARE(awaitTask(m_fx->api->addReminder(QStringLiteral("a"), time, QStringLiteral("once"))), id);
    }

    void updatesAndDeletesWithoutReadingTheBody_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure"); // empty: succeeds
        QTest::newRow("update, body not JSON") << true << 200 << "";
        QTest::newRow("delete, body not JSON") << false << 200 << "";
        QTest::newRow("update refused") << true << 404 << "Exception: 网络错误: Exception: 更新提醒失败";
        // 204 is refused just like 404, although it is a success status in HTTP: the rows that
        // succeed here have exactly 200.
        QTest::newRow("delete refused") << false << 204 << "Exception: 网络错误: Exception: 删除提醒失败";
    }

    void updatesAndDeletesWithoutReadingTheBody()
    {
        QFETCH(bool, update);
        QFETCH(int, status);
        QFETCH(QString, failure);
        const QString path = update ? QStringLiteral("/api/reminder/update") : QStringLiteral("/api/reminder/delete");
        // The body "done" is not JSON, so a call that tried to parse it would fail in the rows
        // with status 200.
        m_fx->route("POST", path, ScriptedResponse::json(status, "done"));
        // Both calls return the same task type, which the conditional needs. The lambda runs once,
        // so one request goes out per row.
        auto call = [&] {
            return update
                       ? m_fx->api->updateReminder(QStringLiteral("a"), 3, QStringLiteral("t"), QStringLiteral("once"))
                       : m_fx->api->deleteReminder(3);
        };
        // Compares the full description, not its start, because these texts have no parser detail
        // at the end. "<no failure>" is what failureOf gives for a call that did not throw.
        QCOMPARE(failureOf(call()), failure.isEmpty() ? QStringLiteral("<no failure>") : failure);
    }

    void failsOnAnUnreachableServer()
    {
        m_fx->server.close();
        const QString description = failureOf(m_fx->api->deleteReminder(3));
        QVERIFY2(description.startsWith(QStringLiteral("Exception: 网络错误: ")), qPrintable(description));
        // The refusal text belongs to a reply with a bad status. With no reply at all it must not
        // appear, so the two kinds of failure stay distinguishable.
        QVERIFY(!description.contains(QStringLiteral("删除提醒失败")));
        // The snooze call does not throw in the same situation: it puts the failure into the
        // message of its result map.
        const QJsonObject snooze = awaitTask(m_fx->api->snoozeReminderV2(3, QStringLiteral("minutes")));
        QVERIFY(snooze.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("网络错误: ")));
    }

    void answersWithResultMaps_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // the whole map, or with "message" cut to a prefix
        QTest::addColumn<bool>("messageIsPrefix");
        QTest::addColumn<QString>("consoleLine"); // printed for a caught failure; empty: nothing

        // These names are handed to both mapCall and pathOf, so they must match the spelling
        // there.
        const QString create = QStringLiteral("createFriendReminder");
        // The result is put together from chosen fields and is not the reply itself: the extra "x"
        // is gone.
        QTest::newRow("friend reminder created")
            << create << 200 << QByteArray(R"({"success":true,"message":"ok","reminder_id":9,"x":1})")
            << QByteArray(R"({"success":true,"message":"ok","reminder_id":9})") << false << "";
        // With success true the missing fields are filled in: a default message and reminder_id as
        // null, so the key is present even without a value. The refused rows below have no
        // reminder_id key.
        QTest::newRow("friend reminder, defaults")
            << create << 200 << QByteArray(R"({"success":true})")
            << QByteArray(R"({"success":true,"message":"好友提醒已创建","reminder_id":null})") << false << "";
        QTest::newRow("friend reminder refused")
            << create << 200 << QByteArray(R"({"success":false,"message":"不是好友"})")
            << QByteArray(R"({"success":false,"message":"不是好友"})") << false << "";
        // An absent flag counts as false, and a null message gets the default text just as an
        // absent one does.
        QTest::newRow("friend reminder, success absent")
            << create << 200 << QByteArray(R"({"message":null})")
            << QByteArray(R"({"success":false,"message":"创建失败"})") << false << "";
        // A refused status with a readable body still passes on the server's message.
        QTest::newRow("friend reminder, status read first")
            << create << 403 << QByteArray(R"({"message":"无权限"})")
            << QByteArray(R"({"success":false,"message":"无权限"})") << false << "";
        // The body is parsed even for status 500, so the parse failure is what the caller sees.
        // Its message is compared by its start because the parser adds detail.
        QTest::newRow("friend reminder, status 500 not JSON")
            << create << 500 << QByteArray("<html>")
            << QByteArray(R"({"success":false,"message":"网络错误: FormatException: "})") << true
            << "创建好友提醒失败: FormatException: ";

        const QString own = QStringLiteral("confirmPersonalReminder");
        // With status 200 the reply is passed on as it is, even when it says that the confirmation
        // failed.
        QTest::newRow("confirm own passes the reply on")
            << own << 200 << QByteArray(R"({"success":false,"message":"已确认过"})")
            << QByteArray(R"({"success":false,"message":"已确认过"})") << false << "";
        // Here the message "x" is not used and a fixed text stands in for it, unlike
        // createFriendReminder, which reads the body of a refused reply.
        QTest::newRow("confirm own refused, reply unread")
            << own << 500 << QByteArray(R"({"message":"x"})") << QByteArray(R"({"success":false,"message":"确认失败"})")
            << false << "";
        QTest::newRow("confirm own, not JSON")
            << own << 200 << QByteArray("nope")
            << QByteArray(R"({"success":false,"message":"确认失败: FormatException: "})") << true
            << "确认个人提醒失败: FormatException: ";
        QTest::newRow("confirm own, a list") << own << 200 << QByteArray("[1]")
                                             << QByteArray("{\"success\":false,\"message\":\"确认失败: type 'List'\"}")
                                             << true << "确认个人提醒失败: type 'List'";

        const QString friendly = QStringLiteral("confirmFriendReminder");
        // The friends' call builds its own map: success true without a message gets the default
        // "提醒已确认", while the next row shows that a given message is kept.
        QTest::newRow("confirm a friend's") << friendly << 200 << QByteArray(R"({"success":true})")
                                            << QByteArray(R"({"success":true,"message":"提醒已确认"})") << false << "";
        QTest::newRow("confirm a friend's, message kept")
            << friendly << 200 << QByteArray(R"({"success":true,"message":"好"})")
            << QByteArray(R"({"success":true,"message":"好"})") << false << "";
        QTest::newRow("confirm a friend's, success absent")
            << friendly << 200 << QByteArray(R"({"message":"未找到"})")
            << QByteArray(R"({"success":false,"message":"未找到"})") << false << "";
        QTest::newRow("confirm a friend's, status 500")
            << friendly << 500 << QByteArray("{}") << QByteArray(R"({"success":false,"message":"确认失败"})") << false
            << "";
        // Status 500 with unreadable text ends as a parse failure, since this call reads the body
        // before it judges the status. confirmPersonalReminder, given a 500, answers with its
        // fixed text.
        QTest::newRow("confirm a friend's, not JSON")
            << friendly << 500 << QByteArray("<html>")
            << QByteArray(R"({"success":false,"message":"网络错误: FormatException: "})") << true
            << "确认好友提醒失败: FormatException: ";

        const QString ack = QStringLiteral("recordReminderAck");
        QTest::newRow("ack passes the reply on") << ack << 200 << QByteArray(R"({"success":true,"message":"ok"})")
                                                 << QByteArray(R"({"success":true,"message":"ok"})") << false << "";
        // The map has no message key at all here, and a stray one would fail the comparison of
        // whole maps.
        QTest::newRow("ack refused says only that")
            << ack << 404 << QByteArray(R"({"message":"x"})") << QByteArray(R"({"success":false})") << false << "";
        // The parse failure goes into the map but nothing is printed, hence the empty console
        // column beside a message that is a prefix.
        QTest::newRow("ack, not JSON") << ack << 200 << QByteArray("x")
                                       << QByteArray(R"({"success":false,"message":"网络错误: FormatException: "})")
                                       << true << "";

        const QString snooze = QStringLiteral("snoozeReminderV2");
        QTest::newRow("snooze passes the reply on")
            << snooze << 200 << QByteArray(R"({"success":true,"message":"已延迟"})")
            << QByteArray(R"({"success":true,"message":"已延迟"})") << false << "";
        QTest::newRow("snooze refused") << snooze << 500 << QByteArray(R"({"message":"x"})")
                                        << QByteArray(R"({"success":false,"message":"延迟提醒失败"})") << false << "";
    }

    void answersWithResultMaps()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(bool, messageIsPrefix);
        QFETCH(QString, consoleLine);
        m_fx->route("POST", pathOf(call), ScriptedResponse::json(status, body));
        QJsonObject result;
        const QString printed = captureConsole([&] { result = awaitTask(mapCall(*m_fx->api, call)); });
        QJsonObject want = object(expected);
        // The message is checked by its start and then removed from both maps, so the comparison
        // below still covers the other keys exactly, including keys that should not be there.
        if (messageIsPrefix) {
            const QString message = result.value(QStringLiteral("message")).toString();
            QVERIFY2(message.startsWith(want.value(QStringLiteral("message")).toString()), qPrintable(message));
            result.remove(QStringLiteral("message"));
            want.remove(QStringLiteral("message"));
        }
        QCOMPARE(result, want);
        // "失败: " is the part shared by the failure lines in the table, such as "创建好友提醒失败: ". A row
        // with no expected line must print none of them.
        if (consoleLine.isEmpty())
            QVERIFY2(!printed.contains(QStringLiteral("失败: ")), qPrintable(printed));
        else
            QVERIFY2(printed.contains(consoleLine), qPrintable(printed));
    }

    void decodesAckAndSnoozeByCharset_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // a failure's message starts with "网络错误: "

        // Head and tail are plain ASCII, so the message bytes between them can be in whatever
        // character set the row declares.
        const QByteArray head = "{\"success\":true,\"message\":\"";
        const QByteArray tail = "\"}";
        // These four bytes are not valid UTF-8, so a decoder that ignored the declared GBK could
        // not arrive at the expected text.
        const QByteArray gbkNihao = "\xC4\xE3\xBA\xC3"; // 你好
        const QString ack = QStringLiteral("recordReminderAck");
        const QString snooze = QStringLiteral("snoozeReminderV2");
        QTest::newRow("JSON without charset is UTF-8")
            << ack << QByteArray("application/json") << head + QStringLiteral("已记录").toUtf8() + tail << "已记录";
        QTest::newRow("GBK") << snooze << QByteArray("application/json; charset=GBK") << head + gbkNihao + tail
                             << "你好";
        QTest::newRow("GBK quoted, lower case")
            << snooze << QByteArray("application/json;charset=\"gbk\"") << head + gbkNihao + tail << "你好";
        // The byte E9 is é in Latin-1 and would be an incomplete sequence in UTF-8, so this row
        // shows that the default depends on the content type.
        QTest::newRow("other type without charset is Latin-1")
            << snooze << QByteArray("text/plain") << head + "caf\xE9" + tail << "café";
        QTest::newRow("no type at all is Latin-1") << ack << QByteArray() << head + "caf\xE9" + tail << "café";
        // The parameter name is matched without regard to case. C3 A9 is one é in UTF-8; read as
        // Latin-1 it would give two characters.
        QTest::newRow("other type with UTF-8")
            << ack << QByteArray("text/plain; Charset=utf-8") << head + "caf\xC3\xA9" + tail << "café";
        QTest::newRow("unknown charset") << ack << QByteArray("application/json; charset=x-unknown")
                                         << head + "ok" + tail
                                         << R"(网络错误: FormatException: Unsupported encoding "x-unknown".)";
        // FF and FE do not occur in valid UTF-8. The call must report this and not put replacement
        // characters into the message.
        QTest::newRow("bytes not valid in the charset") << snooze << QByteArray("application/json; charset=utf-8")
                                                        << head + "\xFF\xFE" + tail << "网络错误: FormatException: ";
    }

    void decodesAckAndSnoozeByCharset()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ScriptedResponse response = ScriptedResponse::json(200, body);
        // Replaces the type set by json(), which is how a row can declare another character set or
        // none.
        response.contentType = contentType;
        m_fx->route("POST", pathOf(call), response);
        const QJsonObject result = awaitTask(mapCall(*m_fx->api, call));
        const QString got = result.value(QStringLiteral("message")).toString();
        // The expected text itself tells the failing rows from the others. Failures are compared
        // by their start, since parser detail may follow; decoded messages must match in full.
        if (message.startsWith(QStringLiteral("网络错误: "))) {
            QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(false));
            QVERIFY2(got.startsWith(message), qPrintable(got));
        } else {
            QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(true));
            QCOMPARE(got, message);
        }
    }

    void otherCallsReadUtf8WhateverTheCharset()
    {
        ScriptedResponse response =
            ScriptedResponse::json(200, QStringLiteral(R"({"success":true,"message":"已确认"})").toUtf8());
        // The body is UTF-8 although Latin-1 is declared. If this call obeyed the header, the
        // three characters of "已确认" would come out as nine, one for each byte.
        response.contentType = "application/json; charset=ISO-8859-1";
        m_fx->route("POST", pathOf(QStringLiteral("confirmPersonalReminder")), response);
        const QJsonObject result = awaitTask(m_fx->api->confirmPersonalReminder(3));
        QCOMPARE(result.value(QStringLiteral("message")).toString(), QStringLiteral("已确认"));
    }
};

// Starts a core application without a GUI, which supplies the event loop for the network calls.
// The .moc include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestReminderCalls)
#include "tst_reminder_calls.moc"
