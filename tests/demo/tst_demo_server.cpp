// The demo server driven by the client's own ApiService and WebSocketService,
// so the demo cannot drift from the calls the client speaks: sign-in, the
// profile and settings, the canned assistant's replies (a detected reminder,
// a category's list), the reminder calls, the socket's sign-in and heartbeat,
// a reminder pushed at its time, and friends with their private chat. The demo runs on a fake clock; nothing sleeps.

#include "await_task.h"
#include "chat/message_classifier.h"
#include "core/api_service.h"
#include "core/chat_records.h"
#include "core/websocket_service.h"
#include "demo_server.h"
#include "fakes.h"
#include "platform/downloader.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Friday 2025-03-07 10:00 on the machine's own clock, as the demo reads it.
qint64 startOfTest()
{
    // A QDateTime built without a zone is local time, so texts such as "2025-03-07 10:02" in the
    // tests hold whatever zone the machine is set to.
    return QDateTime(QDate(2025, 3, 7), QTime(10, 0)).toMSecsSinceEpoch();
}

std::optional<QJsonObject> reminderWithId(const QList<QJsonObject> &reminders, qint64 id)
{
    // A record without an "id" reads as 0 here, so it cannot match the positive ids the tests look
    // for. An absent reminder gives nullopt, which lets the same helper prove both that one was
    // stored and that one was deleted.
    for (const QJsonObject &reminder : reminders) {
        if (reminder.value(QStringLiteral("id")).toInteger() == id)
            return reminder;
    }
    return std::nullopt;
}

// Ids the demo pushed, as its own signal reports them: synchronous, so a test
// can tell that nothing was pushed without waiting.
QList<qint64> pushedIds(const QSignalSpy &spy)
{
    // Each spy entry is the argument list of one emission, and the reminder's id is its first
    // argument. The order of the pushes is kept.
    QList<qint64> ids;
    for (const QList<QVariant> &arguments : spy)
        ids << arguments.at(0).toLongLong();
    return ids;
}

// The order of the records is kept, so comparing the result also checks how the demo sorts. A
// record without the key adds an empty string instead of being skipped, which makes a wrong key
// show up as a mismatch. Friends carry "friend_username", while requests and search results carry
// "username".
QStringList namesIn(const QList<QJsonObject> &records, const QString &key)
{
    QStringList names;
    for (const QJsonObject &record : records)
        names << record.value(key).toString();
    return names;
}

} // namespace

// Each test gets its own DemoServer on a fake clock and a real ApiService pointed at it, so
// requests go through actual HTTP and socket traffic while reminder and reply times are moved by
// hand. Calls are awaited with awaitTask(), and failureOf() turns an expected failure into the
// text to compare. Waits with a 5000 ms limit are for the network only; anything that depends on
// the demo's time needs demoClock->advance(), and due reminders also need pushDueReminders().
class DemoServerTest : public QObject
{
    Q_OBJECT

    // Declared in this order so the client goes before the server.
    std::unique_ptr<FakeClock> demoClock;
    // Holds a plain pointer to demoClock, so the clock has to exist before the server is made and
    // outlive it.
    std::unique_ptr<DemoServer> server;
    // Shared with the client, so a test can put a token straight into its entries and have the
    // client load it as a saved one.
    std::shared_ptr<FakeCredentialStore> credentials;
    std::shared_ptr<MemoryPreferenceStore> preferences;
    // The client's time is separate from the demo's: advancing demoClock makes reminders due
    // without moving this one.
    FakeClock clientClock;
    std::unique_ptr<ApiService> api;

    // Read from the current server at each call, because seededFilesAreNotFromTheFuture() replaces
    // the server during a test. HTTP calls go below "/ai"; the bare sockets in socketSignIn()
    // start from the base URL without it.
    ServerAddress address() const { return ServerAddress{QUrl(server->baseUrl().toString() + QStringLiteral("/ai"))}; }

    // A new client shares the credential and preference stores with the old one but starts without
    // a token in memory. The server must be listening first, since the address is taken from it.
    std::unique_ptr<ApiService> makeApi()
    {
        return std::make_unique<ApiService>(ApiService::Setup{address(), credentials, preferences, &clientClock});
    }

    // Besides returning the user, this leaves the token in api, so the calls that follow are
    // authorised. Calling it while another account is signed in switches back to the demo user, as
    // registrationPasswordsAndDeletion() does.
    User signInAsDemo()
    {
        return awaitTask(
            api->login(QString::fromLatin1(DemoServer::kUsername), QString::fromLatin1(DemoServer::kPassword)));
    }

private slots:
    void init()
    {
        // The order matters: the server takes a pointer to the clock, and the client takes its
        // address from a server that is already listening.
        demoClock = std::make_unique<FakeClock>(startOfTest());
        // No tick: reminders fall due only when a test moves the clock and asks.
        server = std::make_unique<DemoServer>(DemoServer::Setup{demoClock.get(), 0ms});
        // Qt Test does not run the test function when init() fails, so no test goes on to speak to
        // a server that could not listen.
        QVERIFY(server->listen());
        credentials = std::make_shared<FakeCredentialStore>();
        preferences = std::make_shared<MemoryPreferenceStore>();
        api = makeApi();
    }

    void cleanup()
    {
        // The reverse of init(): the client goes while its server still exists, and the clock goes
        // last because the server points to it.
        api.reset();
        server.reset();
        demoClock.reset();
    }

    // A wrong password and an unknown name give the same text, so the answer does not tell whether
    // the name exists. An empty password is reported differently, as missing input.
    void signIn_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("failure"); // empty: signed in

