// One owner's dictation where the chat pages' tables do not reach: an owner
// that goes or closes while the recogniser is still being stopped for a
// start, or while its dictation runs, gets nothing more from it.

#include "await_task.h"
#include "core/dictation.h"
#include "fake_timer_factory.h"

#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

namespace {

// A recogniser whose stop takes a while of the test's time, so an owner can
// go or close while a start waits for it.
class SlowStoppingSpeechInput final : public ChatSpeechInput
{
public:
    static constexpr std::chrono::milliseconds kStopTime{100};

    struct Listen
    {
        std::function<void(QString)> onResult;
        std::function<void()> onDone;
        std::function<void(QString)> onError;
    };

    std::shared_ptr<FakeTimerFactory> timers = std::make_shared<FakeTimerFactory>();
    bool listening = false;
    int stops = 0;
    QList<Listen> listens;

    QCoro::Task<bool> initialize() override { co_return true; }
    bool isListening() const override { return listening; }
    QCoro::Task<> startListening(std::function<void(QString)> onResult, std::function<void()> onDone,
                                 std::function<void(QString)> onError) override
    {
        listening = true;
        listens.append({std::move(onResult), std::move(onDone), std::move(onError)});
        co_return;
    }
    QCoro::Task<> stopListening() override
    {
        ++stops;
        const std::shared_ptr<FakeTimerFactory> clock = timers;
        QCoro::Task<> pause = TimerFactory::sleep(clock, kStopTime);
        co_await std::move(pause);
        listening = false;
    }
    void dispose() override {}
};

} // namespace

class TestDictation : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<SlowStoppingSpeechInput> m_input;
    std::unique_ptr<Dictation> m_dictation;

    static void leavingRows()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("destroyed") << true;
        QTest::newRow("closed") << false;
    }

    void leave(bool destroyed)
    {
        if (destroyed)
            m_dictation.reset();
        else
            m_dictation->close();
    }

private slots:
    void init()
    {
        m_input = std::make_shared<SlowStoppingSpeechInput>();
        m_dictation = std::make_unique<Dictation>(QStringLiteral("Owner"));
        m_dictation->setInput(m_input);
    }

    void cleanup()
    {
        // Every stop still pausing runs out, so no coroutine is left behind.
        m_input->timers->advance(SlowStoppingSpeechInput::kStopTime.count());
        m_dictation.reset();
    }

    // The recogniser still listens for the other page: the start waits for its stop.
    void leavingDuringTheStopBeforeAStartStartsNothing_data() { leavingRows(); }
    void leavingDuringTheStopBeforeAStartStartsNothing()
    {
        QFETCH(bool, destroyed);
        m_input->listening = true;
        QSignalSpy started(m_dictation.get(), &Dictation::started);
        QCoro::Task<> starting = m_dictation->start();
        QCOMPARE(m_input->stops, 1);
        leave(destroyed);
        m_input->timers->advance(SlowStoppingSpeechInput::kStopTime.count());
        awaitTask(std::move(starting));
        QCOMPARE(m_input->listens.size(), 0);
        if (destroyed)
            return;
        QCOMPARE(started.size(), 0);
        QVERIFY(!m_dictation->isListening());
        QCOMPARE(m_input->stops, 1); // closing found nothing of its own to stop
    }

    void leavingWhileListeningDropsTheLateCallbacks_data() { leavingRows(); }
    void leavingWhileListeningDropsTheLateCallbacks()
    {
        QFETCH(bool, destroyed);
        QStringList reached;
        QObject receiver;
        connect(m_dictation.get(), &Dictation::heard, &receiver, [&](const QString &words) { reached << words; });
        connect(m_dictation.get(), &Dictation::ended, &receiver, [&] { reached << QStringLiteral("ended"); });
        connect(m_dictation.get(), &Dictation::failed, &receiver, [&](const QString &message) { reached << message; });
        QSignalSpy listeningChanged(m_dictation.get(), &Dictation::listeningChanged);
        awaitTask(m_dictation->start());
        QVERIFY(m_dictation->isListening());
        QCOMPARE(m_input->listens.size(), 1);
        const SlowStoppingSpeechInput::Listen late = m_input->listens.at(0);
        leave(destroyed);
        late.onResult(QStringLiteral("太晚了"));
        late.onError(QStringLiteral("超时"));
        late.onDone();
        QCOMPARE(reached, QStringList());
        if (destroyed)
            return;
        // Closing stops the recogniser unawaited and tells no one: the owner is going.
        QCOMPARE(m_input->stops, 1);
        QVERIFY(!m_dictation->isListening());
        QCOMPARE(listeningChanged.size(), 1);
        m_input->timers->advance(SlowStoppingSpeechInput::kStopTime.count());
        awaitTask(m_dictation->start());
        QCOMPARE(m_input->listens.size(), 1);
    }
};

QTEST_MAIN(TestDictation)
#include "tst_dictation.moc"
