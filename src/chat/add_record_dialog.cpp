/*
 * Keeps the state of a dialog in which one new item is typed or dictated, flagged and handed back
 * as a single text. Typed text comes in through setText and dictated text through replaceText;
 * both hold it within kLimit, and submit turns text and flags into the answer. The opener hands a
 * fresh state to the dialog host and awaits that answer. The dictation has to be closed when the
 * dialog is answered or destroyed, whichever comes first.
 */
#include "add_record_dialog.h"

#include "chat_page_parts.h"
#include "ui/message_bar_queue.h"
#include "ui/text_limit.h"

#include <QRegularExpression>
#include <chrono>

namespace {

const QUrl kAddRecordView(QStringLiteral("qrc:/qt/qml/Marlow/chat/AddRecordDialog.qml"));

// A typed prefix and the blanks after it, full-width space included.
const QRegularExpression &typedPrefix()
{
    // Without the Unicode option \s would miss the full-width space U+3000.
    static const QRegularExpression prefix(QStringLiteral("^(紧急|重要)\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return prefix;
}

QString trimmedStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

} // namespace

AddRecordDialogState::AddRecordDialogState(QString category, std::shared_ptr<ChatSpeechInput> speech,
                                           MessageBarQueue *messageBar, std::shared_ptr<DialogAnswer> answer,
                                           QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_category(std::move(category))
    , m_speech(std::move(speech))
    , m_messageBar(messageBar)
{
    m_dictation.setInput(m_speech);
    // An answered dialog stops listening, so that no late dictation changes a text already handed
    // back.
    connect(this, &DialogState::answeredChanged, &m_dictation, &Dictation::close);
    connect(&m_dictation, &Dictation::listeningChanged, this, &AddRecordDialogState::listeningChanged);
    connect(&m_dictation, &Dictation::heard, this, &AddRecordDialogState::replaceText);
    connect(&m_dictation, &Dictation::failed, this, [this](const QString &message) {
        if (m_messageBar)
            m_messageBar->show(QStringLiteral("语音识别错误: ") + message, MessageBarQueue::Tone::Error,
                               std::chrono::seconds(3));
    });
}

AddRecordDialogState::~AddRecordDialogState()
{
    // Closed in the body, while the members that replaceText and the failure handler use still
    // exist.
    m_dictation.close();
}

void AddRecordDialogState::setText(const QString &text)
{
    const bool shown = TextLimit::keepWithin(m_text, text, kLimit);
    if (!shown)
        return;
    emit textChanged();
    // The field held more than is kept: it is set back.
    if (m_text != text)
        emit textReplaced();
}

void AddRecordDialogState::replaceText(const QString &text)
{
    // The result is not looked at: the signals go out in either case, because the field did not
    // type this text itself and has to take it over.
    TextLimit::keepWithin(m_text, text, kLimit);
    emit textChanged();
    emit textReplaced();
}

QString AddRecordDialogState::counterText() const
{
    return TextLimit::counterText(m_text, kLimit);
}

void AddRecordDialogState::setUrgent(bool on)
{
    if (on == m_urgent)
        return;
    m_urgent = on;
    if (on)
        m_important = false;
    emit flagsChanged();
}

void AddRecordDialogState::setImportant(bool on)
{
    if (on == m_important)
        return;
    m_important = on;
    if (on)
        m_urgent = false;
    emit flagsChanged();
}

QString AddRecordDialogState::submittedText(const QString &text, bool urgent, bool important)
{
    const QString trimmed = text.trimmed();
    // A blank text stays empty even with a flag on, so a flag alone does not become an item.
    if (trimmed.isEmpty() || (!urgent && !important))
        return trimmed;
    // With urgent on, "重要 买牛奶" loses its first three characters, the word and the blank, and
    // becomes "紧急 买牛奶".
    const QRegularExpressionMatch typed = typedPrefix().match(trimmed);
    const QString rest = trimmedStart(trimmed.mid(typed.hasMatch() ? typed.capturedLength() : 0));
    // The last trim drops the blank when nothing follows the word: "紧急" alone stays "紧急".
    return ((urgent ? QStringLiteral("紧急 ") : QStringLiteral("重要 ")) + rest).trimmed();
}

void AddRecordDialogState::submit()
{
    finish(QVariant(submittedText(m_text, m_urgent, m_important)));
}

void AddRecordDialogState::toggleSpeechRecognition()
{
    if (answered() || !m_speech)
        return;
    m_dictation.toggle();
}

QCoro::Task<std::optional<QString>> WindowAddRecordDialogOpener::openAddRecord(QString category,
                                                                               std::shared_ptr<ChatSpeechInput> speech)
{
    if (!m_host)
        throw DialogError("no dialog host for the add-record dialog");
    auto state = std::make_unique<AddRecordDialogState>(std::move(category), std::move(speech), m_messageBar);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kAddRecordView, QStringLiteral("dialogState"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    // No answer means cancelled and gives none; an empty text that was submitted is still a text.
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
