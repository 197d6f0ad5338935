#pragma once

#include "social_page_environment.h"
#include "ui/attachment_sheet.h"
#include "ui/dialog_state.h"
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

// The modal dialog of one upload or download: a status text (uploads
// only), a bar at the fraction done and the fraction as a whole percentage.
// The run that opened it moves it and closes it; a click outside does not.
class TransferProgressState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a private chat transfer")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool showsStatus READ showsStatus CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)

public:
    TransferProgressState(QString title, QString status, bool showsStatus, QObject *parent = nullptr);

    // "37%": the fraction as a whole-number percentage.
    static QString percentTextOf(double fraction);

    QString title() const { return m_title; }
    bool showsStatus() const { return m_showsStatus; }
    QString status() const { return m_status; }
    double fraction() const { return m_fraction; }
    QString percentText() const { return percentTextOf(m_fraction); }
    void setStatus(const QString &status);
    // Clamped to 0..1.
    void setFraction(double fraction);
    // The run is done with it.
    void closeDialog() { finish(std::nullopt); }

signals:
    void progressChanged();

private:
    QString m_title;
    QString m_status;
    bool m_showsStatus;
    double m_fraction = 0;
};

class TransferProgressOpener
{
public:
    virtual ~TransferProgressOpener() = default;
    virtual bool canOpen() const = 0;
    // Shows the dialog until its state is closed; the opener owns it from here on.
    virtual void openProgress(std::unique_ptr<TransferProgressState> state) = 0;
};

class WindowTransferProgressOpener final : public TransferProgressOpener
{
public:
    explicit WindowTransferProgressOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    void openProgress(std::unique_ptr<TransferProgressState> state) override;

private:
    WindowDialogHost *m_host;
};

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
