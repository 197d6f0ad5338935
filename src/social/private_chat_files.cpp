/*
 * Runs the private chat's uploads and downloads as coroutines that outlive the call that started
 * them. The add button leads through runSheet to a file or to pictures, and sending goes in a
 * fixed order: upload, read the file id from the reply, send a message naming that id, reload the
 * page. A download fills a file in the run's folder and then hands it to the share sheet. The page
 * can be destroyed during a wait, so it is held by a QPointer and tested again before use.
 * Failures while picking, sending or downloading are caught in the flow and shown on the page.
 */
#include "private_chat_files.h"

#include "chat_page_state.h"
#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "platform/downloader.h"
#include "platform/file_picker.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "platform/share_sheet.h"
#include "platform/transfer_folder.h"
#include "platform/url_opener.h"
#include "ui/message_bar_queue.h"
#include "ui/share_dialog.h"
#include "ui/window_file_picker.h"

#include <QFileInfo>
#include <cmath>
#include <stdexcept>

namespace {

// One set of limits for the camera and the library alike.
const ImageLimits kPictureLimits{1920, 1920, 85};

// A failure of our own whose text is shown as it is.
class TransferFailure : public std::runtime_error
{
public:
    explicit TransferFailure(const QString &text)
        : std::runtime_error(text.toStdString())
    {}
};

// Only an integer names a file.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    return jsonread::isInteger(value) ? std::optional<qint64>(value.toInteger()) : std::nullopt;
}

// Drops the text quietly when the page or its message bar is gone, so callers may use it after a
// wait without testing the page first.
void showOn(QPointer<ChatPageState> page, const QString &text, bool failure = false)
{
    if (!page || !page->setup().messageBar)
        return;
    page->setup().messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

// Takes the caller's own pointer and clears it, so a second call, as from a catch block after the
// dialog was closed, does nothing.
void closeProgress(QPointer<TransferProgressState> &progress)
{
    if (progress)
        progress->closeDialog();
    progress.clear();
}

// Each upload's share of the bar: (done pictures + this one's share) / all.
UploadProgress fractionOf(QPointer<TransferProgressState> progress, int index, int count)
{
    // With four pictures, the second one half sent gives (1 + 0.5) / 4 = 0.375. The pointer is
    // held by value and tested on each report, as the dialog may close while the upload goes on.
    // An unknown total leaves the bar where it is.
    return [progress, index, count](qint64 sent, qint64 total) {
        if (progress && total > 0 && count > 0)
            progress->setFraction((double(index) + double(sent) / double(total)) / double(count));
    };
}

} // namespace

std::optional<qint64> privateUploadFileId(const QJsonObject &reply)
{
    const QJsonValue file = reply.value(QStringLiteral("file"));
    if (file.isObject()) {
        if (const std::optional<qint64> id = integerOf(file.toObject().value(QStringLiteral("id"))))
            return id;
    }
    // Also reached when "file" is an object but its "id" is no integer.
    return integerOf(reply.value(QStringLiteral("file_id")));
}

PrivateChatTransfers::PrivateChatTransfers(Setup setup)
    : m_setup(std::move(setup))
{}

std::shared_ptr<PrivateChatTransfers> PrivateChatTransfers::desktop(WindowDialogHost *host)
{
    Setup setup;
    setup.sheet = std::make_shared<WindowAttachmentSheetOpener>(host);
    setup.progress = std::make_shared<WindowTransferProgressOpener>(host);
    // One picker serves the plain file choice, the image picker and the share sheet.
    auto files = std::make_shared<WindowFilePicker>(host);
    setup.files = files;
    setup.folder = TransferFolder::forRun();
    // Must be the same folder as in the setup: sendPictures removes the fitted copies through
    // m_setup.folder.
    setup.images = std::make_shared<DesktopImagePicker>(files, setup.folder);
    setup.downloader = std::make_shared<HttpDownloader>();
    setup.share = DialogShareSheet::inWindow(host, files, std::make_shared<DesktopUrlOpener>());
    // The object has to be owned by a shared_ptr, since every flow begins with shared_from_this,
    // which throws otherwise.
    return std::make_shared<PrivateChatTransfers>(std::move(setup));
}

