// Dictation over a scripted recogniser on fake time: the locale chosen, the
// listen settings, partial and final results with onDone 300 ms later, a
// start while listening, the three texts that reach the user, statuses,
// two services on one recogniser, and the desktop's unavailable recogniser.

#include "await_task.h"
#include "core/speech_service.h"
#include "fake_timer_factory.h"
#include "scripted_speech_recognizer.h"

#include <QTest>

// Tests drive a SpeechService through makeService() and start(), which route its three callbacks
// into m_results, m_done and m_errors so that a test reads plain members instead of waiting. The
// scripted recogniser is set up through its fields before a start, then fed by hand through
// result(), statusHandler and errorHandler. Delays pass only through advance() on the fake timers.
// init() replaces both fakes, so counts such as listens.size() begin at zero in each test and each
// data row.
class TestSpeechService : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<ScriptedSpeechRecognizer> m_recognizer;
    std::shared_ptr<FakeTimerFactory> m_timers;
    QStringList m_results;
    QStringList m_errors;
    // A count rather than a flag, so a callback that ran twice would show as 2.
    int m_done = 0;

    // Services made within one test share the recogniser and the timers;
    // twoPagesKeepTheirOwnFlags() depends on that.
    std::unique_ptr<SpeechService> makeService() { return std::make_unique<SpeechService>(m_recognizer, m_timers); }

    // The returned task works on a service taken by reference, so the service has to outlive the
    // await.
    QCoro::Task<> start(SpeechService &service)
    {
        return service.startListening([this](QString words) { m_results << words; }, [this] { ++m_done; },
                                      [this](QString message) { m_errors << message; });
    }

