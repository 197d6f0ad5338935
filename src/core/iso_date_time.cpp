#include "iso_date_time.h"

#include <cstdlib>

namespace isotime {

qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    days += 719'468;
    const qint64 era = (days >= 0 ? days : days - 146'096) / 146'097;
    const qint64 dayOfEra = days - era * 146'097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

namespace {

bool isLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// What a text says, before its fields are checked.
struct TimeFields
{
    WallTime wall;
    enum class Zone { None, Utc, Offset } zone = Zone::None;
    bool west = false; // the offset's sign is "-"
    qint64 zoneHours = 0;
    int zoneMinutes = 0;
};

// The text walked by hand, taking the choices a backtracking match of
//   ^([+-]?\d{4,6})-?(\d\d)-?(\d\d)
//    (?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$
// takes, in its order: a regular expression would cost a copy of the text and
// a match each of the many times the reminder schedule reads a time. Only the
// year's length is a real choice (the longest first); every other optional
// piece begins with a character that nothing after it can begin with, so it
// is taken whenever it is there.
class TimeReader
{
public:
    explicit TimeReader(QStringView text)
        : m_text(text)
    {}

    std::optional<TimeFields> read() const
    {
        qsizetype at = 0;
        const bool negative = is(at, u'-');
        if (negative || is(at, u'+'))
            ++at;
        int yearDigits = 0;
        while (yearDigits < 6 && isDigit(at + yearDigits))
            ++yearDigits;
        for (int length = yearDigits; length >= 4; --length) {
            TimeFields fields;
            fields.wall.year = number(at, length) * (negative ? -1 : 1);
            if (readAfterYear(at + length, fields))
                return fields;
        }
        return std::nullopt;
    }

private:
    bool is(qsizetype at, char16_t c) const { return at < m_text.size() && m_text[at] == c; }
    bool isDigit(qsizetype at) const { return at < m_text.size() && m_text[at] >= u'0' && m_text[at] <= u'9'; }
    int digit(qsizetype at) const { return m_text[at].unicode() - u'0'; }
    qint64 number(qsizetype at, int count) const
    {
        qint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 10 + digit(at + i);
        return value;
    }
    // Two digits, after `separator` (0: none) if it stands there; `at` moves past them only when they are there.
    bool twoDigits(qsizetype &at, int &field, char16_t separator = 0) const
    {
        const qsizetype from = separator != 0 && is(at, separator) ? at + 1 : at;
        if (!isDigit(from) || !isDigit(from + 1))
            return false;
        field = int(number(from, 2));
        at = from + 2;
        return true;
    }

    bool readAfterYear(qsizetype at, TimeFields &fields) const
    {
        WallTime &wall = fields.wall;
        if (!twoDigits(at, wall.month, u'-') || !twoDigits(at, wall.day, u'-'))
            return false;
        if (at == m_text.size())
            return true;
        if (!is(at, u' ') && !is(at, u'T'))
            return false;
        ++at;
        if (!twoDigits(at, wall.hour))
            return false;
        if (twoDigits(at, wall.minute, u':') && twoDigits(at, wall.second, u':') && (is(at, u'.') || is(at, u','))
            && isDigit(at + 1)) {
            // The first six digits of the fraction, as microseconds.
            int used = 0;
            for (++at; isDigit(at); ++at) {
                if (used < 6) {
                    wall.usec = wall.usec * 10 + digit(at);
                    ++used;
                }
            }
            for (; used < 6; ++used)
                wall.usec *= 10;
        }
        return readZone(at, fields);
    }

    bool readZone(qsizetype at, TimeFields &fields) const
    {
        if (at == m_text.size())
            return true;
        const qsizetype from = is(at, u' ') ? at + 1 : at;
        if (is(from, u'z') || is(from, u'Z')) {
            fields.zone = TimeFields::Zone::Utc;
            return from + 1 == m_text.size();
        }
        if (!is(from, u'+') && !is(from, u'-'))
            return false;
        qsizetype end = from + 1;
        int hours = 0;
        if (!twoDigits(end, hours))
            return false;
        twoDigits(end, fields.zoneMinutes, u':');
        fields.zone = TimeFields::Zone::Offset;
        fields.west = is(from, u'-');
        fields.zoneHours = hours;
        return end == m_text.size();
    }

    QStringView m_text;
};

std::optional<ParsedTime> parseOnce(QStringView text)
{
    const std::optional<TimeFields> fields = TimeReader(text).read();
    if (!fields)
        return std::nullopt;
    ParsedTime parsed;
    const WallTime &wall = parsed.wall = fields->wall;
    if (wall.month < 1 || wall.month > 12 || wall.hour > 23 || wall.minute > 59 || wall.second > 59)
        return std::nullopt;
    // Far enough for any date the system can hold, near enough that the arithmetic cannot overflow.
    if (std::abs(wall.year) > 275'000 || wall.day < 1 || wall.day > daysInMonth(wall.year, wall.month))
        return std::nullopt;
    switch (fields->zone) {
    case TimeFields::Zone::None: break;
    case TimeFields::Zone::Utc: parsed.offsetSecs = 0; break;
    case TimeFields::Zone::Offset:
        if (fields->zoneHours > 23 || fields->zoneMinutes > 59)
            return std::nullopt;
        parsed.offsetSecs = (fields->zoneHours * 3600 + fields->zoneMinutes * 60) * (fields->west ? -1 : 1);
        break;
    }
    return parsed;
}

} // namespace

int daysInMonth(qint64 year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

qint64 WallTime::naiveUsecs() const
{
    return daysFromCivil(year, month, day) * kUsecsPerDay + ((hour * 60LL + minute) * 60 + second) * kUsecsPerSec
           + usec;
}

std::optional<ParsedTime> parse(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto parsed = parseOnce(trimmed))
        return parsed;
    QString retry = trimmed.toString();
    const qsizetype blank = retry.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return std::nullopt;
    retry[blank] = QLatin1Char('T');
    return parseOnce(retry);
}

std::optional<QDateTime> localDateTime(QStringView text, const QTimeZone &zone)
{
    const std::optional<ParsedTime> parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    const WallTime &wall = parsed->wall;
    if (wall.year < -9999 || wall.year > 9999)
        return std::nullopt; // beyond what QDateTime can show
    if (parsed->offsetSecs) {
        qint64 usecs = wall.naiveUsecs() - *parsed->offsetSecs * kUsecsPerSec;
        // Floor to the millisecond, also before 1970.
        qint64 msecs = usecs / 1000 - (usecs % 1000 < 0 ? 1 : 0);
        return QDateTime::fromMSecsSinceEpoch(msecs, zone);
    }
    const QDateTime local = wallClock(QDate(int(wall.year), wall.month, wall.day),
                                      QTime(wall.hour, wall.minute, wall.second, wall.usec / 1000), zone);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QDateTime wallClock(QDate date, QTime time, const QTimeZone &zone)
{
    QDateTime local(date, time, zone);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    // In a skip: read the wall time with the offset in force before it, which
    // lands as far past the skip's start as the time was.
    const qint64 naiveMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    constexpr qint64 kDayMs = 86'400'000;
    const int offsetBefore = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(naiveMs - kDayMs, Qt::UTC));
    return QDateTime::fromMSecsSinceEpoch(naiveMs - qint64(offsetBefore) * 1000, zone);
}

} // namespace isotime
