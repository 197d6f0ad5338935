// The main page's reminder dialog queue: one sheet at a time, its
// de-duplication, what each answer does, and the throttled schedule resync.

#include "await_task.h"
#include "console_capture.h"
#include "core/log_service.h"
#include "fake_sheet_opener.h"
#include "fake_timer_factory.h"
#include "reminder_flow_fixture.h"
#include "reminders/reminder_dialog_queue.h"
#include "ui/message_bar_queue.h"

#include <QCoroSignal>
#include <QTest>
#include <exception>

// Lets a std::exception_ptr travel as a test data column, which
// aFailedResyncKeepsTheScheduleOnlyForAHandshakeFailure() uses for its failures.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Builds the JSON the queue receives. An Undefined id leaves the key out altogether, while a null
// id would be put in as null.
QJsonObject reminder(const QJsonValue &id, const QString &content)
{
    QJsonObject map{{QStringLiteral("content"), content}};
    if (!id.isUndefined())
        map.insert(QStringLiteral("id"), id);
    return map;
}

// Lets a test hold a resync open until it says go.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Open by default, so a resync runs straight through unless a test closes the gate first.
    bool open = true;
    // The flag is set before the signal goes out, because a resync woken by the signal checks it
    // again at once and would otherwise go back to waiting.
    void release()
    {
        open = true;
        emit released();
    }
signals:
    void released();
};

} // namespace

// The queue runs on replaced surroundings: a scripted server, recorded sheets, a clock and timers
// moved by advance(), and frames that pass when frame() is called. Tests enqueue reminders, answer
// the sheets by index and then read the requests, messages, log lines and m_events. Since time
// stands still by itself, the throttle can be checked to the millisecond.
class TestReminderDialogQueue : public QObject
{
    Q_OBJECT

private:
    ReminderServerFixture m_fixture;
    FakeSheetOpener m_sheets;
    // Shared with the queue, which gets a copy of this pointer, so the test can fire the timers
    // that the queue created.
    std::shared_ptr<FakeTimerFactory> m_timers;
    std::unique_ptr<ReminderPresentationRegistry> m_registry;
    std::unique_ptr<MessageBarQueue> m_messages;
    std::unique_ptr<ReminderDialogQueue> m_queue;
    // Steps the queue asked to run after the next frame. They stay here until frame() runs them,
    // which shows that the queue really waits.
    QList<std::function<void()>> m_frameSteps;
    // Answers the queue's question whether the page is still on show.
    bool m_pageShown = true;
    QStringList m_events;
    Gate m_gate;
    std::exception_ptr m_syncFailure; // what the schedule's sync fails with, if anything

    // Notes the start of a resync with the number of requests seen so far, then waits while the
    // gate is closed, and last fails if the test asked for it. The start is therefore recorded
    // even for a resync that is held or fails.
    QCoro::Task<> recordSync()
    {
        m_events << QStringLiteral("sync after %1 requests").arg(m_fixture.server->requests().size());
        // The loop checks the flag after each wake-up. The 200 ms limit makes it look again even
        // if the signal was sent at a moment when nobody was waiting for it.
        while (!m_gate.open)
            co_await qCoro(&m_gate, &Gate::released, std::chrono::milliseconds(200));
        if (m_syncFailure)
            std::rethrow_exception(m_syncFailure);
    }

    // Runs the steps waiting for the next frame.
    void frame()
    {
        // The list is emptied before its steps run, so a step that asks for another frame is kept
        // for the next call and does not change the list being walked through.
        const auto steps = std::exchange(m_frameSteps, {});
        for (const auto &step : steps)
            step();
    }

    // Moves the clock and the timers on together.
    void advance(qint64 ms)
    {
        // The clock moves first, so that a timer firing in the second line already reads the new
        // time.
        m_fixture.clock.advance(ms);
        m_timers->advance(ms);
    }

    // The message on show comes first, then the waiting ones in their order, so the last entry is
    // the latest one queued.
    QStringList messages() const
    {
        QStringList texts;
        if (const auto current = m_messages->current())
            texts << current->text;
        for (const auto &message : m_messages->pending())
            texts << message.text;
        return texts;
    }

