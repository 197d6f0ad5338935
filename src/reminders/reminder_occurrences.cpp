/*
 * Turns reminder records, reminders detected in chat and already tracked notifications into
 * candidates for local notifications. A due time is parsed to a microsecond instant, the repeat
 * word is mapped to a kind, the first occurrence after `now` is found, and a fixed number of
 * occurrences is stepped out from there. Each new occurrence is hashed into an id and described by
 * a payload, and the earliest candidates are then chosen. Minutely to weekly repeats add elapsed
 * seconds, while monthly and yearly ones step wall-clock fields and convert back to an instant.
 * All wall-clock work goes through one offset lookup, whose small cache is changed even by const
 * methods.
 */
#include "reminder_occurrences.h"

#include "core/chat_records.h"
#include "core/iso_date_time.h"
#include "core/json_read.h"
#include "platform/clock.h"
#include "reminder_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <tuple>

namespace {

using isotime::daysInMonth;
using isotime::kUsecsPerDay;
using isotime::kUsecsPerSec;

// The range of times the rest of the system can hold: ±100,000,000 days.
constexpr qint64 kMaxDays = 100'000'000;
// 8.64e18 microseconds, against a qint64 limit of about 9.22e18. The gap leaves room for adding
// zone offsets and repeat steps to a time at the edge.
constexpr qint64 kMaxAbsUsecs = kMaxDays * kUsecsPerDay;

using Repeat = ReminderOccurrences::Repeat;

struct RepeatWord
{
    QLatin1StringView word;
    Repeat repeat;
};

// Other has no entry: it is what repeatOf returns when no word here matches.
constexpr RepeatWord kRepeatWords[] = {
    {QLatin1StringView("once"), Repeat::Once},     {QLatin1StringView("minutely"), Repeat::Minutely},
    {QLatin1StringView("hourly"), Repeat::Hourly}, {QLatin1StringView("daily"), Repeat::Daily},
    {QLatin1StringView("weekly"), Repeat::Weekly}, {QLatin1StringView("monthly"), Repeat::Monthly},
    {QLatin1StringView("yearly"), Repeat::Yearly},
};

// Seconds of a fixed step; 0 for calendar steps and for no step at all.
qint64 fixedStepSecs(Repeat repeat)
{
    // Callers also use the result as a test: non-zero means add seconds, zero means a calendar
    // step or no repeat.
    switch (repeat) {
    case Repeat::Minutely: return 60;
    case Repeat::Hourly: return 3'600;
    case Repeat::Daily: return 86'400;
    case Repeat::Weekly: return 604'800;
    default: return 0;
    }
}

bool isCalendarStep(Repeat repeat)
{
    return repeat == Repeat::Monthly || repeat == Repeat::Yearly;
}

int countPerSync(Repeat repeat)
{
    // Other gives 1 because firstFutureCursor still accepts an unknown repeat whose time lies
    // ahead. Such a reminder fires once, but without the grace window that Once has.
    switch (repeat) {
    case Repeat::Minutely: return 12;
    case Repeat::Hourly: return 12;
    case Repeat::Daily: return 14;
    case Repeat::Weekly: return 8;
    case Repeat::Monthly: return 6;
    case Repeat::Yearly: return 3;
    case Repeat::Once:
    case Repeat::Other: break;
    }
    return 1;
}

// Division rounded down rather than towards zero, so times before 1970 fall in the right
// millisecond or day. For example, -1500 / 1000 is -1 in C++, and the remainder of -500 lowers it
// to -2.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

const QString &defaultContent()
{
    static const QString text = QStringLiteral("您有一个提醒");
    return text;
}

const QString &taskTitle()
{
    static const QString text = QStringLiteral("📢 任务提醒");
    return text;
}

} // namespace

ReminderOccurrences::Repeat ReminderOccurrences::repeatOf(QStringView text)
{
    const QStringView word = text.trimmed();
    // Pure ASCII input is compared in place without building a string. Other input needs full
    // Unicode lower-casing, since a non-ASCII letter can lower to an ASCII one: the Kelvin sign
    // becomes "k", so it can still spell "weekly".
    const bool ascii = isAsciiText(word);
    const QString lowered = ascii ? QString() : word.toString().toLower();
    for (const RepeatWord &known : kRepeatWords) {
        if (ascii ? asciiEqualsIgnoringCase(word, known.word) : lowered == known.word)
            return known.repeat;
    }
    return Repeat::Other;
}

