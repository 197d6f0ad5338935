#pragma once

#include "social_page_environment.h"
#include "ui/attachment_sheet.h"
#include "ui/transfer_progress.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Downloader;
class FilePicker;
class ImagePicker;
class ShareSheet;
class TransferFolder;

// The file id of a private upload's reply: "id" inside "file", else the
// top-level "file_id"; only an integer counts.
std::optional<qint64> privateUploadFileId(const QJsonObject &reply);

// The private chat's attachments and downloads: the add button's sheet,
// a photo, pictures and a file uploaded with a progress dialog and sent to
// the friend, and a message's file downloaded into the run's transfer
// folder and handed to the share dialog.
class PrivateChatTransfers final : public PrivateChatFiles, public std::enable_shared_from_this<PrivateChatTransfers>
{
public:
    struct Setup
    {
        std::shared_ptr<AttachmentSheetOpener> sheet;
        std::shared_ptr<TransferProgressOpener> progress;
        std::shared_ptr<ImagePicker> images;
        std::shared_ptr<FilePicker> files;
        std::shared_ptr<Downloader> downloader;
        std::shared_ptr<TransferFolder> folder;
        std::shared_ptr<ShareSheet> share;
    };

    static constexpr auto kFallbackName = "文件";

    explicit PrivateChatTransfers(Setup setup);

    // The window's dialogs and pickers, the desktop downloader and the run's transfer folder.
    static std::shared_ptr<PrivateChatTransfers> desktop(WindowDialogHost *host);

    void openAttachmentSheet(ChatPageState &page) override;
    void downloadMessageFile(ChatPageState &page, std::optional<qint64> fileId, QString fileName) override;

    QCoro::Task<> runSheet(QPointer<ChatPageState> page);
    QCoro::Task<> pickAndSendFile(QPointer<ChatPageState> page);
    QCoro::Task<> pickAndSendImage(QPointer<ChatPageState> page, AttachmentSource source);
    QCoro::Task<> download(QPointer<ChatPageState> page, std::optional<qint64> fileId, QString fileName);

private:
    // Opens the progress dialog when it can; the pointer goes null once it closed.
    QPointer<TransferProgressState> openProgress(const QString &title, const QString &status, bool showsStatus);
    QCoro::Task<> sendPictures(QPointer<ChatPageState> page, QList<QString> paths, bool fromCamera);

    Setup m_setup;
};
