#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A picker that could not do its work (no window to show a dialog in, no
// camera, a picture that does not decode). It describes itself by its
// message alone, so a page shows "文件选择失败: " + that message.
class PickerError : public std::runtime_error
{
public:
    explicit PickerError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct OpenFilesRequest
{
    QString title;
    QStringList nameFilters; // "图片 (*.png *.jpg)"; empty: every file
    bool multiple = true;
};

struct SaveFileRequest
{
    QString title;
    QString folder;   // where the dialog starts
    QString fileName; // the name it suggests
};

struct FolderRequest
{
    QString title;
    QString folder; // where the dialog starts
};

// The desktop's dialogs for choosing local files and folders. Each gives
// local paths; a cancelled dialog gives nothing. A save dialog does not ask
// before replacing a file: that question is its caller's.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // The chosen files in the order given; empty when cancelled.
    virtual QCoro::Task<QStringList> openFiles(OpenFilesRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest request) = 0;
};