// Wall-clock fields in the zone.
struct ReminderOccurrences::Wall : isotime::WallTime
{};

// One step of a repeating reminder: the instant and the wall-clock fields it
// was meant to show. Calendar steps carry the fields, not the instant, so a
// wall time skipped by a daylight-saving change moves that one occurrence only.
struct ReminderOccurrences::Cursor
{
    ReminderTime at;
    // Filled for calendar repeats; for fixed steps and one-off reminders it stays at its defaults
    // and must not be read.
    Wall wall;
};

ReminderTime ReminderTime::fromDateTime(const QDateTime &dateTime)
{
    return ReminderTime{dateTime.toMSecsSinceEpoch() * 1000};
}

ReminderTime ReminderTime::now(const Clock &clock)
{
    return ReminderTime{clock.currentUSecsSinceEpoch()};
}

QDateTime ReminderTime::toDateTime(const QTimeZone &zone) const
{
    // Rounds down to the millisecond, so an instant before 1970 does not move forward.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(usecs, 1000), zone);
}

ReminderOccurrences::ReminderOccurrences(QTimeZone zone)
    : m_zone(std::move(zone))
{}

// Finds the zone's offset from UTC at an instant, first in the cached spans and then from the zone
// itself. An invalid zone counts as UTC.
int ReminderOccurrences::offsetSecsAt(qint64 usecs) const
{
    if (!m_zone.isValid())
        return 0;
    const qint64 ms = floorDiv(usecs, 1000);
    for (std::size_t i = 0; i < m_spanCount; ++i) {
        // Spans are half-open: the millisecond of a transition belongs to the span that starts
        // there.
        if (ms >= m_spans[i].fromMs && ms < m_spans[i].toMs)
            return m_spans[i].offsetSecs;
    }
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // Starts as a span over all time, which stands if the zone has no transitions. Each side is
    // narrowed only when a transition exists there.
    OffsetSpan span{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), m_zone.offsetFromUtc(at)};
    if (m_zone.hasTransitions()) {
        // previousTransition looks strictly before its argument, so one millisecond is added to
        // include a transition falling exactly at `at`.
        const QTimeZone::OffsetData before = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(at);
        // The min here and the max below keep the queried millisecond inside its own span,
        // whatever rounding the transition times carry.
        if (before.atUtc.isValid())
            span.fromMs = std::min(before.atUtc.toMSecsSinceEpoch(), ms);
        if (after.atUtc.isValid())
            span.toMs = std::max(after.atUtc.toMSecsSinceEpoch(), ms + 1);
    }
    // The array is used as a ring: once all eight places are taken, the oldest span is
    // overwritten.
    m_spans[m_nextSpan] = span;
    m_nextSpan = (m_nextSpan + 1) % m_spans.size();
    m_spanCount = std::min(m_spanCount + 1, m_spans.size());
    return span.offsetSecs;
}

ReminderOccurrences::Wall ReminderOccurrences::wallOf(ReminderTime time) const
{
    // Shifts the instant by the offset, so that plain UTC arithmetic then yields local fields.
    const qint64 local = time.usecs + offsetSecsAt(time.usecs) * kUsecsPerSec;
    // Rounding down keeps `rest` between 0 and one day. One microsecond before 1970 in UTC gives
    // day -1 and a rest of 86,399,999,999, which reads as 23:59:59.999999 on 31 December 1969.
    const qint64 days = floorDiv(local, kUsecsPerDay);
    qint64 rest = local - days * kUsecsPerDay;
    Wall wall;
    isotime::civilFromDays(days, wall.year, wall.month, wall.day);
    wall.usec = int(rest % kUsecsPerSec);
    rest /= kUsecsPerSec;
    wall.second = int(rest % 60);
    wall.minute = int(rest / 60 % 60);
    wall.hour = int(rest / 3600);
    return wall;
}

