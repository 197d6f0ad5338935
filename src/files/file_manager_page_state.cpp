/*
 * Runs the file manager page: it loads file records and statistics, filters them into the list
 * model, and carries out deletion, download, upload and sharing. Row-based actions look a record
 * up in the filtered model and start a detached coroutine with its own copy. m_files holds the
 * full list, from which applyFilter derives the shown one, while the selection is kept by id.
 * Coroutines hold a QPointer to the page and test it before using the page after a wait, since the
 * page can be destroyed meanwhile. The current transfer is kept in m_transfer, running deletions
 * in m_deleting.
 */
#include "file_manager_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "file_manager_dialogs.h"
#include "file_rules.h"
#include "image_viewer_page_state.h"
#include "platform/downloader.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"
#include "platform/share_sheet.h"
#include "platform/transfer_folder.h"
#include "platform/url_opener.h"
#include "ui/confirm_dialog.h"
#include "ui/page_environment.h"
#include "ui/server_pictures.h"
#include "ui/share_dialog.h"
#include "ui/window_dialog_host.h"
#include "ui/window_file_picker.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace std::chrono_literals;

namespace {

// Only a missing or non-string name gives way to the fallback; an empty string is returned as it
// is.
QString shownName(const QJsonObject &record, const QString &fallback)
{
    const QJsonValue name = record.value(QStringLiteral("original_name"));
    return name.isString() ? name.toString() : fallback;
}

// The kind of failure is read from the message text, so one of the three phrases anywhere in it is
// enough.
bool isExpiredLogin(const QString &text)
{
    return text.contains(QLatin1String("401")) || text.contains(QStringLiteral("未授权"))
           || text.contains(QStringLiteral("请先登录"));
}

} // namespace

// Reuses the environment's dialog host when it belongs to this window, and otherwise puts a new
// one into own. The dialogs keep a plain pointer to the host, so the caller has to keep own alive
// as long as the parts are used.
FileManagerParts FileManagerParts::desktopIn(QQuickWindow *window, const PageEnvironment *environment,
                                             std::unique_ptr<WindowDialogHost> &own)
{
    WindowDialogHost *host = environment ? environment->dialogHost() : nullptr;
    if (!host || host->window() != window) {
        own = std::make_unique<WindowDialogHost>();
        own->setWindow(window);
        host = own.get();
    }
    return desktop(host);
}

FileManagerParts FileManagerParts::desktop(WindowDialogHost *host)
{
    FileManagerParts parts;
    parts.files = std::make_shared<WindowFilePicker>(host);
    parts.confirm = std::make_shared<WindowConfirmOpener>(host);
    parts.share = DialogShareSheet::inWindow(host, parts.files, std::make_shared<DesktopUrlOpener>());
    parts.downloader = std::make_shared<HttpDownloader>();
    parts.folder = TransferFolder::forRun();
    parts.images = std::make_shared<DesktopImagePicker>(parts.files, parts.folder);
    // One object implements all three dialog interfaces, so source, description and friends share
    // its ownership.
    auto dialogs = std::make_shared<WindowFileManagerDialogs>(host);
    parts.source = dialogs;
    parts.description = dialogs;
    parts.friends = dialogs;
    parts.progress = std::make_shared<WindowTransferProgressOpener>(host);
    return parts;
}

// The environment is all the page's setup.
FileManagerPageState::FileManagerPageState(QObject *parent)
    : QObject(parent)
    , PageStart(SetupSource::Given)
    , m_model(new FileListModel(this))
    , m_category(FileRules::kAll)
{}

FileManagerPageState::~FileManagerPageState() = default;

// Parts given here, even empty ones, switch off the building of desktop parts in ensureParts.
void FileManagerPageState::setParts(FileManagerParts parts)
{
    m_parts = std::move(parts);
    m_hasParts = true;
}

void FileManagerPageState::setEnvironment(PageEnvironment *environment)
{
    changeEnvironment(environment, [this] {
        // Thumbnails come through the picture cache, by the user's id and the
        // path; until the id is known a row shows its icon.
        m_model->setAddressRule(
            [this](const QString &path) { return m_userId ? ServerPictures::address(*m_userId, path) : QString(); });
        emit environmentChanged();
    });
}

