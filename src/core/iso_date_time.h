#pragma once

#include <QDateTime>
#include <QStringView>
#include <QTimeZone>
#include <optional>

// The client's one lenient reading of ISO-8601 time texts, and the calendar
// arithmetic behind it. The reminder schedule turns what it reads into
// instants of its own zone; pages show server times through localDateTime.
namespace isotime {

constexpr qint64 kUsecsPerSec = 1'000'000;
constexpr qint64 kUsecsPerDay = 86'400 * kUsecsPerSec;

// Proleptic Gregorian calendar with a year 0, as ISO-8601 counts.
qint64 daysFromCivil(qint64 year, int month, int day);
void civilFromDays(qint64 days, qint64 &year, int &month, int &day);
int daysInMonth(qint64 year, int month);

// Wall-clock fields, to the microsecond.
struct WallTime
{
    qint64 year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int usec = 0;

    // The fields read as if they were UTC: what the wall clock shows, as a number.
    qint64 naiveUsecs() const;
};

// A text's fields and the zone it names, if it names one.
struct ParsedTime
{
    WallTime wall;
    std::optional<qint64> offsetSecs; // east of UTC; 0 for "Z"; none for a wall-clock text
};

// "2026-03-05 08:07", "2026-03-05T08:07:00.123+08:00", "20260305T0807Z" and
// the other ISO-8601 shapes: a year of 4 to 6 digits (optionally signed),
// month and day with or without "-", optionally a blank or "T" and a time
// HH[[:]MM[[:]SS[(.|,)fraction]]], then optionally Z (either case) or
// ±HH[[:]MM], either after an optional blank; blanks around the text are
// ignored. Fields out of range (month 13, 30 February, 24:00, offset 24:00)
// give none.
std::optional<ParsedTime> parse(QStringView text);

// The time a text stands for, as `zone`'s wall clock (to the millisecond): a
// text with a zone is that instant, one without is already wall-clock time
// in `zone`. None for a text parse() refuses.
std::optional<QDateTime> localDateTime(QStringView text, const QTimeZone &zone);

// `date` at `time` on `zone`'s wall clock. A time the clock skips (the hour
// lost to daylight saving) moves on by the length of the skip, 02:30 to
// 03:30, as a wall calendar does; Qt gives an invalid moment there. Invalid
// only for an invalid date or time.
QDateTime wallClock(QDate date, QTime time, const QTimeZone &zone);

} // namespace isotime
