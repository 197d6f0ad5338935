// The chat's own reminders against the in-process test server and the real
// local schedule over a fake notification center: creating (also for
// friends), editing, the list with its delete, and the hand-off of found
// reminders by "reminder_mode".

#include "api_fixture.h"
#include "chat/chat_reminder_flows.h"
#include "chat_dialog_doubles.h"
#include "core/notification_service.h"
#include "fake_notification_center.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "scripted_pickers.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar_queue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// A fixed offset of 28800 seconds rather than a named zone: it has no daylight saving, so each
// wall-clock time in the tests exists exactly once, and the results do not hang on the zone of the
// machine that runs them.
const QTimeZone kZone(8 * 3600);
// 2025-03-06 21:40:10 in the zone: when every test starts.
const QDateTime kStart(QDate(2025, 3, 6), QTime(21, 40, 10), kZone);
// Built from the service's own constant, so a test that sets the mode writes under the key the
// service names rather than a copy that could drift from it.
const QString kModeKey = QString::fromLatin1(LocalReminderSchedulerService::kModeKey);
// Only the fixed front part of the message. The reason after it comes from the failed call, so the
// tests check the start of the text and not the whole.
const QString kSyncFailed = QStringLiteral("⚠️ 本地提醒排程同步失败: ");

// The dialogs as a user meets them: each state is kept (as the window
// would, until closed) so the test drives it and its answer ends the wait.
class ScriptedReminderDialogs final : public ChatReminderDialogOpener
{
public:
    // A page that has gone away is played through m_pageShown instead, so the opener itself has no
    // refusing state.
    bool canOpen() const override { return true; }
    QCoro::Task<std::optional<QVariant>> openEditor(std::unique_ptr<ChatReminderEditorState> state) override
    {
        // The plain pointer is noted before the move, because afterwards `state` is empty. This
        // method is no coroutine, so the entry is in the list as soon as the call returns and a
        // test can read it without waiting.
        editors.append(state.get());
        return keep(std::move(state));
    }
    QCoro::Task<std::optional<QVariant>> openList(std::unique_ptr<ChatReminderListState> state) override
    {
        lists.append(state.get());
        return keep(std::move(state));
    }

    // Both lists grow by one for each dialog opened, in order, so index 1 is the dialog shown
    // after the first one was answered. The QPointers do not own; m_owned does.
    QList<QPointer<ChatReminderEditorState>> editors;
    QList<QPointer<ChatReminderListState>> lists;

private:
    // Shared by both kinds of dialog. The returned task stays open until the state is answered or
    // dismissed, so a test that opens a dialog through the flows has to do one of the two before
    // it awaits the flow.
    QCoro::Task<std::optional<QVariant>> keep(std::unique_ptr<DialogState> state)
    {
        // The answer is fetched while `state` still holds the object; after the move on the next
        // line the call would go through a null pointer.
        std::shared_ptr<DialogAnswer> answer = state->answer();
        m_owned.push_back(std::move(state));
        return awaitDialogAnswer(std::move(answer));
    }
    // Nothing is taken out before the opener itself goes, so the references a test holds to an
    // answered dialog stay usable. Growth of the vector moves only the unique_ptrs; the states
    // keep their addresses.
    std::vector<std::unique_ptr<DialogState>> m_owned;
};

// The system store as the chat sees it: records each reminder, answers as told.
struct SystemStoreDouble
{
    // One call as it arrived. `repeat` is empty for a reminder that happens once, and otherwise
    // holds the rule's text, such as "daily".
    struct Added
    {
        QDateTime due;
        std::optional<QString> repeat;
        QString title;
    };
    // Refuses unless a test says otherwise, which is what the "system" rows of the create test
    // rely on.
    bool saves = false;
    QList<Added> added;
};

// The parameters are taken by value because a coroutine keeps copies of them in its frame;
// references could outlive what they point to once the caller has returned.
QCoro::Task<bool> addTo(std::shared_ptr<SystemStoreDouble> store, QDateTime due, std::optional<QString> repeat,
                        QString title)
{
    // Recorded before the answer is given, so a refused reminder shows up in `added` too. The
    // tests use that to tell "offered and refused" from "not offered at all".
    store->added.append({due, repeat, title});
    co_return store->saves;
}

// Wraps the records in the success envelope of the friend list. The records go in as they are, so
// a test can hand over incomplete ones.
QByteArray friendsReply(const QList<QJsonObject> &friends)
{
    QJsonArray list;
    for (const QJsonObject &record : friends)
        list.append(record);
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("friends"), list}})
        .toJson(QJsonDocument::Compact);
}

// The same envelope under "reminders". One reply serves two readers, since the list dialog and the
// sync of the local schedule both fetch this address.
QByteArray remindersReply(const QList<QJsonObject> &reminders)
{
    QJsonArray list;
    for (const QJsonObject &record : reminders)
        list.append(record);
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("reminders"), list}})
        .toJson(QJsonDocument::Compact);
}

