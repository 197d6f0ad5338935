#pragma once

#include "dialog_state.h"
#include "platform/share_sheet.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class ConfirmOpener;
class FilePicker;
class TransferProgressOpener;
class UrlOpener;
class WindowDialogHost;

// What the share dialog offers: one file can be saved under a chosen name
// or opened with its default application, several go into a folder.
enum class ShareChoice { SaveAs, Open, SaveToFolder };

struct ShareChoiceRequest
{
    QString text;
    QStringList fileNames;
    bool canOpen = false; // "用默认应用打开" is offered
};

// Where the share dialog is shown; none when it was cancelled.
class ShareChoiceOpener
{
public:
    virtual ~ShareChoiceOpener() = default;
    virtual QCoro::Task<std::optional<ShareChoice>> chooseShare(ShareChoiceRequest request) = 0;
};

// The share dialog's heading and buttons; its answer is the choice.
class ShareDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the share sheet")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool single READ single CONSTANT)
    Q_PROPERTY(bool canOpen READ canOpen CONSTANT)

public:
    explicit ShareDialogState(ShareChoiceRequest request, QObject *parent = nullptr);

    QString text() const { return m_request.text; }
    bool single() const { return m_request.fileNames.size() == 1; }
    bool canOpen() const { return single() && m_request.canOpen; }

    Q_INVOKABLE void saveAs() { finish(int(ShareChoice::SaveAs)); }
    Q_INVOKABLE void open();
    Q_INVOKABLE void saveToFolder() { finish(int(ShareChoice::SaveToFolder)); }

private:
    ShareChoiceRequest m_request;
};

// ShareDialog.qml in the window of `host`.
class WindowShareChoiceOpener final : public ShareChoiceOpener
{
public:
    explicit WindowShareChoiceOpener(WindowDialogHost *host)
        : m_host(host)
    {}
    QCoro::Task<std::optional<ShareChoice>> chooseShare(ShareChoiceRequest request) override;

private:
    WindowDialogHost *m_host;
};

// The desktop's share sheet: our own dialog with the share text as its
// heading. One file: "另存为…" (a save dialog starting in the Downloads
// folder, asking before it replaces a file) or "用默认应用打开" (not offered
// for programs and launchers). Several: "保存到文件夹…", where a name already
// there gets " (2)". The copy is written off the window's thread, with a
// progress dialog once it is large enough to wait for. Only a written copy
// is Saved; a failed copy or opening, or a dialog whose answer names no
// local place, throws ShareError.
class DialogShareSheet final : public ShareSheet
{
public:
    struct Parts
    {
        std::shared_ptr<ShareChoiceOpener> choices;
        std::shared_ptr<FilePicker> files;
        std::shared_ptr<ConfirmOpener> confirm;
        std::shared_ptr<UrlOpener> opener;
        QString downloads; // where "另存为…" starts; empty: the user's Downloads folder
        std::shared_ptr<TransferProgressOpener> progress; // none: copies show no progress
    };

    // Copies of this many bytes or more show their progress.
    static constexpr qint64 kProgressFrom = 8 * 1024 * 1024;

    explicit DialogShareSheet(Parts parts);
    // On the window's dialogs; `host` has its window already.
    static std::shared_ptr<DialogShareSheet> inWindow(WindowDialogHost *host, std::shared_ptr<FilePicker> files,
                                                      std::shared_ptr<UrlOpener> opener);

    QCoro::Task<ShareOutcome> shareFiles(QStringList paths, QString text) override;

private:
    Parts m_parts;
};