ReminderTime ReminderOccurrences::fromWall(const Wall &wall) const
{
    // The offsets a day either side cover any one transition: a wall time
    // shown twice takes its first instant, one skipped by a change is moved
    // on by the length of the change.
    const qint64 naive = wall.naiveUsecs();
    // `naive` is the wall time read as if it were UTC, so subtracting an offset gives a real
    // instant. Two offsets mean two possible instants, to be checked below.
    const qint64 before = offsetSecsAt(naive - kUsecsPerDay) * kUsecsPerSec;
    const qint64 after = offsetSecsAt(naive + kUsecsPerDay) * kUsecsPerSec;
    const qint64 first = naive - before;
    // One offset all around (the usual case): each rule below gives `first`.
    if (before == after)
        return ReminderTime{first};
    const qint64 second = naive - after;
    // A candidate is genuine only if the zone really has, at that instant, the offset used to
    // compute it. When clocks go back from +2 h to +1 h at 01:00 UTC, 02:30 holds both at 00:30
    // and at 01:30 UTC, and the smaller is taken.
    const bool firstHolds = offsetSecsAt(first) * kUsecsPerSec == before;
    const bool secondHolds = offsetSecsAt(second) * kUsecsPerSec == after;
    if (firstHolds && secondHolds)
        return ReminderTime{std::min(first, second)};
    if (secondHolds)
        return ReminderTime{second};
    // Reached when only `first` holds or when neither does. If clocks jump from 02:00 to 03:00 (+1
    // h to +2 h), 02:30 gives 01:30 UTC here, which the wall clock shows as 03:30.
    return ReminderTime{first};
}

std::optional<ReminderTime> ReminderOccurrences::parseDateTime(QStringView text) const
{
    const std::optional<isotime::ParsedTime> parsed = isotime::parse(text);
    if (!parsed)
        return std::nullopt;
    // An explicit offset is subtracted and m_zone plays no part: 08:00 at +8 h is 00:00 UTC.
    // Without one, the fields go through fromWall and its daylight-saving rules.
    const ReminderTime time = parsed->offsetSecs
                                  ? ReminderTime{parsed->wall.naiveUsecs() - *parsed->offsetSecs * kUsecsPerSec}
                                  : fromWall(Wall{parsed->wall});
    if (std::abs(time.usecs) > kMaxAbsUsecs)
        return std::nullopt;
    return time;
}

std::optional<ReminderTime> ReminderOccurrences::parseDateTime(const QJsonValue &value) const
{
    // Other values are read as their text, and only an integer's text can be a date.
    QString text;
    if (value.isString())
        text = value.toString();
    else if (jsonread::isInteger(value))
        text = QString::number(value.toInteger());
    else
        return std::nullopt;
    return parseDateTime(QStringView(text));
}

int ReminderOccurrences::clampDay(int year, int month, int day)
{
    // Only the upper end is limited: day 31 in February 2026 becomes 28, while a day below 1 is
    // returned as it is.
    return std::min(day, daysInMonth(year, month));
}

int ReminderOccurrences::occurrencesPerSync(QStringView repeatType)
{
    return countPerSync(repeatOf(repeatType));
}

// Moves the fields one month or one year on without consulting the zone, which keeps long walks in
// firstFutureCursor cheap.
ReminderOccurrences::Wall ReminderOccurrences::steppedWall(Wall wall, bool byYear)
{
    if (byYear) {
        ++wall.year;
    } else if (wall.month == 12) {
        wall.month = 1;
        ++wall.year;
    } else {
        ++wall.month;
    }
    // The shortened day is what the next step starts from: 31 January 2026 gives 28 February, then
    // 28 March. A yearly step from 29 February lands on 28 February in a common year.
    wall.day = std::min(wall.day, daysInMonth(wall.year, wall.month));
    // An occurrence that was not stepped keeps its fraction of a second, but stepped ones have
    // none. This shows in isoText and so in the notification id.
    wall.usec = 0;
    return wall;
}

ReminderOccurrences::Cursor ReminderOccurrences::stepCalendar(const Cursor &cursor, bool byYear) const
{
    // The stepped fields are kept next to the instant even if fromWall had to move it, so the
    // following step starts from the intended hour again.
    const Wall wall = steppedWall(cursor.wall, byYear);
    return Cursor{fromWall(wall), wall};
}

