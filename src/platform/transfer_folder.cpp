#include "transfer_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr qsizetype kMaxNameBytes = 255;
const auto kRunPrefix = QLatin1String("run-");
const auto kLockSuffix = QLatin1String(".lock");

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that fits in `bytes` UTF-8 bytes, never
// splitting a surrogate pair.
QString fitted(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char16_t unit = text.at(end).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && end + 1 < text.size();
        const qsizetype cost = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (used + cost > bytes)
            break;
        used += cost;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

// The extension with its dot, when the name has one that is not the whole name.
qsizetype extensionStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : name.size();
}

// Cuts the base, not the extension, until the whole name fits.
QString withinLimit(const QString &name)
{
    if (utf8Size(name) <= kMaxNameBytes)
        return name;
    const qsizetype split = extensionStart(name);
    const QString extension = name.mid(split);
    const qsizetype extensionBytes = utf8Size(extension);
    // An extension that leaves no room for a base is no extension to keep.
    if (extensionBytes >= kMaxNameBytes / 2)
        return fitted(name, kMaxNameBytes);
    return fitted(name.left(split), kMaxNameBytes - extensionBytes) + extension;
}

// base + tail, the base cut so that the tail always fits.
QString joinedWithinLimit(const QString &base, const QString &tail)
{
    const qsizetype tailBytes = utf8Size(tail);
    if (tailBytes >= kMaxNameBytes)
        return fitted(base + tail, kMaxNameBytes);
    return fitted(base, kMaxNameBytes - tailBytes) + tail;
}

void makeOwnerOnlyFolder(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

QString localFileName(const QString &name, const QString &fallback)
{
    QString segment = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    for (QChar &c : segment) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return fallback;
    return withinLimit(segment);
}

QString numberedFileName(const QString &name, const std::function<bool(const QString &)> &taken)
{
    if (!taken(name))
        return name;
    const qsizetype split = extensionStart(name);
    const QString base = name.left(split);
    const QString extension = name.mid(split);
    for (int n = 2;; ++n) {
        const QString candidate = joinedWithinLimit(base, QStringLiteral(" (%1)").arg(n) + extension);
        if (!taken(candidate))
            return candidate;
    }
}

TransferFolder::TransferFolder(QString parent)
    : m_parent(std::move(parent))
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
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
        lock.unlock();
    }
    // Locks whose folder has gone.
    for (const QFileInfo &entry : folder.entryInfoList({QStringLiteral("*") + kLockSuffix}, QDir::Files)) {
        const QString owner = entry.absoluteFilePath().chopped(kLockSuffix.size());
        if (QFileInfo::exists(owner))
            continue;
        QLockFile lock(entry.absoluteFilePath());
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
}

QString TransferFolder::path()
{
    if (m_dir)
        return m_dir->path();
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
        dir->remove();
        throw TransferFolderError("无法创建传输文件夹");
    }
    makeOwnerOnlyFolder(dir->path());
    m_lock = std::move(lock);
    m_dir = std::move(dir);
    return m_dir->path();
}

QString TransferFolder::filePath(const QString &name, const QString &fallback)
{
    return QDir(path()).filePath(localFileName(name, fallback));
}

bool TransferFolder::restrictToOwner(const QString &filePath)
{
    return QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
}

std::shared_ptr<TransferFolder> TransferFolder::forRun()
{
    static const std::shared_ptr<TransferFolder> folder = [] {
        removeEarlierRuns(defaultParent());
        return std::make_shared<TransferFolder>();
    }();
    return folder;
}

bool TransferFolder::removeCopy(const QString &filePath)
{
    if (filePath.isEmpty() || !m_dir)
        return false;
    const QString folder = QDir(m_dir->path()).canonicalPath();
    const QFileInfo file(filePath);
    if (folder.isEmpty() || file.canonicalPath() != folder)
        return false;
    return QFile::remove(file.absoluteFilePath());
}
