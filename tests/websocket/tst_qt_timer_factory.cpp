// The Qt timers behind TimerFactory: one-shot, periodic, cancelling by
// dropping the handle, and dropping it from inside its own callback.

#include "platform/timer_factory.h"

#include <QTest>

using namespace std::chrono_literals;

class TestQtTimerFactory : public QObject
{
    Q_OBJECT

private:
    QtTimerFactory m_factory;

private slots:
    void singleShotFiresOnce()
    {
        int fired = 0;
        const auto handle = m_factory.startSingleShot(10ms, [&] { ++fired; });
        QTRY_COMPARE(fired, 1);
        QTest::qWait(60);
        QCOMPARE(fired, 1);
    }

    void periodicFiresUntilTheHandleGoes()
    {
        int fired = 0;
        auto handle = m_factory.startPeriodic(10ms, [&] { ++fired; });
        QTRY_VERIFY(fired >= 3);
        handle.reset();
        const int seen = fired;
        QTest::qWait(60);
        QCOMPARE(fired, seen);
    }

    void droppedHandleNeverFires()
    {
        int fired = 0;
        auto handle = m_factory.startSingleShot(10ms, [&] { ++fired; });
        handle.reset();
        QTest::qWait(60);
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
        const auto callback = [&] {
            ++fired;
            // A callback that starts its own successor, as a retry does.
            handle = fired < 3 ? m_factory.startSingleShot(5ms, [&] { ++fired; handle.reset(); }) : nullptr;
        };
        handle = periodic ? m_factory.startPeriodic(5ms, callback) : m_factory.startSingleShot(5ms, callback);
        QTRY_COMPARE(fired, 2);
        QTRY_VERIFY(!handle);
        QTest::qWait(40);
        QCOMPARE(fired, 2);
    }
};

QTEST_GUILESS_MAIN(TestQtTimerFactory)
#include "tst_qt_timer_factory.moc"