ReminderTime ReminderOccurrences::addMonths(ReminderTime time) const
{
    // The fields are read back from the instant, so if `time` was itself moved by a clock change,
    // the moved hour is the one carried on.
    return stepCalendar(Cursor{time, wallOf(time)}, false).at;
}

ReminderTime ReminderOccurrences::addYears(ReminderTime time) const
{
    return stepCalendar(Cursor{time, wallOf(time)}, true).at;
}

// Takes exactly one step from `time`, whether or not the result is in the future. Once and unknown
// words have no next occurrence.
std::optional<ReminderTime> ReminderOccurrences::nextOccurrence(ReminderTime time, QStringView repeatType) const
{
    const Repeat repeat = repeatOf(repeatType);
    // Daily and weekly steps are elapsed seconds, so across a clock change the wall-clock hour
    // shifts: 08:00 becomes 09:00 when clocks go forward an hour.
    if (const qint64 step = fixedStepSecs(repeat))
        return time.addSecs(step);
    if (isCalendarStep(repeat))
        return stepCalendar(Cursor{time, wallOf(time)}, repeat == Repeat::Yearly).at;
    return std::nullopt;
}

// Finds the first occurrence strictly after `now`, with the fields needed to step on from it.
// Gives none for a past time that does not repeat or that needs more than kMaxSteps steps.
std::optional<ReminderOccurrences::Cursor> ReminderOccurrences::firstFutureCursor(ReminderTime time, Repeat repeat,
                                                                                  ReminderTime now) const
{
    if (time > now)
        return Cursor{time, isCalendarStep(repeat) ? wallOf(time) : Wall{}};
    if (const qint64 step = fixedStepSecs(repeat) * kUsecsPerSec) {
        // Fixed steps are elapsed time, so the number of steps is plain division.
        const qint64 steps = (now.usecs - time.usecs) / step + 1;
        // The reach depends on the step: a minutely reminder gives nothing once it is 2000 minutes
        // (33 h 20 min) old, a daily one after 2000 days.
        if (steps > kMaxSteps)
            return std::nullopt;
        return Cursor{ReminderTime{time.usecs + steps * step}, {}};
    }
    if (!isCalendarStep(repeat))
        return std::nullopt;
    // Calendar steps walk the wall-clock fields; the zone is asked only about
    // steps near enough to now to matter (zone offsets differ by under two days).
    constexpr qint64 kClearlyBefore = 2 * kUsecsPerDay;
    // Both sides of the comparison in the loop are wall-clock values, so no offset is needed to
    // skip old steps.
    const qint64 nowNaive = wallOf(now).naiveUsecs();
    Cursor cursor{time, wallOf(time)};
    // Skipped steps count towards the bound too. `time` itself needs no test, as it was already
    // found not to lie after `now`.
    for (int i = 0; i < kMaxSteps; ++i) {
        cursor.wall = steppedWall(cursor.wall, repeat == Repeat::Yearly);
        if (cursor.wall.naiveUsecs() < nowNaive - kClearlyBefore)
            continue;
        // `at` is stale while steps are being skipped, so it must be set here before it is
        // compared or returned.
        cursor.at = fromWall(cursor.wall);
        if (cursor.at > now)
            return cursor;
    }
    return std::nullopt;
}

std::optional<ReminderTime> ReminderOccurrences::firstFutureOccurrence(ReminderTime time, QStringView repeatType,
                                                                       ReminderTime now) const
{
    const std::optional<Cursor> cursor = firstFutureCursor(time, repeatOf(repeatType), now);
    return cursor ? std::optional<ReminderTime>(cursor->at) : std::nullopt;
}

