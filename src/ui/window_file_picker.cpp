#include "window_file_picker.h"

#include "window_dialog_host.h"

#include <QDir>

namespace {

const QUrl kPickerView(QStringLiteral("qrc:/qt/qml/Marlow/ui/FilePickerDialog.qml"));

// A dialog asked for no folder starts at home, not wherever the client was started from.
QString startFolder(const QString &folder)
{
    return folder.isEmpty() ? QDir::homePath() : folder;
}

} // namespace

FilePickerDialogState::FilePickerDialogState(Mode mode, QString title, QStringList nameFilters, QString folder,
                                             QString fileName, QObject *parent)
    : DialogState(nullptr, parent)
    , m_mode(mode)
    , m_title(std::move(title))
    , m_nameFilters(std::move(nameFilters))
    , m_folder(QUrl::fromLocalFile(startFolder(folder)))
    , m_selectedFile(fileName.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir(startFolder(folder)).filePath(fileName)))
{}

QStringList FilePickerDialogState::nameFilters() const
{
    return m_nameFilters.isEmpty() ? QStringList{QStringLiteral("所有文件 (*)")} : m_nameFilters;
}

QString FilePickerDialogState::acceptLabel() const
{
    return m_mode == Mode::SaveFile ? QStringLiteral("保存") : QStringLiteral("打开");
}

void FilePickerDialogState::accept(const QList<QUrl> &chosen)
{
    QStringList paths;
    for (const QUrl &url : chosen) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        finish(std::nullopt);
    else
        finish(QVariant(paths));
}

QCoro::Task<QStringList> WindowFilePicker::show(std::unique_ptr<FilePickerDialogState> state)
{
    if (!m_host || !m_host->canOpen())
        throw PickerError(QStringLiteral("没有可显示文件对话框的窗口"));
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(kPickerView, QStringLiteral("picker"), std::move(state));
    std::optional<QVariant> answer;
    try {
        answer = co_await std::move(shown);
    } catch (const DialogError &error) {
        throw PickerError(QString::fromUtf8(error.what()));
    }
    co_return answer ? answer->toStringList() : QStringList();
}

QCoro::Task<QStringList> WindowFilePicker::openFiles(OpenFilesRequest request)
{
    auto state = std::make_unique<FilePickerDialogState>(request.multiple ? FilePickerDialogState::Mode::OpenFiles
                                                                          : FilePickerDialogState::Mode::OpenFile,
                                                         request.title, request.nameFilters, QString(), QString());
    co_return co_await show(std::move(state));
}

QCoro::Task<std::optional<QString>> WindowFilePicker::saveFile(SaveFileRequest request)
{
    auto state = std::make_unique<FilePickerDialogState>(FilePickerDialogState::Mode::SaveFile, request.title,
                                                         QStringList(), request.folder, request.fileName);
    const QStringList chosen = co_await show(std::move(state));
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

QCoro::Task<std::optional<QString>> WindowFilePicker::chooseFolder(FolderRequest request)
{
    auto state = std::make_unique<FilePickerDialogState>(FilePickerDialogState::Mode::Folder, request.title,
                                                         QStringList(), request.folder, QString());
    const QStringList chosen = co_await show(std::move(state));
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}
