/*
 * Keeps the reminders of all users in one in-memory list and works out when each comes due. add()
 * and update() set nextDue from the first time and the repeat type. takeDue() is then called with
 * the current time: it copies out what is due, marks it triggered and moves nextDue on. A
 * triggered reminder stays unconfirmed until confirm(), snooze() or update() clears the mark. The
 * callers hand in the current time, so nothing here reads a clock.
 */
#include "demo_reminders.h"

#include <algorithm>

namespace {

// Zero means "no fixed step". occurrenceFrom() divides by the result only after testing it, so an
// unknown type never becomes a divisor.
qint64 stepSeconds(const QString &repeatType)
{
    if (repeatType == QLatin1String("minutely"))
        return 60;
    if (repeatType == QLatin1String("hourly"))
        return 3600;
    if (repeatType == QLatin1String("daily"))
        return 86400;
    if (repeatType == QLatin1String("weekly"))
        return 604800;
    return 0;
}

int stepMonths(const QString &repeatType)
{
    if (repeatType == QLatin1String("monthly"))
        return 1;
    if (repeatType == QLatin1String("yearly"))
        return 12;
    return 0;
}

bool repeats(const QString &repeatType)
{
    return stepSeconds(repeatType) > 0 || stepMonths(repeatType) > 0;
}

// The first occurrence at `from` or after it (strictly after when `strictly`);
// invalid for a one-off reminder whose time lies before that.
QDateTime occurrenceFrom(const DemoReminder &reminder, const QDateTime &from, bool strictly)
{
    // Captures by reference, so it may only be used inside this call.
    const auto reached = [&](const QDateTime &time) { return strictly ? time > from : time >= from; };
    const QDateTime &first = reminder.remindTime;
    if (reached(first))
        return first;
    if (const qint64 step = stepSeconds(reminder.repeatType)) {
        // Whole steps are skipped by division instead of walking through them. A daily reminder
        // first due on 7 March at 08:05, asked from 9 March at 10:00, is 179700 seconds behind:
        // two whole days, giving 9 March 08:05. That is still too early, so the loop adds one step
        // and returns 10 March 08:05.
        QDateTime time = first.addSecs(first.secsTo(from) / step * step);
        while (!reached(time))
            time = time.addSecs(step);
        return time;
    }
    if (const int months = stepMonths(reminder.repeatType)) {
        // Counts calendar months only and ignores the day, so it can be one too many. The search
        // therefore starts one step earlier, but not before the first date. Monthly from 31
        // January, asked from 15 April at noon: behind is 3, the search starts at step 2 (31
        // March, too early) and ends at step 3 (30 April).
        const int behind = (from.date().year() - first.date().year()) * 12 + from.date().month() - first.date().month();
        // Counted from the first date each time, so a day clamped in a short month comes back.
        for (int steps = std::max(0, behind / months - 1);; ++steps) {
            const QDateTime time(first.date().addMonths(steps * months), first.time());
            if (reached(time))
                return time;
        }
    }
    return {};
}

} // namespace

QString demoTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDateTime wholeMinute(const QDateTime &time)
{
    return QDateTime(time.date(), QTime(time.time().hour(), time.time().minute()));
}

QDateTime minutesFrom(const QDateTime &now, int minutes)
{
    // Times are kept to the minute: rounded up, so the wait is never shorter than asked.
    const QDateTime truncated = wholeMinute(now);
    // With 10 minutes asked at 08:05:30, the start becomes 08:06 and the result 08:16; asked at
    // exactly 08:05:00 it is 08:15.
    return (truncated < now ? truncated.addSecs(60) : truncated).addSecs(qint64(minutes) * 60);
}

QJsonObject DemoReminder::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("content"), content},
        {QStringLiteral("remind_time"), remindTimeText},
        {QStringLiteral("repeat_type"), repeatType},
        {QStringLiteral("status"), completed ? QStringLiteral("completed") : QStringLiteral("pending")},
        // A confirmed one-off reminder has fired: the lists of coming ones leave it out.
        {QStringLiteral("triggered"), triggered || completed},
        {QStringLiteral("is_friend_reminder"), 0},
        {QStringLiteral("creator_name"), QString()},
        {QStringLiteral("created_at"), createdAt.toString(Qt::ISODate)},
    };
}

std::optional<QDateTime> DemoReminderBook::parseTime(const QString &text)
{
    QString iso = text.trimmed();
    // Index 10 is the place right after "yyyy-MM-dd", where the ISO parser is given a "T". The
    // size test keeps at(10) within the text.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // A time with a zone or offset is turned into local time, because the rest of the book
    // compares and prints local times.
    return time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
}

const DemoReminder &DemoReminderBook::add(qint64 userId, QString content, const QDateTime &time, QString timeText,
                                          QString repeatType, const QDateTime &now)
{
    DemoReminder reminder;
    // Ids start at 1 and only count up, so the id of a removed reminder is not given out again.
    reminder.id = ++m_lastId;
    reminder.userId = userId;
    reminder.content = std::move(content);
    reminder.remindTime = time;
    reminder.remindTimeText = std::move(timeText);
    reminder.repeatType = repeatType.trimmed().toLower();
    if (reminder.repeatType.isEmpty())
        reminder.repeatType = QStringLiteral("once");
    reminder.createdAt = now;
    // A one-off reminder set in the past is due at once; a repeating one waits for its next occurrence.
    reminder.nextDue = repeats(reminder.repeatType) ? occurrenceFrom(reminder, now, false) : time;
    m_reminders.append(reminder);
    // The reference points into the list, so it must be used before the next change to the book.
    return m_reminders.constLast();
}