std::vector<ReminderTime> ReminderOccurrences::buildOccurrences(ReminderTime time, QStringView repeatType,
                                                                ReminderTime now) const
{
    const Repeat repeat = repeatOf(repeatType);
    if (repeat == Repeat::Once) {
        // The limit is inclusive: due at 08:00:00, a reminder is still returned at 08:02:00
        // exactly and dropped one microsecond later. The due time is returned unchanged, so its id
        // stays the same.
        if (time > now || now.usecs - time.usecs <= kGraceSeconds * kUsecsPerSec)
            return {time};
        return {};
    }
    std::optional<Cursor> first = firstFutureCursor(time, repeat, now);
    if (!first)
        return {};
    std::vector<ReminderTime> occurrences;
    const int count = countPerSync(repeat);
    occurrences.reserve(std::size_t(count));
    Cursor cursor = *first;
    const qint64 step = fixedStepSecs(repeat);
    for (int i = 0; i < count; ++i) {
        // The first cursor is after `now` and steps go forward, so this lets through each
        // occurrence reached here.
        if (cursor.at > now.addSecs(-1))
            occurrences.push_back(cursor.at);
        // An unknown repeat has neither kind of step and ends after its single occurrence.
        if (step)
            cursor.at = cursor.at.addSecs(step);
        else if (isCalendarStep(repeat))
            cursor = stepCalendar(cursor, repeat == Repeat::Yearly);
        else
            break;
    }
    return occurrences;
}

ReminderTime ReminderOccurrences::deliveryTime(ReminderTime occurrence, ReminderTime now)
{
    // An occurrence equal to `now` counts as missed and also moves to one second later.
    return occurrence > now ? occurrence : now.addSecs(1);
}

namespace {

// The text hash continued over one more piece, so pieces need no joining.
quint32 continueHash(quint32 hash, QStringView text)
{
    // Each unit only depends on the hash so far, so splitting a text into pieces does not change
    // the result. Overflow is harmless because the low 31 bits survive wrapping at 32. "ab" gives
    // 97, then 97 * 31 + 98 = 3105.
    for (const QChar unit : text)
        hash = (hash * 31u + unit.unicode()) & 0x7FFF'FFFFu;
    return hash;
}

} // namespace

quint32 ReminderOccurrences::hashText(QStringView text)
{
    return continueHash(0, text);
}

// Notification ids and content-based ids are hashed from this text, so any change to its format
// changes them and notifications placed earlier no longer match.
QString ReminderOccurrences::isoText(ReminderTime time) const
{
    const Wall wall = wallOf(time);
    // One buffer, one string: these texts are made for every candidate.
    char text[48];
    // Years outside 0 to 9999 get a sign and six digits: 12026 becomes "+012026" and -5 becomes
    // "-000005".
    int length = wall.year >= 0 && wall.year <= 9999
                     ? std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(wall.year))
                     : std::snprintf(text, sizeof text, "%c%06lld", wall.year < 0 ? '-' : '+',
                                     static_cast<long long>(std::abs(wall.year)));
    length += std::snprintf(text + length, sizeof text - std::size_t(length), "-%02d-%02dT%02d:%02d:%02d.%03d",
                            wall.month, wall.day, wall.hour, wall.minute, wall.second, wall.usec / 1000);
    // A fraction of 1500 microseconds prints ".001" above and "500" here, giving ".001500".
    if (wall.usec % 1000 != 0)
        length += std::snprintf(text + length, sizeof text - std::size_t(length), "%03d", wall.usec % 1000);
    return QString::fromLatin1(text, length);
}

// Drops any fraction of a second, so a time read back from a payload is only exact to the second.
QString ReminderOccurrences::formatDateTime(ReminderTime time) const
{
    const Wall wall = wallOf(time);
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(wall.year), wall.month,
                      wall.day, wall.hour, wall.minute, wall.second);
    return QString::fromLatin1(text, length);
}

qint64 ReminderOccurrences::buildNotificationId(qint64 reminderId, ReminderTime occurrence) const
{
    // The text is hashed in the zone's wall clock, so the same instant gets another id in another
    // zone. Reminder 42 hashes "reminder:42:2026-03-05T08:07:00.000".
    quint32 hash = continueHash(0, u"reminder:");
    hash = continueHash(hash, QString::number(reminderId));
    hash = continueHash(hash, u":");
    hash = continueHash(hash, isoText(occurrence));
    return hash == 0 ? reminderId : qint64(hash);
}