void FileManagerPageState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void FileManagerPageState::componentComplete()
{
    markComplete();
}

// Does nothing until there is an environment, and beginStart is not called before then. The two
// loads run side by side, so the list may arrive before or after the user's id.
void FileManagerPageState::start()
{
    if (!environment() || !beginStart())
        return;
    runDetached(loadTheme(), QStringLiteral("加载用户主题"));
    runDetached(load(), QStringLiteral("加载文件列表"));
}

// Parts are made on first use, since they need the window. Without a window they stay empty, which
// is why the actions test the parts for null after calling this.
void FileManagerPageState::ensureParts()
{
    if (m_hasParts || !m_window)
        return;
    m_parts = FileManagerParts::desktopIn(m_window, environment(), m_host);
    m_hasParts = true;
}

QString FileManagerPageState::title() const
{
    if (!m_selectionMode)
        return QStringLiteral("文件管理");
    return QStringLiteral("已选择 ") + QString::number(m_selected.size()) + QStringLiteral(" 个文件");
}

void FileManagerPageState::setSearchText(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    applyFilter();
    emit filterChanged();
}

void FileManagerPageState::setCategory(const QString &category)
{
    // Choosing the chosen chip again leaves it chosen.
    if (m_category == category || !FileRules::categories().contains(category))
        return;
    m_category = category;
    applyFilter();
    emit filterChanged();
}

QStringList FileManagerPageState::categories() const
{
    return FileRules::categories();
}

QString FileManagerPageState::totalFilesText() const
{
    const QJsonValue value = m_stats.value(QStringLiteral("total_files"));
    return value.isUndefined() || value.isNull() ? QStringLiteral("0") : jsonread::valueText(value);
}

QString FileManagerPageState::storageText() const
{
    return FileRules::storageSizeText(m_stats.value(QStringLiteral("total_size")));
}

QString FileManagerPageState::todayUploadsText() const
{
    const QJsonValue value = m_stats.value(QStringLiteral("today_uploads"));
    return value.isUndefined() || value.isNull() ? QStringLiteral("0") : jsonread::valueText(value);
}

QColor FileManagerPageState::pageColor() const
{
    // Light is used until the profile has arrived, and also when it names no theme.
    return getThemePrimaryColor(m_theme.isEmpty() ? QStringLiteral("light") : m_theme);
}

// Has to run after a change of m_files, the category, the search text or the user id, because the
// model holds its own filtered copy. Selected ids that the filter hides stay in m_selected.
void FileManagerPageState::applyFilter()
{
    QList<QJsonObject> shown;
    for (const QJsonObject &record : std::as_const(m_files)) {
        if (FileRules::passes(record, m_category, m_search))
            shown << record;
    }
    m_model->setRecords(std::move(shown));
    m_model->setSelection(m_selected);
}

void FileManagerPageState::setSelected(QSet<qint64> ids)
{
    m_selected = std::move(ids);
    m_model->setSelection(m_selected);
    emit selectionChanged();
}

void FileManagerPageState::goBack()
{
    if (m_selectionMode) {
        setSelectionMode(false);
        return;
    }
    if (Navigator *navigator = environment() ? environment()->navigator() : nullptr)
        navigator->pop();
}

void FileManagerPageState::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    m_selectionMode = on;
    // Leaving the mode drops the selection, so the next time starts from none.
    if (!on)
        m_selected.clear();
    m_model->setSelection(m_selected);
    emit selectionChanged();
}

void FileManagerPageState::toggleSelected(int row)
{
    if (row < 0 || row >= m_model->records().size())
        return;
    // The selection is a set of ids, so a record without a readable id cannot be part of it.
    const std::optional<qint64> id = FileListModel::idOf(m_model->records().at(row));
    if (!id)
        return;
    QSet<qint64> ids = m_selected;
    if (!ids.remove(*id))
        ids.insert(*id);
    setSelected(std::move(ids));
}