// Four records that give three friends. The second has its id as text and no name, the third has a
// name but no id, and the other two are ordinary, so one reply covers the ways a record can be
// incomplete.
const QList<QJsonObject> kThreeFriends{
    {{QStringLiteral("friend_id"), 3}, {QStringLiteral("friend_username"), QStringLiteral("小王")}},
    {{QStringLiteral("friend_id"), QStringLiteral("4")}},
    {{QStringLiteral("friend_username"), QStringLiteral("没有编号")}},
    {{QStringLiteral("friend_id"), 5}, {QStringLiteral("friend_username"), QStringLiteral("小李")}},
};

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so no row sees the
// requests, messages or preferences of another. A typical test starts a flow without awaiting it,
// drives the dialog state the flow opened, answers it, awaits the flow, and then compares the
// requests the server recorded with the texts on the message bar. Awaiting the flow while a dialog
// is still open would wait for an answer nobody gives.
class TestChatReminders : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApiFixture> m_fx;
    // These services hold plain pointers to one another: the schedule to the notification service,
    // that one to the center, and the flows to the bar and the schedule. The order in init() and
    // cleanup() follows from this.
    std::unique_ptr<MessageBarQueue> m_bar;
    std::unique_ptr<FakeNotificationCenter> m_center;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<LocalReminderSchedulerService> m_schedule;
    // The scripted doubles are shared: the flows hold them through the setup, and the test keeps
    // its own handle to see what was opened and to answer it.
    std::shared_ptr<ScriptedReminderDialogs> m_dialogs;
    std::shared_ptr<ScriptedChatDialogs> m_confirm;
    std::shared_ptr<ScriptedDatePicker> m_dates;
    std::shared_ptr<ScriptedTimeWheel> m_times;
    std::shared_ptr<SystemStoreDouble> m_store;
    std::unique_ptr<ChatReminderFlows> m_flows;
    // Read through a callback each time the flows ask, so a test can switch it off in the middle
    // of a running flow to play a page that was closed.
    bool m_pageShown = true;

    // Gives the requests for one address in the order the server lists them. The server sees paths
    // with "/ai" in front, while the fixture's route() takes them without it; the prefix is added
    // here so that tests can use the same short path for both.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_fx->server.requests()) {
            if (request.path == QStringLiteral("/ai") + path)
                found << request;
        }
        return found;
    }

    // Opens "创建提醒" through the flows and gives its state.
    QCoro::Task<> openCreate(const QString &content)
    {
        // The draft starts from the fixture's clock, so a dialog nobody touches stands at
        // 2025-03-06 21:40. The task is passed on unfinished, and the caller has to end the dialog
        // and then await it.
        return m_flows->createReminder(ChatReminderEditorState::newDraft(content, m_fx->clock, kZone));
    }

    // Picks 2025-03-07 08:05 in an open dialog.
    void pickMorning(ChatReminderEditorState &dialog)
    {
        // The number of pickers opened so far is the index of the one about to open: with none
        // opened yet it is 0, and the first picker is number 0. It has to be read before choose()
        // adds its entry.
        const qsizetype dates = m_dates->dialogs.opened.size();
        QCoro::Task<> picking = dialog.choose(true);
        // The answer has to come between the start of choose() and the await. Earlier there is no
        // picker to answer, and later the await would never end.
        m_dates->dialogs.answer(dates, QDate(2025, 3, 7));
        awaitTask(std::move(picking));
        const qsizetype times = m_times->dialogs.opened.size();
        picking = dialog.choose(false);
        m_times->dialogs.answer(times, QTime(8, 5));
        awaitTask(std::move(picking));
    }

    void serveReminders(const QList<QJsonObject> &reminders)
    {
        // Replaces the reply for later fetches, by the list as well as by the sync. Tests call it
        // again to override the empty list that init() sets up.
        m_fx->route("GET", QStringLiteral("/api/reminders"), 200, remindersReply(reminders));
    }