qint64 ReminderOccurrences::buildContentBasedReminderId(const QString &content, ReminderTime time) const
{
    // The repeat type is not part of the hash: the same content at the same time gets the same id
    // however it repeats.
    quint32 hash = continueHash(0, u"detected:");
    hash = continueHash(hash, QStringView(content).trimmed());
    hash = continueHash(hash, u":");
    hash = continueHash(hash, isoText(time));
    return hash == 0 ? time.usecs / kUsecsPerSec : qint64(hash);
}

OrderedJson ReminderOccurrences::serverPayload(const QJsonObject &json, qint64 id, ReminderTime time,
                                               ReminderTime occurrence, const QString &repeat) const
{
    const ReminderRecord record(json);
    const qint64 flag = record.friendFlag();
    const QString creator = record.creatorName();
    // The creator is named only when the flag is exactly 1 and a name is present; otherwise the
    // general title is used.
    const QString title =
        flag == 1 && !creator.isEmpty() ? QStringLiteral("📢 来自 ") + creator + QStringLiteral(" 的提醒") : taskTitle();
    // "remind_time" is the occurrence's own due time, not the delayed delivery time, while
    // "original_remind_time" is the record's time before any stepping.
    return OrderedJson::object({
        {QStringLiteral("type"), "reminder"},
        {QStringLiteral("id"), id},
        {QStringLiteral("content"), record.contentOr(defaultContent())},
        {QStringLiteral("remind_time"), formatDateTime(occurrence)},
        {QStringLiteral("original_remind_time"), formatDateTime(time)},
        {QStringLiteral("repeat_type"), repeat},
        {QStringLiteral("is_friend_reminder"), flag},
        {QStringLiteral("creator_name"), creator},
        {QStringLiteral("title"), title},
    });
}

namespace {

// What one server record contributes, read once.
struct UsableRecord
{
    qint64 id = 0;
    ReminderTime time;
    Repeat repeat = Repeat::Once;
};

std::optional<UsableRecord> usableRecord(const ReminderOccurrences &calc, const QJsonObject &json)
{
    const ReminderRecord record(json);
    const std::optional<qint64> id = record.id();
    if (!id)
        return std::nullopt;
    const std::optional<ReminderTime> time = calc.parseDateTime(json.value(QLatin1StringView("remind_time")));
    if (!time || record.isFinishedOrInactive())
        return std::nullopt;
    // Only the kind, from the text as it came (the kind of its normalised
    // text): the normalised text is made for the payloads of the candidates kept.
    const QJsonValue repeat = json.value(QLatin1StringView("repeat_type"));
    // A missing or null repeat type means Once, which has the grace window. A text that matches no
    // known word becomes Other, which has none.
    const ReminderOccurrences::Repeat kind = repeat.isUndefined() || repeat.isNull()
                                                 ? ReminderOccurrences::Repeat::Once
                                                 : ReminderOccurrences::repeatOf(jsonread::valueText(repeat));
    return UsableRecord{*id, *time, kind};
}

} // namespace

std::vector<ReminderCandidate> ReminderOccurrences::serverRecordCandidates(const QJsonObject &json,
                                                                           ReminderTime now) const
{
    const std::optional<UsableRecord> record = usableRecord(*this, json);
    if (!record)
        return {};
    const QString repeat = ReminderRecord(json).repeatType();
    std::vector<ReminderCandidate> candidates;
    for (const ReminderTime occurrence : buildOccurrences(record->time, repeat, now)) {
        // The id and payload come from the occurrence, and only the firing time depends on `now`.
        // A late reminder therefore keeps its id from one sync to the next.
        candidates.push_back(
            ReminderCandidate{record->id, buildNotificationId(record->id, occurrence), deliveryTime(occurrence, now),
                              serverPayload(json, record->id, record->time, occurrence, repeat), occurrence});
    }
    return candidates;
}

