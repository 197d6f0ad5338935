// The banners of unconfirmed reminders: their order and preview, no reminder
// twice, close and open, the replay that runs once at a time, and the card texts.

#include "await_task.h"
#include "fake_sheet_opener.h"
#include "fake_timer_factory.h"
#include "reminder_flow_fixture.h"
#include "reminders/reminder_dialog_queue.h"

#include <QJsonArray>
#include <QPointer>
#include <QTest>
#include <vector>

namespace {

// Keeps each banner as the window would while it shows, so the test can act on it.
class ScriptedBannerOpener final : public ReminderBannerOpener
{
public:
    // Opening is permitted throughout, so a test that wants no banner has to get there by another
    // route, such as m_pageShown or the registry.
    bool canOpen() const override { return true; }
    // The returned task stays pending until the banner is answered, so a test plays the user by
    // calling dismiss() or open() on an entry of `shown`.
    QCoro::Task<std::optional<QVariant>> openBanner(std::unique_ptr<ReminderBannerState> state) override
    {
        // Fetched before the move below, which leaves `state` null. Shared ownership lets the
        // awaiting task hold the answer independently of the banner state.
        std::shared_ptr<DialogAnswer> answer = state->answer();
        shown.append(state.get());
        // Answered banners stay owned here until the opener is destroyed, so a test can still read
        // one after closing it. Growth of the vector moves the unique_ptrs, not the states, so the
        // pointers in `shown` stay valid.
        m_owned.push_back(std::move(state));
        return awaitDialogAnswer(std::move(answer));
    }

    // Append-only, in order of opening: at(1) is the second banner opened, and size() counts
    // openings, not the banners now on screen.
    QList<QPointer<ReminderBannerState>> shown;

private:
    std::vector<std::unique_ptr<ReminderBannerState>> m_owned;
};

// Yields a bare JSON array, used both for setList() and as the "reminders" value spliced into a
// hand-written response. No records give "[]".
QByteArray listOf(const QList<QJsonObject> &records)
{
    QJsonArray list;
    for (const QJsonObject &record : records)
        list.append(record);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The time goes in as raw text, so callers can pass an empty, unreadable or differently formatted
// one. The remind_time key is present even when it is empty.
QJsonObject due(qint64 id, const QString &content, const QString &time)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("content"), content}, {QStringLiteral("remind_time"), time}};
}

} // namespace

// Drives a ReminderDialogQueue against the fixture's server, with sheets, banners, timers and
// frames replaced by fakes. A typical test sets the server's list, replays it, answers a banner,
// then calls frame() to let the queue move on. QtTest runs init() and cleanup() around each test
// function and each data row, so no row inherits queue or registry state.
class TestResumeBanners : public QObject
{
    Q_OBJECT

    ReminderServerFixture m_fixture;
    FakeSheetOpener m_sheets;
    std::shared_ptr<ScriptedBannerOpener> m_banners;
    std::unique_ptr<ReminderPresentationRegistry> m_registry;
    std::unique_ptr<ReminderDialogQueue> m_queue;
    // Steps the queue wants run after the next frame. They wait here until a test calls frame(),
    // which makes the state before and after a frame separately observable.
    QList<std::function<void()>> m_frameSteps;
    bool m_pageShown = true;

    void frame()
    {
        // The list is emptied before any step runs. A step that schedules another appends to the
        // fresh list, so the new one waits for the next frame() and the loop does not walk a list
        // that is changing.
        const auto steps = std::exchange(m_frameSteps, {});
        for (const auto &step : steps)
            step();
    }

    // Gives an empty string both for no active banner and for one without content, so tests for
    // absence ask activeResumeBanner() directly.
    QString activeContent() const
    {
        return m_queue->activeResumeBanner()
                   ? m_queue->activeResumeBanner()->value(QStringLiteral("content")).toString()
                   : QString();
    }

