#pragma once

#include "dialog_state.h"
#include "window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Where an attachment comes from: the chat pages' "添加" sheet.
enum class AttachmentSource { Camera, Library, File };

// The sheet of "拍照", "选择图片" and "选择文件"; gives the entry chosen, or
// none when it was closed otherwise. The sheet is closed before the entry's
// action starts.
class AttachmentSheetOpener
{
public:
    virtual ~AttachmentSheetOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<AttachmentSource>> openAttachmentSheet() = 0;
};

class AttachmentSheetState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the attachment sheet opener")
    // Each entry: "key" (camera, library, file), "label", "icon".
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    using DialogState::DialogState;

    QVariantList entries() const;
    Q_INVOKABLE void choose(const QString &key);
};

class WindowAttachmentSheetOpener final : public AttachmentSheetOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowAttachmentSheetOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<AttachmentSource>> openAttachmentSheet() override;

private:
    WindowDialogHost *m_host;
};
