/*
 * Asks a two-way question in a window dialog: the state carries the texts to the view, and the
 * awaited answer comes back as a bool.
 */
#include "confirm_dialog.h"

ConfirmDialogState::ConfirmDialogState(ConfirmRequest request, QObject *parent)
    : DialogState(nullptr, parent)
    , m_request(std::move(request))
{}

void ConfirmDialogState::confirm()
{
    finish(QVariant(true));
}

QCoro::Task<bool> WindowConfirmOpener::openConfirm(ConfirmRequest request)
{
    auto state = std::make_unique<ConfirmDialogState>(std::move(request));
    QCoro::Task<std::optional<QVariant>> shown = m_host.open(
        QUrl(QStringLiteral("qrc:/qt/qml/Marlow/ui/ConfirmDialog.qml")), QStringLiteral("dialog"), std::move(state));
    const std::optional<QVariant> answer = co_await std::move(shown);
    // No answer at all counts as false.
    co_return answer && answer->toBool();
}
