// The turn queue: turns in the order they were asked for, one at a time,
// passed on when a holder ends or fails, and waiters let go when the queue goes.

#include "await_task.h"
#include "reminders/serial_turn_queue.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Takes a turn, logs its start, waits `pause` on the event loop, logs its end.
QCoro::Task<> worker(SerialTurnQueue *queue, QStringList *log, QString name, std::chrono::milliseconds pause)
{
    SerialTurnQueue::Turn turn = co_await queue->next();
    *log << name + QStringLiteral(" start");
    co_await QCoro::sleepFor(pause);
    *log << name + QStringLiteral(" end");
}

QCoro::Task<> failingWorker(SerialTurnQueue *queue, QStringList *log)
{
    SerialTurnQueue::Turn turn = co_await queue->next();
    *log << QStringLiteral("failing start");
    co_await QCoro::sleepFor(10ms);
    throw std::runtime_error("broken");
}

// Records whether the turn it got still belongs to a live queue.
QCoro::Task<> waitingWorker(SerialTurnQueue *queue, std::shared_ptr<QStringList> log)
{
    SerialTurnQueue::Turn turn = co_await queue->next();
    *log << (turn ? QStringLiteral("turn") : QStringLiteral("queue gone"));
}

} // namespace

class TestSerialTurnQueue : public QObject
{
    Q_OBJECT

private slots:
    void turnsComeInOrderOneAtATime()
    {
        SerialTurnQueue queue;
        QStringList log;
        // The later ones pause less: without turns they would finish first.
        QCoro::Task<> a = worker(&queue, &log, QStringLiteral("a"), 60ms);
        QCoro::Task<> b = worker(&queue, &log, QStringLiteral("b"), 20ms);
        QCoro::Task<> c = worker(&queue, &log, QStringLiteral("c"), 0ms);
        QCOMPARE(queue.waitingCount(), 2);
        awaitTask(std::move(a));
        awaitTask(std::move(b));
        awaitTask(std::move(c));
        QCOMPARE(log, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
        QVERIFY(!queue.isBusy());
    }

    void aFreeQueueGivesTheTurnAtOnce()
    {
        SerialTurnQueue queue;
        QStringList log;
        QCoro::Task<> a = worker(&queue, &log, QStringLiteral("a"), 0ms);
        // It ran up to its own pause before the call returned.
        QCOMPARE(log, QStringList{"a start"});
        QVERIFY(queue.isBusy());
        awaitTask(std::move(a));
        QVERIFY(!queue.isBusy());
    }

    void aFailedHolderPassesItsTurnOn()
    {
        SerialTurnQueue queue;
        QStringList log;
        QCoro::Task<> failing = failingWorker(&queue, &log);
        QCoro::Task<> next = worker(&queue, &log, QStringLiteral("next"), 0ms);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(failing)));
        awaitTask(std::move(next));
        QCOMPARE(log, (QStringList{"failing start", "next start", "next end"}));
    }

    void waitersAreLetGoWhenTheQueueGoes()
    {
        auto log = std::make_shared<QStringList>();
        QStringList holderLog;
        auto queue = std::make_unique<SerialTurnQueue>();
        QCoro::Task<> holder = worker(queue.get(), &holderLog, QStringLiteral("holder"), 30ms);
        QCoro::Task<> first = waitingWorker(queue.get(), log);
        QCoro::Task<> second = waitingWorker(queue.get(), log);
        QCOMPARE(queue->waitingCount(), 2);
        queue.reset();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        awaitTask(std::move(holder));
        QCOMPARE(*log, (QStringList{"queue gone", "queue gone"}));
        QCOMPARE(holderLog, (QStringList{"holder start", "holder end"}));
    }

    void aTurnLetGoEarlyPassesOn()
    {
        SerialTurnQueue queue;
        auto log = std::make_shared<QStringList>();
        SerialTurnQueue::Turn held = awaitTask(
            [](SerialTurnQueue *q) -> QCoro::Task<SerialTurnQueue::Turn> { co_return co_await q->next(); }(&queue));
        QVERIFY(held);
        QCoro::Task<> waiting = waitingWorker(&queue, log);
        QCOMPARE(queue.waitingCount(), 1);
        held.release();
        QVERIFY(!held);
        awaitTask(std::move(waiting));
        QCOMPARE(*log, QStringList{"turn"});
        QVERIFY(!queue.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestSerialTurnQueue)
#include "tst_serial_turn_queue.moc"