void FileManagerPageState::selectAll()
{
    // Only the counts are compared: a selection of as many other files is emptied too.
    if (m_selected.size() == m_model->records().size()) {
        setSelected({});
        return;
    }
    QSet<qint64> ids;
    for (const QJsonObject &record : m_model->records()) {
        if (const std::optional<qint64> id = FileListModel::idOf(record))
            ids.insert(*id);
    }
    setSelected(std::move(ids));
}

void FileManagerPageState::activate(int row)
{
    if (m_selectionMode)
        toggleSelected(row);
    else
        openImageViewer(row);
}

void FileManagerPageState::openImageViewer(int row)
{
    const QList<QJsonObject> &shown = m_model->records();
    if (row < 0 || row >= shown.size()
        || !FileRules::text(shown.at(row), QStringLiteral("mime_type")).startsWith(QLatin1String("image/")))
        return;
    // The shown pictures, starting at the first one with the tapped row's id.
    const QJsonValue id = shown.at(row).value(QStringLiteral("id"));
    // Positions in the viewer count pictures only. With rows of id 5 (picture), 6 (document) and 7
    // (picture), tapping the third row gives the images 5 and 7 and start 1.
    QList<QJsonObject> images;
    int start = -1;
    for (const QJsonObject &record : shown) {
        if (!FileRules::text(record, QStringLiteral("mime_type")).startsWith(QLatin1String("image/")))
            continue;
        if (start < 0 && record.value(QStringLiteral("id")) == id)
            start = int(images.size());
        images << record;
    }
    Navigator *navigator = environment() ? environment()->navigator() : nullptr;
    if (!navigator)
        return;
    try {
        navigator->push(FileRoutes::imageViewerPage(images, std::max(start, 0), m_userId));
    } catch (const RouteError &error) {
        print(QStringLiteral("打开图片失败: ") + QString::fromUtf8(error.what()));
    }
}

