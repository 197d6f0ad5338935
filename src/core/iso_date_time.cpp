#include "iso_date_time.h"

#include <QRegularExpression>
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

std::optional<ParsedTime> parseOnce(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                       // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)" // time
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));           // zone
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;

    const auto number = [&match](int group) { return match.capturedView(group).toLongLong(); };
    ParsedTime parsed;
    WallTime &wall = parsed.wall;
    wall.year = number(1);
    wall.month = int(number(2));
    wall.day = int(number(3));
    wall.hour = int(number(4));
    wall.minute = int(number(5));
    wall.second = int(number(6));
    const QStringView fraction = match.capturedView(7);
    for (int i = 0; i < 6; ++i)
        wall.usec = wall.usec * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);

    if (wall.month < 1 || wall.month > 12 || wall.hour > 23 || wall.minute > 59 || wall.second > 59)
        return std::nullopt;
    // Far enough for any date the system can hold, near enough that the arithmetic cannot overflow.
    if (std::abs(wall.year) > 275'000 || wall.day < 1 || wall.day > daysInMonth(wall.year, wall.month))
        return std::nullopt;

    const QStringView zone = match.capturedView(8);
    if (zone.trimmed().compare(u"z", Qt::CaseInsensitive) == 0) {
        parsed.offsetSecs = 0;
    } else if (!zone.isEmpty()) {
        const qint64 hours = number(10);
        const qint64 minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        parsed.offsetSecs = (hours * 3600 + minutes * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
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
    const QDateTime local(QDate(int(wall.year), wall.month, wall.day),
                          QTime(wall.hour, wall.minute, wall.second, wall.usec / 1000), zone);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

} // namespace isotime
