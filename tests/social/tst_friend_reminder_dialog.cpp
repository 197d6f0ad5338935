// "设置提醒" for a friend on a fake clock against the test server: the
// starting day and minute, the text sent, refusals, and an answer that
// comes after the dialog went.

#include "api_fixture.h"
#include "scripted_pickers.h"
#include "social/friend_reminder_dialog.h"
#include "ui/message_bar_queue.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// A fixed offset of UTC+8 with no daylight saving, so the dates and times below read the same
// whatever zone the machine is in.
const QTimeZone kZone(8 * 3600);
// The server records paths with the "/ai" prefix while routes are given without it, so the same
// call is spelt two ways here.
const QString kCreatePath = QStringLiteral("/ai/api/social/reminders/create");

} // namespace

// Runs the dialog's state object without a window: the pickers are scripted, the clock is the
// fixture's, and the HTTP calls go to the test server. init builds a fresh set for each test
// function and data row and cleanup takes it down, so requests, messages and picker calls do not
// carry over. Several tests start createReminder as a coroutine, change things while it is
// suspended, then drive it to its end with awaitTask.
class TestFriendReminderDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<MessageBarQueue> m_bar;
    std::shared_ptr<ScriptedDatePicker> m_dates;
    std::shared_ptr<ScriptedTimeWheel> m_times;

    // The setup holds plain pointers into the fixture and the bar, so the dialog must not outlive
    // cleanup; the tests keep it as a local.
    std::unique_ptr<FriendReminderDialogState> makeDialog()
    {
        return std::make_unique<FriendReminderDialogState>(
            7, QStringLiteral("小红"),
            FriendReminderSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, kZone, m_dates, m_times});
    }

    // The message on display comes first and then the waiting ones, in queue order, so comparing
    // the whole list also catches a message too many.
    QStringList shown() const
    {
        QStringList texts;
        if (m_bar->current())
            texts << m_bar->current()->text;
        for (const MessageBarQueue::Message &message : m_bar->pending())
            texts << message.text;
        return texts;
    }

    void startAt(const QDateTime &moment) { m_fx->clock.setMSecsSinceEpoch(moment.toMSecsSinceEpoch()); }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tk"));
        m_bar = std::make_unique<MessageBarQueue>(m_fx->timers);
        m_dates = std::make_shared<ScriptedDatePicker>();
        m_times = std::make_shared<ScriptedTimeWheel>();
        // Half an hour before midnight, so that an hour ahead lands on the next day: 6 March
        // 23:30:12 becomes 7 March 00:30, with the seconds dropped from the text.
        startAt(QDateTime(QDate(2025, 3, 6), QTime(23, 30, 12), kZone));
    }

    void cleanup()
    {
        m_dates->dialogs.dismissAll();
        m_times->dialogs.dismissAll();
        m_bar.reset();
        m_fx.reset();
    }

    void opensAnHourAheadAndSendsTheChosenMinute()
    {
        auto dialog = makeDialog();
        QCOMPARE(dialog->title(), QStringLiteral("给 小红 设置提醒"));
        QCOMPARE(dialog->dateText(), QStringLiteral("2025-03-07"));
        QCOMPARE(dialog->timeText(), QStringLiteral("00:30"));

        QCoro::Task<> picking = dialog->choose(true);
        // 7 March is the dialog's own starting day. The other dates come from the clock, which
        // still reads 6 March: that day, the same day a year later, and that day again.
        QCOMPARE(m_dates->dialogs.opened.first().request,
                 (DatePickerRequest{QDate(2025, 3, 7), QDate(2025, 3, 6), QDate(2026, 3, 6), QDate(2025, 3, 6)}));
        m_dates->dialogs.answer(0, QDate(2025, 3, 7));
        awaitTask(std::move(picking));
        picking = dialog->choose(false);
        QCOMPARE(m_times->dialogs.opened.first().request, QTime(0, 30));
        m_times->dialogs.answer(0, QTime(9, 5));
        awaitTask(std::move(picking));
        // A dismissed wheel changes nothing.
        picking = dialog->choose(false);
        m_times->dialogs.dismiss(1);
        awaitTask(std::move(picking));
        QCOMPARE(dialog->timeText(), QStringLiteral("09:05"));

        m_fx->route("POST", QStringLiteral("/api/social/reminders/create"), 200, R"({"success":true,"reminder_id":3})");
        dialog->setContent(QStringLiteral("  记得开会 "));
        awaitTask(dialog->createReminder());
        QCOMPARE(m_fx->server.requests(kCreatePath).size(), 1);
        // Compared byte for byte, so key order counts too. The blanks around the text are gone,
        // and the chosen 9:05 is sent as 09:05:00.
        QCOMPARE(m_fx->server.requests(kCreatePath).first().body,
                 QByteArray(R"({"friend_id":7,"content":"记得开会","remind_time":"2025-03-07 09:05:00",)"
                            R"("repeat_type":"once"})"));
        QVERIFY(dialog->answered());
        QCOMPARE(dialog->answer()->result(), std::optional<QVariant>(QVariant(true)));
        QCOMPARE(shown(), QStringList{QStringLiteral("好友提醒已创建")});
    }

    void blankTextIsRefused()
    {
        auto dialog = makeDialog();
        dialog->setContent(QStringLiteral("   "));
        awaitTask(dialog->createReminder());
        QVERIFY(m_fx->server.requests(kCreatePath).isEmpty());
        QVERIFY(!dialog->answered());
        QCOMPARE(shown(), QStringList{QStringLiteral("请输入提醒内容")});
    }

    void aRefusalKeepsTheDialogOpen_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with a message")
            << 200 << QByteArray(R"({"success":false,"message":"对方不是你的好友"})")
            << QStringLiteral("对方不是你的好友");
        // A reply without a "message" falls back to the dialog's own wording; what the server put
        // under "detail" is not shown.
        QTest::newRow("refused without one") << 500 << QByteArray(R"({"detail":"boom"})") << QStringLiteral("创建失败");
    }

    void aRefusalKeepsTheDialogOpen()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        m_fx->route("POST", QStringLiteral("/api/social/reminders/create"), status, reply);
        auto dialog = makeDialog();
        dialog->setContent(QStringLiteral("喝水"));
        // A QCoro task starts running at the call, not at the first await, so busy() is already
        // true on the next line.
        QCoro::Task<> creating = dialog->createReminder();
        QVERIFY(dialog->busy());
        awaitTask(dialog->createReminder()); // a second press while it runs
        awaitTask(std::move(creating));
        QCOMPARE(m_fx->server.requests(kCreatePath).size(), 1);
        QVERIFY(!dialog->busy());
        QVERIFY(!dialog->answered());
        QCOMPARE(dialog->content(), QStringLiteral("喝水"));
        const QStringList texts = shown();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first(), message);
    }

    // Closed (Escape, a click outside) while the call runs: the closing
    // waits for the server, so a made reminder still answers true and says so.
    void closedWhileTheCallRuns_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("message");
        QTest::newRow("made") << QByteArray(R"({"success":true})") << true << QStringLiteral("好友提醒已创建");
        QTest::newRow("refused: closed then") << QByteArray(R"({"success":false,"message":"对方不是你的好友"})")
                                              << false << QStringLiteral("对方不是你的好友");
    }

    void closedWhileTheCallRuns()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, made);
        QFETCH(QString, message);
        ScriptedResponse slow = ScriptedResponse::json(200, reply);
        slow.delayMs = 150;
        m_fx->route("POST", QStringLiteral("/api/social/reminders/create"), slow);
        auto dialog = makeDialog();
        dialog->setContent(QStringLiteral("喝水"));
        QCoro::Task<> creating = dialog->createReminder();
        // Wait until the server has the request, so that the dismissal falls inside the call,
        // while the reply is held back.
        QTRY_COMPARE(m_fx->server.requests(kCreatePath).size(), 1);
        QVERIFY(dialog->busy());
        dialog->dismiss();
        QVERIFY(!dialog->answered());
        awaitTask(std::move(creating), 5000);
        QVERIFY(!dialog->busy());
        // A refusal lets the earlier dismissal go through, which leaves an answer with no value
        // instead of true.
        QCOMPARE(dialog->answer()->result(), made ? std::optional<QVariant>(true) : std::nullopt);
        QCOMPARE(shown(), QStringList{message});
    }

    void aLateAnswerIsDropped()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 80;
        m_fx->route("POST", QStringLiteral("/api/social/reminders/create"), slow);
        auto dialog = makeDialog();
        dialog->setContent(QStringLiteral("喝水"));
        QCoro::Task<> creating = dialog->createReminder();
        // The state object is destroyed while its coroutine is suspended on the reply. On
        // resuming, the coroutine must notice that and leave without touching the dialog or
        // posting to the bar, which is still alive here.
        dialog.reset(); // the window closed under it
        awaitTask(std::move(creating));
        QCOMPARE(m_fx->server.requests(kCreatePath).size(), 1);
        QVERIFY(shown().isEmpty());
    }
};

// Writes main() for this class. The .moc file has to be included in this source because the
// Q_OBJECT class is declared here and not in a header.
QTEST_MAIN(TestFriendReminderDialog)
#include "tst_friend_reminder_dialog.moc"
