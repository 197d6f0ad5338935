#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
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

// Copies `source` over `target`; a failure leaves `target` as it was. Throws ShareError.
void copyReplacing(const QString &source, const QString &target);
// Copies each file into `folder` under its own name, a name already there
// (or earlier in the list) numbered " (2)", " (3)"...; gives the copies'
// paths. Throws ShareError at the first failure.
QStringList copyIntoFolder(const QStringList &sources, const QString &folder);