void FileManagerPageState::showMessage(const QString &text, bool error) const
{
    if (environment() && environment()->messageBar())
        environment()->messageBar()->show(text, error ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

// Makes the progress dialog and its record, and stores the record as m_transfer. Ownership of the
// dialog passes to the opener, so the record and the connection are set up before the move. The
// caller gets the record too, to follow its own cancel flag.
std::shared_ptr<FileManagerPageState::Transfer> FileManagerPageState::beginTransfer(QString text, bool cancellable)
{
    auto transfer = std::make_shared<Transfer>();
    auto dialog = std::make_unique<TransferProgressState>(QString(), std::move(text), true, cancellable);
    transfer->dialog = dialog.get();
    // The file in flight goes on to its end; the next one is not started.
    // The flag stays with that batch, whatever starts after it.
    connect(dialog.get(), &TransferProgressState::cancelRequested, this,
            [this, cancelled = std::weak_ptr<Transfer>(transfer)] {
                // The record is held weakly: a connection holding it strongly would keep it alive
                // for as long as the dialog.
                if (const std::shared_ptr<Transfer> batch = cancelled.lock()) {
                    batch->cancelled = true;
                    // This closes the dialog and clears m_transfer at once, while the upload
                    // coroutine still holds the record and finishes its current file.
                    endTransfer(batch);
                }
            });
    m_transfer = transfer;
    if (m_parts.progress)
        m_parts.progress->openProgress(std::move(dialog));
    return transfer;
}

// Acts on whichever transfer is current, as the downloads do; uploads name their own record, which
// may no longer be the current one.
void FileManagerPageState::setProgress(QString text, double fraction)
{
    if (m_transfer)
        setProgress(*m_transfer, std::move(text), fraction);
}

void FileManagerPageState::endTransfer()
{
    endTransfer(m_transfer);
}

void FileManagerPageState::setProgress(Transfer &transfer, QString text, double fraction)
{
    if (!transfer.dialog)
        return;
    // A null text means that only the fraction moves; the status line keeps its last wording.
    if (!text.isNull())
        transfer.dialog->setStatus(text);
    transfer.dialog->setFraction(fraction);
}

void FileManagerPageState::endTransfer(const std::shared_ptr<Transfer> &transfer)
{
    if (!transfer)
        return;
    if (transfer->dialog)
        transfer->dialog->closeDialog();
    // Another transfer may have begun since, and its record must stay. When called through the
    // version without arguments, transfer is a reference to m_transfer itself, so nothing may read
    // it after the reset.
    if (m_transfer == transfer)
        m_transfer.reset();
}

void FileManagerPageState::reload()
{
    runDetached(load(), QStringLiteral("加载文件列表"));
}

// Fetches the profile for the page colour and the user's id. An ApiError is only printed, leaving
// both as they were.
QCoro::Task<> FileManagerPageState::loadTheme()
{
    QPointer<FileManagerPageState> self(this);
    try {
        const User user = co_await environment()->api()->getUserProfile();
        if (!self)
            co_return;
        m_theme = user.theme.value_or(QString());
        emit pageColorChanged();
        // The id decides the thumbnail addresses, so the model is filled again to make the rows
        // ask for them anew.
        if (user.id && user.id != m_userId) {
            m_userId = user.id;
            applyFilter();
        }
    } catch (const ApiError &error) {
        print(QStringLiteral("加载用户主题失败: ") + error.description());
    }
}

// Replaces the records and the statistics together, and only when both requests succeeded; a
// failure leaves the shown list as it was. An ApiError ends here in a message, so callers can
// await this and go on.
QCoro::Task<> FileManagerPageState::load()
{
    QPointer<FileManagerPageState> self(this);
    ApiService *api = environment()->api();
    // A count, not a flag, because loads can overlap, for instance a reload during the one after a
    // deletion; the first to finish must not end the loading state of the other.
    ++m_loads;
    emit isLoadingChanged();
    try {
        const QJsonArray list = co_await api->getFiles();
        if (!self)
            co_return;
        const QJsonObject stats = co_await api->getFileStats();
        if (!self)
            co_return;
        QList<QJsonObject> records;
        for (const QJsonValue &value : list) {
            // A record of another kind is no file.
            if (value.isObject())
                records << value.toObject();
        }
        m_files = std::move(records);
        m_stats = stats;
        applyFilter();
        emit statsChanged();
    } catch (const ApiError &error) {
        if (!self)
            co_return;
        const QString text = error.description();
        if (isExpiredLogin(text)) {
            // Shown before the pages are popped, since popping can destroy this page.
            environment()->messageBar()->show(QStringLiteral("登录已过期，请重新登录"), MessageBarQueue::Tone::Error,
                                              3s);
            Navigator *navigator = environment()->navigator();
            // Pops down to the first page. The loop uses the local pointer and no member, and self
            // is tested again below.
            while (navigator && navigator->depth() > 1)
                navigator->pop();
        } else {
            showMessage(QStringLiteral("加载失败: ") + text, true);
        }
    }
    if (!self)
        co_return;
    --m_loads;
    emit isLoadingChanged();
}

void FileManagerPageState::deleteFile(int row)
{
    // The record is copied into the coroutine, so later changes to the list cannot shift which
    // file is meant.
    if (row >= 0 && row < m_model->records().size())
        runDetached(deleteRecord(m_model->records().at(row)), QStringLiteral("删除文件"));
}

QCoro::Task<> FileManagerPageState::deleteRecord(QJsonObject record)
{
    ensureParts();
    const std::optional<qint64> id = FileListModel::idOf(record);
    // A file whose deletion runs is not asked about again: the second would
    // fail on the file just gone ("文件不存在").
    if (!id || !m_parts.confirm || m_deleting.contains(*id))
        co_return;
    QPointer<FileManagerPageState> self(this);
    const QString name = shownName(record, QStringLiteral("文件"));
    ConfirmRequest question{QStringLiteral("确认删除"),
                            QStringLiteral("确定要删除文件 \"") + name + QStringLiteral("\" 吗？"),
                            QStringLiteral("删除"), true};
    const bool yes = co_await m_parts.confirm->openConfirm(std::move(question));
    // Two questions about one file can be open at the same time, since the id is only marked after
    // the answer; the second yes ends here.
    if (!self || !yes || m_deleting.contains(*id))
        co_return;
    m_deleting.insert(*id);
    try {
        co_await environment()->api()->deleteFile(*id);
    } catch (const ApiError &error) {
        if (self) {
            m_deleting.remove(*id);
            showMessage(QStringLiteral("删除失败: ") + error.description(), true);
        }
        co_return;
    }
    if (!self)
        co_return;
    environment()->messageBar()->show(QStringLiteral("删除成功"), MessageBarQueue::Tone::Success);
    // The id stays marked until the reload is done, because the old row is still shown until then
    // and could be deleted again.
    co_await load();
    if (self)
        m_deleting.remove(*id);
}

// Picks a name not yet used in this batch and records it in taken. Two files both called a.pdf get
// different paths, so the second download does not overwrite the first.
QString FileManagerPageState::downloadPath(const QString &name, const QString &fallback, QSet<QString> &taken) const
{
    const QString local = localFileName(name, fallback);
    const QString unique = numberedFileName(local, [&](const QString &n) { return taken.contains(n); });
    taken.insert(unique);
    return m_parts.folder->filePath(unique, fallback);
}

void FileManagerPageState::downloadFile(int row)
{
    if (row >= 0 && row < m_model->records().size())
        runDetached(downloadRecord(m_model->records().at(row)), QStringLiteral("下载文件"));
}

QCoro::Task<> FileManagerPageState::downloadRecord(QJsonObject record)
{
    ensureParts();
    const std::optional<qint64> id = FileListModel::idOf(record);
    ApiService *api = environment()->api();
    if (!id || !m_parts.downloader || transferring())
        co_return;
    if (!api->token()) {
        showMessage(QStringLiteral("下载失败: 未登录"), true);
        co_return;
    }
    QPointer<FileManagerPageState> self(this);
    // The copy shares ownership of the parts, so the downloader and the share sheet stay alive if
    // the page goes during a wait.
    const FileManagerParts parts = m_parts;
    const QString name = shownName(record, QStringLiteral("文件"));
    beginTransfer(QStringLiteral("正在下载..."), false);
    QString path;
    try {
        QSet<QString> taken;
        path = downloadPath(name, QStringLiteral("文件"), taken);
        TransferProgress progress = [self](qint64 done, qint64 total) {
            // The page may be gone when a report comes, and a zero or negative total would give no
            // usable fraction.
            if (self && total > 0)
                self->setProgress(QString(), double(done) / double(total));
        };
        co_await parts.downloader->download(QUrl(api->fileDownloadUrl(*id)), path, progress);
    } catch (const std::exception &error) {
        if (self) {
            endTransfer();
            showMessage(QStringLiteral("下载失败: ") + describeFailure(error), true);
        }
        co_return;
    }
    if (!self)
        co_return;
    // Closed first, so that the share sheet does not come up beside a finished progress dialog.
    endTransfer();
    try {
        const QStringList paths{path};
        const QString text = QStringLiteral("保存文件: ") + name;
        const ShareOutcome outcome = co_await parts.share->shareFiles(paths, text);
        if (self && outcome == ShareOutcome::Saved)
            environment()->messageBar()->show(QStringLiteral("文件已保存"), MessageBarQueue::Tone::Success);
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("下载失败: ") + describeFailure(error), true);
    }
}

void FileManagerPageState::downloadSelected()
{
    runDetached(downloadSelection(), QStringLiteral("下载选中文件"));
}

// Downloads the files one after another and offers them for saving in one go once all have
// arrived. The first failure stops the batch with a message, and the files already fetched are not
// offered.
QCoro::Task<> FileManagerPageState::downloadSelection()
{
    ensureParts();
    if (m_selected.isEmpty() || !m_parts.downloader || transferring())
        co_return;
    ApiService *api = environment()->api();
    if (!api->token()) {
        showMessage(QStringLiteral("下载失败: 未登录"), true);
        co_return;
    }
    // The shown files that are selected, in list order; hidden ones stay out.
    QList<QJsonObject> chosen;
    for (const QJsonObject &record : m_model->records()) {
        const std::optional<qint64> id = FileListModel::idOf(record);
        if (id && m_selected.contains(*id))
            chosen << record;
    }
    const int count = int(chosen.size());
    QPointer<FileManagerPageState> self(this);
    const FileManagerParts parts = m_parts;
    beginTransfer(QStringLiteral("准备下载 ") + QString::number(count) + QStringLiteral(" 个文件..."), false);
    QStringList paths;
    try {
        QSet<QString> taken;
        for (const QJsonObject &record : std::as_const(chosen)) {
            // The value exists, because records without a readable id were left out of chosen.
            const qint64 id = *FileListModel::idOf(record);
            const int done = int(paths.size());
            const QString fallback = QStringLiteral("file_") + QString::number(id);
            const QString name = shownName(record, fallback);
            setProgress(QStringLiteral("正在下载 %1/%2: %3").arg(done + 1).arg(count).arg(name), double(done) / count);
            const QString path = downloadPath(name, fallback, taken);
            TransferProgress progress = [self, done, count](qint64 received, qint64 total) {
                // The current file adds its share to the finished ones: half of the second of four
                // files gives (1 + 0.5) / 4 = 0.375.
                if (self && total > 0)
                    self->setProgress(QString(), (done + double(received) / double(total)) / count);
            };
            co_await parts.downloader->download(QUrl(api->fileDownloadUrl(id)), path, progress);
            if (!self)
                co_return;
            paths << path;
            setProgress(QString(), double(paths.size()) / count);
        }
    } catch (const std::exception &error) {
        if (self) {
            endTransfer();
            showMessage(QStringLiteral("下载失败: ") + describeFailure(error), true);
        }
        co_return;
    }
    endTransfer();
    const int done = int(paths.size());
    try {
        const QString text = QStringLiteral("保存 ") + QString::number(done) + QStringLiteral(" 个文件");
        const ShareOutcome outcome = co_await parts.share->shareFiles(paths, text);
        if (!self || outcome != ShareOutcome::Saved)
            co_return;
        environment()->messageBar()->show(QStringLiteral("成功下载 ") + QString::number(done)
                                              + QStringLiteral(" 个文件"),
                                          MessageBarQueue::Tone::Success);
        // Only a saved batch ends selection mode; after another outcome or a failure the selection
        // is still there for another try.
        setSelectionMode(false);
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("下载失败: ") + describeFailure(error), true);
    }
}

