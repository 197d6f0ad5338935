/*
 * Keeps files in one folder under a byte limit, with an index in memory of each entry's size and
 * last use. The first lookup, entryPath or admit builds that index from the folder. A new file
 * then goes in by steps: entryPath gives the place, the caller writes there, and admit counts the
 * file and evicts older ones. The index and its running total must change together.
 */
#include "picture_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

bool isEntryName(const QString &name)
{
    // The digest's hex form: 64 characters.
    return name.size() == 64 && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                      || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

} // namespace

PictureCache::PictureCache(QString folder, qint64 limit)
    : m_folder(std::move(folder))
    , m_limit(limit)
{}

QString PictureCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("pictures"));
}

QString PictureCache::key(qint64 userId, const QString &path)
{
    // The newline keeps the two parts apart: user 1 with "2/a" and user 12 with "/a" would
    // otherwise give the same digest.
    const QByteArray material = QByteArray::number(userId) + '\n' + path.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex());
}

void PictureCache::scan()
{
    if (m_scanned)
        return;
    // Set before the folder check, so a missing folder counts as scanned too.
    m_scanned = true;
    QDir folder(m_folder);
    if (!folder.exists())
        return;
    // Entries of an earlier run, oldest use first (their modification time is their last use).
    QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo &file : std::as_const(files)) {
        // A file with any other name is deleted, so the folder must belong to this cache alone.
        if (!isEntryName(file.fileName())) {
            QFile::remove(file.filePath());
            continue;
        }
        // Files come oldest first, so the rising counter carries their order over.
        m_entries.insert(file.fileName(), {file.size(), ++m_uses});
        m_total += file.size();
    }
    evictToFit();
}

std::optional<QString> PictureCache::lookup(const QString &key)
{
    scan();
    auto entry = m_entries.find(key);
    if (entry == m_entries.end())
        return std::nullopt;
    const QString path = QDir(m_folder).filePath(key);
    // The file can vanish from outside; its bytes then leave the total with it.
    if (!QFileInfo::exists(path)) {
        m_total -= entry->bytes;
        m_entries.erase(entry);
        return std::nullopt;
    }
    entry->lastUse = ++m_uses;
    // The use survives the run: the next one orders its entries by this time.
    QFile file(path);
    // ReadWrite keeps the content, where WriteOnly alone would truncate it.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return path;
}

QString PictureCache::entryPath(const QString &key)
{
    scan();
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir(m_folder).filePath(key);
}

bool PictureCache::admit(const QString &key)
{
    scan();
    const QString path = QDir(m_folder).filePath(key);
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (const auto old = m_entries.find(key); old != m_entries.end()) {
        m_total -= old->bytes;
        m_entries.erase(old);
    }
    // Checked before the insert, as evictToFit would otherwise drop every older entry before
    // reaching this newest one.
    if (file.size() > m_limit) {
        QFile::remove(path);
        return false;
    }
    m_entries.insert(key, {file.size(), ++m_uses});
    m_total += file.size();
    evictToFit();
    return m_entries.contains(key);
}

void PictureCache::evictToFit()
{
    // With a limit of 100 and entries of 50, 40 and 30, oldest first, only the 50 goes, leaving
    // 70.
    while (m_total > m_limit && !m_entries.isEmpty()) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
        QFile::remove(QDir(m_folder).filePath(oldest.key()));
        m_total -= oldest->bytes;
        m_entries.erase(oldest);
    }
}

void PictureCache::wipe()
{
    ++m_generation;
    m_entries.clear();
    m_total = 0;
    m_scanned = true;
    QDir folder(m_folder);
    if (folder.exists())
        folder.removeRecursively();
}
