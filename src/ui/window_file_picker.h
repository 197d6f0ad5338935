#pragma once

#include "dialog_state.h"
#include "file_chooser.h"
#include "platform/file_picker.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQuickWindow;
class WindowDialogHost;

// One file or folder dialog: what it asks for, and the paths chosen. Its
// answer is the list of local paths, or the text of a failure when the
// dialog gave something that names no local file; a cancelled dialog is a
// dismissal.
class FilePickerDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the file picker")
    Q_PROPERTY(Mode mode READ mode CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(QUrl folder READ folder CONSTANT)
    Q_PROPERTY(QUrl selectedFile READ selectedFile CONSTANT)
    Q_PROPERTY(bool hasFolder READ hasFolder CONSTANT)
    Q_PROPERTY(bool hasSelectedFile READ hasSelectedFile CONSTANT)
    Q_PROPERTY(QString acceptLabel READ acceptLabel CONSTANT)
    Q_PROPERTY(FileChooserModel *chooser READ chooser CONSTANT)

public:
    enum class Mode { OpenFile, OpenFiles, SaveFile, Folder };
    Q_ENUM(Mode)

    FilePickerDialogState(Mode mode, QString title, QStringList nameFilters, QString folder, QString fileName,
                          QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString title() const { return m_title; }
    // Without filters of its own a dialog offers "所有文件 (*)", so its filter list is never blank.
    QStringList nameFilters() const;
    // "保存" for a save dialog (the desktop's own dialog would say "打开"), else "打开".
    QString acceptLabel() const;
    QUrl folder() const { return m_folder; }
    QUrl selectedFile() const { return m_selectedFile; }
    bool hasFolder() const { return !m_folder.isEmpty(); }
    bool hasSelectedFile() const { return !m_selectedFile.isEmpty(); }
    // The list of the client's open dialog, for one file or several (Qt 6.4's
    // own takes one file only, and moves its choice when the folder changes
    // on disk); none for saving or a folder.
    FileChooserModel *chooser() const { return m_chooser; }

    // The dialog's choice, `folder` being the one it showed: local files or
    // one folder. An entry that names no local file fails the whole answer.
    Q_INVOKABLE void accept(const QList<QUrl> &chosen, const QUrl &folder);
    // The open dialog's choice; nothing chosen is a dismissal.
    Q_INVOKABLE void acceptChosen();

    // One entry of Qt's answer as a local path. A file URL is its file; a name
    // typed into the dialog comes as a URL without a scheme: the folder, "/"
    // and the text. What was typed is a path of its own when absolute ("~"
    // is home), else it lies in `folder`. None for anything else.
    static std::optional<QString> localPathOf(const QUrl &chosen, const QUrl &folder);
    // What the picker says when it cannot make a path of the answer.
    QString failureText() const;
    // The save dialog keeps its name from folder to folder: Qt 6.4's own
    // empties it on every change of folder, and its "保存" then stays
    // disabled until a name is typed again and Enter pressed. The name of a
    // file the dialog holds (none for a folder)...
    Q_INVOKABLE QString fileNameOf(const QUrl &chosen, const QUrl &folder) const;
    // ...and that name given back to the save dialog `window` shows, in the
    // folder it shows now, unless a file is already chosen there.
    Q_INVOKABLE void keepSaveName(QQuickWindow *window, const QString &name);
    // Return in the save dialog's name field saves, as "保存" would (Qt
    // 6.4's own only takes the name then).
    Q_INVOKABLE void saveOnReturn(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_nameField;
    QPointer<QQuickItem> m_saveButton;
    Mode m_mode;
    QString m_title;
    QStringList m_nameFilters;
    QUrl m_folder;
    QUrl m_selectedFile;
    FileChooserModel *m_chooser = nullptr;
};

// Where the next open dialog starts: the folder the last file was opened
// from, in every picker that holds it. The run's one is shared by every
// page's picker, as a desktop's file dialogs remember for the application.
struct OpenFolderMemory
{
    QString folder;

    static std::shared_ptr<OpenFolderMemory> forRun();
};

// The desktop's file dialogs (QtQuick.Dialogs), shown in the window of `host`.
class WindowFilePicker final : public FilePicker
{
public:
    explicit WindowFilePicker(WindowDialogHost *host,
                              std::shared_ptr<OpenFolderMemory> openFolder = OpenFolderMemory::forRun())
        : m_host(host)
        , m_openFolder(std::move(openFolder))
    {}

    QCoro::Task<QStringList> openFiles(OpenFilesRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest request) override;

private:
    QCoro::Task<QStringList> show(std::unique_ptr<FilePickerDialogState> state);

    WindowDialogHost *m_host;
    std::shared_ptr<OpenFolderMemory> m_openFolder;
};