void FileManagerPageState::uploadFiles()
{
    runDetached(upload(), QStringLiteral("上传文件"));
}

// Asks for the source, the files and the description, then uploads one file at a time and reloads
// the list. The progress dialog opens only after these questions, so leaving the source or file
// choice leaves nothing to close.
QCoro::Task<> FileManagerPageState::upload()
{
    ensureParts();
    if (!m_parts.source || !m_parts.files || !m_parts.images || !m_parts.description || transferring())
        co_return;
    QPointer<FileManagerPageState> self(this);
    const FileManagerParts parts = m_parts;
    ApiService *api = environment()->api();
    QList<PickedImage> chosen;
    std::optional<QString> description;
    try {
        const std::optional<UploadSource> source = co_await parts.source->openUploadSource();
        if (!self || !source)
            co_return;
        if (*source == UploadSource::Library) {
            chosen = co_await parts.images->pickFromLibrary(true, std::nullopt);
        } else if (*source == UploadSource::Camera) {
            const std::optional<PickedImage> photo = co_await parts.images->takePhoto(std::nullopt);
            if (photo)
                chosen << *photo;
        } else {
            OpenFilesRequest request;
            request.title = QStringLiteral("选择文件");
            const QStringList paths = co_await parts.files->openFiles(std::move(request));
            // Paths from the file picker are wrapped like pictures, with the bare file name for
            // display, so the upload loop handles one type.
            for (const QString &path : paths)
                chosen << PickedImage{QFileInfo(path).fileName(), path};
        }
        if (!self || chosen.isEmpty())
            co_return;
        // A skipped description does not stop the upload; it becomes an empty text below.
        description = co_await parts.description->openDescription();
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("文件选择失败: ") + describeFailure(error), true);
        co_return;
    }
    if (!self)
        co_return;
    const int count = int(chosen.size());
    const std::shared_ptr<Transfer> transfer =
        beginTransfer(QStringLiteral("准备上传 ") + QString::number(count) + QStringLiteral(" 个文件..."), true);
    int done = 0;
    // A coroutine cannot wait inside a catch block, so the handler only notes the failure and the
    // reload happens after it.
    bool failed = false;
    bool timedOut = false;
    try {
        for (const PickedImage &file : std::as_const(chosen)) {
            // Tested between files only. Cancelling during the second of three lets that file
            // finish, so done is 2 and the third is never started.
            if (transfer->cancelled)
                break;
            setProgress(*transfer, QStringLiteral("正在上传 %1/%2: %3").arg(done + 1).arg(count).arg(file.name),
                        double(done) / count);
            // Captures the batch's own record, so reports from a cancelled batch cannot move the
            // bar of a later one.
            UploadProgress progress = [self, transfer, done, count](qint64 sent, qint64 total) {
                if (self && total > 0)
                    self->setProgress(*transfer, QString(), (done + double(sent) / double(total)) / count);
            };
            co_await api->uploadFile(file.path, description.value_or(QString()), progress);
            if (!self)
                co_return;
            ++done;
            setProgress(*transfer, QString(), double(done) / count);
        }
    } catch (const ApiError &error) {
        if (!self)
            co_return;
        endTransfer(transfer);
        showMessage(QStringLiteral("上传失败: ") + error.description(), true);
        // The server may have kept a file whose answer never came.
        timedOut = error.timedOut();
        failed = true;
    }
    if (failed) {
        if (timedOut)
            co_await load();
        co_return;
    }
    // Read before endTransfer, so nothing that closing the dialog sets off can change the result.
    const bool cancelled = transfer->cancelled;
    endTransfer(transfer);
    if (cancelled)
        showMessage(QStringLiteral("上传已取消，已上传 ") + QString::number(done) + QStringLiteral(" 个文件"), false);
    else
        environment()->messageBar()->show(QStringLiteral("成功上传 ") + QString::number(done)
                                              + QStringLiteral(" 个文件"),
                                          MessageBarQueue::Tone::Success);
    // Runs after cancelling too, because files already sent are on the server.
    co_await load();
}

