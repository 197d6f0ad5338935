#pragma once

#include "local_file_name.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QLockFile;
class QTemporaryDir;

// A transfer folder that cannot be made (no cache folder, no space, no rights).
class TransferFolderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One folder per run for files on their way to or from the server:
// downloads waiting to be saved or opened, pictures re-encoded before an
// upload. It lies in the user's cache folder (never the shared system
// temporary folder) under a random name, readable by its owner only, and is
// made on first use. A run's folder outlives the run, so a file handed to
// another program stays readable; the next run removes it when it first
// makes its own.
class TransferFolder
{
public:
    // Runs' folders live under `parent`; with `removeEarlierFirst`, what
    // earlier runs left there goes when this one makes its folder.
    explicit TransferFolder(QString parent = defaultParent(), bool removeEarlierFirst = false);
    ~TransferFolder();
    TransferFolder(const TransferFolder &) = delete;
    TransferFolder &operator=(const TransferFolder &) = delete;

    // "transfers" in the user's cache folder.
    static QString defaultParent();
    // The run's one folder under defaultParent(), shared by every feature;
    // earlier runs' folders go when it makes its folder, not when it is
    // asked for (the sign-in page asks, as the client starts).
    static std::shared_ptr<TransferFolder> forRun();
    // Removes what earlier runs left under `parent`; the folder of a run that
    // is still going (its lock is held) stays. Call once at start.
    static void removeEarlierRuns(const QString &parent);

    // This run's folder, made on the first call (0700). Throws TransferFolderError.
    QString path();
    // Where a file named `name` goes in this run's folder, by the local name rule:
    // always directly inside it, whatever the name.
    QString filePath(const QString &name, const QString &fallback);

    // Removes `filePath` when it lies directly in this run's folder (a copy
    // made for an upload); a file anywhere else is left alone. Gives whether it went.
    bool removeCopy(const QString &filePath);

    // Owner read and write only, never executable: what every file written here gets.
    static bool restrictToOwner(const QString &filePath);

private:
    QString m_parent;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QLockFile> m_lock;
    bool m_removeEarlierFirst = false;
};