    // Waits for the replay task to finish, so callers can check the queue straight afterwards
    // without polling.
    void replay() { awaitTask(m_queue->replayPendingRemindersAsTopBanners(QStringLiteral("应用恢复到前台"))); }

private slots:
    void init()
    {
        QVERIFY(m_fixture.start());
        // Registry and queue share this clock, so they agree on elapsed time. The 2026 times in
        // the records lie after this instant, and the tests expect banners for them all the same.
        m_fixture.clock.setMSecsSinceEpoch(1'700'000'000'000);
        // Reset by assignment because the queue is given the address of this member.
        m_sheets = FakeSheetOpener();
        m_banners = std::make_shared<ScriptedBannerOpener>();
        // A fresh registry per test matters because ids such as 1 and 7 recur: a presentation
        // remembered from one test could suppress a banner in the next.
        m_registry = std::make_unique<ReminderPresentationRegistry>(&m_fixture.clock);
        m_frameSteps.clear();
        m_pageShown = true;
        ReminderDialogQueue::Setup setup;
        setup.api = m_fixture.api.get();
        setup.sheets = &m_sheets;
        setup.registry = m_registry.get();
        // Reads the member when called, so a test can change m_pageShown after the queue has been
        // built.
        setup.isPageShown = [this] { return m_pageShown; };
        setup.afterNextFrame = [this](std::function<void()> step) { m_frameSteps.append(std::move(step)); };
        setup.clock = &m_fixture.clock;
        setup.timers = std::make_shared<FakeTimerFactory>();
        setup.banners = m_banners;
        // Built last, since the setup carries pointers to the fixture's api and clock, the sheets
        // and the registry, which must all exist by now.
        m_queue = std::make_unique<ReminderDialogQueue>(std::move(setup));
    }

    void cleanup()
    {
        // The queue was given raw pointers to the objects below, so it goes before they are torn
        // down. The registry can stay: init() replaces it when no queue refers to it any more.
        m_queue.reset();
        m_sheets.dismissAll();
        m_banners.reset();
        m_fixture.stop();
    }

    void earliestFirstWithTheNextAsPreview()
    {
        // The server's order is 2, 3, 1 and the expected one 1, 2, 3. Mixing the two time formats
        // rules out plain text ordering: a space sorts before "T", so "2026-03-05 09:00" would
        // come ahead of "2026-03-05T08:00:00".
        m_fixture.setList(ReminderServerFixture::kPersonal,
                          listOf({due(2, QStringLiteral("九点"), QStringLiteral("2026-03-05 09:00")),
                                  due(3, QStringLiteral("无时间"), QStringLiteral("不知道")),
                                  due(1, QStringLiteral("八点"), QStringLiteral("2026-03-05T08:00:00"))}));
        replay();
        QCOMPARE(activeContent(), QStringLiteral("八点"));
        QCOMPARE(m_banners->shown.size(), 1);
        ReminderBannerState &first = *m_banners->shown.first();
        QCOMPARE(first.text(), QStringLiteral("八点"));
        QVERIFY(first.hasPreview());
        QCOMPARE(first.previewText(), QStringLiteral("九点"));

        // Closing moves on after the next frame; the unreadable time comes last.
        first.dismiss();
        // The queue learns of the dismissal through the awaited answer, so the test polls instead
        // of expecting the change at once.
        QTRY_VERIFY(!m_queue->activeResumeBanner());
        // Between the close and the next frame there is neither an active record nor an overlay;
        // the frame() below brings the second banner.
        QVERIFY(!m_queue->hasResumeBannerOverlay());
        frame();
        QCOMPARE(activeContent(), QStringLiteral("九点"));
        QCOMPARE(m_banners->shown.at(1)->previewText(), QStringLiteral("无时间"));
        m_banners->shown.at(1)->dismiss();
        QTRY_VERIFY(!m_queue->activeResumeBanner());
        frame();
        QCOMPARE(activeContent(), QStringLiteral("无时间"));
        QVERIFY(!m_banners->shown.at(2)->hasPreview());
        // Nothing was confirmed by closing.
        QVERIFY(m_fixture.server->requests(ReminderServerFixture::kConfirmPersonal).isEmpty());
    }

