// The add-record dialog's state with a scripted recogniser: the text given
// back (flags and typed prefixes), the exclusive flags, the 5000 limit, and
// dictation (a replaced dictation's late result, stopping on close).

#include "chat/add_record_dialog.h"
#include "fake_speech_input.h"
#include "fake_timer_factory.h"
#include "ui/message_bar_queue.h"

#include <QSignalSpy>
#include <QTest>

// Most tests drive the state object without a view and play the recogniser themselves, by calling
// the callbacks that the fake stored for each dictation.
class TestAddRecordDialog : public QObject
{
    Q_OBJECT

private:
    // Shared with the dialog, so a test can still read its counters after the dialog is destroyed.
    std::shared_ptr<FakeSpeechInput> m_speech;

    std::unique_ptr<AddRecordDialogState> makeDialog()
    {
        // The null pointer is the message bar; a test that expects a message builds its own dialog
        // with one.
        return std::make_unique<AddRecordDialogState>(QStringLiteral("读书"), m_speech, nullptr);
    }

private slots:
    // Runs before each test function and each data row, so the dictations and the stop count start
    // from nothing.
    void init() { m_speech = std::make_shared<FakeSpeechInput>(); }

    void submittedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<bool>("important");
        QTest::addColumn<QString>("sent");
        // Built from its code point because a full-width blank is hard to tell from ordinary ones
        // in the source.
        const QString ideographicSpace(QChar(0x3000));
        QTest::newRow("no flag, trimmed") << QStringLiteral("  三体 ") << false << false << QStringLiteral("三体");
        // With no flag set the text is only trimmed, so a flag word the user typed is left alone.
        QTest::newRow("no flag keeps a typed prefix")
            << QStringLiteral("重要 三体") << false << false << QStringLiteral("重要 三体");
        QTest::newRow("urgent") << QStringLiteral("三体") << true << false << QStringLiteral("紧急 三体");
        QTest::newRow("important") << QStringLiteral("三体") << false << true << QStringLiteral("重要 三体");
        QTest::newRow("flag replaces a typed prefix")
            << QStringLiteral("重要 三体") << true << false << QStringLiteral("紧急 三体");
        // The typed word is cut off even with no blank behind it, leaving "三体"; the set flag then
        // goes in front with one blank.
        QTest::newRow("typed prefix without a blank")
            << QStringLiteral("紧急三体") << false << true << QStringLiteral("重要 三体");
        // Both full-width blanks go with the old prefix, and a single ordinary blank takes their
        // place.
        QTest::newRow("full-width blank after the prefix")
            << (QStringLiteral("紧急") + ideographicSpace + ideographicSpace + QStringLiteral("三体")) << true << false
            << QStringLiteral("紧急 三体");
        QTest::newRow("full-width blanks around the text")
            << (ideographicSpace + QStringLiteral("三体") + ideographicSpace) << false << true
            << QStringLiteral("重要 三体");
        // Cutting the prefix leaves nothing, so the flag word stands alone with no blank after it.
        QTest::newRow("only the prefix") << QStringLiteral("紧急") << true << false << QStringLiteral("紧急");
        // A flag does not turn blank input into text: the result is an empty string, not "紧急".
        QTest::newRow("blank stays blank") << QStringLiteral("   ") << true << false << QString();
        // Only a flag word at the start is replaced. The later one is content, so the word appears
        // twice in the result.
        QTest::newRow("the word later in the text stays")
            << QStringLiteral("三体 紧急") << true << false << QStringLiteral("紧急 三体 紧急");
    }
    void submittedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, urgent);
        QFETCH(bool, important);
        QFETCH(QString, sent);
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        dialog->setText(typed);
        dialog->setUrgent(urgent);
        // In the urgent rows this passes false after urgent was set, so clearing one flag must
        // leave the other as it is.
        dialog->setImportant(important);
        dialog->submit();
        QVERIFY(dialog->answered());
        // The expected optional is engaged even for an empty text, so submitting blank input still
        // counts as an answer and not as a dismissal.
        QCOMPARE(dialog->answer()->result(), std::optional<QVariant>(QVariant(sent)));
    }

    void theFlagsExcludeEachOther()
    {
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        dialog->toggleUrgent();
        QVERIFY(dialog->urgent() && !dialog->important());
        dialog->toggleImportant();
        QVERIFY(!dialog->urgent() && dialog->important());
        // The setter clears the other flag just as the toggle does; important was on until here.
        dialog->setUrgent(true);
        QVERIFY(dialog->urgent() && !dialog->important());
        // Toggling the flag that is on leaves both off, so having no flag is a valid state.
        dialog->toggleUrgent();
        QVERIFY(!dialog->urgent() && !dialog->important());
    }

    void theTextIsKeptWithinTheLimit()
    {
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        QSignalSpy replaced(dialog.get(), &AddRecordDialogState::textReplaced);
        // Code points count: an emoji is one, though two UTF-16 units.
        const QString emoji = QStringLiteral("😀");
        // 5000 emoji take 10000 UTF-16 units, so a limit measured with QString::size() would cut
        // this text in half.
        dialog->setText(emoji.repeated(AddRecordDialogState::kLimit));
        QCOMPARE(replaced.size(), 0);
        QVERIFY(dialog->counterText().startsWith(QStringLiteral("5000")));
        // One code point too many: the last one is dropped, and textReplaced fires once because
        // the kept text differs from the text passed in.
        dialog->setText(emoji.repeated(AddRecordDialogState::kLimit) + QStringLiteral("多"));
        QCOMPARE(dialog->text(), emoji.repeated(AddRecordDialogState::kLimit));
        QCOMPARE(replaced.size(), 1);
    }

    void aDictationFillsTheField()
    {
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        QSignalSpy replaced(dialog.get(), &AddRecordDialogState::textReplaced);
        dialog->toggleSpeechRecognition();
        QVERIFY(dialog->listening());
        QCOMPARE(dialog->microphoneText(), QStringLiteral("停止录音"));
        QCOMPARE(m_speech->dictations.size(), 1);
        // The test speaks for the recogniser here. A result replaces the text and signals it,
        // while listening goes on until onDone.
        m_speech->dictations.at(0).onResult(QStringLiteral("读完三体"));
        QCOMPARE(dialog->text(), QStringLiteral("读完三体"));
        QCOMPARE(replaced.size(), 1);
        m_speech->dictations.at(0).onDone();
        QVERIFY(!dialog->listening());
        QCOMPARE(dialog->microphoneText(), QStringLiteral("开始录音"));
    }

    void aReplacedDictationIsIgnored()
    {
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        dialog->toggleSpeechRecognition();
        dialog->toggleSpeechRecognition(); // stops
        QVERIFY(!dialog->listening());
        dialog->toggleSpeechRecognition(); // a second dictation
        QCOMPARE(m_speech->dictations.size(), 2);
        // Both late callbacks belong to the first dictation. Its onDone matters as much as its
        // text, since it would otherwise end the second dictation's listening.
        m_speech->dictations.at(0).onResult(QStringLiteral("旧的"));
        m_speech->dictations.at(0).onDone();
        QVERIFY(dialog->text().isEmpty());
        QVERIFY(dialog->listening());
        m_speech->dictations.at(1).onResult(QStringLiteral("新的"));
        QCOMPARE(dialog->text(), QStringLiteral("新的"));
    }

    void aRecogniserStillListeningForThePageIsStoppedFirst()
    {
        // Set by hand, as if someone else sharing the recogniser had started it. The dialog's own
        // first toggle must then stop that run and start a new one, not count as a stop.
        m_speech->listening = true;
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        dialog->toggleSpeechRecognition();
        QCOMPARE(m_speech->stops, 1);
        QCOMPARE(m_speech->dictations.size(), 1);
        QVERIFY(dialog->listening());
    }

    void anErrorEndsListeningAndIsShown()
    {
        auto timers = std::make_shared<FakeTimerFactory>();
        MessageBarQueue bar(timers);
        // Built directly because makeDialog() passes no bar, and the error text is expected there.
        AddRecordDialogState dialog(QStringLiteral("读书"), m_speech, &bar);
        dialog.toggleSpeechRecognition();
        m_speech->dictations.at(0).onError(QStringLiteral("没有麦克风"));
        QVERIFY(!dialog.listening());
        QCOMPARE(bar.text(), QStringLiteral("语音识别错误: 没有麦克风"));
    }

    // However it closes, a running dictation is stopped and its late words go nowhere.
    void closingStopsListening_data()
    {
        QTest::addColumn<int>("how"); // 0 submitted, 1 dismissed, 2 destroyed
        QTest::newRow("submitted") << 0;
        QTest::newRow("dismissed") << 1;
        QTest::newRow("destroyed") << 2;
    }
    void closingStopsListening()
    {
        QFETCH(int, how);
        std::unique_ptr<AddRecordDialogState> dialog = makeDialog();
        dialog->toggleSpeechRecognition();
        QCOMPARE(m_speech->stops, 0);
        // A copy, so its callbacks can still be called after the dialog is closed or destroyed.
        const FakeSpeechInput::Dictation dictation = m_speech->dictations.at(0);
        if (how == 0)
            dialog->submit();
        else if (how == 1)
            dialog->dismiss();
        else
            dialog.reset();
        QCOMPARE(m_speech->stops, 1);
        QVERIFY(!m_speech->listening);
        // In the destroyed row the dialog no longer exists at this point, so the callback must
        // notice that before it touches any state.
        dictation.onResult(QStringLiteral("太晚了"));
        // Null after reset(), so the checks on the dialog itself run for the submitted and
        // dismissed rows only.
        if (dialog) {
            QVERIFY(dialog->text().isEmpty());
            dialog->toggleSpeechRecognition(); // an answered dialog starts nothing
            QCOMPARE(m_speech->dictations.size(), 1);
        }
    }
};

QTEST_MAIN(TestAddRecordDialog)
#include "tst_add_record_dialog.moc"
