/*
 * Turns a request for files, a save target or a folder into local paths, through a dialog in the
 * host's window. A picker method builds a state for its mode, show() hands it to the host and
 * awaits the answer, and the view ends the dialog by calling accept() or acceptChosen(). The kind
 * of answer travels in the variant's type: a string list is a choice, a plain string is a failure
 * text, and no value is a dismissal. The save mode also reaches into Qt's own dialog, on a later
 * event loop turn, to keep the typed name and to let Return save.
 */
#include "window_file_picker.h"

#include "window_dialog_host.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickWindow>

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
{
    // Saving and folder dialogs keep a null chooser, which acceptChosen() has to allow for. The
    // chooser gets the raw filters, not the fallback that nameFilters() offers to the view.
    if (m_mode == Mode::OpenFile || m_mode == Mode::OpenFiles)
        m_chooser = new FileChooserModel(m_nameFilters, startFolder(folder), m_mode == Mode::OpenFile, this);
}

QStringList FilePickerDialogState::nameFilters() const
{
    return m_nameFilters.isEmpty() ? QStringList{QStringLiteral("所有文件 (*)")} : m_nameFilters;
}

QString FilePickerDialogState::acceptLabel() const
{
    // saveOnReturn() finds the dialog's button by this exact text, so the button has to show what
    // is returned here.
    return m_mode == Mode::SaveFile ? QStringLiteral("保存") : QStringLiteral("打开");
}

// For the folder /home/li/docs, a typed "a?b" arrives as the path /home/li/docs/a with the query
// "b". It is put together again, loses the folder prefix, becomes "a?b", and ends as
// /home/li/docs/a?b.
std::optional<QString> FilePickerDialogState::localPathOf(const QUrl &chosen, const QUrl &folder)
{
    // An empty base marks a folder that is not local; a relative name then has nothing to lie in
    // and is refused further down.
    const QString base = folder.isLocalFile() ? QDir::cleanPath(folder.toLocalFile()) : QString();
    QString typed;
    if (chosen.isLocalFile()) {
        // Picked from the list, or typed into the location bar (relative as typed).
        typed = chosen.toLocalFile();
    } else if (chosen.scheme().isEmpty() && !chosen.isEmpty()) {
        // Qt 6.4 parses "folder/typed text" as a URL: "?" and "#" of the
        // text begin a query and a fragment, which belong back in the name.
        typed = chosen.path(QUrl::FullyDecoded);
        if (chosen.hasQuery())
            typed += QLatin1Char('?') + chosen.query(QUrl::FullyDecoded);
        if (chosen.hasFragment())
            typed += QLatin1Char('#') + chosen.fragment(QUrl::FullyDecoded);
        // The prefix has to go before the checks for "~" and "/" below. With /home/li/docs shown,
        // a typed "/etc/hosts" arrives as /home/li/docs//etc/hosts, and only the stripped text
        // shows that it is absolute.
        const QString prefix = folder.path(QUrl::FullyDecoded) + QLatin1Char('/');
        if (!base.isEmpty() && typed.startsWith(prefix))
            typed = typed.mid(prefix.size());
    } else {
        return std::nullopt;
    }
    if (typed.isEmpty())
        return std::nullopt;
    // Only a bare "~" or a leading "~/" means home; "~notes" stays an ordinary relative name.
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        typed = QDir::homePath() + typed.mid(1);
    if (!typed.startsWith(QLatin1Char('/'))) {
        if (base.isEmpty())
            return std::nullopt;
        typed = base + QLatin1Char('/') + typed;
    }
    // Cleaning resolves dot segments without asking the disk: /home/li/docs/../a.txt becomes
    // /home/li/a.txt.
    return QDir::cleanPath(typed);
}

QString FilePickerDialogState::failureText() const
{
    switch (m_mode) {
    case Mode::SaveFile: return QStringLiteral("无法保存到所选位置");
    case Mode::Folder: return QStringLiteral("无法使用所选文件夹");
    case Mode::OpenFile:
    case Mode::OpenFiles: break;
    }
    return QStringLiteral("无法打开所选文件");
}

// A path that does not exist yet still gives its name, as a new save target needs. keepSaveName()
// reads an empty result as "no file chosen".
QString FilePickerDialogState::fileNameOf(const QUrl &chosen, const QUrl &folder) const
{
    const std::optional<QString> path = localPathOf(chosen, folder);
    if (!path || QFileInfo(*path).isDir())
        return {};
    return QFileInfo(*path).fileName();
}

namespace {

// The save dialog itself (Qt's FileDialogImpl) `window` shows: a child of
// the window; its "selectedFile" is what the name field and "保存" follow.
QObject *shownFileDialog(QQuickWindow *window)
{
    const QList<QObject *> children = window->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    for (QObject *dialog : children) {
        // The type is matched by its class name, as no header for it is included here. When
        // nothing matches, both callers leave the dialog as Qt made it.
        if (dialog->inherits("QQuickFileDialogImpl") && dialog->property("visible").toBool())
            return dialog;
    }
    return nullptr;
}

// Depth first, an item before its children, and the first match wins. A null start gives null
// without calling the predicate, so a dialog without a footer needs no check of its own.
QQuickItem *findItem(QQuickItem *item, const std::function<bool(QQuickItem *)> &matches)
{
    if (!item || matches(item))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, matches))
            return found;
    }
    return nullptr;
}

} // namespace

