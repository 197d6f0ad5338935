#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The scheduled notifications the desktop notification service cannot hold
// itself: each due at an absolute instant, kept in our own JSON file so the
// pending ids and cancellation outlive a run. Every change is written to the
// file (atomically) before it takes effect in memory.
class NotificationSchedule
{
public:
    struct Entry
    {
        qint32 id = 0;
        QString title;
        QString body;
        QString payload;
        qint64 dueMSecs = 0; // since the epoch
    };

    // An empty path keeps the schedule in memory for this run only.
    explicit NotificationSchedule(QString filePath);

    // Reads the file; an unreadable file or entry prints a line and is left out.
    void load();

    // Adds or replaces the entry with the same id. Throws NotificationError
    // when the file cannot be written; nothing changes then.
    void add(const Entry &entry);
    // Removes an entry, true when there was one. Throws like add().
    bool remove(qint32 id);
    // Removes and gives the entries due at `nowMSecs`, earliest first. They
    // leave memory even when the file cannot be written (that prints a line),
    // so none is shown twice in one run.
    QList<Entry> takeDue(qint64 nowMSecs);

    QSet<qint32> ids() const;
    // Each pending id with the instant it is due at.
    QHash<qint32, qint64> dueTimes() const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool hasDue(qint64 nowMSecs) const;
    // The earliest instant after `nowMSecs`, if any entry is still to come.
    std::optional<qint64> nextDueAfter(qint64 nowMSecs) const;
    QString filePath() const { return m_path; }

private:
    // Empty on success, else the failure's description.
    QString write(const QList<Entry> &entries) const;

    QString m_path;
    QList<Entry> m_entries;
};
