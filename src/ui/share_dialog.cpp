/*
 * Lets the user open shared files or save copies of them, through a chain of dialogs.
 * DialogShareSheet::shareFiles drives it: it asks for a choice, which ShareDialogState answers as
 * an int and WindowShareChoiceOpener turns back into the enum, then runs the matching branch. A
 * cancelled choice, save or folder dialog ends as Dismissed, and failures of the dialogs or of
 * opening a file are thrown as ShareError. Large copies get a progress dialog, held by a pointer
 * that may go null at any time.
 */
#include "share_dialog.h"

#include "confirm_dialog.h"
#include "platform/file_picker.h"
#include "platform/url_opener.h"
#include "transfer_progress.h"
#include "window_dialog_host.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QUrl kShareView(QStringLiteral("qrc:/qt/qml/Marlow/ui/ShareDialog.qml"));

// The progress dialog of a copy of `bytes`, when it is large enough to wait for.
QPointer<TransferProgressState> openCopyProgress(const std::shared_ptr<TransferProgressOpener> &opener, qint64 bytes,
                                                 const QString &status)
{
    if (!opener || !opener->canOpen() || bytes < DialogShareSheet::kProgressFrom)
        return {};
    auto state = std::make_unique<TransferProgressState>(QStringLiteral("正在保存..."), status, true);
    // Taken before the move, which leaves `state` empty.
    QPointer<TransferProgressState> shown(state.get());
    opener->openProgress(std::move(state));
    return shown;
}

// Turns byte counts into a fraction, so 2 MiB of 8 MiB sets 0.25. A total of zero is skipped to
// avoid dividing by it, and a bar that has gone is left alone.
CopyProgress movingBar(QPointer<TransferProgressState> bar)
{
    return [bar](qint64 done, qint64 total) {
        if (bar && total > 0)
            bar->setFraction(double(done) / double(total));
    };
}

void closeBar(QPointer<TransferProgressState> &bar)
{
    if (bar)
        bar->closeDialog();
    bar.clear();
}

// What the save and folder dialogs could not make a place of is the share's failure.
QCoro::Task<std::optional<QString>> chosenPlace(QCoro::Task<std::optional<QString>> dialog)
{
    try {
        co_return co_await std::move(dialog);
    } catch (const PickerError &error) {
        throw ShareError(error.message());
    }
}

} // namespace

ShareDialogState::ShareDialogState(ShareChoiceRequest request, QObject *parent)
    : DialogState(nullptr, parent)
    , m_request(std::move(request))
{}

void ShareDialogState::open()
{
    // QML can call this whether or not the button is shown, so the condition is checked again
    // here.
    if (canOpen())
        finish(int(ShareChoice::Open));
}

QCoro::Task<std::optional<ShareChoice>> WindowShareChoiceOpener::chooseShare(ShareChoiceRequest request)
{
    // With no window to show the dialog this is a failure, not a cancel, so the caller can tell
    // the two apart.
    if (!m_host || !m_host->canOpen())
        throw ShareError(QStringLiteral("没有可显示分享对话框的窗口"));
    auto state = std::make_unique<ShareDialogState>(std::move(request));
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(kShareView, QStringLiteral("share"), std::move(state));
    // Nothing of this object is read after the wait; the rest works on the answer alone.
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    // The reverse of the int(ShareChoice) casts in ShareDialogState.
    co_return ShareChoice(answer->toInt());
}