private slots:
    // Builds from the bottom up, since each object is given pointers to the ones made before it:
    // the fixture, then bar and center, the notification service, the schedule, and the flows
    // last.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        // Set before anything that takes the clock is built, so no service can see another time
        // than kStart.
        m_fx->clock.setMSecsSinceEpoch(kStart.toMSecsSinceEpoch());
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tk"));
        m_bar = std::make_unique<MessageBarQueue>(m_fx->timers);
        m_center = std::make_unique<FakeNotificationCenter>();
        // The notification service gets a timer factory of its own, apart from m_fx->timers, which
        // the message bar runs on.
        m_notifications = std::make_unique<NotificationService>(NotificationService::Setup{
            m_center.get(), QString(), &m_fx->clock, {}, std::make_shared<FakeTimerFactory>()});
        m_schedule = std::make_unique<LocalReminderSchedulerService>(m_fx->api.get(), m_notifications.get(),
                                                                     m_fx->preferences, &m_fx->clock, kZone);
        m_dialogs = std::make_shared<ScriptedReminderDialogs>();
        m_confirm = std::make_shared<ScriptedChatDialogs>();
        m_dates = std::make_shared<ScriptedDatePicker>();
        m_times = std::make_shared<ScriptedTimeWheel>();
        m_store = std::make_shared<SystemStoreDouble>();
        m_pageShown = true;
        ChatReminderFlowsSetup setup;
        setup.api = m_fx->api.get();
        setup.messageBar = m_bar.get();
        setup.clock = &m_fx->clock;
        setup.zone = kZone;
        setup.preferences = m_fx->preferences;
        setup.schedule = m_schedule.get();
        // The lambda holds its own share of the store and is no coroutine itself. It only passes
        // its arguments to addTo, whose frame then owns them, so a pending call does not depend on
        // the lambda's captures.
        setup.addSystemReminder = [store = m_store](QDateTime due, std::optional<QString> repeat, QString title) {
            return addTo(store, std::move(due), std::move(repeat), std::move(title));
        };
        setup.dialogs = m_dialogs;
        setup.confirm = m_confirm;
        setup.datePicker = m_dates;
        setup.timeWheel = m_times;
        // Captures the test object and not the flag's value; a copy would stay true when a test
        // later sets m_pageShown to false.
        setup.pageShown = [this] { return m_pageShown; };
        m_flows = std::make_unique<ChatReminderFlows>(std::move(setup));
        // The defaults are an accepted create with id 41 and an empty list. A test that needs a
        // refusal or other records sets the same route again.
        m_fx->route("POST", QStringLiteral("/api/reminder/add"), 200, R"({"success":true,"id":41})");
        serveReminders({});
    }

    // Pickers and questions still open after a check failed early are dismissed first, while all
    // they may report to still exists. Then the users go before what they borrow: flows, schedule,
    // notification service, bar, and the fixture with its clock and API last. The center outlives
    // its service here and is replaced in the next init().
    void cleanup()
    {
        m_confirm->dismissAll();
        m_dates->dialogs.dismissAll();
        m_times->dialogs.dismissAll();
        m_flows.reset();
        m_dialogs.reset();
        m_schedule.reset();
        m_notifications.reset();
        m_bar.reset();
        m_fx.reset();
    }

    // "syncs" tells whether a create is followed by a fetch of the reminders for the local
    // schedule. That happens in each mode listed here except "system", where the reminder is
    // offered to the system store instead.
    void createSendsTheMinuteAndFollowsTheMode_data()
    {
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("syncs");

        const QStringList created{QStringLiteral("提醒已创建")};
        QTest::newRow("no mode, once") << std::optional<QString>() << QStringLiteral("once") << created << true;
        QTest::newRow("app, hourly") << std::optional<QString>(QStringLiteral("app")) << QStringLiteral("hourly")
                                     << created << true;
        QTest::newRow("another mode") << std::optional<QString>(QStringLiteral("calendar")) << QStringLiteral("daily")
                                      << created << true;
        // The desktop store takes nothing: never "已同步", yet the server has the reminder.
        QTest::newRow("system, once") << std::optional<QString>(QStringLiteral("system")) << QStringLiteral("once")
                                      << QStringList{QStringLiteral("⚠️ 1 个提醒同步失败，请检查权限"),
                                                     QStringLiteral("提醒已创建")}
                                      << false;
        QTest::newRow("system, hourly") << std::optional<QString>(QStringLiteral("system")) << QStringLiteral("hourly")
                                        << QStringList{QStringLiteral(
                                                           "⚠️ 1 个提醒同步失败，请检查权限"),
                                                       QStringLiteral("提醒已创建")}
                                        << false;
    }

    void createSendsTheMinuteAndFollowsTheMode()
    {
        QFETCH(std::optional<QString>, mode);
        QFETCH(QString, repeat);
        QFETCH(QStringList, shown);
        QFETCH(bool, syncs);
        // With no mode in the row the key stays unset, which tests the default and not an empty
        // value.
        if (mode)
            m_fx->preferences->setValue(kModeKey, *mode);

        // The spaces around the text are there to be trimmed: both the request and the system
        // store are expected to get "喝水" alone.
        QCoro::Task<> flow = openCreate(QStringLiteral("  喝水  "));
        QCOMPARE(m_dialogs->editors.size(), 1);
        ChatReminderEditorState &dialog = *m_dialogs->editors.first();
        QCOMPARE(dialog.title(), QStringLiteral("创建提醒"));
        QCOMPARE(dialog.dateText(), QStringLiteral("2025-03-06"));
        // The clock stands at 21:40:10; the dialog works in whole minutes and drops the 10
        // seconds.
        QCOMPARE(dialog.timeText(), QStringLiteral("21:40"));
        pickMorning(dialog);
        dialog.setRepeatType(repeat);
        dialog.save();
        awaitTask(std::move(flow));

        const QList<RecordedRequest> added = requestsTo(QStringLiteral("/api/reminder/add"));
        QCOMPARE(added.size(), 1);
        // Compared as bytes, so the test also fixes the order of the keys and that "recurrence" is
        // sent as an explicit null. A change that only reorders the fields fails here.
        QCOMPARE(added.first().body, QStringLiteral(R"({"message":"喝水","remind_time":"2025-03-07 08:05",)"
                                                    R"("recurrence":null,"repeat_type":"%1"})")
                                         .arg(repeat)
                                         .toUtf8());
        // One fetch of the list is the trace a sync leaves on the server. In "system" mode there
        // must be none.
        QCOMPARE(requestsTo(QStringLiteral("/api/reminders")).size(), syncs ? 1 : 0);
        QCOMPARE(barTexts(*m_bar), shown);
        if (!syncs) {
            QCOMPARE(m_store->added.size(), 1);
            QCOMPARE(m_store->added.first().due, QDateTime(QDate(2025, 3, 7), QTime(8, 5), kZone));
            // The server is sent the word "once", but the store is told of no repeat by an empty
            // optional. Other values, such as "hourly", are passed on unchanged.
            QCOMPARE(m_store->added.first().repeat,
                     repeat == QLatin1String("once") ? std::nullopt : std::optional<QString>(repeat));
            QCOMPARE(m_store->added.first().title, QStringLiteral("喝水"));
        } else {
            QVERIFY(m_store->added.isEmpty());
        }
    }

    void theHandOffOfACreate()
    {
        ChatReminderDraft draft;
        draft.content = QStringLiteral("喝水");
        draft.date = QDate(2025, 3, 7);
        draft.time = QTime(8, 5);
        // A one-time draft loses its repeat, and its date and minute become one text with seconds
        // and milliseconds but no zone. The server's id is carried along, and may be missing, as
        // the second case shows.
        QCOMPARE(
            ChatReminderFlows::handOffOf(draft, 41),
            (DetectedReminder{QStringLiteral("喝水"), QStringLiteral("2025-03-07T08:05:00.000"), std::nullopt, 41}));
        draft.repeatType = QStringLiteral("weekly");
        QCOMPARE(ChatReminderFlows::handOffOf(draft, std::nullopt),
                 (DetectedReminder{QStringLiteral("喝水"), QStringLiteral("2025-03-07T08:05:00.000"),
                                   QStringLiteral("weekly"), std::nullopt}));
        // A minute Sydney's clock skips is not handed on as an empty time.
        draft.date = QDate(2027, 10, 3);
        // On this date Sydney's clocks go from 02:00 straight to 03:00, so 02:30 does not exist
        // there. The expected time lies one hour later, at 03:30.
        draft.time = QTime(2, 30);
        QCOMPARE(ChatReminderFlows::handOffOf(draft, 41, QTimeZone("Australia/Sydney")).remindTime,
                 QStringLiteral("2027-10-03T03:30:00.000"));
    }

    void blankContentIsRefusedAndTheDialogStays()
    {
        QCoro::Task<> flow = openCreate(QStringLiteral(" \n "));
        ChatReminderEditorState &dialog = *m_dialogs->editors.first();
        // saveChanges() is awaited itself, so the checks below see its finished outcome. The
        // content is only blanks and a line break, which counts as empty after trimming.
        awaitTask(dialog.saveChanges());
        QVERIFY(!dialog.answered());
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("请输入提醒内容")});
        // The flow still waits for this dialog, since a refused save gives no answer. Dismissing
        // ends the wait and leaves the server without a create request.
        dialog.dismiss();
        awaitTask(std::move(flow));
        QVERIFY(requestsTo(QStringLiteral("/api/reminder/add")).isEmpty());
    }

    void friendsGetTheReminderAndOnlyAcceptedOnesCount_data()
    {
        QTest::addColumn<QList<qint64>>("ticked");
        QTest::addColumn<bool>("boxTicked");
        QTest::addColumn<QList<qint64>>("sentTo");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("box ticked, nobody chosen")
            << QList<qint64>{} << true << QList<qint64>{} << QStringList{QStringLiteral("提醒已创建")};
        // Of the three, only 5 is accepted, hence "1 位好友" in the first message and 2 failures in
        // the second. The requests are expected in the order the friends were chosen, 5, 3, 4, and
        // not in the order of the list.
        QTest::newRow("three, one refused, one failing")
            << QList<qint64>{5, 3, 4} << true << QList<qint64>{5, 3, 4}
            << QStringList{QStringLiteral("✅ 提醒已创建！已同时提醒 1 位好友"),
                           QStringLiteral("⚠️ 2 位好友的提醒创建失败")};
        // With no friend accepted, the success message falls back to its plain form without a
        // count, and the failure is still told in a message of its own.
        QTest::newRow("only refused ones")
            << QList<qint64>{4} << true << QList<qint64>{4}
            << QStringList{QStringLiteral("提醒已创建"), QStringLiteral("⚠️ 1 位好友的提醒创建失败")};
        // The choice stays for a later tick, but an unticked box reminds nobody.
        QTest::newRow("chosen, box unticked again")
            << QList<qint64>{5, 3} << false << QList<qint64>{} << QStringList{QStringLiteral("提醒已创建")};
    }

    void friendsGetTheReminderAndOnlyAcceptedOnesCount()
    {
        QFETCH(QList<qint64>, ticked);
        QFETCH(bool, boxTicked);
        QFETCH(QList<qint64>, sentTo);
        QFETCH(QStringList, shown);
        m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 200, friendsReply(kThreeFriends));
        // 5 accepts, 3 is refused by the server, 4's call fails outright.
        m_fx->server.addHandler(
            "POST", QStringLiteral("/ai/api/social/reminders/create"), [](const RecordedRequest &request) {
                // The reply depends on the friend's id and not on the number of the call, so the
                // outcome stays the same whatever order the requests come in.
                const qint64 id =
                    QJsonDocument::fromJson(request.body).object().value(QStringLiteral("friend_id")).toInteger();
                if (id == 5)
                    return ScriptedResponse::json(200, R"({"success":true,"reminder_id":9})");
                // Status 200 with "success" false: the refusal stands only in the body, so the
                // flow has to look at the flag and not just at the status.
                if (id == 3)
                    return ScriptedResponse::json(200, R"({"success":false,"message":"不是好友"})");
                return ScriptedResponse::json(500, R"({"detail":"boom"})");
            });

        QCoro::Task<> flow = openCreate(QStringLiteral("开会"));
        ChatReminderEditorState &dialog = *m_dialogs->editors.first();
        // Ticking the box fetches the friends. It is awaited so that the list is there before the
        // test chooses from it.
        awaitTask(dialog.tickFriends(true));
        QVERIFY(dialog.notifyFriends());
        for (const qint64 id : ticked)
            dialog.setFriendChosen(id, true);
        if (!boxTicked)
            awaitTask(dialog.tickFriends(false));
        pickMorning(dialog);
        dialog.save();
        awaitTask(std::move(flow));

        QList<qint64> sent;
        for (const RecordedRequest &request : requestsTo(QStringLiteral("/api/social/reminders/create"))) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            sent << body.value(QStringLiteral("friend_id")).toInteger();
            // Friends get the same minute form as the user's own reminder, here the 08:05 picked
            // by pickMorning, though the text goes under "content" and not "message".
            QCOMPARE(body.value(QStringLiteral("remind_time")).toString(), QStringLiteral("2025-03-07 08:05"));
            QCOMPARE(body.value(QStringLiteral("content")).toString(), QStringLiteral("开会"));
        }
        QCOMPARE(sent, sentTo);
        QCOMPARE(barTexts(*m_bar), shown);
    }

    void theFriendPanel()
    {
        // The first load fails on purpose. The box must stay ticked with the error shown in the
        // panel, so that the user has something to retry from.
        m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 500, R"({"detail":"维护中"})");
        QCoro::Task<> flow = openCreate(QString());
        ChatReminderEditorState &dialog = *m_dialogs->editors.first();
        awaitTask(dialog.tickFriends(true));
        QVERIFY(dialog.notifyFriends());
        QVERIFY(!dialog.hasFriends());
        QVERIFY2(dialog.friendError().startsWith(QStringLiteral("加载失败: Exception: 获取好友列表失败: ")),
                 qPrintable(dialog.friendError()));

        m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 200, friendsReply(kThreeFriends));
        awaitTask(dialog.loadFriends()); // "重试"
        QVERIFY(dialog.friendError().isEmpty());
        // Without an id a record is not listed; without a name it is "未知用户".
        QCOMPARE(dialog.draft().friends,
                 (QList<ReminderFriend>{
                     {3, QStringLiteral("小王")}, {4, QStringLiteral("未知用户")}, {5, QStringLiteral("小李")}}));
        QCOMPARE(dialog.friends()->rowCount(), 3);
        QCOMPARE(dialog.chooseAllText(), QStringLiteral("全选"));
        // With one of three chosen, toggleAll() chooses the rest and does not clear. 5 was chosen
        // first, yet the result is 3, 4, 5. Once all are chosen, the next toggle empties the
        // choice, and the button's text changes to say so.
        dialog.setFriendChosen(5, true);
        dialog.toggleAll();
        QCOMPARE(dialog.draft().chosen, (QList<qint64>{3, 4, 5})); // the list's order
        QCOMPARE(dialog.chooseAllText(), QStringLiteral("取消全选"));
        // Row 1 is friend 4, which was chosen only by toggleAll(). This checks that the model's
        // rows follow the draft and are not just set by single clicks.
        QVERIFY(dialog.friends()->index(1).data(ReminderFriendModel::ChosenRole).toBool());
        dialog.toggleAll();
        QVERIFY(dialog.draft().chosen.isEmpty());
        QVERIFY(!dialog.friends()->index(1).data(ReminderFriendModel::ChosenRole).toBool());

        // A tick while friends are listed loads nothing again.
        awaitTask(dialog.tickFriends(false));
        awaitTask(dialog.tickFriends(true));
        // Two fetches in all: the failed one and the retry. The untick and the new tick add none.
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/list")).size(), 2);
        dialog.dismiss();
        awaitTask(std::move(flow));
    }

    void aRefusedCreateOpensAgainAsItWas()
    {
        m_fx->route("POST", QStringLiteral("/api/reminder/add"), 500, R"({"detail":"库满了"})");
        m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 200, friendsReply(kThreeFriends));
        QCoro::Task<> flow = openCreate(QStringLiteral("交房租"));
        ChatReminderEditorState &dialog = *m_dialogs->editors.first();
        awaitTask(dialog.tickFriends(true));
        dialog.setFriendChosen(4, true);
        pickMorning(dialog);
        dialog.setRepeatType(QStringLiteral("monthly"));
        // A copy taken before the save, to hold against the draft of the dialog that opens after
        // the refusal.
        const ChatReminderDraft typed = dialog.draft();
        dialog.save();

        // The flow cannot be awaited here, because after the refusal it waits for the second
        // dialog. The test polls until that dialog is open instead.
        QTRY_COMPARE(m_dialogs->editors.size(), 2);
        const QStringList shown = barTexts(*m_bar);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("创建提醒失败: ")), qPrintable(shown.first()));
        ChatReminderEditorState &again = *m_dialogs->editors.at(1);
        QCOMPARE(again.draft(), typed);
        QCOMPARE(again.dateText(), QStringLiteral("2025-03-07"));
        QVERIFY(again.notifyFriends());
        // A refused create stops there: the chosen friend is not told of a reminder that does not
        // exist, and the schedule is not synced.
        QVERIFY(requestsTo(QStringLiteral("/api/social/reminders/create")).isEmpty());
        QVERIFY(requestsTo(QStringLiteral("/api/reminders")).isEmpty());

        // The page gone meanwhile: a second refusal opens nothing.
        m_pageShown = false;
        // The route still answers 500, so this save is refused as well. With the page gone the
        // flow ends without a third dialog, and that is why it can be awaited.
        again.save();
        awaitTask(std::move(flow));
        QCOMPARE(m_dialogs->editors.size(), 2);
    }

    void aFailingSyncAfterAnAcceptedChangeIsReportedApart()
    {
        m_fx->route("GET", QStringLiteral("/api/reminders"), 500, R"({"detail":"down"})");
        QCoro::Task<> flow = openCreate(QStringLiteral("喝水"));
        // Saved as opened: the content is filled in and the date and time come from the clock, so
        // nothing needs to be picked.
        m_dialogs->editors.first()->save();
        awaitTask(std::move(flow));
        const QStringList shown = barTexts(*m_bar);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(), QStringLiteral("提醒已创建"));
        // The longer size makes sure that a reason follows the prefix. Success and sync failure
        // are two messages in this order, because the server has the reminder either way.
        QVERIFY2(shown.at(1).startsWith(kSyncFailed) && shown.at(1).size() > kSyncFailed.size(),
                 qPrintable(shown.at(1)));
        QCOMPARE(m_dialogs->editors.size(), 1); // not made again
    }

    // "date" and "time" are what the dialog shows, "sent" is what goes back when the user leaves
    // the time alone. A stored time is returned letter for letter, so seconds, a zone mark or
    // another form are not lost by editing the text.
    void editOpensAtTheReminderTimeAndKeepsItUntouched_data()
    {
        QTest::addColumn<QJsonValue>("remindTime");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("sent");

        QTest::newRow("minute form") << QJsonValue(QStringLiteral("2025-03-09 07:30")) << QStringLiteral("2025-03-09")
                                     << QStringLiteral("07:30") << QStringLiteral("2025-03-09 07:30");
        QTest::newRow("seconds") << QJsonValue(QStringLiteral("2025-03-09 07:30:45")) << QStringLiteral("2025-03-09")
                                 << QStringLiteral("07:30") << QStringLiteral("2025-03-09 07:30:45");
        QTest::newRow("T") << QJsonValue(QStringLiteral("2025-03-09T07:30:00.000")) << QStringLiteral("2025-03-09")
                           << QStringLiteral("07:30") << QStringLiteral("2025-03-09T07:30:00.000");
        // 23:30 UTC is 07:30 the next day in the zone.
        QTest::newRow("zone") << QJsonValue(QStringLiteral("2025-03-08T23:30:00Z")) << QStringLiteral("2025-03-09")
                              << QStringLiteral("07:30") << QStringLiteral("2025-03-08T23:30:00Z");
        // Text that is no time makes the dialog show the clock's minute, but the text itself is
        // still sent back. Only with no time at all, as in the next row, is the shown minute sent.
        QTest::newRow("garbage") << QJsonValue(QStringLiteral("明早")) << QStringLiteral("2025-03-06")
                                 << QStringLiteral("21:40") << QStringLiteral("明早");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("2025-03-06")
                                << QStringLiteral("21:40") << QStringLiteral("2025-03-06 21:40");
    }

    void editOpensAtTheReminderTimeAndKeepsItUntouched()
    {
        QFETCH(QJsonValue, remindTime);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, sent);
        m_fx->route("POST", QStringLiteral("/api/reminder/update"), 200, R"({"success":true})");
        QJsonObject reminder{{QStringLiteral("id"), QStringLiteral("12")},
                             {QStringLiteral("content"), QStringLiteral("跑步")},
                             {QStringLiteral("repeat_type"), QStringLiteral("daily")}};
        // Undefined is the row's mark for "no such key", so the key is left out and the reminder
        // has no remind_time whatsoever.
        if (!remindTime.isUndefined())
            reminder.insert(QStringLiteral("remind_time"), remindTime);

        // Built directly, without the flows or an opener, and yet the update reaches the server.
        // An edit sends its request from within the dialog, so the dialog can stay open when that
        // fails.
        ChatReminderEditorState dialog(
            reminder, ChatReminderEditorSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, kZone, m_dates, m_times});
        QCOMPARE(dialog.title(), QStringLiteral("编辑提醒"));
        QCOMPARE(dialog.dateText(), date);
        QCOMPARE(dialog.timeText(), time);
        awaitTask(dialog.saveChanges());
        QVERIFY(dialog.answered());
        // The id was given as the text "12" and must go out as a number. The last request is taken
        // because the second half of the test sends another one to the same address.
        QCOMPARE(requestsTo(QStringLiteral("/api/reminder/update")).constLast().body,
                 QStringLiteral(R"({"id":12,"content":"跑步","remind_time":"%1","repeat_type":"daily"})")
                     .arg(sent)
                     .toUtf8());

        // A time picked by the user is sent in the minute form.
        ChatReminderEditorState picked(
            reminder, ChatReminderEditorSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, kZone, m_dates, m_times});
        QCoro::Task<> picking = picked.choose(false);
        // The picker has just been opened by choose(), so the last index is the right one.
        m_times->dialogs.answer(m_times->dialogs.opened.size() - 1, QTime(6, 0));
        awaitTask(std::move(picking));
        awaitTask(picked.saveChanges());
        // Only the time was picked, so the date stays the one on show. In the "zone" row that
        // gives 2025-03-09 06:00, the day in the zone, and not 2025-03-08, the day in the UTC
        // text.
        QCOMPARE(QJsonDocument::fromJson(requestsTo(QStringLiteral("/api/reminder/update")).constLast().body)
                     .object()
                     .value(QStringLiteral("remind_time"))
                     .toString(),
                 date + QStringLiteral(" 06:00"));
    }

    void editSavesOnceAndStaysOpenOnAFailure()
    {
        ScriptedResponse slow = ScriptedResponse::json(500, R"({"detail":"忙"})");
        // Keeps the first request under way long enough for the second press to fall into it. With
        // an immediate reply the check for a double save would prove little.
        slow.delayMs = 50;
        m_fx->route("POST", QStringLiteral("/api/reminder/update"), slow);
        const QJsonObject reminder{{QStringLiteral("id"), 7}, {QStringLiteral("message"), QStringLiteral("旧")}};
        ChatReminderEditorState dialog(
            reminder, ChatReminderEditorSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, kZone, m_dates, m_times});
        QCOMPARE(dialog.content(), QString()); // "message" is not read here
        awaitTask(dialog.saveChanges());
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("请输入提醒内容")});

        dialog.setContent(QStringLiteral("新"));
        // Started but not awaited. The task runs up to its first wait by itself, so saving() is
        // already true on the next line.
        QCoro::Task<> first = dialog.saveChanges();
        QVERIFY(dialog.saving());
        awaitTask(dialog.saveChanges()); // a second press while the first runs
        awaitTask(std::move(first));
        QVERIFY(!dialog.saving());
        // The second press returned without a request of its own. The failed save also clears the
        // saving state and leaves the dialog unanswered, so the user can try again.
        QCOMPARE(requestsTo(QStringLiteral("/api/reminder/update")).size(), 1);
        QVERIFY(!dialog.answered());
        QVERIFY2(barTexts(*m_bar).constLast().startsWith(QStringLiteral("更新提醒失败: ")),
                 qPrintable(barTexts(*m_bar).constLast()));

        // An id that cannot be read as a number fails before any request: the count stays at 1
        // from the earlier save, and the user sees the same kind of message as for a failed call.
        const QJsonObject noId{{QStringLiteral("id"), QStringLiteral("abc")}, {QStringLiteral("content"), "x"}};
        ChatReminderEditorState broken(
            noId, ChatReminderEditorSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, kZone, m_dates, m_times});
        awaitTask(broken.saveChanges());
        QVERIFY(!broken.answered());
        QCOMPARE(requestsTo(QStringLiteral("/api/reminder/update")).size(), 1);
        QVERIFY(barTexts(*m_bar).constLast().startsWith(QStringLiteral("更新提醒失败: ")));
    }

    // Absent, null, false and the number 0 mean that the reminder is still to come. The text "0"
    // does not count as zero and takes the reminder off the list, so the type of the value
    // matters.
    void theListShowsPendingRemindersOnly_data()
    {
        QTest::addColumn<QJsonValue>("triggered");
        QTest::addColumn<bool>("listed");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("false") << QJsonValue(false) << true;
        QTest::newRow("0") << QJsonValue(0) << true;
        QTest::newRow("true") << QJsonValue(true) << false;
        QTest::newRow("1") << QJsonValue(1) << false;
        QTest::newRow("text 0") << QJsonValue(QStringLiteral("0")) << false;
    }

    void theListShowsPendingRemindersOnly()
    {
        QFETCH(QJsonValue, triggered);
        QFETCH(bool, listed);
        QJsonObject reminder{{QStringLiteral("id"), 1}, {QStringLiteral("content"), QStringLiteral("a")}};
        if (!triggered.isUndefined())
            reminder.insert(QStringLiteral("triggered"), triggered);
        QCOMPARE(ChatReminderListState::isPending(reminder), listed);
    }

    void theListRows_data()
    {
        QTest::addColumn<QJsonObject>("reminder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // "content" wins when both texts are there. The subtitle is the stored time as it stands,
        // not reformatted, with the word for the repeat in brackets.
        QTest::newRow("content") << QJsonObject{{QStringLiteral("content"), QStringLiteral("跑步")},
                                                {QStringLiteral("message"), QStringLiteral("别的")},
                                                {QStringLiteral("remind_time"), QStringLiteral("2025-03-07 08:05")},
                                                {QStringLiteral("repeat_type"), QStringLiteral("hourly")}}
                                 << QStringLiteral("跑步") << QStringLiteral("2025-03-07 08:05 (每小时)");
        QTest::newRow("message only, no repeat")
            << QJsonObject{{QStringLiteral("message"), QStringLiteral("喝水")},
                           {QStringLiteral("remind_time"), QStringLiteral("2025-03-07T08:05:00")}}
            << QStringLiteral("喝水") << QStringLiteral("2025-03-07T08:05:00 (单次)");
        // A missing repeat reads as "单次", but "minutely" has no word here and leaves the brackets
        // empty. With no time either, only " ()" remains.
        QTest::newRow("minutely, no time") << QJsonObject{{QStringLiteral("repeat_type"), QStringLiteral("minutely")}}
                                           << QString() << QStringLiteral(" ()");
    }

    void theListRows()
    {
        QFETCH(QJsonObject, reminder);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // An empty setup is enough, since reading the rows uses neither the API nor a dialog.
        ChatReminderListState list({reminder}, ChatReminderListSetup{});
        QCOMPARE(list.reminders()->index(0).data(ChatReminderListModel::TitleRole).toString(), title);
        QCOMPARE(list.reminders()->index(0).data(ChatReminderListModel::SubtitleRole).toString(), subtitle);
    }

    void editFromTheListThenTheListAgain()
    {
        const QJsonObject first{{QStringLiteral("id"), 1},
                                {QStringLiteral("content"), QStringLiteral("跑步")},
                                {QStringLiteral("remind_time"), QStringLiteral("2025-03-09 07:30")}};
        const QJsonObject done{{QStringLiteral("id"), 2},
                               {QStringLiteral("content"), QStringLiteral("旧的")},
                               {QStringLiteral("triggered"), true}};
        // The second record is already triggered, so of the two only one gets a row and row 0 is
        // surely the first reminder.
        serveReminders({first, done});
        m_fx->route("POST", QStringLiteral("/api/reminder/update"), 200, R"({"success":true})");

        // "全部提醒" of a create dialog drops its input.
        QCoro::Task<> flow = openCreate(QStringLiteral("没写完"));
        // The one flow runs on from here: create dialog, list, editor, and the list again. It ends
        // only when the last list is dismissed, so the steps in between are polled for and not
        // awaited.
        m_dialogs->editors.first()->showAll();
        QTRY_COMPARE(m_dialogs->lists.size(), 1);
        ChatReminderListState &list = *m_dialogs->lists.first();
        QCOMPARE(list.reminders()->rowCount(), 1);
        list.edit(0);
        QTRY_COMPARE(m_dialogs->editors.size(), 2);
        ChatReminderEditorState &edit = *m_dialogs->editors.at(1);
        QCOMPARE(edit.content(), QStringLiteral("跑步"));
        edit.setContent(QStringLiteral("慢跑"));
        edit.save();
        // After the save a new list state is opened and the first is not reused. The second entry
        // is therefore the one to dismiss.
        QTRY_COMPARE(m_dialogs->lists.size(), 2);
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("提醒已更新")});
        m_dialogs->lists.at(1)->dismiss();
        awaitTask(std::move(flow));
        QVERIFY(requestsTo(QStringLiteral("/api/reminder/add")).isEmpty());
        QCOMPARE(requestsTo(QStringLiteral("/api/reminder/update")).size(), 1);
    }

    void deleteAsksThenShowsTheListAgain_data()
    {
        QTest::addColumn<bool>("syncFails");
        QTest::newRow("sync works") << false;
        QTest::newRow("sync fails") << true;
    }

    void deleteAsksThenShowsTheListAgain()
    {
        QFETCH(bool, syncFails);
        // One id as text and one as a number, as a server may give them. The delete of the first
        // is expected to send the number 31.
        const QJsonObject one{{QStringLiteral("id"), QStringLiteral("31")}, {QStringLiteral("content"), "a"}};
        const QJsonObject two{{QStringLiteral("id"), 32}, {QStringLiteral("content"), "b"}};
        // The list's load, then the sync after the delete, then the new list.
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"),
                              QList<ScriptedResponse>{ScriptedResponse::json(200, remindersReply({one, two})),
                                                      syncFails ? ScriptedResponse::json(500, R"({"detail":"down"})")
                                                                : ScriptedResponse::json(200, remindersReply({two})),
                                                      ScriptedResponse::json(200, remindersReply({two}))});
        m_fx->route("POST", QStringLiteral("/api/reminder/delete"), 200, R"({"success":true})");

        QCoro::Task<> flow = m_flows->showAllReminders();
        QTRY_COMPARE(m_dialogs->lists.size(), 1);
        ChatReminderListState &list = *m_dialogs->lists.first();
        QCoro::Task<> deleting = list.deleteAt(0);
        QCOMPARE(m_confirm->confirms.opened.size(), 1);
        QCOMPARE(m_confirm->confirms.opened.first().request,
                 (ConfirmRequest{QStringLiteral("确认删除"), QStringLiteral("确定要删除这条提醒吗？"),
                                 QStringLiteral("删除")}));
        // Dismissing the question counts as a no: nothing is sent, and the list stays open for
        // another try.
        m_confirm->confirms.dismiss(0);
        awaitTask(std::move(deleting));
        QVERIFY(requestsTo(QStringLiteral("/api/reminder/delete")).isEmpty());

        deleting = list.deleteAt(0);
        // The dismissed question keeps its place in `opened`, so the second one has index 1.
        m_confirm->confirms.answer(1, true);
        awaitTask(std::move(deleting));
        QCOMPARE(requestsTo(QStringLiteral("/api/reminder/delete")).constLast().body, QByteArray(R"({"id":31})"));
        QTRY_COMPARE(m_dialogs->lists.size(), 2);
        QCOMPARE(m_dialogs->lists.at(1)->reminders()->rowCount(), 1);
        const QStringList shown = barTexts(*m_bar);
        QCOMPARE(shown.first(), QStringLiteral("提醒已删除"));
        // A failed sync adds a second message but does not undo the delete or keep the new list
        // from opening, as its own fetch is answered normally.
        QCOMPARE(shown.size(), syncFails ? 2 : 1);
        if (syncFails)
            QVERIFY(shown.at(1).startsWith(kSyncFailed));
        m_dialogs->lists.at(1)->dismiss();
        awaitTask(std::move(flow));
    }

    void aFailedDeleteKeepsTheList()
    {
        serveReminders({QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("content"), "a"}}});
        m_fx->route("POST", QStringLiteral("/api/reminder/delete"), 500, R"({"detail":"不行"})");
        QCoro::Task<> flow = m_flows->showAllReminders();
        QTRY_COMPARE(m_dialogs->lists.size(), 1);
        ChatReminderListState &list = *m_dialogs->lists.first();
        QCoro::Task<> deleting = list.deleteAt(0);
        m_confirm->confirms.answer(0, true);
        awaitTask(std::move(deleting));
        // The same dialog stays open with its row, so the flow does not move on and no second list
        // appears. It has to be dismissed before the flow can be awaited.
        QVERIFY(!list.answered());
        QVERIFY(barTexts(*m_bar).constLast().startsWith(QStringLiteral("删除失败: ")));
        list.dismiss();
        awaitTask(std::move(flow));
        QCOMPARE(m_dialogs->lists.size(), 1);
    }

    void aListThatCannotLoadOpensNothing()
    {
        m_fx->route("GET", QStringLiteral("/api/reminders"), 500, R"({"detail":"down"})");
        // Awaited without driving anything: when the list cannot be fetched no dialog opens, and
        // the flow ends by itself.
        awaitTask(m_flows->showAllReminders());
        QVERIFY(m_dialogs->lists.isEmpty());
        QVERIFY(barTexts(*m_bar).constFirst().startsWith(QStringLiteral("获取提醒列表失败: ")));
        // The page gone before the list came: no dialog either.
        serveReminders({});
        // This time the fetch would succeed, so the empty `lists` shows that the flow asks whether
        // the page is shown and does not rely on the fetch alone.
        m_pageShown = false;
        awaitTask(m_flows->showAllReminders());
        QVERIFY(m_dialogs->lists.isEmpty());
    }

    void handOffCountsWhatWasTaken_data()
    {
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<bool>("storeSaves");
        QTest::addColumn<QStringList>("shown");
        // Two reminders are handed over and the second has no readable time, so at most one can
        // succeed. Here the first goes on the schedule and the other is counted as failed.
        QTest::newRow("app") << std::optional<QString>(QStringLiteral("app")) << false
                             << QStringList{QStringLiteral("✅ 已创建 1 个提醒（本App提醒）"),
                                            QStringLiteral("⚠️ 1 个提醒创建失败")};
        QTest::newRow("no mode") << std::optional<QString>() << false
                                 << QStringList{QStringLiteral("✅ 已创建 1 个提醒（本App提醒）"),
                                                QStringLiteral("⚠️ 1 个提醒创建失败")};
        // The schedule takes nothing outside "app": nothing counts as made.
        QTest::newRow("another mode") << std::optional<QString>(QStringLiteral("calendar")) << false
                                      << QStringList{QStringLiteral("⚠️ 2 个提醒创建失败")};
        // Both count as failed, for different reasons: the store refuses the first, and the second
        // has no time to offer it. Only the first reaches the store.
        QTest::newRow("system, refused") << std::optional<QString>(QStringLiteral(
            "system")) << false << QStringList{QStringLiteral("⚠️ 2 个提醒同步失败，请检查权限")};
        QTest::newRow("system, saved") << std::optional<QString>(QStringLiteral("system")) << true
                                       << QStringList{
                                              QStringLiteral("✅ 已同步 1 个提醒到手机提醒事项"),
                                              QStringLiteral("⚠️ 1 个提醒同步失败，请检查权限")};
    }

    void handOffCountsWhatWasTaken()
    {
        QFETCH(std::optional<QString>, mode);
        QFETCH(bool, storeSaves);
        QFETCH(QStringList, shown);
        if (mode)
            m_fx->preferences->setValue(kModeKey, *mode);
        m_store->saves = storeSaves;
        // The first has a readable time, a repeat and an id. The second has a text in place of a
        // time, and neither repeat nor id.
        const QList<DetectedReminder> found{
            {QStringLiteral("开会"), QStringLiteral("2025-03-07T09:00:00"), QStringLiteral("daily"), 8},
            {QStringLiteral("乱写"), QStringLiteral("下周吧"), std::nullopt, std::nullopt}};
        awaitTask(m_flows->syncRemindersToSystem(found));
        QCOMPARE(barTexts(*m_bar), shown);
        const bool appMode = !mode || *mode == QLatin1String("app");
        // Only "app" puts the reminder that parses on the schedule.
        QCOMPARE(!awaitTask(m_notifications->getPendingNotificationIds()).isEmpty(), appMode);
        if (mode == QStringLiteral("system")) {
            QCOMPARE(m_store->added.size(), 1); // the one that parses, its rule handed on
            // The text carries no zone and is read as wall-clock time in the setup's zone, so
            // "2025-03-07T09:00:00" is due at 09:00 in kZone.
            QCOMPARE(m_store->added.first().due, QDateTime(QDate(2025, 3, 7), QTime(9, 0), kZone));
            QCOMPARE(m_store->added.first().repeat, std::optional<QString>(QStringLiteral("daily")));
        }
    }

    void anEmptyHandOffShowsNothing()
    {
        // With nothing found there is no count to tell, so not even a message about zero reminders
        // may appear.
        awaitTask(m_flows->syncRemindersToSystem({}));
        QVERIFY(barTexts(*m_bar).isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the .moc file has
// to be included below it; without that its meta-object code would be missing at link time.
QTEST_MAIN(TestChatReminders)
#include "tst_chat_reminders.moc"