void PrivateChatTransfers::openAttachmentSheet(ChatPageState &page)
{
    // The reference is turned into a QPointer right away, because the run goes on after this call
    // has returned.
    runDetached(runSheet(QPointer<ChatPageState>(&page)), QStringLiteral("ChatPage.attachmentSheet"));
}

void PrivateChatTransfers::downloadMessageFile(ChatPageState &page, std::optional<qint64> fileId, QString fileName)
{
    runDetached(download(QPointer<ChatPageState>(&page), fileId, std::move(fileName)),
                QStringLiteral("ChatPage.downloadFile"));
}

// Gives null when no dialog can be opened. Callers test the pointer at each use, so the transfer
// itself still runs, only without a visible progress.
QPointer<TransferProgressState> PrivateChatTransfers::openProgress(const QString &title, const QString &status,
                                                                   bool showsStatus)
{
    auto state = std::make_unique<TransferProgressState>(title, status, showsStatus);
    // Taken before the state is moved into the opener, which owns it from then on; this pointer
    // only watches it.
    QPointer<TransferProgressState> shown(state.get());
    if (m_setup.progress && m_setup.progress->canOpen())
        m_setup.progress->openProgress(std::move(state));
    else
        shown.clear();
    return shown;
}

QCoro::Task<> PrivateChatTransfers::runSheet(QPointer<ChatPageState> page)
{
    // Keeps this object alive across the waits: the chat may let go of its own pointer while the
    // sheet is open, and m_setup is used after it.
    const std::shared_ptr<PrivateChatTransfers> keep = shared_from_this();
    const std::shared_ptr<AttachmentSheetOpener> sheet = m_setup.sheet;
    if (!sheet || !sheet->canOpen())
        co_return;
    QCoro::Task<std::optional<AttachmentSource>> shown = sheet->openAttachmentSheet();
    const std::optional<AttachmentSource> source = co_await std::move(shown);
    // No source means the sheet was closed without a choice.
    if (!source || !page)
        co_return;
    // Started, not awaited: the sheet is already closed.
    if (*source == AttachmentSource::File)
        runDetached(pickAndSendFile(page), QStringLiteral("ChatPage.sendFile"));
    else
        runDetached(pickAndSendImage(page, *source), QStringLiteral("ChatPage.sendImage"));
}

// Picking and sending have separate try blocks: a failure while picking has its own text, and
// there is no progress dialog to close yet.
QCoro::Task<> PrivateChatTransfers::pickAndSendFile(QPointer<ChatPageState> page)
{
    const std::shared_ptr<PrivateChatTransfers> keep = shared_from_this();
    QString path;
    try {
        OpenFilesRequest request;
        request.title = QStringLiteral("选择文件");
        request.multiple = false;
        QCoro::Task<QStringList> picking = m_setup.files->openFiles(std::move(request));
        const QStringList picked = co_await std::move(picking);
        // An empty list is taken as a cancelled choice: it is logged, and the user sees no
        // message.
        if (picked.isEmpty()) {
            print(QStringLiteral("⚠️ 用户取消了文件选择"));
            co_return;
        }
        path = picked.constFirst();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 选择文件失败: ") + describeFailure(error));
        showOn(page, QStringLiteral("选择文件失败: ") + describeFailure(error));
        co_return;
    }
    // The picker can stay open for long, so the page is tested again before its setup is read.
    if (!page)
        co_return;
    page->setup().social->haptics->lightImpact();
    // The api and the friend's id are read now because the message is still sent if the page goes
    // away during the upload. The api is a plain pointer and has to outlive the run.
    ApiService *api = page->setup().api;
    const qint64 friendId = page->friendId();
    const QString name = QFileInfo(path).fileName();
    QPointer<TransferProgressState> progress =
        openProgress(QStringLiteral("📤 上传文件"), QStringLiteral("准备上传文件..."), true);
    try {
        if (progress)
            progress->setStatus(QStringLiteral("正在上传: ") + name);
        QCoro::Task<QJsonObject> uploading =
            api->uploadFile(path, QStringLiteral("私聊文件"), fractionOf(progress, 0, 1));
        const QJsonObject reply = co_await std::move(uploading);
        const std::optional<qint64> id = privateUploadFileId(reply);
        // Without an id there is nothing the message could refer to. The throw goes to the catch
        // below, which closes the dialog and shows this text.
        if (!id)
            throw TransferFailure(QStringLiteral("文件上传失败：无法获取文件ID"));
        if (progress)
            progress->setStatus(QStringLiteral("正在发送消息..."));
        // The id ties the message to the uploaded file; the file's name only appears in the
        // message text.
        QCoro::Task<QJsonObject> sending =
            api->sendPrivateMessage(QStringLiteral("发送了文件: ") + name, friendId, QStringLiteral("file"), *id);
        co_await std::move(sending);
        closeProgress(progress);
        // The message has been sent by now, so a page that is gone only misses the reload and the
        // notice.
        if (!page)
            co_return;
        co_await page->loadMessages();
        showOn(page, QStringLiteral("✅ 文件发送成功"));
    } catch (const std::exception &error) {
        // The dialog belongs to this run: it goes even when the page went first.
        closeProgress(progress);
        showOn(page, QStringLiteral("❌ 文件发送失败: ") + describeFailure(error), true);
    }
}