std::vector<ReminderCandidate> ReminderOccurrences::detectedReminderCandidates(const DetectedReminder &reminder,
                                                                               ReminderTime now) const
{
    const std::optional<ReminderTime> time = parseDateTime(QStringView(reminder.remindTime));
    if (!time)
        return {};
    // The time hashed is the reminder's original one, so all occurrences of a repeating reminder
    // share this id and differ only in their notification ids.
    const qint64 reminderId = reminder.id ? *reminder.id : buildContentBasedReminderId(reminder.content, *time);
    // The normalised word is used both to build the occurrences and as the payload's
    // "repeat_type".
    const QString repeat = reminder.recurrence.value_or(QStringLiteral("once")).trimmed().toLower();
    std::vector<ReminderCandidate> candidates;
    for (const ReminderTime occurrence : buildOccurrences(*time, repeat, now)) {
        OrderedJson payload = OrderedJson::object({
            {QStringLiteral("type"), "reminder"},
            {QStringLiteral("id"), reminder.id ? OrderedJson(*reminder.id) : OrderedJson()},
            {QStringLiteral("content"), reminder.content},
            {QStringLiteral("remind_time"), formatDateTime(occurrence)},
            {QStringLiteral("original_remind_time"), formatDateTime(*time)},
            {QStringLiteral("repeat_type"), repeat},
            {QStringLiteral("is_friend_reminder"), 0},
            {QStringLiteral("creator_name"), QString()},
            {QStringLiteral("title"), taskTitle()},
        });
        candidates.push_back(ReminderCandidate{reminderId, buildNotificationId(reminderId, occurrence),
                                               deliveryTime(occurrence, now), std::move(payload), occurrence});
    }
    return candidates;
}

std::vector<ReminderCandidate>
ReminderOccurrences::trackedToCandidates(const std::vector<TrackedNotification> &tracked) const
{
    std::vector<ReminderCandidate> candidates;
    for (const TrackedNotification &entry : tracked) {
        const OrderedJson *remindTime = entry.payload.find(QStringLiteral("remind_time"));
        const std::optional<ReminderTime> time = remindTime ? parseDateTime(remindTime->toQJson()) : std::nullopt;
        if (!time)
            continue;
        const OrderedJson *id = entry.payload.find(QStringLiteral("id"));
        // An absent or unreadable id falls back to the notification id, so the entry still has a
        // reminder id to sort by.
        const qint64 reminderId = (id ? parseReminderId(id->toQJson()) : std::nullopt).value_or(entry.notificationId);
        // The notification id is kept as stored, not hashed again. The time may already have
        // passed, as no `now` is applied here.
        candidates.push_back(ReminderCandidate{reminderId, entry.notificationId, *time, entry.payload, *time});
    }
    return candidates;
}

namespace {

// The order of the schedule: time, reminder id, notification id, then the
// place in the candidate list, so the choice is the same on every run.
struct SortKey
{
    ReminderTime time;
    qint64 reminderId = 0;
    qint64 notificationId = 0;
    qsizetype place = 0;

    // The defaulted comparison follows declaration order, so reordering the fields would change
    // which reminders are chosen.
    friend auto operator<=>(const SortKey &, const SortKey &) = default;
};

} // namespace

CandidateSelection ReminderOccurrences::selectEarliest(std::vector<ReminderCandidate> candidates, qsizetype limit)
{
    CandidateSelection selection;
    selection.candidateCount = qsizetype(candidates.size());
    // A negative limit becomes 0, and one above the number of candidates becomes that number, so
    // the partial sort stays in range.
    const auto keep = std::size_t(std::clamp<qsizetype>(limit, 0, selection.candidateCount));
    std::vector<SortKey> keys;
    keys.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ReminderCandidate &c = candidates[i];
        keys.push_back(SortKey{c.time, c.reminderId, c.notificationId, qsizetype(i)});
    }
    // Small keys are sorted instead of candidates with their payloads. partial_sort is not stable,
    // but `place` makes each key distinct, so ties still keep list order.
    std::partial_sort(keys.begin(), keys.begin() + std::ptrdiff_t(keep), keys.end());
    selection.candidates.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i)
        selection.candidates.push_back(std::move(candidates[std::size_t(keys[i].place)]));
    return selection;
}

