#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The local time text the demo writes: "2025-03-07 08:05".
QString demoTimeText(const QDateTime &time);
// The time with its seconds dropped: the demo keeps whole minutes, so a time
// it shows is the time it pushes.
QDateTime wholeMinute(const QDateTime &time);
// `minutes` from now, on a whole minute no earlier than that.
QDateTime minutesFrom(const QDateTime &now, int minutes);

// One reminder the demo keeps for a user.
struct DemoReminder
{
    qint64 id = 0;
    qint64 userId = 0;
    QString content;
    QString remindTimeText; // as the client sent it, or as the demo wrote it
    QDateTime remindTime;   // local; a repeating reminder's first occurrence
    QString repeatType;     // trimmed and lower-cased; "once" when none was given
    QDateTime nextDue;      // the next push; invalid when none is coming
    bool triggered = false; // pushed and not yet confirmed or snoozed
    bool completed = false; // a one-off reminder the user confirmed
    QDateTime createdAt;

    // The reminder as the reminder lists and the socket's "reminder" event carry it.
    QJsonObject toJson() const;
};

// The reminders of every user, with the arithmetic of their occurrences:
// a one-off reminder is due once at its time; "minutely", "hourly", "daily"
// and "weekly" step by fixed durations, "monthly" and "yearly" by the
// calendar; any other repeat type counts as one-off.
class DemoReminderBook
{
public:
    enum class Snooze { Minutes, TomorrowSameTime };

    // A time given as "2025-03-07 08:05", with seconds, or ISO-8601 with "T"
    // (local unless it names a zone); none for anything else.
    static std::optional<QDateTime> parseTime(const QString &text);

    const DemoReminder &add(qint64 userId, QString content, const QDateTime &time, QString timeText, QString repeatType,
                            const QDateTime &now);
    QList<DemoReminder> listOf(qint64 userId) const;
    // Pushed and not yet confirmed.
    QList<DemoReminder> unconfirmedOf(qint64 userId) const;
    // False when the user has no such reminder.
    bool confirm(qint64 userId, qint64 id);
    // A new content, time and repeat type, due again from `now`; false when
    // the user has no such reminder.
    bool update(qint64 userId, qint64 id, QString content, const QDateTime &time, QString timeText, QString repeatType,
                const QDateTime &now);
    bool remove(qint64 userId, qint64 id);
    bool contains(qint64 userId, qint64 id) const;
    // The reminder comes again `minutes` from now, or tomorrow at its own time
    // of day; a one-off reminder takes that as its new time. None when the
    // user has no such reminder.
    std::optional<DemoReminder> snooze(qint64 userId, qint64 id, Snooze kind, int minutes, const QDateTime &now);
    // Every occurrence due at `now`, each as its event carries it (its own
    // time as "remind_time"); the reminders are marked triggered and the
    // repeating ones moved on to their next occurrence after now.
    QList<DemoReminder> takeDue(const QDateTime &now);

private:
    DemoReminder *find(qint64 userId, qint64 id);

    QList<DemoReminder> m_reminders;
    qint64 m_lastId = 0;
};