// Gathers the paths, one from the camera or several from the library, and leaves the upload to
// sendPictures. A cancelled choice ends the run with a log entry only.
QCoro::Task<> PrivateChatTransfers::pickAndSendImage(QPointer<ChatPageState> page, AttachmentSource source)
{
    const std::shared_ptr<PrivateChatTransfers> keep = shared_from_this();
    const bool fromCamera = source == AttachmentSource::Camera;
    QList<QString> paths;
    try {
        if (fromCamera) {
            QCoro::Task<std::optional<PickedImage>> taking = m_setup.images->takePhoto(kPictureLimits);
            const std::optional<PickedImage> photo = co_await std::move(taking);
            if (!photo) {
                print(QStringLiteral("⚠️ 用户取消了拍照"));
                co_return;
            }
            print(QStringLiteral("📷 [拍照] 路径: ") + photo->path);
            paths << photo->path;
        } else {
            QCoro::Task<QList<PickedImage>> picking = m_setup.images->pickFromLibrary(true, kPictureLimits);
            const QList<PickedImage> picked = co_await std::move(picking);
            if (picked.isEmpty()) {
                print(QStringLiteral("⚠️ 用户取消了图片选择"));
                co_return;
            }
            print(QStringLiteral("📷 [选择图片] 数量: ") + QString::number(picked.size()));
            for (const PickedImage &picture : picked)
                paths << picture.path;
        }
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [选择图片失败] ") + describeFailure(error));
        showOn(page, QStringLiteral("选择图片失败: ") + describeFailure(error));
        co_return;
    }
    // The flag goes along because a single photo is reported in other words than a set of pictures
    // and treats a missing id differently.
    QCoro::Task<> sending = sendPictures(page, std::move(paths), fromCamera);
    co_await std::move(sending);
}