private slots:
    void init()
    {
        m_recognizer = std::make_shared<ScriptedSpeechRecognizer>();
        m_timers = std::make_shared<FakeTimerFactory>();
        m_results.clear();
        m_errors.clear();
        m_done = 0;
    }

    // In the rows with several locales the expected one is not the first, so simply taking the
    // first entry would fail. {"zh_TW", "zh_CN"}, for example, must give zh_CN.
    void choosesTheLocale_data()
    {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("chosen"); // empty: the system's default
        QTest::newRow("zh_CN before zh_TW") << QStringList{"zh_TW", "zh_CN"} << "zh_CN";
        QTest::newRow("zh_Hans_CN") << QStringList{"en_US", "zh_Hans_CN", "zh"} << "zh_Hans_CN";
        QTest::newRow("cmn_CN before zh") << QStringList{"zh", "cmn_CN"} << "cmn_CN";
        QTest::newRow("zh alone") << QStringList{"zh_HK", "zh"} << "zh";
        QTest::newRow("prefix rule") << QStringList{"en_US", "zh_HK"} << "zh_HK";
        // The prefix is matched without regard to case, but the locale comes back spelt as the
        // recogniser listed it.
        QTest::newRow("prefix in any case") << QStringList{"ZH_tw"} << "ZH_tw";
        QTest::newRow("English only") << QStringList{"en_US"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }

    void choosesTheLocale()
    {
        QFETCH(QStringList, available);
        QFETCH(QString, chosen);
        // value_or() turns "no locale" into an empty string, which lets the rows without Chinese
        // share one comparison with the others.
        QCOMPARE(SpeechService::preferredLocale(available).value_or(QString()), chosen);

        // The list is set before the start because the locale is chosen then. The same expectation
        // is checked twice: on the static function, and on the settings that reached the
        // recogniser.
        m_recognizer->availableLocales = available;
        const auto service = makeService();
        awaitTask(start(*service));
        QCOMPARE(m_recognizer->listens.size(), 1);
        const ListenSettings &settings = m_recognizer->listens.constFirst();
        QCOMPARE(settings.localeId.value_or(QString()), chosen);
        QVERIFY(settings.partialResults);
        QCOMPARE(settings.pauseFor, std::chrono::seconds(5));
        QCOMPARE(settings.listenFor, std::chrono::seconds(60));
        QVERIFY(!settings.onDeviceOnly);
    }

    void aFinalResultEndsTheDictationLater()
    {
        const auto service = makeService();
        awaitTask(start(*service));
        QVERIFY(service->isListening());
        m_recognizer->result(QStringLiteral("明天"), false);
        m_recognizer->result(QStringLiteral("明天开会"), true);
        QCOMPARE(m_results, (QStringList{QStringLiteral("明天"), QStringLiteral("明天开会")}));
        // The final result clears the listening flag at once, while onDone is still waiting for
        // its timer.
        QVERIFY(!service->isListening());
        // Stopping at 299 ms and then adding 1 ms pins the delay from both sides: nothing before
        // 300, exactly one call at 300.
        m_timers->advance(299);
        QCOMPARE(m_done, 0);
        m_timers->advance(1);
        QCOMPARE(m_done, 1);
        QVERIFY(m_errors.isEmpty());
    }

    void partialResultsAlone()
    {
        const auto service = makeService();
        awaitTask(start(*service));
        m_recognizer->result(QStringLiteral("你"), false);
        // 1000 ms is well past the 300 ms delay, so a timer started by a partial result would have
        // fired by now.
        m_timers->advance(1000);
        QCOMPARE(m_done, 0);
        QVERIFY(service->isListening());
    }

    void aStartWhileListeningIsSkipped()
    {
        const auto service = makeService();
        awaitTask(start(*service));
        awaitTask(start(*service));
        QCOMPARE(m_recognizer->listens.size(), 1);
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(m_done, 0);
    }

    // Each row breaks one thing and leaves the others working, so the message can only come from
    // that failure. The last one is a fixed prefix followed by the recogniser's own text.
    void theTextsThatReachTheUser_data()
    {
        QTest::addColumn<bool>("initializes");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<QString>("listenFailure");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused initialisation") << false << true << ""
                                                << "语音识别服务未初始化";
        QTest::newRow("no permission") << true << false << ""
                                       << "没有麦克风权限，请在设置中授权";
        QTest::newRow("listening fails") << true << true << "麦克风被占用"
                                         << "开始语音识别失败: 麦克风被占用";
    }

    void theTextsThatReachTheUser()
    {
        QFETCH(bool, initializes);
        QFETCH(bool, permitted);
        QFETCH(QString, listenFailure);
        QFETCH(QString, error);
        m_recognizer->initializes = initializes;
        m_recognizer->permitted = permitted;
        m_recognizer->listenFailure = listenFailure;
        const auto service = makeService();
        awaitTask(start(*service));
        // Comparing the whole list also shows that the user is told once and not twice.
        QCOMPARE(m_errors, QStringList{error});
        QVERIFY(!service->isListening());
        QCOMPARE(m_done, 0);
    }

    void statusesAndErrorsOfTheRecogniser()
    {
        const auto service = makeService();
        QVERIFY(awaitTask(service->initialize()));
        QVERIFY(awaitTask(service->initialize())); // once per instance
        QCOMPARE(m_recognizer->initializations, 1);
        // No dictation was started here: the status alone sets the flag. "done" leaves it set, and
        // "notListening" clears it.
        m_recognizer->statusHandler(QStringLiteral("listening"));
        QVERIFY(service->isListening());
        m_recognizer->statusHandler(QStringLiteral("done"));
        QVERIFY(service->isListening());
        m_recognizer->statusHandler(QStringLiteral("notListening"));
        QVERIFY(!service->isListening());
        // Errors mid-dictation reach only the console.
        awaitTask(start(*service));
        m_recognizer->errorHandler(QStringLiteral("error_network"));
        QVERIFY(m_errors.isEmpty());
    }

    void stoppingAndDisposing()
    {
        const auto service = makeService();
        awaitTask(service->stopListening()); // not listening: nothing
        QCOMPARE(m_recognizer->stops, 0);
        awaitTask(start(*service));
        awaitTask(service->stopListening());
        QCOMPARE(m_recognizer->stops, 1);
        QVERIFY(!service->isListening());
        awaitTask(start(*service));
        m_recognizer->result(QStringLiteral("好"), true);
        // The final result has started the 300 ms wait. Disposing inside it must cancel onDone,
        // which the full advance below then shows.
        service->dispose();
        m_timers->advance(300);
        QCOMPARE(m_done, 0); // the page has gone
        QVERIFY(!service->isInitialized());
    }

    void twoPagesKeepTheirOwnFlags()
    {
        const auto first = makeService();
        const auto second = makeService();
        awaitTask(start(*first));
        QVERIFY(first->isListening());
        QVERIFY(!second->isListening());
        // The first service is still listening, yet this start goes through, because a start is
        // skipped on the service's own flag and not on the recogniser's state.
        awaitTask(start(*second));
        QCOMPARE(m_recognizer->listens.size(), 2);
    }

    void theDesktopHasNoRecogniser()
    {
        SpeechService service(SpeechRecognizer::desktop(), m_timers);
        // Initialisation reports false rather than throwing, and a start then gives the same text
        // as a refused initialisation.
        QVERIFY(!awaitTask(service.initialize()));
        awaitTask(start(service));
        QCOMPARE(m_errors, QStringList{QStringLiteral("语音识别服务未初始化")});
        QVERIFY(!service.isListening());
    }
};

// No widgets are needed, so a core application is enough. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSpeechService)
#include "tst_speech_service.moc"