        QTest::newRow("the seeded user") << "demo"
                                         << "demo1234"
                                         << "";
        QTest::newRow("wrong password") << "demo"
                                        << "demo12345"
                                        << "Exception: 用户名或密码错误";
        // Differs from the seeded password only in case, so a comparison that ignored case would
        // let this row sign in.
        QTest::newRow("password in other case") << "demo"
                                                << "DEMO1234"
                                                << "Exception: 用户名或密码错误";
        QTest::newRow("unknown user") << "nobody"
                                      << "demo1234"
                                      << "Exception: 用户名或密码错误";
        QTest::newRow("no password") << "demo"
                                     << ""
                                     << "Exception: 请输入用户名和密码";
    }

    void signIn()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, failure);

        if (!failure.isEmpty()) {
            // A refused sign-in must leave the client without a token, otherwise later calls would
            // go out as if signed in.
            QCOMPARE(failureOf(api->login(username, password)), failure);
            QVERIFY(!api->token());
            return;
        }
        const User user = awaitTask(api->login(username, password));
        // The seeded user's id is 1, and socketSignIn_data() relies on that number.
        QCOMPARE(user.id, std::optional<qint64>(1));
        QCOMPARE(user.username, QStringLiteral("demo"));
        QVERIFY(!user.token.isEmpty());
        QCOMPARE(api->token(), std::optional<QString>(user.token));

        // This call is authorised by the token just stored, so it shows that the demo accepts what
        // it issued and that the token leads back to the same user.
        const User profile = awaitTask(api->getUserProfile());
        QCOMPARE(profile.id, user.id);
        QCOMPARE(profile.username, user.username);
        QCOMPARE(profile.email, std::optional<QString>(QStringLiteral("demo@example.org")));
        QCOMPARE(profile.theme, std::optional<QString>(QStringLiteral("light")));

        // The settings arrive wrapped: "success" at the top and the values under "settings", so a
        // value needs two lookups.
        const QJsonObject settings = awaitTask(api->getUserSettings());
        QCOMPARE(settings.value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(settings.value(QStringLiteral("settings")).toObject().value(QStringLiteral("reminder_sound_type")),
                 QJsonValue(QStringLiteral("default")));
    }

    // Every authorised call is refused without a token the demo issued and still honours.
    void callsNeedALiveToken_data()
    {
        QTest::addColumn<QString>("token"); // "none", "forged" or "signed out"
        QTest::newRow("no token") << "none";
        QTest::newRow("forged token") << "forged";
        QTest::newRow("signed-out token") << "signed out";
    }

    // The token is prepared according to the row, then the same four calls are tried. The "no
    // token" row matches neither branch and uses the client as init() left it.
    void callsNeedALiveToken()
    {
        QFETCH(QString, token);

        if (token == QLatin1String("forged")) {
            credentials->entries.insert(QStringLiteral("auth_token"), QStringLiteral("0123456789abcdef"));
            // Loading succeeds even for a token the demo never issued. The refusal comes from the
            // server, on the calls below.
            QVERIFY(awaitTask(api->loadSavedToken()));
        } else if (token == QLatin1String("signed out")) {
            // The token is copied before logout() and put back into the store afterwards, then
            // loaded by a new client with nothing left in memory. What is tested is therefore the
            // demo forgetting the token, not the client dropping it.
            const QString issued = signInAsDemo().token;
            awaitTask(api->logout());
            credentials->entries.insert(QStringLiteral("auth_token"), issued);
            api = makeApi();
            QVERIFY(awaitTask(api->loadSavedToken()));
        }
        // These three calls fail with an exception whose text has a second "Exception:" inside,
        // from the client's wrapping of the server's failure. getUserSettings() below reports the
        // same refusal differently, as an object with "success" false.
        QCOMPARE(failureOf(api->getUserProfile()), QStringLiteral("Exception: 网络错误: Exception: 获取用户信息失败"));
        QCOMPARE(failureOf(api->sendMessage(QStringLiteral("你好"))),
                 QStringLiteral("Exception: 网络错误: Exception: 未登录或登录已过期"));
        QCOMPARE(failureOf(api->getReminders()), QStringLiteral("Exception: 网络错误: Exception: 获取提醒失败"));
        QCOMPARE(awaitTask(api->getUserSettings()).value(QStringLiteral("success")), QJsonValue(false));
    }

    // Now is Friday 2025-03-07 10:00.
    void chatDetectsReminder_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("remindTime");
        QTest::addColumn<QString>("repeatType");

        // The content keeps only what is to be done: day, hour and "提醒我" are removed. "下午" moves
        // three o'clock to 15:00, and "明天" moves the 7th to the 8th.
        QTest::newRow("tomorrow afternoon") << "明天下午三点开会"
                                            << "开会"
                                            << "2025-03-08 15:00"
                                            << "once";
        // "晚上" adds twelve to a digit hour just as it does to a Chinese one: 8 becomes 20:00,
        // still ahead of 10:00, so the date stays the 7th.
        QTest::newRow("tonight, Arabic hour") << "今天晚上8点吃药"
                                              << "吃药"
                                              << "2025-03-07 20:00"
                                              << "once";
        QTest::newRow("minutes from now") << "10分钟后提醒我喝水"
                                          << "喝水"
                                          << "2025-03-07 10:10"
                                          << "once";
        // "两" counts as two here, so 10:00 becomes 12:00.
        QTest::newRow("hours from now") << "两小时后开会"
                                        << "开会"
                                        << "2025-03-07 12:00"
                                        << "once";
        QTest::newRow("half an hour") << "半小时后提醒我出门"
                                      << "出门"
                                      << "2025-03-07 10:30"
                                      << "once";
        // "后天" is two days on, from the 7th to the 9th, and "半" after the hour means thirty
        // minutes: 九点半 is 09:30.
        QTest::newRow("day after tomorrow, half past") << "后天上午九点半交报告"
                                                       << "交报告"
                                                       << "2025-03-09 09:30"
                                                       << "once";
        // "明早" gives the day and the part of the day in one word, and "一刻" is fifteen minutes,
        // hence 07:15 on the 8th. "叫我" is removed from the content as "提醒我" is.
        QTest::newRow("a quarter past") << "明早七点一刻叫我起床"
                                        << "起床"
                                        << "2025-03-08 07:15"
                                        << "once";
        // A compound Chinese number, 二十五, has to be read as 25 and not as its separate digits.
        QTest::newRow("minutes in Chinese") << "下午三点二十五分提醒我取快递"
                                            << "取快递"
                                            << "2025-03-07 15:25"
                                            << "once";
        // "中午" with 1 must give 13:00. Left as 01:00 it would already be over at 10:00.
        QTest::newRow("noon hour") << "中午1点提醒我吃饭"
                                   << "吃饭"
                                   << "2025-03-07 13:00"
                                   << "once";
        // The request words come before the time here, so neither may be assumed to open the
        // sentence.
        QTest::newRow("colon time") << "提醒我15:30开会"
                                    << "开会"
                                    << "2025-03-07 15:30"
                                    << "once";
        // 08:00 is over at 10:00 and no day was named, so the reminder moves to the 8th. With "今天"
        // in front, the same hour is refused instead; see chatWithoutReminder_data().
        QTest::newRow("a past hour without a day is tomorrow's") << "早上8点跑步"
                                                                 << "跑步"
                                                                 << "2025-03-08 08:00"
                                                                 << "once";
        // 22:00 is still ahead on the 7th, so the first occurrence is today and not tomorrow. This
        // is the one row here whose recurrence is not "once".
        QTest::newRow("every day") << "每天晚上十点提醒我吃维生素"
                                   << "吃维生素"
                                   << "2025-03-07 22:00"
                                   << "daily";
    }

    // Asked in the middle of a minute, "N分钟后" falls on the next whole
    // minute past it: never sooner than asked, as a snooze of an hour.
    void minutesFromNowAreNeverSooner_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("remindTime");
        QTest::newRow("two minutes") << "2分钟后提醒我喝水"
                                     << "2025-03-07 10:03";
        QTest::newRow("half an hour") << "半小时后提醒我出门"
                                      << "2025-03-07 10:31";
    }

    void minutesFromNowAreNeverSooner()
    {
        QFETCH(QString, message);
        QFETCH(QString, remindTime);
        // At 10:00:30 two minutes end at 10:02:30. Cutting off the seconds would give 10:02, only
        // ninety seconds away, so the expected time is 10:03. Half an hour likewise ends at
        // 10:30:30 and becomes 10:31.
        demoClock->advance(30'000); // 10:00:30
        signInAsDemo();
        const ChatResponse reply = awaitTask(api->sendMessage(message));
        // The optional is tested before its size, since reading through an empty one would be
        // undefined. The && gives that order.
        QVERIFY(reply.detectedReminders && reply.detectedReminders->size() == 1);
        QCOMPARE(reply.detectedReminders->constFirst().remindTime, remindTime);
    }

    // Started before eight in the morning, the demo's files are all from
    // before now; one is from earlier that day.
    void seededFilesAreNotFromTheFuture()
    {
        // init() has already started a server at 10:00. It is taken down before its clock is
        // replaced, because it still points to the old one.
        api.reset();
        server.reset();
        demoClock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 3, 7), QTime(6, 30)).toMSecsSinceEpoch());
        server = std::make_unique<DemoServer>(DemoServer::Setup{demoClock.get(), 0ms});
        QVERIFY(server->listen());
        // The new server has its own base URL, so the client has to be built again after listen().
        api = makeApi();
        signInAsDemo();
        // The comparison below is between texts. It orders them by time because the year comes
        // first and each field has a fixed width.
        const QString now = QStringLiteral("2025-03-07 06:30:00");
        for (const QJsonValue &file : awaitTask(api->getFiles())) {
            const QString created = file.toObject().value(QStringLiteral("created_at")).toString();
            QVERIFY2(created <= now, qPrintable(created));
        }
        // Even at 06:30 one seeded file must count as today's, so moving them all to earlier days
        // would not pass.
        QCOMPARE(awaitTask(api->getFileStats()).value(QStringLiteral("today_uploads")).toInteger(), 1);
    }

    // The reply carries the reminder, and the reminder is the user's from then on.
    void chatDetectsReminder()
    {
        QFETCH(QString, message);
        QFETCH(QString, content);
        QFETCH(QString, remindTime);
        QFETCH(QString, repeatType);

        signInAsDemo();
        const ChatResponse reply = awaitTask(api->sendMessage(message));
        // The answer in words names the same task as the structured reminder beside it.
        QVERIFY(reply.response.contains(content));
        QVERIFY(reply.detectedReminders);
        QCOMPARE(reply.detectedReminders->size(), 1);
        const DetectedReminder &detected = reply.detectedReminders->constFirst();
        QCOMPARE(detected.content, content);
        QCOMPARE(detected.remindTime, remindTime);
        // The two forms differ: a chat reply leaves the recurrence empty for a one-off reminder,
        // while the stored record below says "once". A repeating one has the same word in both,
        // such as "daily".
        QCOMPARE(detected.recurrence,
                 repeatType == QLatin1String("once") ? std::optional<QString>() : std::optional<QString>(repeatType));
        QVERIFY(detected.id);

        // The id from the reply is looked up in the reminder list, so the reply must refer to a
        // reminder that was really stored and not only describe one.
        const std::optional<QJsonObject> stored = reminderWithId(awaitTask(api->getReminders()), *detected.id);
        QVERIFY(stored);
        QCOMPARE(stored->value(QStringLiteral("content")).toString(), content);
        QCOMPARE(stored->value(QStringLiteral("remind_time")).toString(), remindTime);
        QCOMPARE(stored->value(QStringLiteral("repeat_type")).toString(), repeatType);
    }

    void chatWithoutReminder_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("replyPart");

        QTest::newRow("greeting") << "你好"
                                  << "演示服务器里的助理";
        // "一点" can also mean "a little". Without a reminder sense the message gets the general
        // reply, which quotes it back.
        QTest::newRow("一点 is not one o'clock") << "我有一点累"
                                                 << "收到：「我有一点累」";
        // Because "今天" names the day, the hour is not moved to tomorrow as it is in the row "a
        // past hour without a day is tomorrow's". The user is told instead.
        QTest::newRow("a time of today that is over") << "今天早上8点跑步"
                                                      << "这个时间已经过去了";
        QTest::newRow("a reminder without a time") << "提醒我开会"
                                                   << "请告诉我具体时间";
    }

    void chatWithoutReminder()
    {
        QFETCH(QString, message);
        QFETCH(QString, replyPart);

        signInAsDemo();
        // Counted before the message, so the check at the end does not depend on how many
        // reminders the demo starts with.
        const qsizetype before = awaitTask(api->getReminders()).size();
        const ChatResponse reply = awaitTask(api->sendMessage(message));
        QVERIFY2(reply.response.contains(replyPart), qPrintable(reply.response));
        QVERIFY(!reply.detectedReminders);
        QCOMPARE(awaitTask(api->getReminders()).size(), before);
    }

    // A quick button's name gets a reply the chat page draws as that category's list.
    void categoryReply_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<BubbleContent::Kind>("kind");

        // The demo starts with open items under 工作 and none under 学习, so the two rows cover a
        // filled and an empty list.
        QTest::newRow("pending items") << "工作" << BubbleContent::Kind::LiveCategoryList;
        QTest::newRow("nothing pending") << "学习" << BubbleContent::Kind::EmptyCategoryList;
    }

    void categoryReply()
    {
        QFETCH(QString, name);
        QFETCH(BubbleContent::Kind, kind);

        signInAsDemo();
        const ChatResponse reply = awaitTask(api->sendMessage(name));
        // The classifier gets the fields of the reply that the chat needs: the text, the
        // empty-list mark, the subcategory name and the added action. Using the client's own
        // classifier means that a change in the demo's wording fails here if the chat would stop
        // showing a list.
        ChatMessage message;
        message.text = reply.response;
        message.emptyList = reply.emptyList;
        message.subcategoryName = reply.subcategoryName;
        message.addAction = reply.addAction;
        const BubbleContent content = classifyMessage(message);
        QCOMPARE(content.kind, kind);
        QCOMPARE(content.category, name);
    }

    void snooze_data()
    {
        QTest::addColumn<QString>("snoozeType");
        QTest::addColumn<QString>("repeatType");
        QTest::addColumn<QString>("listedTime"); // the reminder's time in the list afterwards

        // A one-off reminder takes the new time; a repeating one keeps its own.
        QTest::newRow("an hour, once") << "minutes"
                                       << "once"
                                       << "2025-03-07 11:00";
        // The time of day is the reminder's own, not the present one: 18:30 on the 7th becomes
        // 18:30 on the 8th, although it is snoozed at 10:00.
        QTest::newRow("tomorrow, once") << "tomorrow_same_time"
                                        << "once"
                                        << "2025-03-08 18:30";
        QTest::newRow("an hour, daily") << "minutes"
                                        << "daily"
                                        << "2025-03-07 18:30";
    }

    void snooze()
    {
        QFETCH(QString, snoozeType);
        QFETCH(QString, repeatType);
        QFETCH(QString, listedTime);

        signInAsDemo();
        const std::optional<qint64> id =
            awaitTask(api->addReminder(QStringLiteral("交电费"), QStringLiteral("2025-03-07 18:30"), repeatType));
        // Checked before the id is used, as the calls below dereference the optional.
        QVERIFY(id);
        const std::optional<QJsonObject> added = reminderWithId(awaitTask(api->getReminders()), *id);
        QVERIFY(added);
        QCOMPARE(added->value(QStringLiteral("content")).toString(), QStringLiteral("交电费"));
        QCOMPARE(added->value(QStringLiteral("triggered")), QJsonValue(false));

        // The acknowledgement is accepted before the reminder has fallen due, and it does not
        // stand in the way of the snooze.
        QCOMPARE(awaitTask(api->recordReminderAck(*id)).value(QStringLiteral("success")), QJsonValue(true));
        // "minutes" counts an hour from now and not from the reminder's time: at 10:00 a one-off
        // reminder for 18:30 moves to 11:00, not to 19:30.
        const QJsonObject snoozed = awaitTask(api->snoozeReminderV2(*id, snoozeType));
        QCOMPARE(snoozed.value(QStringLiteral("success")), QJsonValue(true));
        // The success carries a text as well, which must not be empty.
        QVERIFY(!snoozed.value(QStringLiteral("message")).toString().isEmpty());
        const std::optional<QJsonObject> listed = reminderWithId(awaitTask(api->getReminders()), *id);
        QVERIFY(listed);
        QCOMPARE(listed->value(QStringLiteral("remind_time")).toString(), listedTime);
    }

    void reminderCallsRefuseWhatIsNotThere()
    {
        signInAsDemo();
        // "明天" alone is no date and time, so the reminder is refused. Adding fails with an
        // exception; the calls below report an unknown id as an object with "success" false.
        QCOMPARE(failureOf(api->addReminder(QStringLiteral("交电费"), QStringLiteral("明天"), QStringLiteral("once"))),
                 QStringLiteral("Exception: 网络错误: Exception: 添加提醒失败"));
        // The whole object is compared, so an extra field would fail the test as well as a changed
        // text.
        QCOMPARE(awaitTask(api->snoozeReminderV2(999, QStringLiteral("minutes"))),
                 (QJsonObject{{QStringLiteral("success"), false},
                              {QStringLiteral("message"), QStringLiteral("延迟提醒失败")}}));
        QCOMPARE(awaitTask(api->recordReminderAck(999)), (QJsonObject{{QStringLiteral("success"), false}}));
        QCOMPARE(awaitTask(api->confirmPersonalReminder(999)).value(QStringLiteral("success")), QJsonValue(false));
    }

    void chatRemindersAreEditedDeletedAndSetForFriends()
    {
        signInAsDemo();
        const std::optional<qint64> id =
            awaitTask(api->addReminder(QStringLiteral("交电费"), QStringLiteral("2025-03-07 18:30"), "once"));
        QVERIFY(id);
        // Here the content comes first and the id second, unlike the snooze call. One call
        // replaces the text, the time and the recurrence together.
        awaitTask(api->updateReminder(QStringLiteral("交水费"), *id, QStringLiteral("2025-03-08 09:00"), "weekly"));
        const std::optional<QJsonObject> changed = reminderWithId(awaitTask(api->getReminders()), *id);
        QVERIFY(changed);
        QCOMPARE(changed->value(QStringLiteral("content")).toString(), QStringLiteral("交水费"));
        QCOMPARE(changed->value(QStringLiteral("remind_time")).toString(), QStringLiteral("2025-03-08 09:00"));
        QCOMPARE(changed->value(QStringLiteral("repeat_type")).toString(), QStringLiteral("weekly"));
        awaitTask(api->deleteReminder(*id));
        // The list is fetched again after each change, so the checks read what the server holds
        // and not a copy kept by the test.
        QVERIFY(!reminderWithId(awaitTask(api->getReminders()), *id));
        QVERIFY(!failureOf(api->deleteReminder(*id)).isEmpty());

        // A friend (小红, 2) gets it; someone who is not one (王五's request is pending) does not.
        const QJsonObject sent = awaitTask(
            api->createFriendReminder(QStringLiteral("开会"), 2, QStringLiteral("2025-03-07 08:05"), "daily"));
        // 08:05 is already over at 10:00, and the demo still takes it for a daily reminder. The id
        // it returns is a JSON number, which Qt reports as a double.
        QCOMPARE(sent.value(QStringLiteral("success")), QJsonValue(true));
        QVERIFY(sent.value(QStringLiteral("reminder_id")).isDouble());
        const QJsonObject refused = awaitTask(
            api->createFriendReminder(QStringLiteral("开会"), 999, QStringLiteral("2025-03-07 08:05"), "once"));
        QCOMPARE(refused.value(QStringLiteral("success")), QJsonValue(false));
    }

    void filesAreListedUploadedDownloadedAndDeleted()
    {
        signInAsDemo();
        const QJsonArray seeded = awaitTask(api->getFiles());
        // The later counts build on these five: six after the upload, five again after the
        // deletion.
        QCOMPARE(seeded.size(), 5);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("笔记.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("demo notes");
        // Closing writes out the buffered bytes. uploadFile() opens the file by its path, so
        // without this it might read an empty one.
        file.close();
        const QJsonObject uploaded = awaitTask(api->uploadFile(path, QStringLiteral("备忘"), [](qint64, qint64) {}));
        const qint64 id = uploaded.value(QStringLiteral("file")).toObject().value(QStringLiteral("id")).toInteger();

        // The newest file comes first in the list, so the upload is found at index 0. Its MIME
        // type must be text/plain, for a name that ends in .txt.
        const QJsonObject newest = awaitTask(api->getFiles()).at(0).toObject();
        QCOMPARE(newest.value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(newest.value(QStringLiteral("original_name")).toString(), QStringLiteral("笔记.txt"));
        QCOMPARE(newest.value(QStringLiteral("mime_type")).toString(), QStringLiteral("text/plain"));
        QCOMPARE(newest.value(QStringLiteral("description")).toString(), QStringLiteral("备忘"));
        const QJsonObject stats = awaitTask(api->getFileStats());
        QCOMPARE(stats.value(QStringLiteral("total_files")).toInteger(), 6);
        QCOMPARE(stats.value(QStringLiteral("today_uploads")).toInteger(), 2); // one seeded today, and this one

        HttpDownloader downloader;
        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        // The downloader is given nothing but the address and a target path, so the address by
        // itself has to be enough to fetch the file.
        awaitTask(downloader.download(QUrl(api->fileDownloadUrl(id)), copy));
        QFile downloaded(copy);
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), QByteArray("demo notes"));

        awaitTask(api->deleteFile(id));
        QCOMPARE(awaitTask(api->getFiles()).size(), 5);
        // Deleting the same id again is an error with the server's own text, not a silent success.
        QCOMPARE(failureOf(api->deleteFile(id)), QStringLiteral("Exception: 网络错误: Exception: 文件不存在"));
    }

    // The socket's own frames, spoken by a bare socket: the sign-in is checked and the heartbeat answered.
    void socketSignIn_data()
    {
        // Each refused row differs from the accepted one in a single point: the token, the user id
        // or the path. The reason for the refusal is then known without a message from the server.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("issuedToken");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("the user's id and token") << "/ws"
                                                 << "1" << true << true;
        QTest::newRow("a token the demo never issued") << "/ws"
                                                       << "1" << false << false;
        QTest::newRow("another user's id") << "/ws"
                                           << "2" << true << false;
        QTest::newRow("another path") << "/socket"
                                      << "1" << true << false;
    }

    void socketSignIn()
    {
        QFETCH(QString, path);
        QFETCH(QString, userId);
        QFETCH(bool, issuedToken);
        QFETCH(bool, accepted);

        // Only the rows that need an issued token sign in. For the row with user id 2 the token is
        // real but belongs to user 1, so the demo has to check that the two go together.
        const QString token = issuedToken ? signInAsDemo().token : QStringLiteral("0123456789abcdef");
        QWebSocket socket;
        QStringList types;
        // Kept apart from the socket's state, because a refused socket may open and close again
        // between two looks at that state.
        bool closed = false;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&types](const QString &frame) {
            types << QJsonDocument::fromJson(frame.toUtf8()).object().value(QStringLiteral("type")).toString();
        });
        connect(&socket, &QWebSocket::disconnected, this, [&closed] { closed = true; });
        QUrl url = server->baseUrl();
        // The base URL is an HTTP address. The socket uses the same host and port with the ws
        // scheme and the row's path.
        url.setScheme(QStringLiteral("ws"));
        url.setPath(path);
        socket.open(url);
        // A socket on another path is closed as soon as it is open.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState || closed, 5000);
        const QJsonObject auth{{QStringLiteral("type"), QStringLiteral("auth")},
                               {QStringLiteral("user_id"), userId},
                               {QStringLiteral("token"), token}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(auth).toJson(QJsonDocument::Compact)));
        // Sent straight after the sign-in without waiting for its answer. In the accepted case the
        // replies must keep that order, "connected" then "pong"; in the refused case the ping
        // shows that the heartbeat is not answered either.
        socket.sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
        if (accepted) {
            QTRY_COMPARE_WITH_TIMEOUT(types, (QStringList{QStringLiteral("connected"), QStringLiteral("pong")}), 5000);
            QVERIFY(!closed);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
            // The code tells a deliberate refusal from a connection that merely broke off.
            QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
            QVERIFY(!types.contains(QStringLiteral("connected")));
            QVERIFY(!types.contains(QStringLiteral("pong")));
        }
    }

    // The client's socket gets the "reminder" event when the reminder falls
    // due, and a daily one again a day later.
    void dueReminderIsPushed_data()
    {
        QTest::addColumn<QString>("repeatType");
        QTest::addColumn<QString>("nextDayTime"); // empty: not pushed again

        QTest::newRow("once") << "once"
                              << "";
        QTest::newRow("daily") << "daily"
                               << "2025-03-08 10:02";
    }

    void dueReminderIsPushed()
    {
        QFETCH(QString, repeatType);
        QFETCH(QString, nextDayTime);

        const User user = signInAsDemo();
        const std::optional<qint64> id =
            awaitTask(api->addReminder(QStringLiteral("喝水"), QStringLiteral("2025-03-07 10:02"), repeatType));
        QVERIFY(id);

        WebSocketService socket(WebSocketService::Setup{address(), preferences, nullptr, {}});
        // The spies are attached before connectTo(), so no signal can be missed between connecting
        // and listening for it.
        QSignalSpy received(&socket, &WebSocketService::reminderReceived);
        QSignalSpy signedIn(server.get(), &DemoServer::socketSignedIn);
        QSignalSpy pushed(server.get(), &DemoServer::reminderPushed);
        socket.connectTo(QString::number(*user.id), user.token);
        // The push needs a socket that has signed in, so the clock stays still until the server
        // itself reports the sign-in. connectTo() only starts the connection.
        QVERIFY(signedIn.wait(5000));

        demoClock->advance(60'000);
        // The server was made with a tick of 0 ms, so moving the clock alone pushes nothing and
        // the test has to ask. It is 10:01 now, one minute before the reminder.
        server->pushDueReminders();
        QVERIFY(!pushedIds(pushed).contains(*id));

        demoClock->advance(60'000);
        server->pushDueReminders();
        // At 10:02 the reminder is due exactly, so the moment itself counts. The full comparison
        // also shows that nothing else was pushed and that this one was pushed once.
        QCOMPARE(pushedIds(pushed), QList<qint64>{*id});
        QCOMPARE(pushed.constFirst().at(1).toInt(), 1);
        // The server's spy has already seen the push, but the client gets it through a real
        // socket, so the event loop must run before its signal arrives.
        QVERIFY(received.wait(5000));
        const QJsonObject event = received.constFirst().at(0).toJsonObject();
        QCOMPARE(event.value(QStringLiteral("id")).toInteger(), *id);
        QCOMPARE(event.value(QStringLiteral("content")).toString(), QStringLiteral("喝水"));
        QCOMPARE(event.value(QStringLiteral("remind_time")).toString(), QStringLiteral("2025-03-07 10:02"));

        // Pushed, so waiting for the user's confirmation.
        QVERIFY(reminderWithId(awaitTask(api->getUnconfirmedPersonalReminders()), *id));
        // Confirming takes the reminder off the unconfirmed list, which is read again to show it.
        QCOMPARE(awaitTask(api->confirmPersonalReminder(*id)).value(QStringLiteral("success")), QJsonValue(true));
        QVERIFY(!reminderWithId(awaitTask(api->getUnconfirmedPersonalReminders()), *id));
        // Confirmed, a one-off reminder no longer counts as one to come.
        const std::optional<QJsonObject> confirmed = reminderWithId(awaitTask(api->getReminders()), *id);
        QVERIFY(confirmed);
        // A daily reminder still has its next day ahead, so "triggered" stays false after the
        // confirmation. A one-off reminder has nothing left and becomes true.
        QCOMPARE(confirmed->value(QStringLiteral("triggered")).toBool(), repeatType == QLatin1String("once"));

        // Both spies are emptied so that the first day's push cannot satisfy the checks for the
        // second.
        received.clear();
        pushed.clear();
        // Exactly one day, 86,400,000 ms, which still fits an int. The clock now stands at 10:02
        // on the 8th, the moment a daily reminder is due again.
        demoClock->advance(24 * 3600 * 1000);
        server->pushDueReminders();
        if (nextDayTime.isEmpty()) {
            // Other reminders may fall due within a whole day, so the pushed ids are searched for
            // this one instead of being compared as a list.
            QVERIFY(!pushedIds(pushed).contains(*id));
            return;
        }
        QVERIFY(pushedIds(pushed).contains(*id));
        // Several events may arrive one after another, so the check repeats over everything
        // received until one has both this id and the next day's time. Matching the id alone would
        // not show that the date had moved on.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(received.cbegin(), received.cend(),
                                             [&](const QList<QVariant> &arguments) {
                                                 const QJsonObject data = arguments.at(0).toJsonObject();
                                                 return data.value(QStringLiteral("id")).toInteger() == *id
                                                        && data.value(QStringLiteral("remind_time")).toString()
                                                               == nextDayTime;
                                             }),
                                 5000);
    }
    // The seeded friends and conversations, reading and sending (a friend
    // answers a few seconds later, also as a "new_message" event), a found
    // user asked, a friend blocked, and the seeded picture served.
    void friendsAndPrivateChat()
    {
        const User user = signInAsDemo();
        // The user with a pending request, 王五, is not among the friends. The request is listed by
        // its own call below.
        QCOMPARE(namesIn(awaitTask(api->getFriendsList()), QStringLiteral("friend_username")),
                 (QStringList{QStringLiteral("小红"), QStringLiteral("阿强")}));
        QCOMPARE(namesIn(awaitTask(api->getFriendRequests()), QStringLiteral("username")),
                 QStringList{QStringLiteral("王五")});
        QCOMPARE(awaitTask(api->getUnreadMessagesCount()), 2);
        const QList<QJsonObject> conversations = awaitTask(api->getConversationList());
        QCOMPARE(conversations.size(), 2);
        // The total above is also 2, so both unread messages belong to this first conversation and
        // the other has none.
        QCOMPARE(conversations.constFirst().value(QStringLiteral("unread_count")).toInt(), 2);

        const QList<QJsonObject> messages = awaitTask(api->getConversation(2));
        QStringList kinds;
        QList<qint64> unread;
        for (const QJsonObject &message : messages) {
            kinds << message.value(QStringLiteral("message_type")).toString();
            // "is_read" is a number and not a boolean. A record without it would read as 0 and
            // count as unread.
            if (message.value(QStringLiteral("is_read")).toInt() == 0)
                unread << message.value(QStringLiteral("id")).toInteger();
        }
        // This fixes the order of the conversation, and the index 2 used below for the picture
        // depends on it.
        QCOMPARE(kinds, (QStringList{"text", "text", "image", "file", "text", "text"}));
        awaitTask(api->markMessagesAsRead(unread));
        // The total drops to 0 although only ids from this conversation were sent, which agrees
        // with the counts above.
        QCOMPARE(awaitTask(api->getUnreadMessagesCount()), 0);

        // The picture of the image message, at the path it names.
        const QString picture = messages.at(2).value(QStringLiteral("image_info")).toObject().value("path").toString();
        // A plain network manager is used instead of api, so the picture has to be served to a
        // request that carries only the address.
        QNetworkAccessManager network;
        // Whoever sends the request has to delete the reply, hence the unique_ptr. Declared after
        // the manager, it is also destroyed before it.
        std::unique_ptr<QNetworkReply> download(
            network.get(QNetworkRequest(QUrl(server->baseUrl().toString() + QStringLiteral("/ai") + picture))));
        QTRY_VERIFY_WITH_TIMEOUT(download->isFinished(), 5000);
        QVERIFY(!QImage::fromData(download->readAll()).isNull());

        QStringList notified;
        WebSocketService::Setup setup{
            address(), preferences, nullptr,
            [&notified](const QString &title, const QString &, const QString &) { notified << title; }};
        WebSocketService listening(setup);
        QSignalSpy signedIn(server.get(), &DemoServer::socketSignedIn);
        listening.connectTo(QString::number(*user.id), user.token);
        // The client has to be signed in on the socket before the friend answers, or there would
        // be nobody to send the "new_message" event to.
        QVERIFY(signedIn.wait(5000));
        awaitTask(api->sendPrivateMessage(QStringLiteral("明天见"), 2));
        // The conversation runs from oldest to newest. The clock has not moved since sending, so
        // the user's own message is still the last one.
        QCOMPARE(awaitTask(api->getConversation(2)).constLast().value(QStringLiteral("content")).toString(),
                 QStringLiteral("明天见"));
        // Taken from the demo's constant, so a change of the delay needs no change here. No push
        // is requested: once the delay has passed, reading the conversation already shows the
        // answer.
        demoClock->advance(DemoSocial::kReplyDelaySecs * 1000);
        const QJsonObject answer = awaitTask(api->getConversation(2)).constLast();
        QCOMPARE(answer.value(QStringLiteral("sender_id")).toInteger(), 2);
        QCOMPARE(answer.value(QStringLiteral("is_read")).toInt(), 0);
        // The notification travels through the socket, so it may come later than the answer read
        // over HTTP. Comparing the whole list also shows that sending "明天见" raised no notification
        // for its own sender.
        QTRY_COMPARE_WITH_TIMEOUT(notified, QStringList{QStringLiteral("💬 小红")}, 5000);

        // Found, asked, and a friend once the demo accepts.
        QList<QJsonObject> found = awaitTask(api->searchUsers(QStringLiteral("小")));
        QCOMPARE(namesIn(found, QStringLiteral("username")),
                 (QStringList{QStringLiteral("小红"), QStringLiteral("小明")}));
        // The friend is marked "accepted". For someone never asked the key is missing altogether,
        // so a reader has to test for its presence and not for an empty value.
        QCOMPARE(found.constFirst().value(QStringLiteral("friendship_status")).toString(), QStringLiteral("accepted"));
        QVERIFY(!found.constLast().contains(QStringLiteral("friendship_status")));
        awaitTask(api->sendFriendRequest(4, QStringLiteral("我是演示用户")));
        // The first request is still waiting because the clock has not moved, so a second one to
        // the same user is refused and not stored twice.
        QCOMPARE(failureOf(api->sendFriendRequest(4, {})),
                 QStringLiteral("Exception: 网络错误: Exception: 好友请求已在等待处理"));
        // After the delay the demo accepts on the other user's behalf, and the new friend goes to
        // the end of the list.
        demoClock->advance(DemoSocial::kAcceptDelaySecs * 1000);
        QCOMPARE(namesIn(awaitTask(api->getFriendsList()), QStringLiteral("friend_username")),
                 (QStringList{QStringLiteral("小红"), QStringLiteral("阿强"), QStringLiteral("小明")}));

        // User 3 is 阿强, who disappears from the list. Blocking ends the friendship, so the message
        // below is refused with the same text as for somebody who is not a friend.
        awaitTask(api->blockUser(3));
        QCOMPARE(namesIn(awaitTask(api->getFriendsList()), QStringLiteral("friend_username")),
                 (QStringList{QStringLiteral("小红"), QStringLiteral("小明")}));
        QCOMPARE(failureOf(api->sendPrivateMessage(QStringLiteral("在吗"), 3)),
                 QStringLiteral("Exception: 网络错误: Exception: 你们还不是好友，无法发送消息"));
    }

    // The private chat's files: a friend's seeded picture and document
    // download by their ids; a picture sent in the chat shows and downloads;
    // a file that is not the sender's cannot be sent.
    void privateChatFilesDownloadAndSend()
    {
        signInAsDemo();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        HttpDownloader downloader;
        // Keyed by type, so a second picture would replace the first. The size of 2 means that
        // both an image and a file were found, not that there are only two messages with files.
        QHash<QString, qint64> fileIds; // by message type
        for (const QJsonObject &message : awaitTask(api->getConversation(2))) {
            if (message.contains(QStringLiteral("file_id")))
                fileIds.insert(message.value(QStringLiteral("message_type")).toString(),
                               message.value(QStringLiteral("file_id")).toInteger());
        }
        QCOMPARE(fileIds.size(), 2);
        const QString document = dir.filePath(QStringLiteral("行程.pdf"));
        awaitTask(downloader.download(QUrl(api->fileDownloadUrl(fileIds.value(QStringLiteral("file")))), document));
        QFile documentFile(document);
        QVERIFY(documentFile.open(QIODevice::ReadOnly));
        // The opening bytes are enough to show that a document came back and not an error page
        // saved under the same name.
        QVERIFY(documentFile.readAll().startsWith("%PDF-"));
        const QString seededPicture = dir.filePath(QStringLiteral("日落.png"));
        awaitTask(
            downloader.download(QUrl(api->fileDownloadUrl(fileIds.value(QStringLiteral("image")))), seededPicture));
        // A null QImage would mean that the saved bytes are no readable picture.
        QVERIFY(!QImage(seededPicture).isNull());
        // The friend's files are not in the demo user's own list.
        for (const QJsonValue &file : awaitTask(api->getFiles()))
            QVERIFY(!fileIds.values().contains(file.toObject().value(QStringLiteral("id")).toInteger()));

        const QString picture = dir.filePath(QStringLiteral("湖边.png"));
        // A single colour saved as PNG, which loses nothing, lets the last check compare a pixel
        // exactly. With JPEG the colour could shift slightly.
        QImage drawn(40, 30, QImage::Format_RGB32);
        drawn.fill(Qt::darkCyan);
        QVERIFY(drawn.save(picture));
        const QJsonObject uploaded = awaitTask(api->uploadFile(picture, QStringLiteral("私聊图片")));
        const qint64 id = uploaded.value(QStringLiteral("file")).toObject().value(QStringLiteral("id")).toInteger();
        // Sending a picture takes two steps: the upload gives an id, and the message then refers
        // to that id together with the type "image".
        awaitTask(api->sendPrivateMessage(QStringLiteral("发送了图片"), 2, QStringLiteral("image"), id));
        const QJsonObject sent = awaitTask(api->getConversation(2)).constLast();
        QCOMPARE(sent.value(QStringLiteral("message_type")).toString(), QStringLiteral("image"));
        QCOMPARE(sent.value(QStringLiteral("file_id")).toInteger(), id);
        const QJsonObject info = sent.value(QStringLiteral("image_info")).toObject();
        // The name is that of the uploaded file. The message itself passed only the id, so the
        // demo has to look the rest up.
        QCOMPARE(info.value(QStringLiteral("filename")).toString(), QStringLiteral("湖边.png"));
        const QString shown = dir.filePath(QStringLiteral("shown.png"));
        // The message holds only a path. buildProtectedFileUrl() makes it an address the
        // downloader can use, as fileDownloadUrl() does for an id.
        awaitTask(downloader.download(QUrl(api->buildProtectedFileUrl(info.value(QStringLiteral("path")).toString())),
                                      shown));
        QCOMPARE(QImage(shown).pixelColor(0, 0), QColor(Qt::darkCyan));

        // An id that does not exist and, below, no id at all are refused alike, so a message of
        // type "file" cannot be sent without a file.
        QCOMPARE(failureOf(api->sendPrivateMessage(QStringLiteral("发送了文件: x"), 2, QStringLiteral("file"), 9999)),
                 QStringLiteral("Exception: 网络错误: Exception: 文件不存在"));
        QCOMPARE(failureOf(api->sendPrivateMessage(QStringLiteral("发送了文件: x"), 2, QStringLiteral("file"))),
                 QStringLiteral("Exception: 网络错误: Exception: 文件不存在"));
    }

    // Records and work tasks: added, listed by status, completed, reordered,
    // retitled and deleted; a category name with "&" and "+" reaches the demo whole.
    void categoryItems_data()
    {
        QTest::addColumn<QString>("category");
        QTest::newRow("work tasks") << "工作";
        QTest::newRow("records") << "读书";
        // In a query an unescaped "&" would end the value, leaving only "A", and "+" would be read
        // as a space. The name therefore has to be escaped by the client and decoded by the demo.
        QTest::newRow("a name to encode") << "A&B +书";
    }
    void categoryItems()
    {
        QFETCH(QString, category);
        signInAsDemo();
        // 工作 has calls of its own for tasks, while other categories use the record calls. The
        // steps are the same, so one test chooses between the two families at each step.
        const bool work = category == QStringLiteral("工作");
        // Asks the server each time it is called, so it shows the effect of the step just made.
        const auto pending = [&] {
            return work ? awaitTask(api->getWorkTasks(QStringLiteral("pending")))
                        : awaitTask(api->getRecords(category, QStringLiteral("pending")));
        };
        const qsizetype before = pending().size();
        if (work)
            awaitTask(api->addWorkTask(QStringLiteral("写周报")));
        else
            awaitTask(api->addRecord(category, QStringLiteral("写周报")));
        QList<QJsonObject> items = pending();
        QCOMPARE(items.size(), before + 1);
        // A new item goes to the end of the pending list, which is how its id is found here.
        const QJsonObject added = items.constLast();
        QCOMPARE(added.value(QStringLiteral("title")).toString(), QStringLiteral("写周报"));
        const qint64 id = added.value(QStringLiteral("id")).toInteger();

        // Ordered by the user: the highest number first.
        if (work)
            awaitTask(api->updatePlan(id, 9, QStringLiteral("紧急 写周报")));
        else
            awaitTask(api->updateRecordTitle(id, QStringLiteral("紧急 写周报"), 9));
        // The number 9 carries the item from last place to first, and the title changes in the
        // same call. The two calls above take the title and the number in opposite orders.
        items = pending();
        QCOMPARE(items.constFirst().value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(items.constFirst().value(QStringLiteral("title")).toString(), QStringLiteral("紧急 写周报"));

        if (work)
            awaitTask(api->updateWorkTask(id));
        else
            awaitTask(api->updateRecord(id, QStringLiteral("completed")));
        // A completed item leaves the pending list and appears below under "completed" with a
        // time.
        QCOMPARE(pending().size(), before);
        const QList<QJsonObject> done = work ? awaitTask(api->getWorkTasks(QStringLiteral("completed")))
                                             : awaitTask(api->getRecords(category, QStringLiteral("completed")));
        // Exactly one, so the categories used here start with no completed items.
        QCOMPARE(done.size(), 1);
        QVERIFY(!done.constFirst().value(QStringLiteral("completed_at")).toString().isEmpty());

        if (work)
            awaitTask(api->deletePlan(id));
        else
            awaitTask(api->deleteRecord(id));
        // Without a status the list is not limited to pending items. It is back to the earlier
        // number only if the deletion removed the completed item too.
        QVERIFY(work ? awaitTask(api->getWorkTasks()).size() == before
                     : awaitTask(api->getRecords(category)).size() == before);
        // The assistant lists the category as it stands.
        if (before > 0) {
            // Only where items remain is there a count to look for. With three pending, for
            // example, the reply must contain "（共3个）".
            const ChatResponse reply = awaitTask(api->sendMessage(category));
            QVERIFY2(reply.response.contains(QStringLiteral("（共%1个）").arg(before)), qPrintable(reply.response));
        }
    }

    // Custom categories, hidden buttons and usage counts, as the quick buttons use them.
    void quickButtonCalls()
    {
        signInAsDemo();
        // Taken as a starting number, so the checks do not depend on how many categories the demo
        // brings along.
        const qsizetype custom = awaitTask(api->getCustomCategories()).size();
        QVERIFY(!awaitTask(api->getEnabledSystemCategories()).isEmpty());
        const QJsonObject added = awaitTask(api->addCustomCategory(QStringLiteral("健身")));
        QCOMPARE(added.value(QStringLiteral("name")).toString(), QStringLiteral("健身"));
        QCOMPARE(awaitTask(api->getCustomCategories()).size(), custom + 1);
        // The record is tied to the category by its name. Deleting the category, which goes by id,
        // then reports this one record as affected.
        awaitTask(api->addRecord(QStringLiteral("健身"), QStringLiteral("跑步")));
        const QJsonObject removed = awaitTask(api->deleteCustomCategory(added.value(QStringLiteral("id")).toInteger()));
        QCOMPARE(removed.value(QStringLiteral("affected_tasks")).toInteger(), 1);
        QCOMPARE(awaitTask(api->getCustomCategories()).size(), custom);

        awaitTask(api->hideButton(QStringLiteral("提醒")));
        // The list holds this name alone, so no button is hidden at the start. Showing it again
        // empties the list.
        QCOMPARE(awaitTask(api->getHiddenButtons()), QStringList{QStringLiteral("提醒")});
        awaitTask(api->showButton(QStringLiteral("提醒")));
        QVERIFY(awaitTask(api->getHiddenButtons()).isEmpty());

        awaitTask(api->recordButtonUsage(QStringLiteral("工作")));
        awaitTask(api->recordButtonUsage(QStringLiteral("工作")));
        // Two uses give exactly 2, so calls add up and the demo starts this button from zero.
        QCOMPARE(awaitTask(api->getButtonUsageStats()).value(QStringLiteral("工作")), 2);
    }

    // The account pages' calls: registration with the code the demo shows, the password calls and the deletion.
    void registrationPasswordsAndDeletion()
    {
        // The code never reaches the test through the client. The signal carries the address first
        // and the code second, and the spy reads it there.
        QSignalSpy codes(server.get(), &DemoServer::verificationCodeIssued);
        const QString mail = QStringLiteral("new@example.org");
        QCOMPARE(
            awaitTask(api->sendVerificationCode(QStringLiteral("register"), mail)).value(QStringLiteral("success")),
            QJsonValue(true));
        QCOMPARE(codes.size(), 1);
        const QString code = codes.constFirst().at(1).toString();
        // Chosen to differ from the real code whatever that is, so the test cannot fail by a
        // chance match.
        const QString wrongCode =
            code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        QCOMPARE(failureOf(api->registerWithVerification(mail, QStringLiteral("pw1234"), QStringLiteral("newbie"),
                                                         wrongCode)),
                 QStringLiteral("Exception: 网络错误: Exception: 验证码错误或已过期"));
        // The right code still works after the wrong attempt, so a failed try does not use it up.
        const User created =
            awaitTask(api->registerWithVerification(mail, QStringLiteral("pw1234"), QStringLiteral("newbie"), code));
        QCOMPARE(created.username, QStringLiteral("newbie"));
        // Date and time apart, as the profile's "注册时间" takes the date before the space.
        QVERIFY2(QDateTime::fromString(created.createdAt.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                     .isValid(),
                 qPrintable(created.createdAt.value_or(QStringLiteral("(none)"))));
        // Registering signs the new user in, so the lists below are read as that user without a
        // separate login.
        QVERIFY(api->token());
        // A person of its own: none of the seeded friends, requests or
        // conversations, and found by its name.
        QVERIFY(awaitTask(api->getFriendsList()).isEmpty());
        QVERIFY(awaitTask(api->getFriendRequests()).isEmpty());
        QVERIFY(awaitTask(api->getConversations()).isEmpty());
        // The search has to be made by somebody else, so the demo user signs in and replaces the
        // new user's token. The login below switches back for the password calls.
        signInAsDemo();
        QList<QJsonObject> found = awaitTask(api->searchUsers(QStringLiteral("newbie")));
        QCOMPARE(namesIn(found, QStringLiteral("username")), QStringList{QStringLiteral("newbie")});
        QCOMPARE(found.constFirst().value(QStringLiteral("id")).toInteger(), created.id);
        awaitTask(api->login(QStringLiteral("newbie"), QStringLiteral("pw1234")));
        // The new password comes first and the old one second. In the next call "wrong" is
        // therefore the old password, and that is what is refused.
        awaitTask(api->changePassword(QStringLiteral("pw5678"), QStringLiteral("pw1234")));
        QCOMPARE(failureOf(api->changePassword(QStringLiteral("x12345"), QStringLiteral("wrong"))),
                 QStringLiteral("Exception: 网络错误: Exception: 旧密码错误"));
        awaitTask(api->sendVerificationCode(QStringLiteral("reset_password"), mail));
        // The last code is taken because the spy still holds the one from the registration. The
        // old password is not asked for: the code replaces it.
        awaitTask(api->resetPassword(mail, QStringLiteral("pw9999"), codes.constLast().at(1).toString()));
        awaitTask(api->login(QStringLiteral("newbie"), QStringLiteral("pw9999")));
        awaitTask(api->deleteAccount(QStringLiteral("DELETE"), QStringLiteral("pw9999")));
        // Deleting the account also signs the client out.
        QVERIFY(!api->token());
        // failureOf() gives "<no failure>" when a call succeeds, so this asks only that the login
        // fails, whatever the text.
        QVERIFY(failureOf(api->login(QStringLiteral("newbie"), QStringLiteral("pw9999")))
                != QStringLiteral("<no failure>"));
    }

    // A reply about private notes is held behind the security code: created, proved, then reset by e-mail.
    void heldRepliesAndTheSecurityCode()
    {
        signInAsDemo();
        const ChatResponse first = awaitTask(api->sendMessage(QStringLiteral("看看我的日记")));
        QVERIFY(first.needsVerification);
        // The user has no code yet, so one must be created, and there is nothing to reset. Once a
        // code exists, the second message below asks for "verify_code" and offers the reset.
        QCOMPARE(first.securityAction, std::optional<QString>(QStringLiteral("create_code")));
        QVERIFY(!first.resetAvailable);
        // Five digits are one too few. The refused attempt leaves the way open for the valid code
        // below.
        QCOMPARE(failureOf(api->setSecurityCode(QStringLiteral("12345"), QStringLiteral("12345"))),
                 QStringLiteral("Exception: 网络错误: Exception: 安全验证码需为6位及以上数字"));
        awaitTask(api->setSecurityCode(QStringLiteral("246810"), QStringLiteral("246810")));
        // A wrong code does not discard the held reply: the right one still releases it in the
        // next call.
        QCOMPARE(failureOf(api->verifySecurityCodeAndResume(QStringLiteral("000000"))),
                 QStringLiteral("Exception: 网络错误: Exception: 安全验证码错误"));
        // The call returns the reply to the earlier question, so the user does not have to ask
        // again.
        const ChatResponse released = awaitTask(api->verifySecurityCodeAndResume(QStringLiteral("246810")));
        QVERIFY(!released.needsVerification);
        QVERIFY(released.response.startsWith(QStringLiteral("这是你的私密内容：")));

        // The code was proved a moment ago, yet this message is held again. Proving it releases
        // one reply and does not unlock the ones after it.
        const ChatResponse second = awaitTask(api->sendMessage(QStringLiteral("私密的事")));
        QCOMPARE(second.securityAction, std::optional<QString>(QStringLiteral("verify_code")));
        QVERIFY(second.resetAvailable);
        // Created only now, so the single code it counts is the one for the reset.
        QSignalSpy codes(server.get(), &DemoServer::verificationCodeIssued);
        awaitTask(api->requestSecurityResetCode());
        QCOMPARE(codes.size(), 1);
        const QString mailed = codes.constFirst().at(1).toString();
        QCOMPARE(codes.constFirst().at(0).toString(), QStringLiteral("demo@example.org"));
        // The reset releases the held reply by itself; no further verification is needed.
        const ChatResponse reset =
            awaitTask(api->resetSecurityCode(mailed, QStringLiteral("13579246"), QStringLiteral("13579246")));
        QVERIFY(reset.response.startsWith(QStringLiteral("这是你的私密内容：")));
        awaitTask(api->sendMessage(QStringLiteral("日记")));
        // A new private message is held and released with the new code, which shows that the reset
        // really replaced the old one.
        QVERIFY(awaitTask(api->verifySecurityCodeAndResume(QStringLiteral("13579246")))
                    .response.startsWith(QStringLiteral("这是你的私密内容：")));
        // An ordinary message passes freely even though a code is set: the content decides and not
        // the account.
        QVERIFY(!awaitTask(api->sendMessage(QStringLiteral("你好"))).needsVerification);
    }

    // The profile's theme, phone, background and the assistant's look, and pictures served back.
    void profileLooksAndPictures()
    {
        signInAsDemo();
        // The call returns the updated user, so the new theme can be read without fetching the
        // profile.
        QCOMPARE(awaitTask(api->updateUserTheme(QStringLiteral("ocean"))).theme,
                 std::optional<QString>(QStringLiteral("ocean")));
        awaitTask(api->updateUserProfile(QStringLiteral("138"), QStringLiteral("/up/bg.jpg")));
        // This value is a name with a prefix and not a path, and it comes back unchanged.
        awaitTask(api->updateAIAvatar(QStringLiteral("preset:tech")));
        User user = awaitTask(api->getUserProfile());
        QCOMPARE(user.phone, std::optional<QString>(QStringLiteral("138")));
        QCOMPARE(user.chatBackground, std::optional<QString>(QStringLiteral("/up/bg.jpg")));
        QCOMPARE(user.aiAvatarUrl, std::optional<QString>(QStringLiteral("preset:tech")));
        // An empty background removes the picture: the profile then has no value at all, rather
        // than an empty string. The phone is passed as nullopt, so this call gives no new number.
        awaitTask(api->updateUserProfile(std::nullopt, QString()));
        QVERIFY(!awaitTask(api->getUserProfile()).chatBackground);

        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("p.jpg"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are no real picture despite the .jpg name. They show that the demo stores
        // and serves an upload unchanged and does not decode it.
        file.write("picture bytes");
        file.close();
        const QString path = awaitTask(api->uploadImage(picture)).value(QStringLiteral("file_path")).toString();
        // The path must start with a slash because it is handed to send() as it is. The
        // guestbook's paths get theirs added by the caller.
        QVERIFY(path.startsWith(QLatin1Char('/')));
        const QString avatar = awaitTask(api->uploadAvatar(picture));
        // Uploading an avatar also enters it in the profile; no separate update is made.
        QCOMPARE(awaitTask(api->getUserProfile()).avatarUrl, std::optional<QString>(avatar));
        const HttpResponse served = awaitTask(api->send("GET", path, false, std::nullopt));
        QCOMPARE(served.body, QByteArray("picture bytes"));
    }

    void guestbookWall()
    {
        const User user = signInAsDemo();
        const qint64 me = user.id.value_or(0);
        QCOMPARE(awaitTask(api->getGuestbookUnreadCount()), 2);
        const QJsonObject config = awaitTask(api->getGuestbookConfig()).values;
        QVERIFY(config.value(QStringLiteral("reaction_types")).toObject().contains(QStringLiteral("like")));
        QList<GuestbookNote> notes = awaitTask(api->getGuestbookV2(me));
        // At least four are needed so that constFirst() below has a note and the picture counts
        // have something to cover.
        QVERIFY(notes.size() >= 4);
        QList<int> pictureCounts;
        for (const GuestbookNote &note : notes)
            pictureCounts << int(note.values.value(QStringLiteral("images")).toArray().size());
        // Notes with one, two and three pictures must all be there, so each of these arrangements
        // can be seen on the demo's wall.
        QVERIFY(pictureCounts.contains(1) && pictureCounts.contains(2) && pictureCounts.contains(3));
        // If the note had no picture, at(0) would give an undefined value and the chain an empty
        // path. The check on the served image would then fail, without a crash here.
        const QString picture = notes.constFirst()
                                    .values.value(QStringLiteral("images"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value("file_path")
                                    .toString();
        // Addressed as the wall addresses it: base, "/", the path; no token.
        const HttpResponse served = awaitTask(api->send("GET", QStringLiteral("/") + picture, false, std::nullopt));
        QVERIFY(!QImage::fromData(served.body).isNull());

        awaitTask(api->markGuestbookAsViewed());
        QCOMPARE(awaitTask(api->getGuestbookUnreadCount()), 0);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("note.jpg"));
        // The picture only has to be a readable JPEG, since the check after posting is that it
        // decodes, not what it shows.
        QImage(8, 8, QImage::Format_RGB32).save(file, "JPEG");
        const qint64 imageId = awaitTask(api->uploadImage(file)).value(QStringLiteral("image_id")).toInteger();
        ApiService::GuestbookPost post;
        post.moodTag = QStringLiteral("happy");
        // The picture is named twice, as the single id and in the list of ids, because the post
        // has a field for each.
        post.imageId = imageId;
        post.imageIds = QList<qint64>{imageId};
        post.visibility = QStringLiteral("all_friends");
        awaitTask(api->postGuestbookV2(QStringLiteral("新便签"), me, post));
        notes = awaitTask(api->getGuestbookV2(me));
        // The newest note comes first, so the one just posted is at the front.
        const QJsonObject newest = notes.constFirst().values;
        QCOMPARE(newest.value(QStringLiteral("content")).toString(), QStringLiteral("新便签"));
        const QString posted =
            newest.value(QStringLiteral("images")).toArray().at(0).toObject().value("file_path").toString();
        QVERIFY(!QImage::fromData(awaitTask(api->send("GET", QStringLiteral("/") + posted, false, std::nullopt)).body)
                     .isNull());

        const qint64 id = newest.value(QStringLiteral("id")).toInteger();
        ApiService::GuestbookPost reply;
        // A reply goes through the same call as a note. The parent's id alone puts it under that
        // note instead of on the wall.
        reply.parentId = id;
        awaitTask(api->postGuestbookV2(QStringLiteral("回复"), me, reply));
        awaitTask(api->addGuestbookReaction(id, QStringLiteral("like")));
        notes = awaitTask(api->getGuestbookV2(me));
        // The first note is still the posted one, so the reply did not become a newer note of its
        // own. It is counted in "replies", and the reaction by its type.
        QCOMPARE(notes.constFirst().values.value(QStringLiteral("replies")).toArray().size(), 1);
        QCOMPARE(notes.constFirst()
                     .values.value(QStringLiteral("reactions"))
                     .toObject()
                     .value("like")
                     .toObject()
                     .value("count")
                     .toInt(),
                 1);
        awaitTask(api->deleteGuestbook(id));
        // The seeded notes remain, so the list is not empty and its first note must now be a
        // different one.
        QVERIFY(awaitTask(api->getGuestbookV2(me)).constFirst().values.value(QStringLiteral("id")).toInteger() != id);
    }
};

// QImage works without a GUI application, so the core application is enough. It supplies the event
// loop that the HTTP and socket traffic needs.
QTEST_GUILESS_MAIN(DemoServerTest)
#include "tst_demo_server.moc"
