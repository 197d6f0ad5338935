#pragma once

#include "core/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <array>
#include <compare>
#include <optional>
#include <vector>

class Clock;
struct DetectedReminder;

// An instant to the microsecond. QDateTime stops at milliseconds, but a
// server time may carry microseconds and the notification id includes them.
struct ReminderTime
{
    qint64 usecs = 0; // since 1970-01-01 00:00 UTC

    static ReminderTime fromUSecs(qint64 usecs) { return ReminderTime{usecs}; }
    static ReminderTime fromDateTime(const QDateTime &dateTime);
    static ReminderTime now(const Clock &clock);

    // The same instant in `zone`, to the millisecond.
    QDateTime toDateTime(const QTimeZone &zone) const;
    ReminderTime addSecs(qint64 secs) const { return ReminderTime{usecs + secs * 1'000'000}; }

    friend auto operator<=>(const ReminderTime &, const ReminderTime &) = default;
};

// One wanted local notification: a reminder's occurrence with its stable id
// and the payload the notification carries.
struct ReminderCandidate
{
    qint64 reminderId = 0;
    qint64 notificationId = 0; // 31 bits
    // When it should fire as of the `now` it was built for. For a reminder
    // missed by at most the grace window this is now + 1 s; `occurrence` then
    // still holds its own due time.
    ReminderTime time;
    OrderedJson payload;
    // The occurrence the notification stands for: its id and its payload's
    // "remind_time" are made from this, so a re-sync gives the same id and the
    // same payload. Schedule at deliveryTime(occurrence, now-of-the-call).
    ReminderTime occurrence;
};

// A notification the schedule placed earlier, as it keeps track of it.
struct TrackedNotification
{
    qint64 notificationId = 0;
    OrderedJson payload;
};

// The earliest candidates, earliest first, and how many there were in all.
struct CandidateSelection
{
    std::vector<ReminderCandidate> candidates;
    qsizetype candidateCount = 0;
};

// The arithmetic of the local reminder schedule, in one time zone: the
// lenient time parse, the occurrences of each repeat type, the stable 31-bit
// notification ids, the reminder payloads and the choice of the earliest
// candidates. Pure computation on values: no clock, no storage, nothing waits;
// `now` is always passed in. Every time it gives is read in `zone`, so texts
// show the zone's wall clock and calendar steps keep the zone's wall-clock hour.
// One instance belongs to one thread (it keeps a small cache of zone offsets).
class ReminderOccurrences
{
public:
    static constexpr qsizetype kScheduleLimit = 60;
    static constexpr qint64 kGraceSeconds = 120; // a "once" reminder this late still fires
    static constexpr int kMaxSteps = 2000;       // search bound for the first future occurrence

    explicit ReminderOccurrences(QTimeZone zone);
    const QTimeZone &zone() const { return m_zone; }

    // Times from text, in the shapes isotime::parse reads. A time without a
    // zone is wall-clock time in `zone`; one with a zone is that instant. A
    // JSON value is parsed when it is a text or an integer; anything else gives none.
    std::optional<ReminderTime> parseDateTime(QStringView text) const;
    std::optional<ReminderTime> parseDateTime(const QJsonValue &value) const;

    // The repeat types; any other word is Other. A text is compared trimmed and lower-cased.
    enum class Repeat { Once, Minutely, Hourly, Daily, Weekly, Monthly, Yearly, Other };
    static Repeat repeatOf(QStringView text);

