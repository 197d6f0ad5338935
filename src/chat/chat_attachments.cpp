/*
 * Runs the chat's attachments from the menu to the sent message. The menu's choice leads to a
 * picker, the picker's result becomes a list of names and paths, and sendAll() takes that list
 * through one description, an upload and a message per file, and a closing summary. The flow must
 * be owned by a shared_ptr, since its coroutines take shared_from_this(). The page is held only by
 * QPointer and is tested again after waits, because it may close while a dialog, picker or upload
 * is pending.
 */
#include "chat_attachments.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "main_chat_page_state.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"
#include "platform/transfer_folder.h"
#include "ui/message_bar_queue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const QUrl kDescriptionView(QStringLiteral("qrc:/qt/qml/Marlow/chat/AttachmentDescriptionDialog.qml"));
const ImageLimits kPictureLimits{1920, 1920, 85};

// Only an integer names a file.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    // toInteger() falls back to 0 for a value that is no integer, so without the test a malformed
    // id would pass for file 0.
    return jsonread::isInteger(value) ? std::optional<qint64>(value.toInteger()) : std::nullopt;
}

} // namespace

AttachmentDescriptionState::AttachmentDescriptionState(QString title, std::shared_ptr<DialogAnswer> answer,
                                                       QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_title(std::move(title))
{}

void AttachmentDescriptionState::setText(const QString &text)
{
    // Setting the same text again emits nothing, which keeps a bound view from answering its own
    // write with another signal.
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void AttachmentDescriptionState::confirm()
{
    // Blank input still finishes with a value, an empty string, so openDescription() can tell it
    // from a dialog that ended without a result.
    finish(QVariant(m_text.trimmed()));
}

QCoro::Task<std::optional<QString>> WindowAttachmentDescriptionOpener::openDescription(QString title)
{
    // Thrown instead of returning none: none means cancelled and would end sendAll() silently,
    // while the exception reaches its handler and is shown as a failure.
    if (!m_host)
        throw DialogError("no dialog host for the description");
    auto state = std::make_unique<AttachmentDescriptionState>(title);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kDescriptionView, QStringLiteral("dialogState"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

std::optional<UploadedFile> uploadedFileOf(const QJsonObject &reply)
{
    // Compared as a JSON value, so only a real true counts: a missing key, the number 1 or the
    // string "true" is no success.
    if (reply.value(QStringLiteral("success")) != QJsonValue(true))
        return std::nullopt;
    const QJsonValue file = reply.value(QStringLiteral("file"));
    if (!file.isObject())
        return std::nullopt;
    const QJsonObject record = file.toObject();
    const std::optional<qint64> id = integerOf(record.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;
    UploadedFile uploaded;
    // The id is the only field the record must have; an absent path, name or type becomes an empty
    // string and the upload still counts.
    uploaded.id = *id;
    uploaded.path = record.value(QStringLiteral("file_path")).toString();
    uploaded.name = record.value(QStringLiteral("original_name")).toString();
    uploaded.mimeType = record.value(QStringLiteral("mime_type")).toString();
    return uploaded;
}

ChatAttachmentFlow::ChatAttachmentFlow(Setup setup)
    : m_setup(std::move(setup))
{}

void ChatAttachmentFlow::openAttachmentMenu(MainChatPageState &page)
{
    // The reference becomes a QPointer before the coroutine starts, because the run can outlast
    // the page.
    runDetached(runMenu(QPointer<MainChatPageState>(&page)), QStringLiteral("MainChatPage.attachmentMenu"));
}

void ChatAttachmentFlow::show(const QString &text, bool failure) const
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

QCoro::Task<> ChatAttachmentFlow::runMenu(QPointer<MainChatPageState> page)
{
    // Keeps the flow alive until this coroutine ends, as members are still used after the waits.
    // shared_from_this() throws if no shared_ptr owns the flow.
    const std::shared_ptr<ChatAttachmentFlow> keep = shared_from_this();
    const std::shared_ptr<AttachmentSheetOpener> sheet = m_setup.sheet;
    if (!sheet || !sheet->canOpen())
        co_return;
    QCoro::Task<std::optional<AttachmentSource>> shown = sheet->openAttachmentSheet();
    const std::optional<AttachmentSource> source = co_await std::move(shown);
    if (!source || !page)
        co_return;
    // Everything but a file goes to pickImage(), which in turn treats every source but the camera
    // as the library.
    QCoro::Task<> picking = *source == AttachmentSource::File ? pickFile(page) : pickImage(page, *source);
    co_await std::move(picking);
}

QCoro::Task<> ChatAttachmentFlow::pickImage(QPointer<MainChatPageState> page, AttachmentSource source)
{
    const std::shared_ptr<ChatAttachmentFlow> keep = shared_from_this();
    const bool fromCamera = source == AttachmentSource::Camera;
    QList<Item> items;
    try {
        if (fromCamera) {
            QCoro::Task<std::optional<PickedImage>> taking = m_setup.images->takePhoto(kPictureLimits);
            const std::optional<PickedImage> photo = co_await std::move(taking);
            // No photo leaves the list empty, and sendAll() then returns without asking for a
            // description or showing a message.
            if (photo)
                items.append({photo->name, photo->path});
        } else {
            QCoro::Task<QList<PickedImage>> picking = m_setup.images->pickFromLibrary(true, kPictureLimits);
            const QList<PickedImage> picked = co_await std::move(picking);
            for (const PickedImage &picture : picked)
                items.append({picture.name, picture.path});
        }
    } catch (const std::exception &error) {
        if (page)
            show(QStringLiteral("选择图片失败: ") + describeFailure(error), true);
        co_return;
    }
    QCoro::Task<> sending = sendAll(page, Kind::Picture, std::move(items), fromCamera);
    co_await std::move(sending);
}

QCoro::Task<> ChatAttachmentFlow::pickFile(QPointer<MainChatPageState> page)
{
    const std::shared_ptr<ChatAttachmentFlow> keep = shared_from_this();
    QList<Item> items;
    try {
        OpenFilesRequest request;
        request.title = QStringLiteral("选择文件");
        request.multiple = true;
        QCoro::Task<QStringList> picking = m_setup.files->openFiles(std::move(request));
        const QStringList picked = co_await std::move(picking);
        // The shown name is the last part of the path: "/tmp/a/report.pdf" is listed as
        // "report.pdf".
        for (const QString &path : picked)
            items.append({QFileInfo(path).fileName(), path});
    } catch (const std::exception &error) {
        if (page)
            show(QStringLiteral("选择文件失败: ") + describeFailure(error), true);
        co_return;
    }
    QCoro::Task<> sending = sendAll(page, Kind::File, std::move(items), false);
    co_await std::move(sending);
}

QCoro::Task<> ChatAttachmentFlow::sendAll(QPointer<MainChatPageState> page, Kind kind, QList<Item> items,
                                          bool fromCamera)
{
    const std::shared_ptr<ChatAttachmentFlow> keep = shared_from_this();
    const bool pictures = kind == Kind::Picture;
    if (items.isEmpty() || !page)
        co_return;
    // Collected before anything can fail, so the cleanup after the loop also reaches the items
    // that an exception or a closed page kept the loop from handling.
    QStringList copies;
    for (const Item &item : std::as_const(items))
        copies << item.path;

    // Counts the files whose message has gone through as well, not those merely uploaded; the
    // summary compares it with the number picked.
    int sent = 0;
    std::optional<QString> failure;
    std::optional<int> progressLine; // this send's entry on the page's progress line
    try {
        // Asked once for the whole batch and before the progress line is opened, so cancelling has
        // no line to close, only copies to remove.
        QCoro::Task<std::optional<QString>> asking =
            m_setup.description->openDescription(pictures ? QStringLiteral("图片描述") : QStringLiteral("文件描述"));
        std::optional<QString> description = co_await std::move(asking);
        if (!description || !page) {
            for (const QString &copy : std::as_const(copies))
                removeCopy(copy);
            co_return;
        }
        // An empty answer is a confirmation without text, not a cancel, so the batch goes on with
        // a default description.
        if (description->isEmpty())
            *description = pictures ? QStringLiteral("聊天中发送的图片") : QStringLiteral("聊天中发送的文件");

        // The optional is set only here, so a failure while asking for the description leaves it
        // empty and endUpload() is not called for a line that was never started.
        progressLine = page->startUpload();
        for (const Item &item : std::as_const(items)) {
            QCoro::Task<std::optional<UploadedFile>> uploading = upload(page, *progressLine, item, *description);
            const std::optional<UploadedFile> uploaded = co_await std::move(uploading);
            // Done as soon as the upload returns, whether or not the reply was a success, so a
            // long batch does not pile up copies. The loop at the end passes the same path again.
            removeCopy(item.path);
            // A chat left meanwhile sends nothing more; the copies still go below.
            if (!page)
                break;
            // A refused upload costs only this file and lowers the count; an exception, by
            // contrast, ends the whole batch.
            if (!uploaded)
                continue;
            // A picture's message carries its protected URL and no name or type; a file's carries
            // name and type but no URL. Both refer to the upload by its id.
            QCoro::Task<> sending =
                pictures ? page->sendMessageWithFile(QStringLiteral("发送了图片"), uploaded->id,
                                                     m_setup.api->buildProtectedFileUrl(uploaded->path), std::nullopt,
                                                     std::nullopt)
                         : page->sendMessageWithFile(QStringLiteral("发送了文件: ") + uploaded->name, uploaded->id,
                                                     std::nullopt, uploaded->name, uploaded->mimeType);
            co_await std::move(sending);
            if (!page)
                break;
            ++sent;
        }
    } catch (const std::exception &error) {
        // Only noted here, so that removing the copies and closing the progress line below happen
        // after a failure just as after a success.
        failure = describeFailure(error);
    }
    for (const QString &copy : std::as_const(copies))
        removeCopy(copy);
    if (!page)
        co_return;
    if (progressLine)
        page->endUpload(*progressLine);
    // A failure replaces the summary: files sent before it are not counted out to the user.
    if (failure) {
        show((pictures ? QStringLiteral("选择图片失败: ") : QStringLiteral("选择文件失败: ")) + *failure, true);
        co_return;
    }
    const int picked = int(items.size());
    // The camera yields a single photo, so there is no tally: success stays silent and only a
    // photo that was not sent is reported.
    if (fromCamera) {
        if (sent == 0)
            show(QStringLiteral("图片上传失败"), true);
        co_return;
    }
    const QString noun = pictures ? QStringLiteral("图片") : QStringLiteral("文件");
    // With 5 pictures picked and 3 sent this shows "部分图片上传失败 (3/5)"; with 3 of 3 the other branch
    // shows "已成功上传 3 张图片". One file picked and sent shows nothing.
    if (sent < picked)
        show(QStringLiteral("部分%1上传失败 (%2/%3)").arg(noun).arg(sent).arg(picked), true);
    else if (picked > 1)
        show(QStringLiteral("已成功上传 %1 %2%3")
                 .arg(sent)
                 .arg(pictures ? QStringLiteral("张") : QStringLiteral("个"), noun),
             false);
}

QCoro::Task<std::optional<UploadedFile>> ChatAttachmentFlow::upload(QPointer<MainChatPageState> page, int line,
                                                                    Item item, QString description)
{
    const std::shared_ptr<ChatAttachmentFlow> keep = shared_from_this();
    if (page)
        page->setUploadProgress(line, item.name, 0);
    const QString name = item.name;
    // The callback captures the guarded page and plain values, not this flow, so a late call after
    // the page closed does nothing.
    UploadProgress progress = [page, line, name](qint64 done, qint64 total) {
        // A total of 0 or less would make the division meaningless, so the line keeps its last
        // value; 250 of 1000 bytes gives 0.25.
        if (page && total > 0)
            page->setUploadProgress(line, name, double(done) / double(total));
    };
    QCoro::Task<QJsonObject> uploading = m_setup.api->uploadFile(item.path, description, std::move(progress));
    const QJsonObject reply = co_await std::move(uploading);
    // A reply that is no success comes back as none, while a request that throws passes through to
    // the handler in sendAll().
    co_return uploadedFileOf(reply);
}

void ChatAttachmentFlow::removeCopy(const QString &path) const
{
    if (m_setup.folder)
        m_setup.folder->removeCopy(path);
}