bool DemoReminderBook::update(qint64 userId, qint64 id, QString content, const QDateTime &time, QString timeText,
                              QString repeatType, const QDateTime &now)
{
    DemoReminder *reminder = find(userId, id);
    if (!reminder)
        return false;
    reminder->content = std::move(content);
    reminder->remindTime = time;
    reminder->remindTimeText = std::move(timeText);
    reminder->repeatType = repeatType.trimmed().toLower();
    if (reminder->repeatType.isEmpty())
        reminder->repeatType = QStringLiteral("once");
    // Clearing both marks makes even a confirmed reminder pending again; its id and creation time
    // stay.
    reminder->triggered = false;
    reminder->completed = false;
    reminder->nextDue = repeats(reminder->repeatType) ? occurrenceFrom(*reminder, now, false) : time;
    return true;
}

bool DemoReminderBook::remove(qint64 userId, qint64 id)
{
    return m_reminders.removeIf([&](const DemoReminder &reminder) {
        return reminder.userId == userId && reminder.id == id;
    }) > 0;
}

QList<DemoReminder> DemoReminderBook::listOf(qint64 userId) const
{
    QList<DemoReminder> list;
    std::copy_if(m_reminders.cbegin(), m_reminders.cend(), std::back_inserter(list),
                 [userId](const DemoReminder &reminder) { return reminder.userId == userId; });
    return list;
}

QList<DemoReminder> DemoReminderBook::unconfirmedOf(qint64 userId) const
{
    QList<DemoReminder> list;
    std::copy_if(m_reminders.cbegin(), m_reminders.cend(), std::back_inserter(list),
                 [userId](const DemoReminder &reminder) { return reminder.userId == userId && reminder.triggered; });
    return list;
}

// The owner is part of the search, so another user's id looks the same as an unknown one. The
// pointer holds only until the list changes.
DemoReminder *DemoReminderBook::find(qint64 userId, qint64 id)
{
    const auto it = std::find_if(m_reminders.begin(), m_reminders.end(), [&](const DemoReminder &reminder) {
        return reminder.userId == userId && reminder.id == id;
    });
    return it == m_reminders.end() ? nullptr : &*it;
}

bool DemoReminderBook::contains(qint64 userId, qint64 id) const
{
    return std::any_of(m_reminders.cbegin(), m_reminders.cend(),
                       [&](const DemoReminder &reminder) { return reminder.userId == userId && reminder.id == id; });
}

bool DemoReminderBook::confirm(qint64 userId, qint64 id)
{
    DemoReminder *reminder = find(userId, id);
    if (!reminder)
        return false;
    // For a repeating reminder this is all there is to do: takeDue() has already set the next
    // occurrence.
    reminder->triggered = false;
    if (!repeats(reminder->repeatType)) {
        reminder->completed = true;
        reminder->nextDue = QDateTime();
    }
    return true;
}

std::optional<DemoReminder> DemoReminderBook::snooze(qint64 userId, qint64 id, Snooze kind, int minutes,
                                                     const QDateTime &now)
{
    DemoReminder *reminder = find(userId, id);
    if (!reminder)
        return std::nullopt;
    // `minutes` counts only for Snooze::Minutes. The other kind takes tomorrow's date with the
    // time of day from remindTime.
    const QDateTime next = kind == Snooze::Minutes ? minutesFrom(now, minutes)
                                                   : QDateTime(now.date().addDays(1), reminder->remindTime.time());
    // A repeating reminder keeps its own times; only the coming push moves.
    if (!repeats(reminder->repeatType)) {
        reminder->remindTime = next;
        reminder->remindTimeText = demoTimeText(next);
    }
    // Replaces the coming push. A daily 08:05 reminder snoozed for an hour at 08:10 comes at
    // 09:10, after which takeDue() counts from remindTime again and returns to 08:05.
    reminder->nextDue = next;
    reminder->triggered = false;
    reminder->completed = false;
    return *reminder;
}

QList<DemoReminder> DemoReminderBook::takeDue(const QDateTime &now)
{
    QList<DemoReminder> due;
    for (DemoReminder &reminder : m_reminders) {
        // A one-off reminder that has fired has an invalid nextDue and is passed over until it is
        // snoozed or updated.
        if (reminder.completed || !reminder.nextDue.isValid() || reminder.nextDue > now)
            continue;
        // Copied before nextDue moves on, so the event can carry the time that was due.
        DemoReminder occurrence = reminder;
        if (repeats(reminder.repeatType))
            occurrence.remindTimeText = demoTimeText(reminder.nextDue);
        reminder.triggered = true;
        // Occurrences missed between two calls fold into one. An hourly reminder due at 08:00 and
        // taken at 10:30 yields one event saying 08:00, with 11:00 next. A one-off reminder gets
        // an invalid time here, which stops it from firing again.
        reminder.nextDue = occurrenceFrom(reminder, now, true);
        occurrence.triggered = true;
        due.append(occurrence);
    }
    return due;
}
