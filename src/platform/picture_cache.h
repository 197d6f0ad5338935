#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

// Pictures of the server kept on disk for the signed-in user: each under a
// name made from the user id and the picture's server path (never from an
// address, which may carry the sign-in token), at most `limit` bytes in
// all, the least recently used going first. The folder is the owner's only
// (0700, files 0600). Not thread-safe: one thread uses it.
class PictureCache
{
public:
    static constexpr qint64 kDefaultLimit = qint64(200) * 1024 * 1024;

    explicit PictureCache(QString folder = defaultFolder(), qint64 limit = kDefaultLimit);

    // "pictures" in the user's cache folder.
    static QString defaultFolder();

    // The entry's name for one user's picture: a digest, so neither the path nor the user shows.
    static QString key(qint64 userId, const QString &path);

    // The entry's file when it is kept; counts as a use.
    std::optional<QString> lookup(const QString &key);
    // Where a new entry is written before `admit`; the folder is made (0700) if missing.
    QString entryPath(const QString &key);
    // Takes the file now at `entryPath(key)` in (0600), then drops the least
    // recently used entries until all fit the limit. An entry larger than
    // the limit is dropped at once. False when it is not kept.
    bool admit(const QString &key);
    // Removes every entry (and anything else in the folder).
    void wipe();
    // Grows with each wipe, so a download begun before one is not kept after it.
    quint64 generation() const { return m_generation; }

    qint64 totalBytes() const { return m_total; }
    qint64 limit() const { return m_limit; }
    QString folder() const { return m_folder; }

private:
    struct Entry
    {
        qint64 bytes = 0;
        qint64 lastUse = 0; // a counter, not a clock: ties cannot happen
    };
    void scan();
    void evictToFit();

    QString m_folder;
    qint64 m_limit;
    QHash<QString, Entry> m_entries;
    qint64 m_total = 0;
    qint64 m_uses = 0;
    quint64 m_generation = 0;
    bool m_scanned = false;
};