CandidateSelection ReminderOccurrences::earliestServerCandidates(const QList<QJsonObject> &records, ReminderTime now,
                                                                 qsizetype limit) const
{
    struct Kept
    {
        SortKey key;
        qsizetype record = 0;
        ReminderTime time; // the record's own time
        ReminderTime occurrence;
    };
    // The standard heap functions put the largest element first under this ordering, which here is
    // the latest key.
    const auto worse = [](const Kept &a, const Kept &b) { return a.key < b.key; };
    // A max-heap of the best `limit` so far: its front is the first to go.
    std::vector<Kept> heap;
    heap.reserve(std::size_t(std::max<qsizetype>(limit, 0)));

    CandidateSelection selection;
    const ReminderTime nowMinusSecond = now.addSecs(-1);
    for (qsizetype r = 0; r < records.size(); ++r) {
        const std::optional<UsableRecord> record = usableRecord(*this, records[r]);
        if (!record)
            continue;
        const Repeat repeat = record->repeat;
        // Each step lands later than the one before and the first lies ahead
        // of now, so a record gives exactly its count once it has a first.
        std::optional<Cursor> cursor;
        int count = 0;
        if (repeat == Repeat::Once) {
            // Must stay the same test as in buildOccurrences, or the two ways of selecting would
            // disagree about late reminders.
            if (record->time > now || now.usecs - record->time.usecs <= kGraceSeconds * kUsecsPerSec) {
                cursor = Cursor{record->time, {}};
                count = 1;
            }
        } else {
            cursor = firstFutureCursor(record->time, repeat, now);
            count = cursor ? countPerSync(repeat) : 0;
        }
        if (!cursor)
            continue;
        // The count covers dropped candidates too, so firstPlace + i is the index the candidate
        // would have in a full list, and ties resolve as in selectEarliest. It is raised before
        // the loop because the loop may stop early.
        const qsizetype firstPlace = selection.candidateCount;
        selection.candidateCount += count;

        const qint64 step = fixedStepSecs(repeat);
        for (int i = 0; i < count; ++i) {
            // Stepping at the start of a round avoids working out a step after the last
            // occurrence. Once and Other have a count of 1 and do not get here.
            if (i > 0) {
                if (step)
                    cursor->at = cursor->at.addSecs(step);
                else
                    *cursor = stepCalendar(*cursor, repeat == Repeat::Yearly);
            }
            // Only a one-off reminder in its grace window lies behind now.
            Q_ASSERT(repeat == Repeat::Once || cursor->at > nowMinusSecond);
            const ReminderTime occurrence = cursor->at;
            const ReminderTime fireAt = deliveryTime(occurrence, now);
            const bool full = qsizetype(heap.size()) >= limit;
            if (full) {
                // With a limit of 0 or less the empty heap already counts as full, so this must
                // come before front() is read. Candidates are still counted.
                if (limit <= 0)
                    break;
                const SortKey &last = heap.front().key;
                // Later occurrences of this record only come later still.
                if (std::tie(fireAt, record->id) > std::tie(last.time, last.reminderId))
                    break;
            }
            Kept kept{SortKey{fireAt, record->id, buildNotificationId(record->id, occurrence), firstPlace + i}, r,
                      record->time, occurrence};
            if (!full) {
                heap.push_back(std::move(kept));
                std::push_heap(heap.begin(), heap.end(), worse);
            } else if (kept.key < heap.front().key) {
                // pop_heap moves the latest entry to the back, where it is overwritten; push_heap
                // then restores the order. The heap stays at `limit` entries.
                std::pop_heap(heap.begin(), heap.end(), worse);
                heap.back() = std::move(kept);
                std::push_heap(heap.begin(), heap.end(), worse);
            }
        }
    }

    // Turns the heap into ascending order, earliest first.
    std::sort_heap(heap.begin(), heap.end(), worse);
    selection.candidates.reserve(heap.size());
    for (const Kept &kept : heap) {
        // The record is found again by its index, so its full payload and normalised repeat text
        // are made only for entries that were kept.
        const QJsonObject &json = records[kept.record];
        selection.candidates.push_back(ReminderCandidate{
            kept.key.reminderId, kept.key.notificationId, kept.key.time,
            serverPayload(json, kept.key.reminderId, kept.time, kept.occurrence, ReminderRecord(json).repeatType()),
            kept.occurrence});
    }
    return selection;
}