    void aReminderOnScreenOrQueuedIsNotQueuedAgain()
    {
        m_fixture.setList(ReminderServerFixture::kPersonal,
                          listOf({due(42, QStringLiteral("喝水"), QStringLiteral("2026-03-05 08:00")),
                                  due(43, QStringLiteral("吃药"), QStringLiteral("2026-03-05 09:00"))}));
        // A friend's record with the same content but no id is another reminder.
        m_fixture.setList(ReminderServerFixture::kFriends,
                          listOf({QJsonObject{{QStringLiteral("content"), QStringLiteral("喝水")}}}));
        replay();
        replay();
        QCOMPARE(activeContent(), QStringLiteral("喝水"));
        // Three records came in: one is active and two wait, as the queue leaves out the active
        // one. The second replay must add none of them again.
        QCOMPARE(m_queue->resumeBannerQueue().size(), 2);
        QCOMPARE(m_banners->shown.size(), 1);

        // Waiting in the dialog queue counts too.
        const QJsonObject waiting = due(50, QStringLiteral("开会"), QStringLiteral("2026-03-05 10:00"));
        // With no sheet available the dialog stays waiting instead of opening, which is the state
        // this part needs.
        m_sheets.available = false;
        m_queue->enqueueReminderDialog(waiting);
        m_queue->enqueueResumeReminderBanner(waiting);
        // Still 2, not 3: the resume banner for id 50 was turned down.
        QCOMPARE(m_queue->resumeBannerQueue().size(), 2);
    }

    void aReplayWhileOneRunsIsSkipped()
    {
        ScriptedResponse slow = ScriptedResponse::json(
            200, "{\"success\":true,\"reminders\":" + listOf({due(1, QStringLiteral("a"), QString())}) + "}");
        // Keeps the first request in flight long enough for the second replay to start while it
        // runs.
        slow.delayMs = 100;
        m_fixture.server->addRoute("GET", ReminderServerFixture::kPersonal, slow);
        // A QCoro task starts running when called and returns at its first suspension, so the
        // replaying flag can be checked on the next line. The task is kept so it can be awaited
        // later.
        QCoro::Task<> first = m_queue->replayPendingRemindersAsTopBanners(QStringLiteral("首次进入主页面"));
        QVERIFY(m_queue->isReplayingResumeBanners());
        replay();
        awaitTask(std::move(first));
        QVERIFY(!m_queue->isReplayingResumeBanners());
        // One request in total shows that the second replay returned without asking the server.
        QCOMPARE(m_fixture.server->requests(ReminderServerFixture::kPersonal).size(), 1);
        QCOMPARE(activeContent(), QStringLiteral("a"));
    }

    void aClosedBannerComesBackAtTheNextReplay()
    {
        m_fixture.setList(ReminderServerFixture::kPersonal,
                          listOf({due(7, QStringLiteral("喝水"), QStringLiteral("2026-03-05 08:00"))}));
        replay();
        m_banners->shown.first()->dismiss();
        QTRY_VERIFY(!m_queue->activeResumeBanner());
        frame();
        // The server still lists id 7, since closing confirmed nothing, and the reminder is no
        // longer on screen or queued, so it qualifies again.
        replay();
        QCOMPARE(activeContent(), QStringLiteral("喝水"));
        QCOMPARE(m_banners->shown.size(), 2);
    }

    void openingHandsItToTheDialogQueue()
    {
        m_fixture.setList(ReminderServerFixture::kPersonal,
                          listOf({due(7, QStringLiteral("喝水"), QStringLiteral("2026-03-05 08:00")),
                                  due(8, QStringLiteral("吃药"), QStringLiteral("2026-03-05 09:00"))}));
        replay();
        m_banners->shown.first()->open();
        QTRY_VERIFY(!m_queue->activeResumeBanner());
        QVERIFY(m_sheets.opened.isEmpty()); // after the next frame
        frame();
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        QCOMPARE(m_sheets.opened.first().reminder.content(), QStringLiteral("喝水"));
        // The next banner does not wait for the open sheet to be answered.
        QCOMPARE(activeContent(), QStringLiteral("吃药"));

        // Presented by another road within 300 seconds: the registry refuses it.
        QVERIFY(m_registry->registerPresentation(ReminderPresentation(due(8, QStringLiteral("吃药"), QString()))));
        m_banners->shown.at(1)->open();
        QTRY_VERIFY(!m_queue->activeResumeBanner());
        frame();
        // Gives a wrongly opened second sheet time to appear; checking the count at once could
        // pass too early.
        QTest::qWait(20);
        QCOMPARE(m_sheets.opened.size(), 1);
    }