DialogShareSheet::DialogShareSheet(Parts parts)
    : m_parts(std::move(parts))
{
    // An empty folder stands for the user's own Downloads; one that was given is kept as it is.
    if (m_parts.downloads.isEmpty())
        m_parts.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

std::shared_ptr<DialogShareSheet> DialogShareSheet::inWindow(WindowDialogHost *host, std::shared_ptr<FilePicker> files,
                                                             std::shared_ptr<UrlOpener> opener)
{
    auto confirm = std::make_shared<WindowConfirmOpener>();
    confirm->setWindow(host->window());
    // The braces fill Parts by position, so a change in the order of its fields has to be followed
    // here. The empty string lets the constructor choose the Downloads folder.
    return std::make_shared<DialogShareSheet>(Parts{std::make_shared<WindowShareChoiceOpener>(host), std::move(files),
                                                    std::move(confirm), std::move(opener), QString(),
                                                    std::make_shared<WindowTransferProgressOpener>(host)});
}

QCoro::Task<ShareOutcome> DialogShareSheet::shareFiles(QStringList paths, QString text)
{
    // Held, not reached through the sheet, which may go while a dialog is open.
    const Parts parts = m_parts;
    // The branches below take the first path and the first name without asking, and rely on this
    // check.
    if (paths.isEmpty())
        co_return ShareOutcome::Dismissed;
    QStringList names;
    for (const QString &path : std::as_const(paths))
        names << QFileInfo(path).fileName();
    const bool single = paths.size() == 1;
    // A fresh account may have no Downloads folder yet; the dialogs then start at home.
    const QString startFolder = QFileInfo(parts.downloads).isDir() ? parts.downloads : QDir::homePath();
    // The names are copied, as the branches still need them after the request is moved away.
    // Whether a file can be opened is asked only when there is exactly one.
    ShareChoiceRequest request{text, names, single && parts.opener->canOpenLocalFile(paths.constFirst())};
    const std::optional<ShareChoice> choice = co_await parts.choices->chooseShare(std::move(request));
    if (!choice)
        co_return ShareOutcome::Dismissed;

    switch (*choice) {
    case ShareChoice::Open: {
        bool opened = false;
        // With several files nothing is opened, and the flag left false leads to the error below.
        if (single) {
            QCoro::Task<bool> opening = parts.opener->openLocalFile(paths.constFirst());
            opened = co_await std::move(opening);
        }
        if (!opened)
            throw ShareError(QStringLiteral("无法打开文件: ") + names.constFirst());
        co_return ShareOutcome::Opened;
    }
    case ShareChoice::SaveAs: {
        SaveFileRequest save{QStringLiteral("另存为"), startFolder, names.constFirst()};
        std::optional<QString> target;
        // Asks until there is a usable target. The loop is left with a name that is free or one
        // the user agreed to replace; cancelling, a folder as target, or the shared file itself
        // ends the share from inside.
        for (;;) {
            QCoro::Task<std::optional<QString>> asking = chosenPlace(parts.files->saveFile(save));
            target = co_await std::move(asking);
            if (!target)
                co_return ShareOutcome::Dismissed;
            // A folder is no place to save a file under (and no file to replace).
            if (QFileInfo(*target).isDir())
                throw ShareError(QStringLiteral("无法保存文件: ") + QFileInfo(*target).fileName());
            // The user picked the shared file itself, which is already in place, so there is
            // nothing to copy. This comes before the existence check, which would otherwise offer
            // to replace the file with itself.
            if (QFileInfo(*target).absoluteFilePath() == QFileInfo(paths.constFirst()).absoluteFilePath())
                co_return ShareOutcome::Saved;
            if (!QFileInfo::exists(*target))
                break;
            const QString name = QFileInfo(*target).fileName();
            ConfirmRequest question{QStringLiteral("替换文件"),
                                    QStringLiteral("“") + name + QStringLiteral("”已存在，要替换它吗？"),
                                    QStringLiteral("替换"), true};
            const bool replace = co_await parts.confirm->openConfirm(std::move(question));
            if (replace)
                break;
            // Not replaced: the dialog again, where the user was and with the name typed, for another one.
            save.folder = QFileInfo(*target).absolutePath();
            save.fileName = name;
        }
        QPointer<TransferProgressState> bar =
            openCopyProgress(parts.progress, totalSize(paths), QFileInfo(*target).fileName());
        // The progress dialog is closed on failure too, or it would stay open with no copy behind
        // it. The bare throw passes the error on unchanged.
        try {
            QCoro::Task<> copying = copyReplacing(paths.constFirst(), *target, movingBar(bar));
            co_await std::move(copying);
        } catch (...) {
            closeBar(bar);
            throw;
        }
        closeBar(bar);
        co_return ShareOutcome::Saved;
    }
    case ShareChoice::SaveToFolder: {
        FolderRequest where{QStringLiteral("保存到文件夹"), startFolder};
        QCoro::Task<std::optional<QString>> asking = chosenPlace(parts.files->chooseFolder(std::move(where)));
        const std::optional<QString> folder = co_await std::move(asking);
        if (!folder)
            co_return ShareOutcome::Dismissed;
        QPointer<TransferProgressState> bar =
            openCopyProgress(parts.progress, totalSize(paths), QStringLiteral("%1 个文件").arg(paths.size()));
        try {
            QCoro::Task<QStringList> copying = copyIntoFolder(paths, *folder, movingBar(bar));
            // The returned list is not needed; that the copy ended without throwing is enough for
            // Saved.
            co_await std::move(copying);
        } catch (...) {
            closeBar(bar);
            throw;
        }
        closeBar(bar);
        co_return ShareOutcome::Saved;
    }
    }
    // Each case above returns or throws, so this is reached only by an answer outside the enum's
    // values.
    co_return ShareOutcome::Dismissed;
}
