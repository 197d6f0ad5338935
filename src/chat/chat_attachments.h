#pragma once

#include "chat_page_parts.h"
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

class ApiService;
class FilePicker;
class ImagePicker;
class MessageBarQueue;
class TransferFolder;

// The description of pictures or files sent to the assistant: the text
// entered, trimmed and possibly empty, or none when cancelled.
class AttachmentDescriptionOpener
{
public:
    virtual ~AttachmentDescriptionOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QString>> openDescription(QString title) = 0;
};

class AttachmentDescriptionState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the description opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit AttachmentDescriptionState(QString title, std::shared_ptr<DialogAnswer> answer = nullptr,
                                        QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    // "确定": the text trimmed, which may be empty.
    Q_INVOKABLE void confirm();

signals:
    void textChanged();

private:
    QString m_title;
    QString m_text;
};

class WindowAttachmentDescriptionOpener final : public AttachmentDescriptionOpener
{
public:
    explicit WindowAttachmentDescriptionOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QString>> openDescription(QString title) override;

private:
    WindowDialogHost *m_host;
};

// The file an upload reply names, when the reply counts as a success:
// "success" true and a "file" whose "id" is an integer.
struct UploadedFile
{
    qint64 id = 0;
    QString path;     // "file_path"
    QString name;     // "original_name"
    QString mimeType; // "mime_type", empty when absent
};
std::optional<UploadedFile> uploadedFileOf(const QJsonObject &reply);

// The chat page's attachments: the "添加" sheet, a photo, pictures from the
// library and files, each described once, uploaded one after the other
// (with the page's progress line) and sent as a message naming the file.
class ChatAttachmentFlow final : public ChatAttachments, public std::enable_shared_from_this<ChatAttachmentFlow>
{
public:
    struct Setup
    {
        ApiService *api = nullptr;
        MessageBarQueue *messageBar = nullptr;
        std::shared_ptr<AttachmentSheetOpener> sheet;
        std::shared_ptr<AttachmentDescriptionOpener> description;
        std::shared_ptr<ImagePicker> images;
        std::shared_ptr<FilePicker> files;
        // Where the pickers put re-encoded copies; they go once uploaded.
        std::shared_ptr<TransferFolder> folder;
    };

    // Made as a shared object: a run keeps its flow alive after the page is gone.
    explicit ChatAttachmentFlow(Setup setup);

    void openAttachmentMenu(MainChatPageState &page) override;

    QCoro::Task<> runMenu(QPointer<MainChatPageState> page);
    QCoro::Task<> pickImage(QPointer<MainChatPageState> page, AttachmentSource source);
    QCoro::Task<> pickFile(QPointer<MainChatPageState> page);

private:
    struct Item
    {
        QString name;
        QString path;
    };
    enum class Kind { Picture, File };

    // Describes, uploads and sends `items` in order, then sums up.
    QCoro::Task<> sendAll(QPointer<MainChatPageState> page, Kind kind, QList<Item> items, bool fromCamera);
    QCoro::Task<std::optional<UploadedFile>> upload(QPointer<MainChatPageState> page, int line, Item item,
                                                    QString description);
    void removeCopy(const QString &path) const;
    void show(const QString &text, bool failure) const;

    Setup m_setup;
};
