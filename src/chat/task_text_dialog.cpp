/*
 * Holds one task text within its limit during editing and gives it back trimmed. The starting text
 * and later edits both go through TextLimit, and the opener turns the dialog's answer into a plain
 * string.
 */
#include "task_text_dialog.h"

#include "ui/text_limit.h"

namespace {

const QUrl kTaskTextView(QStringLiteral("qrc:/qt/qml/Marlow/chat/TaskTextDialog.qml"));

} // namespace

TaskTextDialogState::TaskTextDialogState(const QString &text, std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_text(TextLimit::truncated(text, kLimit))
{}

void TaskTextDialogState::setText(const QString &text)
{
    if (!TextLimit::keepWithin(m_text, text, kLimit))
        return;
    emit textChanged();
    // Differs only when the text was cut; a text kept whole needs no second signal.
    if (m_text != text)
        emit textReplaced();
}

QString TaskTextDialogState::counterText() const
{
    return TextLimit::counterText(m_text, kLimit);
}

void TaskTextDialogState::confirm()
{
    const QString trimmed = m_text.trimmed();
    // A blank text leaves the dialog open, so an answer is not empty.
    if (!trimmed.isEmpty())
        finish(QVariant(trimmed));
}

QCoro::Task<std::optional<QString>> WindowTaskTextDialogOpener::openTaskText(QString text)
{
    // Thrown so that a missing host is not mistaken for a cancelled edit.
    if (!m_host)
        throw DialogError("no dialog host for the task text");
    auto state = std::make_unique<TaskTextDialogState>(text);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kTaskTextView, QStringLiteral("dialogState"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