    // A reminder presented by another road meanwhile (its notification
    // clicked, its sheet opened from the list) leaves the banners at once:
    // the one on screen goes and the next comes, the card no longer
    // promises it, a queued one is dropped.
    void aReminderPresentedElsewhereLeavesTheBanners_data()
    {
        QTest::addColumn<qint64>("presented");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("preview"); // empty: none
        QTest::addColumn<int>("queued");
        // In each row three reminders lose the presented one and the active one, leaving one
        // queued. Presenting 1 makes 2 active with 3 as preview; presenting 2 keeps 1 and moves
        // the preview on to 3; presenting 3 changes neither.
        QTest::newRow("the one on screen") << qint64(1) << QStringLiteral("九点") << QStringLiteral("十点") << 1;
        QTest::newRow("the one previewed") << qint64(2) << QStringLiteral("八点") << QStringLiteral("十点") << 1;
        QTest::newRow("one further back") << qint64(3) << QStringLiteral("八点") << QStringLiteral("九点") << 1;
    }

    void aReminderPresentedElsewhereLeavesTheBanners()
    {
        QFETCH(qint64, presented);
        QFETCH(QString, active);
        QFETCH(QString, preview);
        QFETCH(int, queued);
        const QList<QJsonObject> reminders{due(1, QStringLiteral("八点"), QStringLiteral("2026-03-05 08:00")),
                                           due(2, QStringLiteral("九点"), QStringLiteral("2026-03-05 09:00")),
                                           due(3, QStringLiteral("十点"), QStringLiteral("2026-03-05 10:00"))};
        m_fixture.setList(ReminderServerFixture::kPersonal, listOf(reminders));
        replay();
        QCOMPARE(activeContent(), QStringLiteral("八点"));
        QCOMPARE(m_banners->shown.first()->previewText(), QStringLiteral("九点"));

        // Ids run from 1 to 3 in list order, so id minus one is the index.
        QVERIFY(m_registry->registerPresentation(ReminderPresentation(reminders.at(int(presented) - 1))));
        frame();
        QTRY_COMPARE(activeContent(), active);
        // Taking the last banner opened accepts either way of changing a preview: updating the
        // card in place or opening a new one.
        QPointer<ReminderBannerState> shown = m_banners->shown.last();
        QVERIFY(shown && !shown->answered());
        QCOMPARE(shown->text(), active);
        QCOMPARE(shown->previewText(), preview);
        QCOMPARE(m_queue->resumeBannerQueue().size(), queued);
        // Only in this row must the original banner go; being destroyed or being answered both
        // count as gone.
        if (presented == 1)
            QVERIFY(m_banners->shown.first().isNull() || m_banners->shown.first()->answered());
    }

