#include "transfer_progress.h"

#include "core/async.h"
#include "window_dialog_host.h"

#include <algorithm>

namespace {

const QUrl kProgressView(QStringLiteral("qrc:/qt/qml/Marlow/ui/TransferProgressDialog.qml"));

QCoro::Task<> showUntilClosed(WindowDialogHost *host, std::unique_ptr<TransferProgressState> state)
{
    QCoro::Task<std::optional<QVariant>> shown = host->open(kProgressView, QStringLiteral("dialog"), std::move(state));
    co_await std::move(shown);
}

} // namespace

TransferProgressState::TransferProgressState(QString title, QString status, bool showsStatus, bool cancellable,
                                             QObject *parent)
    : DialogState(nullptr, parent)
    , m_title(std::move(title))
    , m_status(std::move(status))
    , m_showsStatus(showsStatus)
    , m_cancellable(cancellable)
{}

void TransferProgressState::cancel()
{
    if (!m_cancellable || answered())
        return;
    emit cancelRequested();
    closeDialog();
}

QString TransferProgressState::percentTextOf(double fraction)
{
    return QString::number(qRound(std::clamp(fraction, 0.0, 1.0) * 100)) + QLatin1Char('%');
}

void TransferProgressState::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit progressChanged();
}

void TransferProgressState::setFraction(double fraction)
{
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    if (m_fraction == clamped)
        return;
    m_fraction = clamped;
    emit progressChanged();
}

bool WindowTransferProgressOpener::canOpen() const
{
    return m_host && m_host->canOpen();
}

void WindowTransferProgressOpener::openProgress(std::unique_ptr<TransferProgressState> state)
{
    if (!m_host)
        return;
    runDetached(showUntilClosed(m_host, std::move(state)), QStringLiteral("TransferProgress.dialog"));
}
