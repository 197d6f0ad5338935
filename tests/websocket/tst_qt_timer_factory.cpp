// The Qt timers behind TimerFactory: one-shot, periodic, cancelling by
// dropping the handle, and dropping it from inside its own callback; and a
// coroutine's pause on a factory, Qt's or the tests' fake.

#include "fake_timer_factory.h"
#include "platform/timer_factory.h"

#include <QStringList>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The factory and name are taken by value so they live in the coroutine's own frame while it is
// suspended. `notes` is only a pointer, so the caller's list has to outlive the pause.
QCoro::Task<> pauseThenNote(std::shared_ptr<TimerFactory> timers, std::chrono::milliseconds delay, QString name,
                            QStringList *notes)
{
    QCoro::Task<> pause = TimerFactory::sleep(std::move(timers), delay);
    co_await std::move(pause);
    notes->append(name);
}

} // namespace

class TestQtTimerFactory : public QObject
{
    Q_OBJECT

private:
    QtTimerFactory m_factory;

    // Waits until a kept timer of `delay` has fired, so every timer due
    // before it has had its moment, however slowly the machine runs.
    void waitPast(std::chrono::milliseconds delay)
    {
        bool fired = false;
        // The handle is held in a variable because dropping it would cancel the timer. It is
        // declared after `fired`, so it is destroyed before the flag its callback writes to.
        const auto kept = m_factory.startSingleShot(delay, [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 5000);
    }

private slots:
    void singleShotFiresOnce()
    {
        int fired = 0;
        const auto handle = m_factory.startSingleShot(10ms, [&] { ++fired; });
        QTRY_COMPARE(fired, 1);
        // 60 ms is six periods of 10 ms, enough for a timer that wrongly repeats to show itself.
        waitPast(60ms);
        QCOMPARE(fired, 1);
    }

    void periodicFiresUntilTheHandleGoes()
    {
        int fired = 0;
        auto handle = m_factory.startPeriodic(10ms, [&] { ++fired; });
        QTRY_VERIFY(fired >= 3);
        handle.reset();
        // The count may already be past 3, so it is read after the reset. No event loop runs
        // between the two lines, so no tick can slip in.
        const int seen = fired;
        waitPast(60ms);
        QCOMPARE(fired, seen);
    }

    void droppedHandleNeverFires()
    {
        int fired = 0;
        auto handle = m_factory.startSingleShot(10ms, [&] { ++fired; });
        handle.reset();
        waitPast(30ms);
        QCOMPARE(fired, 0);
    }

    void handleMayGoInsideItsOwnCallback_data()
    {
        QTest::addColumn<bool>("periodic");
        QTest::newRow("single shot") << false;
        QTest::newRow("periodic") << true;
    }

    void handleMayGoInsideItsOwnCallback()
    {
        QFETCH(bool, periodic);
        int fired = 0;
        std::unique_ptr<TimerHandle> handle;
        // On the first call `fired` becomes 1 and the assignment destroys the timer whose callback
        // is still running. The successor raises it to 2 and drops itself. A periodic timer that
        // outlived its handle would push the count past 2.
        const auto callback = [&] {
            ++fired;
            // A callback that starts its own successor, as a retry does.
            handle = fired < 3 ? m_factory.startSingleShot(5ms,
                                                           [&] {
                                                               ++fired;
                                                               handle.reset();
                                                           })
                               : nullptr;
        };
        handle = periodic ? m_factory.startPeriodic(5ms, callback) : m_factory.startSingleShot(5ms, callback);
        QTRY_COMPARE(fired, 2);
        QTRY_VERIFY(!handle);
        waitPast(40ms);
        QCOMPARE(fired, 2);
    }

    void sleepResumesOnQtTimers()
    {
        QStringList notes;
        // The longer pause starts first, so the expected order proves that the delays decide and
        // not the starting order. The returned tasks are dropped, since a QCoro coroutine runs on
        // without its Task object.
        pauseThenNote(TimerFactory::system(), 20ms, QStringLiteral("late"), &notes);
        pauseThenNote(TimerFactory::system(), 5ms, QStringLiteral("early"), &notes);
        QVERIFY(notes.isEmpty());
        QTRY_COMPARE(notes, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
    }

    void sleepResumesWhenFakeTimeReachesIt()
    {
        const auto timers = std::make_shared<FakeTimerFactory>();
        QStringList notes;
        pauseThenNote(timers, 500ms, QStringLiteral("retry"), &notes);
        pauseThenNote(timers, 1200ms, QStringLiteral("warm-up"), &notes);
        // Both coroutines run up to their pause during the call, so their timers exist already.
        // Time then goes 499, 500, 1199, 1200, one step either side of each deadline.
        QCOMPARE(timers->singleShotCount(), 2);
        timers->advance(499);
        QVERIFY(notes.isEmpty());
        timers->advance(1);
        QCOMPARE(notes, QStringList{QStringLiteral("retry")});
        timers->advance(699);
        QCOMPARE(notes, QStringList{QStringLiteral("retry")});
        timers->advance(1);
        QCOMPARE(notes, (QStringList{QStringLiteral("retry"), QStringLiteral("warm-up")}));
        QCOMPARE(timers->singleShotCount(), 0); // each pause's timer went with it
    }
};

QTEST_GUILESS_MAIN(TestQtTimerFactory)
#include "tst_qt_timer_factory.moc"
