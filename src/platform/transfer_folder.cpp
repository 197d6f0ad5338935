/*
 * Gives a run its own folder and clears what earlier runs left. Each folder has a lock file beside
 * it, held while the TransferFolder lives, and cleanup removes an entry only after taking its
 * lock. path() makes the folder and lock on first use; filePath() goes through it, while
 * removeCopy() does nothing until the folder exists.
 */
#include "transfer_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <utility>

namespace {

const auto kRunPrefix = QLatin1String("run-");
const auto kLockSuffix = QLatin1String(".lock");

// The execute bit is what lets the owner enter the folder.
void makeOwnerOnlyFolder(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TransferFolder::TransferFolder(QString parent, bool removeEarlierFirst)
    : m_parent(std::move(parent))
    , m_removeEarlierFirst(removeEarlierFirst)
{}

TransferFolder::~TransferFolder() = default;

QString TransferFolder::defaultParent()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("transfers"));
}

void TransferFolder::removeEarlierRuns(const QString &parent)
{
    QDir folder(parent);
    if (!folder.exists())
        return;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().endsWith(kLockSuffix))
            continue;
        // A run still going holds its lock; a crashed run's lock is stale and taken over.
        QLockFile lock(entry.absoluteFilePath() + kLockSuffix);
        // Only a lock whose process has ended is stale, however old it is.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        // A link to a folder is removed as a link, so its target keeps its contents.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
        lock.unlock();
    }
    // Locks whose folder has gone.
    for (const QFileInfo &entry : folder.entryInfoList({QStringLiteral("*") + kLockSuffix}, QDir::Files)) {
        // "run-a1B2c3.lock" gives "run-a1B2c3".
        const QString owner = entry.absoluteFilePath().chopped(kLockSuffix.size());
        if (QFileInfo::exists(owner))
            continue;
        QLockFile lock(entry.absoluteFilePath());
        lock.setStaleLockTime(0);
        // Unlocking deletes the lock file, so taking and releasing it is the removal.
        if (lock.tryLock(0))
            lock.unlock();
    }
}

QString TransferFolder::path()
{
    if (m_dir)
        return m_dir->path();
    // The flag is cleared before the work, so a later call after a failure does not clean up
    // again.
    if (std::exchange(m_removeEarlierFirst, false))
        removeEarlierRuns(m_parent);
    if (!QDir().mkpath(m_parent))
        throw TransferFolderError("无法创建传输文件夹");
    makeOwnerOnlyFolder(m_parent);
    auto dir = std::make_unique<QTemporaryDir>(QDir(m_parent).filePath(kRunPrefix + QStringLiteral("XXXXXX")));
    if (!dir->isValid())
        throw TransferFolderError("无法创建传输文件夹");
    dir->setAutoRemove(false);
    auto lock = std::make_unique<QLockFile>(dir->path() + kLockSuffix);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Needed by hand, as automatic removal is already off.
        dir->remove();
        throw TransferFolderError("无法创建传输文件夹");
    }
    makeOwnerOnlyFolder(dir->path());
    // Members are set only once every step has succeeded; after a throw m_dir is still null and
    // the next call starts afresh.
    m_lock = std::move(lock);
    m_dir = std::move(dir);
    return m_dir->path();
}

QString TransferFolder::filePath(const QString &name, const QString &fallback)
{
    // Joined by hand: QDir::filePath would take a name it reads as absolute for the whole path.
    return path() + QLatin1Char('/') + localFileName(name, fallback);
}

bool TransferFolder::restrictToOwner(const QString &filePath)
{
    return QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
}

std::shared_ptr<TransferFolder> TransferFolder::forRun()
{
    static const std::shared_ptr<TransferFolder> folder = std::make_shared<TransferFolder>(defaultParent(), true);
    return folder;
}

bool TransferFolder::removeCopy(const QString &filePath)
{
    if (filePath.isEmpty() || !m_dir)
        return false;
    const QString folder = QDir(m_dir->path()).canonicalPath();
    const QFileInfo file(filePath);
    // Comparing resolved parents rejects files in subfolders and paths that leave through "..". A
    // missing folder and a missing file both resolve to an empty path, so without the isEmpty()
    // test they would match.
    if (folder.isEmpty() || file.canonicalPath() != folder)
        return false;
    return QFile::remove(file.absoluteFilePath());
}
