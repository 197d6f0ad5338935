/*
 * Describes a chat page's dictation as a list of steps and replays it against the real speech
 * service, with a scripted recogniser and hand-moved time beneath it. DictationWorld reads the
 * set-up steps when it is built, because they must hold before the page opens; run() then walks
 * the same list, passes over those steps and performs or checks the others. The world shares its
 * recogniser and timers with the service it makes, which is how a step reaches the page. The table
 * at the end pairs scripts with the messages expected, so one script should go both to the
 * constructor and to run().
 */
#pragma once

#include "await_task.h"
#include "core/speech_service.h"
#include "fake_timer_factory.h"
#include "scripted_speech_recognizer.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

// One step of a chat page's dictation over the real SpeechService: how the
// recogniser is set up, what the user or the recogniser does, or what the
// page must show at that moment.
struct DictationStep
{
    // The kind decides which field is read: `text`, `number` or neither. A set-up kind works from
    // any position in the script, since the constructor scans the whole list before a step runs.
    enum Kind {
        // Set up before the page opens.
        RefuseInitialising, // the recogniser answers initialise with false
        RefusePermission,
        FailListening,  // listen fails with `text`
        RefuseStopping, // stop fails with `text`
        OnTheDesktop,   // the desktop's own recogniser instead of the scripted one
        // What happens.
        Start,
        Stop,
        Partial,      // the newest listen hears `text`
        Final,        // the newest listen's final result is `text`
        StalePartial, // the first listen's handler still delivers `text`
        StaleFinal,
        Wait, // `number` ms pass
        // What the page shows then.
        Listening, // the microphone shows a dictation (`number` 1) or not (0)
        Input,     // the input field holds `text`
        Listens,   // the recogniser was asked to listen `number` times
        Stops,     // and to stop `number` times
    };
    Kind kind;
    // The defaults let a step name only what it uses: {S::Start} has neither value, and {S::Wait,
    // {}, 300} leaves the text empty.
    QString text = {};
    int number = 0;
};
using DictationScript = QList<DictationStep>;
Q_DECLARE_METATYPE(DictationScript)

// The recogniser and the speech service's time for one page. A page's test
// hands makeSpeech() to the page it opens, then runs the script on it.
class DictationWorld
{
public:
    // Held here as well as by the service, so run() can still drive the very objects the page's
    // service uses.
    std::shared_ptr<ScriptedSpeechRecognizer> recognizer = std::make_shared<ScriptedSpeechRecognizer>();
    std::shared_ptr<FakeTimerFactory> timers = std::make_shared<FakeTimerFactory>();

    explicit DictationWorld(const DictationScript &script)
    {
        for (const DictationStep &step : script) {
            switch (step.kind) {
            case DictationStep::RefuseInitialising: recognizer->initializes = false; break;
            case DictationStep::RefusePermission: recognizer->permitted = false; break;
            case DictationStep::FailListening: recognizer->listenFailure = step.text; break;
            case DictationStep::RefuseStopping: recognizer->stopFailure = step.text; break;
            case DictationStep::OnTheDesktop: m_onDesktop = true; break;
            default: break;
            }
        }
    }

    std::shared_ptr<ChatSpeechInput> makeSpeech() const
    {
        // With the desktop's recogniser the scripted one is left out of the service, so its counts
        // of listens and stops say nothing about such a page.
        const std::shared_ptr<SpeechRecognizer> used =
            m_onDesktop ? SpeechRecognizer::desktop() : std::shared_ptr<SpeechRecognizer>(recognizer);
        return std::make_shared<SpeechService>(used, timers);
    }

