// The one lenient reader of ISO-8601 time texts and its calendar
// arithmetic. Input: a time text. Promises: a text that reads writes back
// (in the extended form, with its zone) to a text that reads as the same
// fields and zone; the instant a text with a zone stands for is the same in
// every time zone, and one without is that wall clock in the zone; a
// calendar day counts to the same day back.

#include "core/iso_date_time.h"
#include "fuzz_support.h"

namespace {

QString written(const isotime::ParsedTime &time)
{
    const isotime::WallTime &wall = time.wall;
    QString text = QStringLiteral("%1%2-%3-%4T%5:%6:%7.%8")
                       .arg(wall.year < 0 ? QStringLiteral("-") : QString())
                       .arg(std::abs(wall.year), 4, 10, QLatin1Char('0'))
                       .arg(wall.month, 2, 10, QLatin1Char('0'))
                       .arg(wall.day, 2, 10, QLatin1Char('0'))
                       .arg(wall.hour, 2, 10, QLatin1Char('0'))
                       .arg(wall.minute, 2, 10, QLatin1Char('0'))
                       .arg(wall.second, 2, 10, QLatin1Char('0'))
                       .arg(wall.usec, 6, 10, QLatin1Char('0'));
    if (time.offsetSecs) {
        const qint64 offset = std::abs(*time.offsetSecs);
        text += QStringLiteral("%1%2:%3")
                    .arg(QChar(*time.offsetSecs < 0 ? u'-' : u'+'))
                    .arg(offset / 3600, 2, 10, QLatin1Char('0'))
                    .arg(offset / 60 % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

bool sameFields(const isotime::ParsedTime &a, const isotime::ParsedTime &b)
{
    const isotime::WallTime &x = a.wall;
    const isotime::WallTime &y = b.wall;
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour && x.minute == y.minute
           && x.second == y.second && x.usec == y.usec && a.offsetSecs == b.offsetSecs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<isotime::ParsedTime> parsed = isotime::parse(text);
    if (!parsed)
        return 0;
    const isotime::WallTime &wall = parsed->wall;
    FUZZ_CHECK(wall.month >= 1 && wall.month <= 12 && wall.day >= 1
                   && wall.day <= isotime::daysInMonth(wall.year, wall.month) && wall.hour <= 23 && wall.minute <= 59
                   && wall.second <= 59 && wall.usec >= 0 && wall.usec < 1'000'000,
               written(*parsed));

    const QString again = written(*parsed);
    const std::optional<isotime::ParsedTime> reread = isotime::parse(again);
    FUZZ_CHECK(reread && sameFields(*reread, *parsed), text + QStringLiteral(" written ") + again);

    qint64 year = 0;
    int month = 0;
    int day = 0;
    isotime::civilFromDays(isotime::daysFromCivil(wall.year, wall.month, wall.day), year, month, day);
    FUZZ_CHECK(year == wall.year && month == wall.month && day == wall.day, again);

    static const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone(QByteArrayLiteral("Asia/Shanghai")),
                                      QTimeZone(QByteArrayLiteral("America/New_York"))};
    for (const QTimeZone &zone : zones) {
        const std::optional<QDateTime> local = isotime::localDateTime(text, zone);
        if (!local) {
            // Only a year QDateTime cannot show, or a wall-clock time the zone skips, reads as no time.
            FUZZ_CHECK(wall.year < -9999 || wall.year > 9999 || !parsed->offsetSecs, again);
            continue;
        }
        FUZZ_CHECK(local->isValid(), again);
        if (parsed->offsetSecs) {
            const qint64 usecs = wall.naiveUsecs() - *parsed->offsetSecs * isotime::kUsecsPerSec;
            const qint64 msecs = usecs / 1000 - (usecs % 1000 < 0 ? 1 : 0);
            FUZZ_CHECK(local->toMSecsSinceEpoch() == msecs, again + u' ' + local->toString(Qt::ISODateWithMs));
        } else {
            // A wall-clock text is that wall clock in the zone.
            FUZZ_CHECK(local->date() == QDate(int(wall.year), wall.month, wall.day)
                           && local->time() == QTime(wall.hour, wall.minute, wall.second, wall.usec / 1000),
                       again + u' ' + local->toString(Qt::ISODateWithMs));
        }
    }
    return 0;
}