void FileManagerPageState::shareToFriend(int row)
{
    if (row >= 0 && row < m_model->records().size())
        runDetached(sendToFriend(m_model->records().at(row)), QStringLiteral("分享文件给好友"));
}

// Fetches the friends afresh for each share, lets the user pick one and sends a private message
// that refers to the file by its id, so nothing is uploaded again.
QCoro::Task<> FileManagerPageState::sendToFriend(QJsonObject record)
{
    ensureParts();
    if (!m_parts.friends)
        co_return;
    QPointer<FileManagerPageState> self(this);
    const FileManagerParts parts = m_parts;
    ApiService *api = environment()->api();
    try {
        const QList<QJsonObject> list = co_await api->getFriendsList();
        if (!self)
            co_return;
        if (list.isEmpty()) {
            showMessage(QStringLiteral("您还没有好友，无法分享文件"), false);
            co_return;
        }
        QList<FriendChoice> friends;
        // A friend without a readable id is still listed, because the id is only checked once
        // chosen.
        for (const QJsonObject &friendRecord : list)
            friends << friendChoiceOf(friendRecord);
        const std::optional<FriendChoice> chosen = co_await parts.friends->openFriendPicker(friends, pageColor());
        if (!self || !chosen)
            co_return;
        // Thrown to reach the handler below, so an unreadable id is reported with the same "分享失败"
        // message as a failed request.
        if (!chosen->id)
            throw ApiError::fault(QStringLiteral("好友 ID 不是整数"));
        const std::optional<qint64> fileId = FileListModel::idOf(record);
        if (!fileId)
            throw ApiError::fault(QStringLiteral("文件 ID 不是整数"));
        const QString content = QStringLiteral("分享了文件: ") + shownName(record, QStringLiteral("文件"));
        // An image/png file is sent as "image", and a video or a PDF as "file".
        const QString type = FileRules::text(record, QStringLiteral("mime_type")).startsWith(QLatin1String("image/"))
                                 ? QStringLiteral("image")
                                 : QStringLiteral("file");
        co_await api->sendPrivateMessage(content, *chosen->id, type, *fileId);
        if (self)
            environment()->messageBar()->show(QStringLiteral("已分享给 ") + chosen->name,
                                              MessageBarQueue::Tone::Success);
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("分享失败: ") + describeFailure(error), true);
    }
}