    // Runs the script's steps on `page` (startListening, stopListening,
    // inputText, isListening); a check that does not hold fails the test
    // with its step's number.
    template<typename Page> void run(Page &page, const DictationScript &script)
    {
        for (int index = 0; index < script.size(); ++index) {
            const DictationStep &step = script.at(index);
            // Counts from 1 and includes the set-up steps, so the number matches the position in
            // the script as written.
            const QByteArray where = "step " + QByteArray::number(index + 1) + ": ";
            switch (step.kind) {
            // The page's task has finished before the next step runs; an exception it throws
            // leaves run() and skips the remaining steps.
            case DictationStep::Start: awaitTask(page.startListening()); break;
            case DictationStep::Stop: awaitTask(page.stopListening()); break;
            case DictationStep::Partial:
            case DictationStep::Final:
                // A failed QVERIFY2 returns from run() only, so the calling test function carries
                // on after it unless it checks for the failure itself.
                QVERIFY2(!recognizer->resultHandlers.isEmpty(), (where + "nothing listens").constData());
                recognizer->result(step.text, step.kind == DictationStep::Final);
                break;
            case DictationStep::StalePartial:
            case DictationStep::StaleFinal:
                QVERIFY2(!recognizer->resultHandlers.isEmpty(), (where + "nothing listened").constData());
                // Speaks through the oldest handler even after a newer listen has begun, as a
                // recogniser does that delivers late.
                recognizer->resultOf(0, step.text, step.kind == DictationStep::StaleFinal);
                break;
            // Timers that fall due within the wait fire inside this call, so the next step sees
            // their effect.
            case DictationStep::Wait: timers->advance(step.number); break;
            case DictationStep::Listening:
                // Without a number the step expects no dictation, because `number` defaults to 0.
                QVERIFY2(page.isListening() == (step.number != 0),
                         (where + (page.isListening() ? "listening" : "not listening")).constData());
                break;
            case DictationStep::Input:
                QVERIFY2(page.inputText() == step.text, (where + "the field holds \"" + page.inputText().toUtf8()
                                                         + "\", not \"" + step.text.toUtf8() + '"')
                                                            .constData());
                break;
            case DictationStep::Listens:
                // This class does not reset the listens or the stops between steps, so scripts
                // give totals, not the change since the last check.
                QVERIFY2(recognizer->listens.size() == step.number,
                         (where + QByteArray::number(recognizer->listens.size()) + " listens").constData());
                break;
            case DictationStep::Stops:
                QVERIFY2(recognizer->stops == step.number,
                         (where + QByteArray::number(recognizer->stops) + " stops").constData());
                break;
            default: break;
            }
        }
    }

private:
    bool m_onDesktop = false;
};