    // False when there is no message at all, which also keeps constLast() from being called on an
    // empty list.
    bool lastMessageIs(const QString &text) const
    {
        const QStringList texts = messages();
        return !texts.isEmpty() && texts.constLast() == text;
    }

    // Asks for the whole message at the given level. Log lines from earlier tests cannot match,
    // since init() resets the logger.
    bool logHas(LogLevel level, const QString &message) const
    {
        const QList<LogEntry> entries = logger().entries();
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&](const LogEntry &entry) { return entry.level == level && entry.message == message; });
    }

    // Answers the sheet at `index` with a snooze and waits for its ack and snooze requests.
    void snooze(qsizetype index, const QString &answer)
    {
        // waitForRequests() is given a total, so the requests already received are added: for the
        // second snooze of a test, with two on record, it waits for four.
        const int before = int(m_fixture.server->requests().size());
        m_sheets.answer(index, answer);
        QVERIFY(m_fixture.server->waitForRequests(before + 2));
    }

private slots:
    // The order matters in one point: all the fakes and the registry exist before Setup is filled,
    // because the queue gets plain pointers to most of them.
    void init()
    {
        QVERIFY(m_fixture.start());
        // The logger is shared by the whole process, so it has to be emptied for each test.
        logger().resetForTesting();
        m_fixture.clock.setMSecsSinceEpoch(1'700'000'000'000);
        m_timers = std::make_shared<FakeTimerFactory>();
        m_registry = std::make_unique<ReminderPresentationRegistry>(&m_fixture.clock);
        m_messages = std::make_unique<MessageBarQueue>();
        m_sheets = FakeSheetOpener();
        m_frameSteps.clear();
        m_pageShown = true;
        m_events.clear();
        m_gate.open = true;
        m_syncFailure = nullptr;

        ReminderDialogQueue::Setup setup;
        setup.api = m_fixture.api.get();
        setup.sheets = &m_sheets;
        setup.registry = m_registry.get();
        setup.messages = m_messages.get();
        setup.isPageShown = [this] { return m_pageShown; };
        // The step is kept and not run, which puts the moment of the next frame in the test's
        // hands.
        setup.afterNextFrame = [this](std::function<void()> step) { m_frameSteps.append(std::move(step)); };
        setup.clock = &m_fixture.clock;
        setup.timers = m_timers;
        setup.schedule.syncFromServer = [this] { return recordSync(); };
        // The event is noted as soon as the hook is called; the empty hook passed to run() then
        // has no work to do.
        setup.schedule.restoreForBackground = [this]() -> QCoro::Task<> {
            m_events << QStringLiteral("restore");
            return ReminderScheduleHooks::run({});
        };
        setup.schedule.suspendForForeground = [this]() -> QCoro::Task<> {
            m_events << QStringLiteral("suspend");
            // This inner function contains no co_await or co_return, so it is a plain function:
            // "boom" is thrown the moment it is called and not when a task is awaited.
            return ReminderScheduleHooks::run([]() -> QCoro::Task<> { throw std::runtime_error("boom"); });
        };
        m_queue = std::make_unique<ReminderDialogQueue>(std::move(setup));
    }

    // The queue goes first, then a resync still held at the gate is let go, so that it can finish
    // while the objects it uses are alive. The sheets and the server follow.
    void cleanup()
    {
        m_queue.reset();
        m_gate.release();
        m_sheets.dismissAll();
        m_fixture.stop();
    }

    void oneSheetAtATime()
    {
        m_queue->enqueueReminderDialog(reminder(1, QStringLiteral("喝水")));
        m_queue->enqueueReminderDialog(reminder(2, QStringLiteral("吃药")));
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        // The reminder on show has left the queue, so only the second one is counted.
        QCOMPARE(m_queue->queuedCount(), 1);
        QCOMPARE(m_sheets.opened.at(0).reminder.content(), QStringLiteral("喝水"));

        m_sheets.answer(0, QStringLiteral("complete"));
        QTRY_VERIFY(!m_queue->isShowingReminderDialog());
        // The queue is idle at this point, yet the second reminder stays back. frame() has to run
        // its step before the sheet may open.
        QCOMPARE(m_sheets.opened.size(), 1); // the next one waits for the next frame
        frame();
        QTRY_COMPARE(m_sheets.opened.size(), 2);
        QCOMPARE(m_sheets.opened.at(1).reminder.content(), QStringLiteral("吃药"));
        QVERIFY(logHas(LogLevel::Info, QStringLiteral("显示提醒弹窗: id=2, content=吃药")));
    }

    // In the first row the contents differ, so the id alone makes the repeat. Without an id the
    // trimmed content decides: " 买菜" and "买菜 " are the same reminder. The log still prints the
    // second one's content untrimmed, hence the space at the end of that expected line.
    void refusesRepeats_data()
    {
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<QString>("warning");
        QTest::newRow("same id") << reminder(42, QStringLiteral("a")) << reminder(42, QStringLiteral("b"))
                                 << "跳过跨入口重复弹窗: id=42, content=b";
        QTest::newRow("same id as text") << reminder(42, QStringLiteral("a"))
                                         << reminder(QStringLiteral("42"), QStringLiteral("a"))
                                         << "跳过跨入口重复弹窗: id=42, content=a";
        QTest::newRow("same content without id")
            << reminder(QJsonValue::Undefined, QStringLiteral(" 买菜"))
            << reminder(QJsonValue::Undefined, QStringLiteral("买菜 ")) << "跳过跨入口重复弹窗: id=null, content=买菜 ";
    }

    void refusesRepeats()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(QString, warning);
        m_queue->enqueueReminderDialog(first);
        m_queue->enqueueReminderDialog(second);
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        // The repeat is dropped for good and not kept for later, and the warning is its only
        // trace.
        QCOMPARE(m_queue->queuedCount(), 0);
        QVERIFY2(logHas(LogLevel::Warn, warning), qPrintable(warning));
    }

    // The first sheet is answered before time moves on, so it is the memory of shown reminders
    // that refuses the repeat and not a sheet still open. At 299,999 ms the reminder is refused,
    // one millisecond later it is shown: the limit of 300,000 ms itself already counts as expired.
    void shownSetExpiresAfter300Seconds()
    {
        m_queue->enqueueReminderDialog(reminder(7, QStringLiteral("a")));
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        m_sheets.answer(0, QStringLiteral("complete"));
        QTRY_VERIFY(!m_queue->isShowingReminderDialog());
        advance(299'999);
        m_queue->enqueueReminderDialog(reminder(7, QStringLiteral("a")));
        QCOMPARE(m_queue->queuedCount(), 0);
        advance(1);
        // Opens without a call to frame(): a reminder arriving at an idle queue does not wait for
        // the next frame, in contrast to one that was queued behind a sheet.
        m_queue->enqueueReminderDialog(reminder(7, QStringLiteral("a")));
        QTRY_COMPARE(m_sheets.opened.size(), 2);
    }

    // The id column is a number even for the reminder with the text id "6". toInteger() gives 0
    // for a JSON string, so the comparison in answers() also proves that the request carries a
    // number.
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("shown");
        QTest::addColumn<QString>("answer"); // "-" for closed without a button
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("id");
        QTest::newRow("知道了") << reminder(5, QStringLiteral("a")) << "complete"
                                << ReminderServerFixture::kConfirmPersonal << qint64(5);
        QTest::newRow("closed without a button")
            << reminder(5, QStringLiteral("a")) << "-" << ReminderServerFixture::kConfirmPersonal << qint64(5);
        // The flag is given as the text "1" and must still lead to the friend confirmation.
        QJsonObject friendReminder = reminder(QStringLiteral("6"), QStringLiteral("b"));
        friendReminder.insert(QStringLiteral("is_friend_reminder"), QStringLiteral("1"));
        QTest::newRow("a friend's, id as text")
            << friendReminder << "dismiss" << ReminderServerFixture::kConfirmFriend << qint64(6);
    }

    void answers()
    {
        QFETCH(QJsonObject, shown);
        QFETCH(QString, answer);
        QFETCH(QString, path);
        QFETCH(qint64, id);
        m_queue->enqueueReminderDialog(shown);
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        m_sheets.answer(0, answer == QLatin1String("-") ? std::nullopt : std::optional<QString>(answer));
        QVERIFY(m_fixture.server->waitForRequests(1));
        // Leaves time for a request too many, which the exact comparison of the paths would then
        // show.
        QTest::qWait(20);
        QCOMPARE(m_fixture.paths(), QStringList{path});
        QCOMPARE(m_fixture.bodyOf(path).value(QStringLiteral("reminder_id")).toInteger(), id);
        // A confirmation changes no reminder time, so no resync is expected after it.
        QVERIFY(m_events.isEmpty());
    }

    // An empty reply stands for a server error; snoozeChain() turns it into status 500. The
    // message column is what the user reads in the end, taken from the reply when it has a message
    // of its own.
    void snoozeChain_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("snoozeType");
        QTest::addColumn<QString>("message");
        QTest::newRow("one hour") << "snooze_1h" << QByteArray(R"({"success":true})") << "minutes"
                                  << "已设置60分钟后再次提醒";
        QTest::newRow("tomorrow") << "snooze_tomorrow" << QByteArray(R"({"success":true})") << "tomorrow_same_time"
                                  << "已设置明天同一时间再次提醒";
        QTest::newRow("the reply's own message, failure or not")
            << "snooze_1h" << QByteArray(R"({"success":false,"message":"提醒不存在"})") << "minutes"
            << "提醒不存在";
        QTest::newRow("a refused snooze shows the call's text")
            << "snooze_tomorrow" << QByteArray() << "tomorrow_same_time"
            << "延迟提醒失败";
    }

    void snoozeChain()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, reply);
        QFETCH(QString, snoozeType);
        QFETCH(QString, message);
        // Sets the snooze reply before the sheet is answered; the ack keeps the fixture's own
        // answer.
        m_fixture.server->addRoute("POST", ReminderServerFixture::kSnooze,
                                   reply.isEmpty() ? ScriptedResponse::json(500, "{}")
                                                   : ScriptedResponse::json(200, reply));
        m_queue->enqueueReminderDialog(reminder(QStringLiteral("42"), QStringLiteral("喝水")));
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        snooze(0, answer);
        QTRY_COMPARE(messages(), QStringList{message});
        QCOMPARE(m_fixture.paths(), (QStringList{ReminderServerFixture::kAck, ReminderServerFixture::kSnooze}));
        // Holds for all four rows, so a snooze the server refuses is followed by a resync as well.
        QCOMPARE(m_events, QStringList{QStringLiteral("sync after 2 requests")});
        QCOMPARE(m_fixture.bodyOf(ReminderServerFixture::kAck).value(QStringLiteral("reminder_id")).toInteger(), 42);
        const QJsonObject body = m_fixture.bodyOf(ReminderServerFixture::kSnooze);
        QCOMPARE(body.value(QStringLiteral("id")).toInteger(), 42);
        QCOMPARE(body.value(QStringLiteral("snooze_type")).toString(), snoozeType);
        // The log line gives minutes=60 for the tomorrow rows too, where the type decides and not
        // the minutes.
        QVERIFY(logHas(LogLevel::Info,
                       QStringLiteral("snooze: id=42, type=") + snoozeType + QStringLiteral(", minutes=60")));
    }

    // Unlike a tap handled by the notification router, the queue does not look for a missing id on
    // the server. It tells the user that snoozing is impossible and sends neither an ack nor a
    // snooze.
    void snoozeWithoutIdCallsNothing()
    {
        m_queue->enqueueReminderDialog(reminder(QJsonValue::Undefined, QStringLiteral("买菜")));
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        m_sheets.answer(0, QStringLiteral("snooze_1h"));
        QTRY_COMPARE(messages(), QStringList{QStringLiteral("无法延迟提醒：提醒ID不存在")});
        QCOMPARE(m_messages->current()->duration, std::chrono::milliseconds(4000));
        QTest::qWait(20);
        QVERIFY(m_fixture.server->requests().isEmpty());
        QVERIFY(m_events.isEmpty());
    }

    // Resyncs must start at least eight seconds apart. With the first at 0 s, the snoozes at 5 s
    // and 6 s share one trailing resync at 8 s. They still reach the server at once; the spacing
    // applies to the resync alone.
    void throttledResyncRunsOnceWhenTheSpacingEnds()
    {
        m_queue->enqueueReminderDialog(reminder(1, QStringLiteral("a")));
        m_queue->enqueueReminderDialog(reminder(2, QStringLiteral("b")));
        m_queue->enqueueReminderDialog(reminder(3, QStringLiteral("c")));
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        snooze(0, QStringLiteral("snooze_1h"));
        QTRY_COMPARE(m_events.size(), 1);

        // Five seconds later a second snooze reaches the server, but its resync waits.
        advance(5000);
        frame();
        QTRY_COMPARE(m_sheets.opened.size(), 2);
        snooze(1, QStringLiteral("snooze_tomorrow"));
        QTRY_VERIFY(m_queue->hasTrailingSync());
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_fixture.server->requests(ReminderServerFixture::kSnooze).size(), 2);

        // A third snooze in the same window adds no second trailing resync.
        advance(1000);
        // The second sheet has been answered, so the third reminder waits for this frame before it
        // can open.
        frame();
        QTRY_COMPARE(m_sheets.opened.size(), 3);
        snooze(2, QStringLiteral("snooze_1h"));
        // Its message comes after its resync was asked for.
        QTRY_VERIFY_WITH_TIMEOUT(lastMessageIs(QStringLiteral("已设置60分钟后再次提醒")), 5000);
        QCOMPARE(m_events.size(), 1);

        // 5000 + 1000 + 1999 ms is one millisecond short of the eight seconds, so nothing may have
        // run yet.
        advance(1999);
        QTest::qWait(10);
        QCOMPARE(m_events.size(), 1);
        advance(1); // eight seconds after the first resync started
        QTRY_COMPARE(m_events.size(), 2);
        // Three snoozes with two requests each were on record before it, so this one resync covers
        // the second and the third.
        QCOMPARE(m_events.at(1), QStringLiteral("sync after 6 requests"));
        QVERIFY(!m_queue->hasTrailingSync());
        // A minute more shows that the trailing resync ran once and did not start a timer for
        // another.
        advance(60'000);
        QTest::qWait(10);
        QCOMPARE(m_events.size(), 2);
    }

    // Here the second snooze is held back by a resync still running and not by the spacing. The
    // queue has to remember the wish and serve it afterwards, since the running one may have read
    // the schedule before the second snooze.
    void aSnoozeDuringARunningResyncIsFollowedByOne()
    {
        m_gate.open = false;
        m_queue->enqueueReminderDialog(reminder(1, QStringLiteral("a")));
        m_queue->enqueueReminderDialog(reminder(2, QStringLiteral("b")));
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        snooze(0, QStringLiteral("snooze_1h"));
        QTRY_VERIFY(m_queue->isSyncingReminderSchedule());
        // Ten seconds is past the eight-second spacing, so the throttle cannot be what delays the
        // second resync.
        advance(10'000);
        frame();
        QTRY_COMPARE(m_sheets.opened.size(), 2);
        snooze(1, QStringLiteral("snooze_1h"));
        // Its message, after its resync was asked for; the first's waits behind the held one.
        QTRY_COMPARE_WITH_TIMEOUT(messages(), QStringList{QStringLiteral("已设置60分钟后再次提醒")}, 5000);
        QCOMPARE(m_events.size(), 1);
        // No timer is set while the first one runs; the wish is turned into a trailing resync when
        // it ends.
        QVERIFY(!m_queue->hasTrailingSync());

        m_gate.release();
        QTRY_VERIFY(!m_queue->isSyncingReminderSchedule());
        QVERIFY(m_queue->hasTrailingSync()); // more than 8 s since the start: due at once
        // The trailing resync is due but still goes through a timer, and the fake timers fire only
        // when they are moved, even by zero.
        advance(0);
        QTRY_COMPARE(m_events.size(), 2);
    }

    // Two rows share the handshake code with different texts, and two others have handshake
    // wording without the code. Together they show that Qt's error code decides and the text does
    // not.
    void aFailedResyncKeepsTheScheduleOnlyForAHandshakeFailure_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<bool>("handshake");
        // As the reminder list call hands a transport failure on: wrapped, Qt's code kept.
        const auto listFailure = [](QNetworkReply::NetworkError code, const QString &text) {
            // The transport error's description goes into the text of an outer error, and the code
            // is attached to that outer one, where the queue can find it.
            return std::make_exception_ptr(
                ApiError::raised(QStringLiteral("网络错误: ") + ApiError::transport(text, code).description())
                    .withNetworkError(code));
        };
        QTest::newRow("TLS handshake failed")
            << listFailure(QNetworkReply::SslHandshakeFailedError,
                           QStringLiteral("SSL handshake failed: error:0A00010B:SSL routines::wrong version number"))
            << true;
        QTest::newRow("certificate refused")
            << listFailure(QNetworkReply::SslHandshakeFailedError,
                           QStringLiteral("SSL handshake failed: The certificate is self-signed, and untrusted"))
            << true;
        QTest::newRow("connection closed")
            << listFailure(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed")) << false;
        QTest::newRow("connection refused")
            << listFailure(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused")) << false;
        QTest::newRow("timed out") << listFailure(QNetworkReply::OperationCanceledError, ApiService::kTimedOutText)
                                   << false;
        QTest::newRow("server refusal") << std::make_exception_ptr(ApiError::raised(QStringLiteral("获取提醒失败")))
                                        << false;
        // Another platform's wording decides nothing: Qt never writes it.
        QTest::newRow("handshake wording without Qt's code") << std::make_exception_ptr(
            ApiError::raised(QStringLiteral("HandshakeException: Connection terminated during handshake")))
                                                             << false;
        QTest::newRow("not a server call's failure")
            << std::make_exception_ptr(std::runtime_error("HandshakeException: Connection terminated during handshake"))
            << false;
    }

    // Calls the resync directly, without a snooze, and captures the console while it runs.
    // Awaiting it must not throw, whatever the failure.
    void aFailedResyncKeepsTheScheduleOnlyForAHandshakeFailure()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(bool, handshake);
        m_syncFailure = failure;
        const QString printed = captureConsole([this] { awaitTask(m_queue->syncLocalReminderSchedule()); });
        QCOMPARE(m_events.size(), 1);
        QString text;
        // describeFailure() takes an exception and not a pointer to one, so the failure is thrown
        // and caught here to get the same text that the queue prints.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            text = describeFailure(error);
        }
        const QString kept =
            QStringLiteral("⚠️ [提醒同步] 网络握手波动，本次保持现有本地提醒不变: ") + text;
        const QString failed = QStringLiteral("❌ [提醒同步] 同步本地提醒排程失败: ") + text;
        const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Whole lines are compared, and the other message must be absent, so a failure cannot be
        // reported in both ways at once.
        QVERIFY2(lines.contains(handshake ? kept : failed), qPrintable(printed));
        QVERIFY2(!lines.contains(handshake ? failed : kept), qPrintable(printed));
        // The running mark has to be cleared after a failure too; left set, it would make later
        // snoozes wait for a resync that has already ended.
        QVERIFY(!m_queue->isSyncingReminderSchedule());
    }

    void aHiddenPageOrNoWindowShowsNothing_data()
    {
        QTest::addColumn<bool>("pageShown");
        QTest::newRow("page gone") << false;
        QTest::newRow("no window yet") << true;
    }

    void aHiddenPageOrNoWindowShowsNothing()
    {
        QFETCH(bool, pageShown);
        m_pageShown = pageShown;
        // One obstacle at a time: a hidden page comes with an available window, a page on show
        // comes without one.
        m_sheets.available = !pageShown;
        m_queue->enqueueReminderDialog(reminder(1, QStringLiteral("a")));
        QTest::qWait(20);
        QVERIFY(m_sheets.opened.isEmpty());
        // The reminder is kept in the queue and not lost, so it can be shown once the obstacle is
        // gone.
        QCOMPARE(m_queue->queuedCount(), 1);
    }

    // The suspend hook from init() throws, so awaiting the second call without an exception is the
    // point of the test. The events show that both hooks were really called, in this order.
    void backgroundAndForegroundSwitch()
    {
        awaitTask(m_queue->restoreBackgroundReminderNotifications());
        // The suspend hook fails: only printed.
        awaitTask(m_queue->suspendForegroundReminderNotifications(QStringLiteral("首次进入主页面")));
        QCOMPARE(m_events, (QStringList{QStringLiteral("restore"), QStringLiteral("suspend")}));
    }
};

// The .moc include below carries the meta-objects of both Q_OBJECT classes in this file, the test
// class and Gate, whose signal needs it.
QTEST_MAIN(TestReminderDialogQueue)
#include "tst_reminder_dialog_queue.moc"
