#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// How a share ended: a copy was written (the only success a page reports),
// a file was handed to its default application, or nothing was done.
enum class ShareOutcome { Saved, Opened, Dismissed };

// A share whose copy or opening failed; its text names the file, never a folder.
class ShareError : public std::runtime_error
{
public:
    explicit ShareError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Hands local files on: the desktop has no share sheet, so keeping a copy
// where the user chooses, or opening a file with its default application,
// is how a file leaves the client. The text says what is shared.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<ShareOutcome> shareFiles(QStringList paths, QString text) = 0;
};

// Bytes written so far of all the bytes a copy writes.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// Copies `source` over `target` on a thread of its own, so the window goes
// on answering while a large file is written. The bytes go to a temporary
// file beside `target` that takes its place only once complete: a failure
// leaves `target` as it was and no partial file. Progress is reported on
// the calling thread. Throws ShareError with a text the user can read.
QCoro::Task<> copyReplacing(QString source, QString target, CopyProgress progress = {});
// Copies each file into `folder` under its own name, a name already there
// (or earlier in the list) numbered " (2)", " (3)"...; gives the copies'
// paths. All or none: at a failure the copies already made go again, and
// ShareError is thrown.
QCoro::Task<QStringList> copyIntoFolder(QStringList sources, QString folder, CopyProgress progress = {});
// The bytes the files hold together (what a copy of them writes).
qint64 totalSize(const QStringList &paths);