// The cases both chat pages share, with the message bar texts each ends with.
inline void addDictationRows()
{
    using S = DictationStep;
    // Rows stream their values in this order, the script first; a test fetches both columns by
    // these names.
    QTest::addColumn<DictationScript>("script");
    QTest::addColumn<QStringList>("shown");

    // The wait of 1000 ms is well past the 300 ms that follow a final result, which shows that
    // partial results alone do not end a dictation.
    QTest::newRow("partial results fill the field")
        << DictationScript{{S::Start},          {S::Listening, {}, 1},    {S::Partial, "明天"},
                           {S::Input, "明天"},  {S::Partial, "明天开会"}, {S::Input, "明天开会"},
                           {S::Wait, {}, 1000}, {S::Listening, {}, 1}}
        << QStringList{};
    // The text appears at once but the end waits. Splitting the wait into 299 and 1 pins the
    // moment: still listening at 299 ms, finished at 300 ms.
    QTest::newRow("a final result ends the dictation 300 ms later") << DictationScript{{S::Start},
                                                                                       {S::Partial, "明天"},
                                                                                       {S::Final, "明天开会"},
                                                                                       {S::Input, "明天开会"},
                                                                                       {S::Listening, {}, 1},
                                                                                       {S::Wait, {}, 299},
                                                                                       {S::Listening, {}, 1},
                                                                                       {S::Wait, {}, 1},
                                                                                       {S::Listening, {}, 0},
                                                                                       {S::Input, "明天开会"}}
                                                                    << QStringList{};
    // Two starts give one stop and two listens. After that the first listen may neither change the
    // field nor end the dictation: had its late final begun the 300 ms delay, the check after 1000
    // ms would find the page no longer listening.
    QTest::newRow("a start while listening stops the recogniser first") << DictationScript{{S::Start},
                                                                                           {S::Start},
                                                                                           {S::Stops, {}, 1},
                                                                                           {S::Listens, {}, 2},
                                                                                           {S::StalePartial, "旧的"},
                                                                                           {S::Input, ""},
                                                                                           {S::Partial, "新的"},
                                                                                           {S::Input, "新的"},
                                                                                           {S::StaleFinal, "旧的话"},
                                                                                           {S::Input, "新的"},
                                                                                           {S::Wait, {}, 1000},
                                                                                           {S::Listening, {}, 1}}
                                                                        << QStringList{};
    // The newest final comes at 0 ms and the stale one at 100 ms, and the check falls at 100 + 200
    // = 300 ms. If the stale final restarted the delay, the end would move to 400 ms; if it
    // cancelled the delay, the page would still be listening here.
    QTest::newRow("an earlier dictation's late final leaves the newest one's end")
        << DictationScript{{S::Start},
                           {S::Start},
                           {S::Final, "新的"},
                           {S::Wait, {}, 100},
                           {S::StaleFinal, "旧的"},
                           {S::Wait, {}, 200},
                           {S::Listening, {}, 0},
                           {S::Input, "新的"}}
        << QStringList{};
    // One stop comes from the second start and one from the user, hence 2. The stale final must
    // not make the service take the recogniser for finished, or the user's stop would not reach
    // it.
    QTest::newRow("an earlier dictation's late final leaves the stop to the recogniser")
        << DictationScript{{S::Start}, {S::Start},        {S::StaleFinal, "旧的"},
                           {S::Stop},  {S::Stops, {}, 2}, {S::Listening, {}, 0}}
        << QStringList{};
    // The second start cannot stop the recogniser, so no new listen follows and the count stays at
    // 1. Text heard afterwards no longer reaches the field, which keeps "你好", yet a stop by the
    // user still ends the dictation on the page. The refusal itself shows no message.
    QTest::newRow("a second start while the recogniser will not stop is skipped")
        << DictationScript{{S::RefuseStopping, "忙"}, {S::Start},
                           {S::Partial, "你好"},      {S::Start},
                           {S::Listens, {}, 1},       {S::Partial, "你好吗"},
                           {S::Input, "你好"},        {S::Stop},
                           {S::Listening, {}, 0}}
        << QStringList{};
    // The start gives up before it asks the recogniser to listen, so the count is 0 and one
    // message is shown.
    QTest::newRow("a refused initialisation")
        << DictationScript{{S::RefuseInitialising}, {S::Start}, {S::Listening, {}, 0}, {S::Listens, {}, 0}}
        << QStringList{QStringLiteral("语音识别错误: 语音识别服务未初始化")};
    // Two starts give two messages: a failed initialisation is reported again on the next attempt,
    // not just the first time.
    QTest::newRow("the desktop's recogniser")
        << DictationScript{{S::OnTheDesktop}, {S::Start}, {S::Listening, {}, 0}, {S::Start}, {S::Listening, {}, 0}}
        << QStringList{QStringLiteral("语音识别错误: 语音识别服务未初始化"),
                       QStringLiteral("语音识别错误: 语音识别服务未初始化")};
    // Initialising succeeds here, but the missing permission still ends the start before any
    // listen.
    QTest::newRow("no permission") << DictationScript{{S::RefusePermission},
                                                      {S::Start},
                                                      {S::Listening, {}, 0},
                                                      {S::Listens, {}, 0}}
                                   << QStringList{QStringLiteral("语音识别错误: 没有麦克风权限，请在设置中授权")};
    // The message ends with the recogniser's own text from the FailListening step, behind two
    // prefixes: the general one for speech errors and the one for a failed start.
    QTest::newRow("listening fails") << DictationScript{{S::FailListening, "麦克风被占用"},
                                                        {S::Start},
                                                        {S::Listening, {}, 0}}
                                     << QStringList{QStringLiteral("语音识别错误: 开始语音识别失败: 麦克风被占用")};
}