    // A reminder answered in its sheet a moment ago is not offered again by
    // the next replay, which may find the server's list not yet changed.
    void aReminderJustAnsweredInItsSheetGetsNoBanner_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("知道了") << "complete";
        QTest::newRow("1小时后提醒") << "snooze_1h";
    }

    void aReminderJustAnsweredInItsSheetGetsNoBanner()
    {
        QFETCH(QString, answer);
        const QJsonObject reminder = due(7, QStringLiteral("喝水"), QStringLiteral("2026-03-05 08:00"));
        m_fixture.setList(ReminderServerFixture::kPersonal, listOf({reminder}));
        m_queue->enqueueReminderDialog(reminder);
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        // This replay runs while the sheet is still open, the next one just after its answer. The
        // server's list holds the reminder both times.
        replay();
        m_sheets.answer(0, answer);
        replay();
        QVERIFY(!m_queue->activeResumeBanner());
        QVERIFY(m_queue->resumeBannerQueue().isEmpty());
        // `shown` keeps every banner opened, so an empty list also rules out one that appeared
        // briefly during either replay.
        QVERIFY(m_banners->shown.isEmpty());
    }

    void disposingThePageRemovesTheBanner()
    {
        m_fixture.setList(ReminderServerFixture::kPersonal,
                          listOf({due(7, QStringLiteral("喝水"), QStringLiteral("2026-03-05 08:00"))}));
        replay();
        QPointer<ReminderBannerState> shown = m_banners->shown.first();
        m_queue->removeResumeReminderBannerOverlay();
        QVERIFY(shown->answered());
        QVERIFY(!m_queue->hasResumeBannerOverlay());
        // Lets the awaiting task resume, so that a wrong move to the next banner would have
        // happened by the checks below.
        QTest::qWait(20);
        // The presenter's own removal is no user's close: nothing moves on.
        QVERIFY(m_queue->activeResumeBanner());
        QVERIFY(m_frameSteps.isEmpty());
    }

    void nothingShowsWhenThePageIsGone()
    {
        m_fixture.setList(ReminderServerFixture::kPersonal, listOf({due(7, QStringLiteral("喝水"), QString())}));
        // The list has a reminder to offer, so the hidden page is what keeps the banner away.
        m_pageShown = false;
        replay();
        QVERIFY(!m_queue->activeResumeBanner());
        QVERIFY(m_banners->shown.isEmpty());
    }

    void cardTexts_data()
    {
        QTest::addColumn<QJsonObject>("banner");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("meta");
        // Content is trimmed, and the meta line joins sender and time with two spaces, the date
        // cut to month and day with leading zeros kept.
        QTest::newRow("a friend's, with a time")
            << QJsonObject{{QStringLiteral("content"), QStringLiteral(" 开会 ")},
                           {QStringLiteral("is_friend_reminder"), 1},
                           {QStringLiteral("creator_name"), QStringLiteral("好友甲")},
                           {QStringLiteral("remind_time"), QStringLiteral("2026-03-05 08:07")}}
            << QStringLiteral("开会") << QStringLiteral("来自 好友甲  03月05日 08:07");
        QTest::newRow("own, no time") << QJsonObject{{QStringLiteral("content"), QStringLiteral("喝水")}}
                                      << QStringLiteral("喝水") << QString();
        // Without the friend flag the creator's name is left out, and missing content falls back
        // to the stock sentence.
        QTest::newRow("own, creator ignored")
            << QJsonObject{{QStringLiteral("creator_name"), QStringLiteral("好友甲")},
                           {QStringLiteral("remind_time"), QStringLiteral("2026-12-31T23:59:00")}}
            << QStringLiteral("您有一个未确认提醒") << QStringLiteral("12月31日 23:59");
        // Blank counts as missing for content, name and time alike, so the meta line is empty,
        // without a dangling "来自".
        QTest::newRow("friend flag as text, blank name")
            << QJsonObject{{QStringLiteral("content"), QStringLiteral("  ")},
                           {QStringLiteral("is_friend_reminder"), QStringLiteral("1")},
                           {QStringLiteral("creator_name"), QStringLiteral(" ")},
                           {QStringLiteral("remind_time"), QStringLiteral("  ")}}
            << QStringLiteral("您有一个未确认提醒") << QString();
    }

    void cardTexts()
    {
        QFETCH(QJsonObject, banner);
        QFETCH(QString, text);
        QFETCH(QString, meta);
        QCOMPARE(reminderbanner::cardText(banner), text);
        QCOMPARE(reminderbanner::cardMeta(banner), meta);
    }
};

// Supplies main() with an application object, which the polling and awaiting above need for their
// event loop. The moc include after it is required because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestResumeBanners)
#include "tst_resume_banners.moc"