    // Repeat types below are compared trimmed and lower-cased.
    // The occurrences to schedule as of `now`, earliest first. A "once"
    // reminder at most kGraceSeconds late gives its own due time (to be
    // delivered one second after `now`, see deliveryTime).
    std::vector<ReminderTime> buildOccurrences(ReminderTime time, QStringView repeatType, ReminderTime now) const;
    std::optional<ReminderTime> firstFutureOccurrence(ReminderTime time, QStringView repeatType,
                                                      ReminderTime now) const;
    std::optional<ReminderTime> nextOccurrence(ReminderTime time, QStringView repeatType) const;
    // Calendar steps: the same wall-clock time a month or a year on, the day
    // clamped to the month's length, without sub-second parts.
    ReminderTime addMonths(ReminderTime time) const;
    ReminderTime addYears(ReminderTime time) const;
    static int clampDay(int year, int month, int day);
    // How many occurrences one sync schedules: 12, 12, 14, 8, 6, 3; 1 for "once" and unknown words.
    static int occurrencesPerSync(QStringView repeatType);

    // "reminder:<id>:<isoText(occurrence)>" hashed; 0 gives the reminder id.
    qint64 buildNotificationId(qint64 reminderId, ReminderTime occurrence) const;
    // "detected:<trimmed content>:<isoText(time)>" hashed; 0 gives the whole seconds since the epoch.
    qint64 buildContentBasedReminderId(const QString &content, ReminderTime time) const;
    // h = (h * 31 + unit) & 0x7FFFFFFF over the UTF-16 units.
    static quint32 hashText(QStringView text);
    // "2026-03-05 08:07:00", the wall clock in `zone`.
    QString formatDateTime(ReminderTime time) const;
    // "2026-03-05T08:07:00.000" (microseconds appended only when not 0).
    QString isoText(ReminderTime time) const;

    // Every candidate of one server record (a ReminderRecord map), in order;
    // none for a record without a usable id or time, or a finished one.
    std::vector<ReminderCandidate> serverRecordCandidates(const QJsonObject &record, ReminderTime now) const;
    // A reminder found in a chat reply; without an id it gets a content-based
    // one, and its payload's "id" stays null.
    std::vector<ReminderCandidate> detectedReminderCandidates(const DetectedReminder &reminder, ReminderTime now) const;
    // Tracked notifications back into candidates, payloads unchanged; entries
    // without a readable "remind_time" are left out.
    std::vector<ReminderCandidate> trackedToCandidates(const std::vector<TrackedNotification> &tracked) const;

    // The `limit` earliest candidates of a server list, ordered by time, then
    // reminder id, then notification id (full ties keep list order), and the
    // count of all candidates. Builds payloads only for the ones it keeps;
    // equal to selectEarliest over every record's candidates, in O(n log limit).
    CandidateSelection earliestServerCandidates(const QList<QJsonObject> &records, ReminderTime now,
                                                qsizetype limit = kScheduleLimit) const;
    // The same choice over candidates already built.
    static CandidateSelection selectEarliest(std::vector<ReminderCandidate> candidates,
                                             qsizetype limit = kScheduleLimit);

    // When to hand an occurrence to the notification system, taken at the
    // schedule call: the occurrence while it is ahead, else one second from now.
    static ReminderTime deliveryTime(ReminderTime occurrence, ReminderTime now);

private:
    struct Wall;
    struct Cursor;

    int offsetSecsAt(qint64 usecs) const;
    Wall wallOf(ReminderTime time) const;
    ReminderTime fromWall(const Wall &wall) const;
    static Wall steppedWall(Wall wall, bool byYear);
    Cursor stepCalendar(const Cursor &cursor, bool byYear) const;
    std::optional<Cursor> firstFutureCursor(ReminderTime time, Repeat repeat, ReminderTime now) const;
    OrderedJson serverPayload(const QJsonObject &record, qint64 id, ReminderTime time, ReminderTime occurrence,
                              const QString &repeat) const;

    // Offsets are asked for several times per candidate and Qt works some
    // of them out afresh each time, so the spans between transitions are kept.
    struct OffsetSpan
    {
        qint64 fromMs = 0; // first millisecond with this offset
        qint64 toMs = 0;   // first millisecond after it
        int offsetSecs = 0;
    };

    QTimeZone m_zone;
    mutable std::array<OffsetSpan, 8> m_spans{};
    mutable std::size_t m_spanCount = 0;
    mutable std::size_t m_nextSpan = 0;
};
