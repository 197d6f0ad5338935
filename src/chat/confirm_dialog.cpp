/*
 * Shows a yes-or-no question through the window's dialog host and turns the dialog's answer into a
 * bool for the awaiting caller.
 */
#include "confirm_dialog.h"

namespace {

const QUrl kConfirmView(QStringLiteral("qrc:/qt/qml/Marlow/chat/ChatConfirmDialog.qml"));

} // namespace

ConfirmDialogState::ConfirmDialogState(ConfirmRequest request, std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_request(std::move(request))
{}

void ConfirmDialogState::choose(bool confirmed)
{
    finish(QVariant(confirmed));
}

QCoro::Task<bool> WindowConfirmDialogOpener::confirm(ConfirmRequest request)
{
    if (!m_host)
        throw DialogError("no dialog host for the question");
    auto state = std::make_unique<ConfirmDialogState>(std::move(request));
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kConfirmView, QStringLiteral("question"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    // A dialog that closes without an answer gives no result, which counts as false just like a
    // declined question.
    co_return result && result->toBool();
}