// Handles the pictures one after another, each upload followed by its own message, so the messages
// go out in the order of `paths`. An exception ends the run and leaves the remaining pictures
// unsent, while those already sent stay sent.
QCoro::Task<> PrivateChatTransfers::sendPictures(QPointer<ChatPageState> page, QList<QString> paths, bool fromCamera)
{
    const std::shared_ptr<PrivateChatTransfers> keep = shared_from_this();
    if (!page)
        co_return;
    page->setup().social->haptics->lightImpact();
    ApiService *api = page->setup().api;
    const qint64 friendId = page->friendId();
    const int count = int(paths.size());
    QPointer<TransferProgressState> progress = openProgress(
        QStringLiteral("📤 上传图片"),
        fromCamera ? QStringLiteral("准备上传图片...") : QStringLiteral("准备上传 %1 张图片...").arg(count), true);
    // Counts messages sent, not uploads. With three pictures and one reply lacking an id it ends
    // at 2, and the closing notice reads 2/3.
    int sent = 0;
    try {
        for (int i = 0; i < count; ++i) {
            const QString &path = paths.at(i);
            if (progress)
                progress->setStatus(fromCamera ? QStringLiteral("正在上传图片...")
                                               : QStringLiteral("正在上传第 %1/%2 张图片...").arg(i + 1).arg(count));
            if (!fromCamera)
                print(QStringLiteral("📷 [上传图片] 路径: ") + path);
            QCoro::Task<QJsonObject> uploading =
                api->uploadFile(path, QStringLiteral("私聊图片"), fractionOf(progress, i, count));
            const QJsonObject reply = co_await std::move(uploading);
            // The copy fitted for the upload has done its work.
            if (m_setup.folder)
                m_setup.folder->removeCopy(path);
            const std::optional<qint64> id = privateUploadFileId(reply);
            if (!id) {
                // A photo is the only picture of its run, so a missing id fails the whole run. In
                // a set, just that picture is passed over and the next one follows.
                if (fromCamera)
                    throw TransferFailure(QStringLiteral("图片上传失败：无法获取文件ID"));
                continue;
            }
            if (fromCamera && progress)
                progress->setStatus(QStringLiteral("正在发送消息..."));
            QCoro::Task<QJsonObject> sending =
                api->sendPrivateMessage(QStringLiteral("发送了图片"), friendId, QStringLiteral("image"), *id);
            co_await std::move(sending);
            ++sent;
        }
        // Closed before the reload, so the dialog does not stay up while the messages load.
        closeProgress(progress);
        if (!page)
            co_return;
        co_await page->loadMessages();
        if (fromCamera)
            showOn(page, QStringLiteral("✅ 图片发送成功"));
        else if (sent < count)
            showOn(page, QStringLiteral("部分图片发送失败 (%1/%2)").arg(sent).arg(count));
        else
            showOn(page, QStringLiteral("✅ 已成功发送 %1 张图片").arg(sent));
    } catch (const std::exception &error) {
        // The copies fitted for the pictures never sent have no use either.
        if (m_setup.folder) {
            // Goes over all paths, including those whose copy was already removed after their
            // upload, so removeCopy has to accept a path a second time.
            for (const QString &path : std::as_const(paths))
                m_setup.folder->removeCopy(path);
        }
        closeProgress(progress);
        showOn(page, QStringLiteral("❌ 图片发送失败: ") + describeFailure(error), true);
    }
}

QCoro::Task<> PrivateChatTransfers::download(QPointer<ChatPageState> page, std::optional<qint64> fileId,
                                             QString fileName)
{
    const std::shared_ptr<PrivateChatTransfers> keep = shared_from_this();
    if (!page)
        co_return;
    // Tested before anything is opened, so an unusable id shows a short notice without a dialog
    // appearing first.
    if (!fileId) {
        showOn(page, QStringLiteral("文件ID无效"));
        co_return;
    }
    ApiService *api = page->setup().api;
    QPointer<TransferProgressState> progress;
    try {
        // Thrown inside the try so that a missing login is reported like any other failed
        // download. `progress` is still null then, which closeProgress accepts.
        if (!api || !api->token())
            throw TransferFailure(QStringLiteral("未登录"));
        progress = openProgress(QStringLiteral("正在下载..."), QString(), false);
        // Only the last path segment, made a usable name, inside the run's own folder.
        const QString target = m_setup.folder->filePath(fileName, QString::fromUtf8(kFallbackName));
        // The callback holds its own copy, which turns null by itself once the dialog's state is
        // destroyed.
        QPointer<TransferProgressState> bar = progress;
        QCoro::Task<> downloading =
            m_setup.downloader->download(QUrl(api->fileDownloadUrl(*fileId)), target, [bar](qint64 done, qint64 total) {
                if (bar && total > 0)
                    bar->setFraction(double(done) / double(total));
            });
        co_await std::move(downloading);
        closeProgress(progress);
        // The share sheet is only offered while the page that asked for the file still exists.
        if (!page)
            co_return;
        // The title shows the name as it was passed in, while the file itself carries the name the
        // folder made of it.
        QCoro::Task<ShareOutcome> sharing =
            m_setup.share->shareFiles(QStringList{target}, QStringLiteral("保存文件: ") + fileName);
        // The outcome is not looked at: a share that was cancelled and one that was completed both
        // end without a notice.
        co_await std::move(sharing);
    } catch (const std::exception &error) {
        closeProgress(progress);
        showOn(page, QStringLiteral("下载失败: ") + describeFailure(error));
    }
}