void FilePickerDialogState::keepSaveName(QQuickWindow *window, const QString &name)
{
    if (!window || name.isEmpty() || m_mode != Mode::SaveFile)
        return;
    // On the next turn: after the dialog's own change of the name that comes
    // with a new folder, and once its location bar is shut (while that shows,
    // "保存" stays disabled).
    const QPointer<QQuickWindow> shown(window);
    // With this state as context, the queued call is dropped if the state is destroyed first; the
    // window is guarded separately, since it can go on its own.
    QMetaObject::invokeMethod(
        this,
        [this, shown, name] {
            if (!shown)
                return;
            QObject *dialog = shownFileDialog(shown);
            if (!dialog)
                return;
            const QUrl folder = dialog->property("currentFolder").toUrl();
            // Checked on the later turn, so a file picked in the meantime is not overwritten by
            // the old name.
            if (!folder.isLocalFile() || !fileNameOf(dialog->property("selectedFile").toUrl(), folder).isEmpty())
                return;
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name)));
        },
        Qt::QueuedConnection);
}

void FilePickerDialogState::saveOnReturn(QQuickWindow *window)
{
    if (!window || m_mode != Mode::SaveFile)
        return;
    // On the next turn: the dialog's footer is made as it opens.
    const QPointer<QQuickWindow> shown(window);
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
            QObject *dialog = shown ? shownFileDialog(shown) : nullptr;
            auto *footer = dialog ? dialog->property("footer").value<QQuickItem *>() : nullptr;
            const QString label = acceptLabel();
            m_nameField = findItem(
                footer, [](QQuickItem *item) { return item->objectName() == QLatin1String("fileNameTextField"); });
            m_saveButton = findItem(footer, [&label](QQuickItem *item) {
                return item->inherits("QQuickAbstractButton") && item->property("text").toString() == label;
            });
            // Without both items the filter is not installed, and Return keeps Qt's own behaviour.
            if (m_nameField && m_saveButton)
                m_nameField->installEventFilter(this);
        },
        Qt::QueuedConnection);
}

bool FilePickerDialogState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // With no name "保存" would save to the folder itself: nothing then.
        const bool named = !m_nameField->property("text").toString().trimmed().isEmpty();
        if (named && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // After the field has taken the name (its own handling of the key).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // As a click: the button box takes the button's "clicked".
                    if (m_saveButton && m_saveButton->isVisible() && m_saveButton->isEnabled())
                        QMetaObject::invokeMethod(m_saveButton, "clicked");
                },
                Qt::QueuedConnection);
        }
    }
    // The key is passed on, not consumed: the field has to handle Return itself before the queued
    // click reads the name.
    return DialogState::eventFilter(watched, event);
}

void FilePickerDialogState::accept(const QList<QUrl> &chosen, const QUrl &folder)
{
    QStringList paths;
    for (const QUrl &url : chosen) {
        const std::optional<QString> path = localPathOf(url, folder);
        if (!path) {
            // A plain string, not a list: show() tells a failure from a choice by this type alone.
            // Paths gathered before the bad entry are discarded.
            finish(QVariant(failureText()));
            return;
        }
        paths << *path;
    }
    if (paths.isEmpty())
        finish(std::nullopt);
    else
        finish(QVariant(paths));
}

void FilePickerDialogState::acceptChosen()
{
    const QStringList paths = m_chooser ? m_chooser->chosenPaths() : QStringList();
    if (paths.isEmpty())
        finish(std::nullopt);
    else
        finish(QVariant(paths));
}

std::shared_ptr<OpenFolderMemory> OpenFolderMemory::forRun()
{
    static const auto memory = std::make_shared<OpenFolderMemory>();
    return memory;
}

// Nothing of the picker is read after the await, so it may be destroyed while the dialog is open.
// A dismissal comes back as an empty list, and failures leave as PickerError.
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
    if (answer && answer->metaType() == QMetaType::fromType<QString>())
        throw PickerError(answer->toString());
    co_return answer ? answer->toStringList() : QStringList();
}

QCoro::Task<QStringList> WindowFilePicker::openFiles(OpenFilesRequest request)
{
    auto state = std::make_unique<FilePickerDialogState>(
        request.multiple ? FilePickerDialogState::Mode::OpenFiles : FilePickerDialogState::Mode::OpenFile,
        request.title, request.nameFilters, m_openFolder->folder, QString());
    // Held by the task: the picker may go with its page while the dialog is open.
    const std::shared_ptr<OpenFolderMemory> memory = m_openFolder;
    const QStringList chosen = co_await show(std::move(state));
    // A cancelled dialog leaves the remembered folder alone. Choosing /a/b/c.txt makes the next
    // one start in /a/b.
    if (!chosen.isEmpty())
        memory->folder = QFileInfo(chosen.constLast()).absolutePath();
    co_return chosen;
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
