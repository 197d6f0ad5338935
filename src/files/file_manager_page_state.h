#pragma once

#include "file_list_model.h"
#include "ui/page_environment.h"
#include "ui/page_start.h"
#include "ui/transfer_progress.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ConfirmOpener;
class Downloader;
class FileDescriptionOpener;
class FilePicker;
class FriendPickerOpener;
class ImagePicker;
class UploadSourceOpener;
class ShareSheet;
class TransferFolder;
class WindowDialogHost;

// What the file manager reaches beyond its PageEnvironment: the dialogs it
// asks through, the downloader and the run's transfer folder.
struct FileManagerParts
{
    std::shared_ptr<FilePicker> files;
    std::shared_ptr<ConfirmOpener> confirm;
    std::shared_ptr<ShareSheet> share;
    std::shared_ptr<Downloader> downloader;
    std::shared_ptr<TransferFolder> folder;
    std::shared_ptr<ImagePicker> images;
    std::shared_ptr<UploadSourceOpener> source;
    std::shared_ptr<FileDescriptionOpener> description;
    std::shared_ptr<FriendPickerOpener> friends;
    std::shared_ptr<TransferProgressOpener> progress;

    // The desktop's, on the dialogs of `host` (whose window is set).
    static FileManagerParts desktop(WindowDialogHost *host);
    // The desktop's for a page shown in `window`: on the window's host when
    // it is the root's, else on `own`, made for the page.
    static FileManagerParts desktopIn(QQuickWindow *window, const PageEnvironment *environment,
                                      std::unique_ptr<WindowDialogHost> &own);
};

// The user's files on the server: the list with its statistics, the search
// and category filter, selection, and the transfers and actions on them.
// Every opening loads the list again; nothing is kept on the machine but
// the downloads waiting in the transfer folder.
class FileManagerPageState : public QObject, public QQmlParserStatus, public PageStart
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(FileListModel *files READ files CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY isLoadingChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterChanged)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QString totalFilesText READ totalFilesText NOTIFY statsChanged)
    Q_PROPERTY(QString storageText READ storageText NOTIFY statsChanged)
    Q_PROPERTY(QString todayUploadsText READ todayUploadsText NOTIFY statsChanged)
    Q_PROPERTY(QColor pageColor READ pageColor NOTIFY pageColorChanged)

public:
    explicit FileManagerPageState(QObject *parent = nullptr);
    ~FileManagerPageState() override;

    // Tests hand their doubles in before the first load; the window's are made otherwise.
    void setParts(FileManagerParts parts);

    void setEnvironment(PageEnvironment *environment);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    FileListModel *files() const { return m_model; }
    bool isLoading() const { return m_loads > 0; }
    bool showsSpinner() const { return isLoading() && m_files.isEmpty(); }
    QString title() const;
    bool selectionMode() const { return m_selectionMode; }
    int selectedCount() const { return int(m_selected.size()); }
    QSet<qint64> selectedIds() const { return m_selected; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QStringList categories() const;
    QString totalFilesText() const;
    QString storageText() const;
    QString todayUploadsText() const;
    QColor pageColor() const;
    // Whether a transfer's dialog is up: no other transfer starts meanwhile.
    bool transferring() const { return bool(m_transfer); }

    void classBegin() override {}
    void componentComplete() override;

    // The one reload: refresh, and the end of an upload or a delete.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setSelectionMode(bool on);
    // The top bar's arrow: out of the selection first, else the page before.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void toggleSelected(int row);
    Q_INVOKABLE void selectAll();
    // A tap on a row: toggles it in selection mode, else opens a picture in the viewer.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void deleteFile(int row);
    Q_INVOKABLE void downloadFile(int row);
    Q_INVOKABLE void downloadSelected();
    Q_INVOKABLE void uploadFiles();
    Q_INVOKABLE void shareToFriend(int row);

    // Awaitable forms of the actions, for flows and tests.
    QCoro::Task<> load();
    // The user's theme and id (the id keys the picture cache).
    QCoro::Task<> loadTheme();
    QCoro::Task<> deleteRecord(QJsonObject record);
    QCoro::Task<> downloadRecord(QJsonObject record);
    QCoro::Task<> downloadSelection();
    QCoro::Task<> upload();
    QCoro::Task<> sendToFriend(QJsonObject record);

signals:
    void environmentChanged();
    void windowChanged();
    void isLoadingChanged();
    void selectionChanged();
    void filterChanged();
    void statsChanged();
    void pageColorChanged();

private:
    // One transfer's dialog and cancel flag, made by its action and dropped
    // with it; `m_transfer` is the one whose dialog is up.
    struct Transfer
    {
        QPointer<TransferProgressState> dialog;
        bool cancelled = false;
    };

    void start() override;
    void openImageViewer(int row);
    void ensureParts();
    void applyFilter();
    void setSelected(QSet<qint64> ids);
    void showMessage(const QString &text, bool error) const;
    // The new action's transfer, with its dialog open.
    std::shared_ptr<Transfer> beginTransfer(QString text, bool cancellable);
    // The shown transfer's progress and end.
    void setProgress(QString text, double fraction);
    void endTransfer();
    // `transfer`'s own: its dialog follows until it is closed.
    static void setProgress(Transfer &transfer, QString text, double fraction);
    void endTransfer(const std::shared_ptr<Transfer> &transfer);
    // Where the downloads of one action go; names taken within it get " (2)".
    QString downloadPath(const QString &name, const QString &fallback, QSet<QString> &taken) const;

    QPointer<QQuickWindow> m_window;
    std::unique_ptr<WindowDialogHost> m_host;
    FileManagerParts m_parts;
    bool m_hasParts = false;
    FileListModel *m_model;
    QList<QJsonObject> m_files;
    QJsonObject m_stats;
    int m_loads = 0;
    QSet<qint64> m_deleting; // files whose deletion is on its way
    QString m_category;
    QString m_search;
    bool m_selectionMode = false;
    QSet<qint64> m_selected;
    QString m_theme;
    std::optional<qint64> m_userId;       // from the profile; keys the picture cache
    std::shared_ptr<Transfer> m_transfer; // the shown one, if any
};
