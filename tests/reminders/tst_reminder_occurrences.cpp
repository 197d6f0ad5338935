// The reminder schedule's arithmetic, pinned to explicit zones: the lenient
// time parse, the occurrences of each repeat type (month ends, leap years,
// daylight saving), notification ids, payload texts, skipped records and the
// choice of the earliest candidates.

#include "core/chat_records.h"
#include "reminders/reminder_occurrences.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

// In the years used by the schedule tests Shanghai stays at UTC+8, so its rows show plain
// arithmetic. Berlin changes its clocks on 29 March and 25 October 2026, and its rows show what
// happens around those dates.
const QByteArray kShanghai = "Asia/Shanghai";
const QByteArray kBerlin = "Europe/Berlin";

// A wall-clock time in a zone, read by Qt (never a skipped wall time).
ReminderTime wall(const QByteArray &zone, const QString &text)
{
    // Without a zone in the text, the parsed value belongs to the machine's own zone. That is why
    // the return line takes just its date and time and joins them to the zone asked for.
    const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Q_ASSERT(dt.isValid());
    return ReminderTime::fromDateTime(QDateTime(dt.date(), dt.time(), QTimeZone(zone)));
}

// The text needs its closing Z: without it the time would be read in the machine's zone. The
// format stops at milliseconds, so callers that need microseconds add them to usecs themselves.
ReminderTime utc(const QString &text)
{
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    Q_ASSERT(dt.isValid());
    return ReminderTime::fromDateTime(dt);
}

// Fractions of a second are not shown, and the two passes of a repeated hour give the same text.
// Tests that care about either must compare the instants as well.
QString wallText(const QByteArray &zone, ReminderTime time)
{
    return time.toDateTime(QTimeZone(zone)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Keeps the order of the input, so comparing the lists also compares the sequence.
QStringList wallTexts(const QByteArray &zone, const std::vector<ReminderTime> &times)
{
    QStringList texts;
    for (const ReminderTime t : times)
        texts << wallText(zone, t);
    return texts;
}

// The assertion makes a slip in a test record stop a debug build here, before it can look like a
// record that the schedule skipped.
QJsonObject json(const QByteArray &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    Q_ASSERT(doc.isObject());
    return doc.object();
}

// Wall texts from `first`, `count` of them, each `step` seconds of elapsed time apart.
QStringList elapsedSteps(const QByteArray &zone, const QString &first, int count, qint64 step)
{
    QStringList texts;
    // Index 0 adds nothing, so the first wall time is part of the result. For example, 14 steps of
    // 86'400 from 9 March end on 22 March. The rows that cross a clock change write their texts
    // out instead, so the shifted hours can be read there.
    const ReminderTime start = wall(zone, first);
    for (int i = 0; i < count; ++i)
        texts << wallText(zone, start.addSecs(step * i));
    return texts;
}

} // namespace

// Readable failures for compared times.
char *toString(const ReminderTime &time)
{
    // QCOMPARE finds this function by the type of its argument, which is why it stands outside the
    // unnamed namespace. The text shows milliseconds and the bracket adds the microseconds below
    // them, so two times that differ by less than a millisecond do not print alike.
    return QTest::toString(QStringLiteral("%1 (+%2 us)")
                               .arg(time.toDateTime(QTimeZone::utc()).toString(Qt::ISODateWithMs))
                               .arg(time.usecs % 1000));
}

// The slots share no state: each builds its own calculator for a named zone and passes "now" in as
// a value. Results therefore depend neither on the clock nor on the zone of the machine that runs
// the tests.
class TestReminderOccurrences : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheGrammar_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedUtc"); // empty: none
        // The expected text reaches down to milliseconds; this column holds the microseconds
        // beyond them, which the test adds before comparing.
        QTest::addColumn<int>("extraMicros");

        // 08:07 in Shanghai is eight hours ahead of UTC, so it is 00:07 on the same day. The rows
        // that use this constant are different spellings of that one instant.
        const QString shanghai0807 = QStringLiteral("2026-03-05T00:07:00.000Z");
        QTest::newRow("blank, no seconds") << kShanghai << "2026-03-05 08:07" << shanghai0807 << 0;
        QTest::newRow("T with seconds") << kShanghai << "2026-03-05T08:07:00" << shanghai0807 << 0;
        QTest::newRow("surrounding blanks") << kShanghai << "  2026-03-05T08:07:00 \t" << shanghai0807 << 0;
        QTest::newRow("basic form") << kShanghai << "20260305T080700" << shanghai0807 << 0;
        QTest::newRow("minutes without colon") << kShanghai << "2026-03-05T0807" << shanghai0807 << 0;
        QTest::newRow("hour only") << kShanghai << "2026-03-05 08"
                                   << "2026-03-05T00:00:00.000Z" << 0;
        // Local midnight on 5 March in Shanghai is 16:00 UTC on 4 March, so the UTC date is a day
        // earlier.
        QTest::newRow("date only is local midnight") << kShanghai << "2026-03-05"
                                                     << "2026-03-04T16:00:00.000Z" << 0;
        QTest::newRow("date without dashes") << kShanghai << "20260305"
                                             << "2026-03-04T16:00:00.000Z" << 0;
        QTest::newRow("fraction with full stop") << kShanghai << "2026-03-05T08:07:09.5"
                                                 << "2026-03-05T00:07:09.500Z" << 0;
        // Nine digits are cut after the sixth: 123 go into the milliseconds, 456 into the extra
        // microseconds, and 789 is dropped. Rounding would give 457.
        QTest::newRow("fraction with comma, cut to micros") << kShanghai << "2026-03-05T08:07:09,123456789"
                                                            << "2026-03-05T00:07:09.123Z" << 456;
        QTest::newRow("microseconds") << kShanghai << "2026-03-05T08:07:09.000123"
                                      << "2026-03-05T00:07:09.000Z" << 123;
        // A zone in the text wins over the calculator's own zone: 08:07 stays 08:07 UTC and is not
        // moved by Shanghai's eight hours.
        QTest::newRow("Z is that instant") << kShanghai << "2026-03-05T08:07:00Z"
                                           << "2026-03-05T08:07:00.000Z" << 0;
        QTest::newRow("blank before Z") << kShanghai << "2026-03-05T08:07:00 Z"
                                        << "2026-03-05T08:07:00.000Z" << 0;
        QTest::newRow("lower-case z") << kShanghai << "2026-03-05 08:07z"
                                      << "2026-03-05T08:07:00.000Z" << 0;
        QTest::newRow("offset with colon") << kShanghai << "2026-03-05T08:07:00+08:00" << shanghai0807 << 0;
        // A negative offset lies behind UTC, so it is added to get there: 08:07 plus 5:30 is
        // 13:37.
        QTest::newRow("negative offset without colon") << kShanghai << "2026-03-05T08:07:00-0530"
                                                       << "2026-03-05T13:37:00.000Z" << 0;
        QTest::newRow("hour offset after a blank") << kShanghai << "2026-03-05 08:07 +08" << shanghai0807 << 0;
        QTest::newRow("six-digit signed year") << kShanghai << "+002026-03-05T08:07:00Z"
                                               << "2026-03-05T08:07:00.000Z" << 0;
        QTest::newRow("leap day") << kShanghai << "2028-02-29 12:00"
                                  << "2028-02-29T04:00:00.000Z" << 0;
        // Berlin is one hour ahead of UTC in January and two in July, so 09:00 becomes 08:00 in
        // this row and 07:00 in the next.
        QTest::newRow("Berlin winter") << kBerlin << "2026-01-15 09:00"
                                       << "2026-01-15T08:00:00.000Z" << 0;
        QTest::newRow("Berlin summer") << kBerlin << "2026-07-15 09:00"
                                       << "2026-07-15T07:00:00.000Z" << 0;
        // Clocks go from 02:00 to 03:00 that night, so 02:30 does not exist. It is read with the
        // offset from before the change, which gives 01:30 UTC, or 03:30 on the Berlin clock.
        QTest::newRow("Berlin skipped hour moves on") << kBerlin << "2026-03-29 02:30"
                                                      << "2026-03-29T01:30:00.000Z" << 0;
        // 02:30 comes twice that night, at 00:30 UTC in summer time and at 01:30 UTC in winter
        // time. The earlier one is expected.
        QTest::newRow("Berlin repeated hour takes the first") << kBerlin << "2026-10-25 02:30"
                                                              << "2026-10-25T00:30:00.000Z" << 0;
        // The given offset settles the instant without the zone's rules, and it comes to the same
        // 01:30 UTC as the skipped hour above.
        QTest::newRow("Berlin offset given") << kBerlin << "2026-03-29T02:30:00+01:00"
                                             << "2026-03-29T01:30:00.000Z" << 0;

        // Dates and times that do not exist are refused and not rolled over: 31 April does not
        // become 1 May, and 24:00 does not become the next midnight. The whole text has to match,
        // so "Z garbage" fails in spite of its good beginning.
        for (const char *bad : {"",
                                "   ",
                                "2026/03/05 08:07",
                                "2026-3-5",
                                "26-03-05",
                                "2026-03-05T8:07",
                                "2026-13-05",
                                "2026-00-10",
                                "2026-02-29",
                                "2026-04-31",
                                "2026-03-05T24:00",
                                "2026-03-05T08:60",
                                "2026-03-05T08:07:61",
                                "2026-03-05T08:07:00+24:00",
                                "2026-03-05T08:07:00+08:00:00",
                                "2026-03-05T08:07:00.",
                                "2026-03-05X08:07",
                                "2026-03-05 08:07 CST",
                                "abc",
                                "2026-03-05T08:07:00Z garbage"})
            QTest::addRow("none: '%s'", bad) << kShanghai << QString::fromUtf8(bad) << QString() << 0;
    }

    void parsesTheGrammar()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, expectedUtc);
        QFETCH(int, extraMicros);
        const ReminderOccurrences calc{QTimeZone(zone)};
        const std::optional<ReminderTime> parsed = calc.parseDateTime(QStringView(text));
        // An empty expectation means that the parser must give nothing. Returning here keeps the
        // empty text away from utc(), whose assertion would stop on it.
        if (expectedUtc.isEmpty()) {
            QVERIFY2(!parsed, qPrintable(text));
            return;
        }
        QVERIFY2(parsed, qPrintable(text));
        // Compares whole microseconds. In the comma row that is the instant with 123 ms plus 456,
        // so a parser that kept milliseconds alone would fail.
        QCOMPARE(parsed->usecs, utc(expectedUtc).usecs + extraMicros);
    }

    void parsesJsonValuesByTheirText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("parses");
        QTest::newRow("text") << QJsonValue(QStringLiteral("2026-03-05 08:07")) << true;
        // The number turns into the text "20260305", which the grammar accepts as a date without
        // dashes. The next row has ".5" after it and matches nothing.
        QTest::newRow("integer reads as a basic date") << QJsonValue(20260305) << true;
        QTest::newRow("fraction") << QJsonValue(20260305.5) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        // A key missing from a record arrives as Undefined, so it must give no time, like a null.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("boolean") << QJsonValue(true) << false;
        QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}) << false;
    }

    void parsesJsonValuesByTheirText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, parses);
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        // Tests the overload for JSON values; only whether it parses is checked, since
        // parsesTheGrammar covers the resulting instants.
        QCOMPARE(calc.parseDateTime(value).has_value(), parses);
    }

    void buildsOccurrences_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("time"); // wall time in the zone
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("expected");

        // The "now" shared by many rows. It is a wall time in the row's own zone, like the time
        // and the expected texts.
        const QString now = QStringLiteral("2026-03-08 10:00:00");
        QTest::newRow("once ahead") << kShanghai << "2026-03-08 10:30:00"
                                    << "once" << now << QStringList{"2026-03-08 10:30:00"};
        // A reminder that is slightly late is still returned, and with its original time, not with
        // "now". Moving it to a time that can still fire is left to the candidates.
        QTest::newRow("once 90 s late keeps its own time") << kShanghai << "2026-03-08 09:58:30"
                                                           << "once" << now << QStringList{"2026-03-08 09:58:30"};
        // The two minutes of grace include their end: 120 s late is kept, and the next row shows
        // that 121 s gives an empty list.
        QTest::newRow("once exactly 120 s late") << kShanghai << "2026-03-08 09:58:00"
                                                 << "once" << now << QStringList{"2026-03-08 09:58:00"};
        QTest::newRow("once 121 s late") << kShanghai << "2026-03-08 09:57:59"
                                         << "once" << now << QStringList{};
        // At 10:00 on 8 March that day's 09:00 has passed, so the first of the 14 occurrences is
        // on 9 March.
        QTest::newRow("daily from last week")
            << kShanghai << "2026-03-01 09:00:00"
            << "daily" << now << elapsedSteps(kShanghai, QStringLiteral("2026-03-09 09:00:00"), 14, 86'400);
        // The repeat word is trimmed and compared without regard to case, so this row expects the
        // same list as the one above.
        QTest::newRow("daily written with a blank and capitals")
            << kShanghai << "2026-03-01 09:00:00"
            << " DAILY " << now << elapsedSteps(kShanghai, QStringLiteral("2026-03-09 09:00:00"), 14, 86'400);
        // A daily step is 86'400 seconds of elapsed time, not a calendar day. 09:00 in winter time
        // is 08:00 UTC, and 08:00 UTC is 10:00 on the Berlin clock from 29 March on.
        QTest::newRow("daily across the spring change moves the wall hour")
            << kBerlin << "2026-03-25 09:00:00"
            << "daily"
            << "2026-03-26 10:00:00"
            << QStringList{"2026-03-27 09:00:00", "2026-03-28 09:00:00", "2026-03-29 10:00:00", "2026-03-30 10:00:00",
                           "2026-03-31 10:00:00", "2026-04-01 10:00:00", "2026-04-02 10:00:00", "2026-04-03 10:00:00",
                           "2026-04-04 10:00:00", "2026-04-05 10:00:00", "2026-04-06 10:00:00", "2026-04-07 10:00:00",
                           "2026-04-08 10:00:00", "2026-04-09 10:00:00"};
        QTest::newRow("hourly") << kShanghai << "2026-03-07 23:15:00"
                                << "hourly" << now
                                << elapsedSteps(kShanghai, QStringLiteral("2026-03-08 10:15:00"), 12, 3'600);
        // 02:30 stands twice in the list because the clock shows it twice, one elapsed hour apart:
        // 00:30 UTC and 01:30 UTC.
        QTest::newRow("hourly across the autumn change")
            << kBerlin << "2026-10-25 00:30:00"
            << "hourly"
            << "2026-10-25 00:45:00"
            << QStringList{"2026-10-25 01:30:00", "2026-10-25 02:30:00", "2026-10-25 02:30:00", "2026-10-25 03:30:00",
                           "2026-10-25 04:30:00", "2026-10-25 05:30:00", "2026-10-25 06:30:00", "2026-10-25 07:30:00",
                           "2026-10-25 08:30:00", "2026-10-25 09:30:00", "2026-10-25 10:30:00", "2026-10-25 11:30:00"};
        // From 00:40:30 on 7 March to 10:00:00 on 8 March is 33 h 19 min 30 s, so step 2000 is the
        // first one after now, at 10:00:30. The search for a future time still reaches it.
        QTest::newRow("minutely just inside 2000 steps")
            << kShanghai << "2026-03-07 00:40:30"
            << "minutely" << now // 1999.5 minutes before
            << elapsedSteps(kShanghai, QStringLiteral("2026-03-08 10:00:30"), 12, 60);
        // Thirty seconds older than the row above: step 2000 falls exactly on now, which is not
        // later than now, and the result is empty. Fast repeats with a very old start are
        // therefore dropped, not caught up.
        QTest::newRow("minutely 2000 steps old") << kShanghai << "2026-03-07 00:40:00"
                                                 << "minutely" << now << QStringList{};
        // Counting weeks from 2 February gives 9, 16 and 23 February, 2 March and then 9 March,
        // the first one ahead.
        QTest::newRow("weekly") << kShanghai << "2026-02-02 07:00:00"
                                << "weekly" << now
                                << elapsedSteps(kShanghai, QStringLiteral("2026-03-09 07:00:00"), 8, 604'800);
        // Steps build on the previous occurrence and not on the first date. 31 January is clamped
        // to 28 February, and from then on the day stays 28, even in months that have 31 days.
        QTest::newRow("monthly from 31 January clamps and carries")
            << kShanghai << "2026-01-31 09:00:00"
            << "monthly"
            << "2026-02-10 00:00:00"
            << QStringList{"2026-02-28 09:00:00", "2026-03-28 09:00:00", "2026-04-28 09:00:00",
                           "2026-05-28 09:00:00", "2026-06-28 09:00:00", "2026-07-28 09:00:00"};
        // Monthly steps go by the calendar, so 09:00 stays 09:00 after the clock change on 29
        // March. The daily row for Berlin moves to 10:00 over the same date.
        QTest::newRow("monthly keeps the wall hour across the change")
            << kBerlin << "2026-01-31 09:00:00"
            << "monthly"
            << "2026-02-10 00:00:00"
            << QStringList{"2026-02-28 09:00:00", "2026-03-28 09:00:00", "2026-04-28 09:00:00",
                           "2026-05-28 09:00:00", "2026-06-28 09:00:00", "2026-07-28 09:00:00"};
        // The day 30 holds in December and January, and February then cuts it to 28. The year goes
        // up when the month passes December.
        QTest::newRow("monthly over the year end")
            << kShanghai << "2026-11-30 18:00:00"
            << "monthly"
            << "2026-12-01 00:00:00"
            << QStringList{"2026-12-30 18:00:00", "2027-01-30 18:00:00", "2027-02-28 18:00:00",
                           "2027-03-28 18:00:00", "2027-04-28 18:00:00", "2027-05-28 18:00:00"};
        // February 2028 has 29 days, so the clamp stops at 29 and that day is then carried on.
        QTest::newRow("monthly in a leap year")
            << kShanghai << "2027-12-31 08:00:00"
            << "monthly"
            << "2028-01-01 00:00:00"
            << QStringList{"2028-01-31 08:00:00", "2028-02-29 08:00:00", "2028-03-29 08:00:00",
                           "2028-04-29 08:00:00", "2028-05-29 08:00:00", "2028-06-29 08:00:00"};
        // A start that is still ahead is itself the first of the six occurrences; no step is taken
        // before it.
        QTest::newRow("monthly first still ahead")
            << kShanghai << "2026-03-15 08:00:00"
            << "monthly" << now << QStringList{"2026-03-15 08:00:00", "2026-04-15 08:00:00", "2026-05-15 08:00:00",
                                               "2026-06-15 08:00:00", "2026-07-15 08:00:00", "2026-08-15 08:00:00"};
        // 29 February 2028 steps to 28 February 2029, and 2030 follows from there. As with months,
        // the lower day is carried.
        QTest::newRow("yearly on 29 February")
            << kShanghai << "2028-02-29 10:00:00"
            << "yearly"
            << "2027-06-01 00:00:00"
            << QStringList{"2028-02-29 10:00:00", "2029-02-28 10:00:00", "2030-02-28 10:00:00"};
        // The occurrence of 2026 was on 10 May, before this "now" of 1 June, so the list begins in
        // 2027.
        QTest::newRow("yearly from years ago")
            << kShanghai << "2020-05-10 06:00:00"
            << "yearly"
            << "2026-06-01 00:00:00"
            << QStringList{"2027-05-10 06:00:00", "2028-05-10 06:00:00", "2029-05-10 06:00:00"};
        // On 28 March 2027 the Berlin clock skips 02:30 and the occurrence moves to 03:30. The
        // years after it are back at 02:30, so a moved hour is not carried on, in contrast to a
        // clamped day.
        QTest::newRow("yearly through a skipped hour moves that one only")
            << kBerlin << "2026-03-28 02:30:00"
            << "yearly"
            << "2026-03-28 03:00:00"
            << QStringList{"2027-03-28 03:30:00", "2028-03-28 02:30:00", "2029-03-28 02:30:00"};
        QTest::newRow("unknown word ahead") << kShanghai << "2026-03-09 08:00:00"
                                            << "fortnightly" << now << QStringList{"2026-03-09 08:00:00"};
        // Thirty seconds late would be fine for "once". An unknown word also yields a single
        // occurrence, but it has to be ahead of now.
        QTest::newRow("unknown word just late gets no grace") << kShanghai << "2026-03-08 09:59:30"
                                                              << "fortnightly" << now << QStringList{};
        // One second ahead is enough for the start to count as the first occurrence.
        QTest::newRow("daily ahead starts at its own time")
            << kShanghai << "2026-03-08 10:00:01"
            << "daily" << now << elapsedSteps(kShanghai, QStringLiteral("2026-03-08 10:00:01"), 14, 86'400);
    }

    void buildsOccurrences()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        QFETCH(QString, repeat);
        QFETCH(QString, now);
        QFETCH(QStringList, expected);
        const ReminderOccurrences calc{QTimeZone(zone)};
        const std::vector<ReminderTime> occurrences = calc.buildOccurrences(wall(zone, time), repeat, wall(zone, now));
        // Wall texts make a failure easy to read but cannot tell the two 02:30 of the autumn
        // change apart. The loop below compares the instants themselves and so rejects duplicates
        // and a wrong order.
        QCOMPARE(wallTexts(zone, occurrences), expected);
        QCOMPARE(qsizetype(occurrences.size()), expected.size());
        // Each comes after the one before it.
        for (std::size_t i = 1; i < occurrences.size(); ++i)
            QVERIFY(occurrences[i] > occurrences[i - 1]);
    }

    // Tests one step on its own, without a "now", so neither the grace nor the search for a future
    // time plays a part.
    void stepsAndClamps_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("next"); // empty: none
        QTest::newRow("minutely") << "2026-03-05 08:07:00"
                                  << "minutely"
                                  << "2026-03-05 08:08:00";
        QTest::newRow("weekly over the month end") << "2026-03-30 08:00:00"
                                                   << "weekly"
                                                   << "2026-04-06 08:00:00";
        QTest::newRow("monthly 31 March to 30 April") << "2026-03-31 08:00:00"
                                                      << "monthly"
                                                      << "2026-04-30 08:00:00";
        QTest::newRow("monthly December to January") << "2026-12-15 08:00:00"
                                                     << "monthly"
                                                     << "2027-01-15 08:00:00";
        // 2100 divides by 100 but not by 400, so it has no 29 February and the clamp gives 28.
        QTest::newRow("monthly 30 January 2100, no leap day") << "2100-01-30 08:00:00"
                                                              << "monthly"
                                                              << "2100-02-28 08:00:00";
        // 2000 divides by 400 and is a leap year, so 29 January keeps its day in February.
        QTest::newRow("monthly 29 January 2000, leap day") << "2000-01-29 08:00:00"
                                                           << "monthly"
                                                           << "2000-02-29 08:00:00";
        QTest::newRow("yearly leap day") << "2024-02-29 08:00:00"
                                         << "yearly"
                                         << "2025-02-28 08:00:00";
        // A repeat type without a step gives no value, and the unknown word below behaves alike.
        QTest::newRow("once has no next") << "2026-03-05 08:07:00"
                                          << "once"
                                          << "";
        QTest::newRow("unknown has no next") << "2026-03-05 08:07:00"
                                             << "sometimes"
                                             << "";
    }

    void stepsAndClamps()
    {
        QFETCH(QString, time);
        QFETCH(QString, repeat);
        QFETCH(QString, next);
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const std::optional<ReminderTime> stepped = calc.nextOccurrence(wall(kShanghai, time), repeat);
        // An empty expectation means no next occurrence; the return keeps the code from reading
        // the empty optional further down.
        if (next.isEmpty()) {
            QVERIFY(!stepped);
            return;
        }
        QVERIFY(stepped);
        QCOMPARE(wallText(kShanghai, *stepped), next);
    }

    void calendarStepsDropSubSeconds()
    {
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime time = utc(QStringLiteral("2026-03-05T00:07:09.250Z"));
        // The time now ends in .250017 s. Monthly and yearly steps must come back with .000, since
        // they are rebuilt from calendar fields down to the second, while the hourly step keeps
        // the full fraction.
        const ReminderTime withMicros{time.usecs + 17};
        QCOMPARE(calc.addMonths(withMicros).usecs, utc(QStringLiteral("2026-04-05T00:07:09.000Z")).usecs);
        QCOMPARE(calc.addYears(withMicros).usecs, utc(QStringLiteral("2027-03-05T00:07:09.000Z")).usecs);
        // Fixed steps keep them: they are elapsed time.
        QCOMPARE(calc.nextOccurrence(withMicros, u"hourly")->usecs, withMicros.usecs + 3'600'000'000LL);
    }

    void clampsDays_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("clamped");
        QTest::newRow("January keeps 31") << 2026 << 1 << 31 << 31;
        QTest::newRow("April") << 2026 << 4 << 31 << 30;
        QTest::newRow("February") << 2026 << 2 << 31 << 28;
        // The day 30 is beyond even a leap February and comes down to 29, not to 28.
        QTest::newRow("February of a leap year") << 2028 << 2 << 30 << 29;
        QTest::newRow("2100 is no leap year") << 2100 << 2 << 29 << 28;
        QTest::newRow("2000 is a leap year") << 2000 << 2 << 29 << 29;
        // Clamping only lowers a day that is too large. A day that fits the month is returned as
        // it is.
        QTest::newRow("a short day stays") << 2026 << 2 << 5 << 5;
    }

    void clampsDays()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, clamped);
        // The function is static: a month's length depends on year and month alone, so no zone is
        // needed.
        QCOMPARE(ReminderOccurrences::clampDay(year, month, day), clamped);
    }

    // These counts are the lengths of the lists in buildsOccurrences: for example, 14 daily and 6
    // monthly occurrences. Changing a count changes the expected lists there as well.
    void countsPerSync_data()
    {
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("count");
        QTest::newRow("once") << "once" << 1;
        QTest::newRow("minutely") << "minutely" << 12;
        QTest::newRow("hourly") << "Hourly" << 12;
        QTest::newRow("daily") << "daily " << 14;
        QTest::newRow("weekly") << "weekly" << 8;
        QTest::newRow("monthly") << "MONTHLY" << 6;
        QTest::newRow("yearly") << "yearly" << 3;
        // A word that is not known counts as one occurrence, the same as "once".
        QTest::newRow("other") << "biweekly" << 1;
        // Beyond ASCII a text is lower-cased as Qt does: the Kelvin sign becomes "k".
        QTest::newRow("Kelvin sign") << QStringLiteral("WEE\u212ALY") << 8;
        // The full-width letter has a lower-case form of its own, which is not the ASCII "d". The
        // word is therefore unknown and counts 1.
        QTest::newRow("full-width letters") << QStringLiteral("\uFF24AILY") << 1;
        // Trimming also covers the no-break space, not just the ASCII blank, so the word is
        // recognised.
        QTest::newRow("no-break space around") << QStringLiteral("\u00A0daily\u00A0") << 14;
        // The whole word has to match: "dail" and "dailyy" both fall back to 1.
        QTest::newRow("prefix of a word") << "dail" << 1;
        QTest::newRow("word and more") << "dailyy" << 1;
    }

    void countsPerSync()
    {
        QFETCH(QString, repeat);
        QFETCH(int, count);
        QCOMPARE(ReminderOccurrences::occurrencesPerSync(repeat), count);
    }

    void buildsNotificationIds_data()
    {
        QTest::addColumn<qint64>("reminderId");
        QTest::addColumn<QString>("utcTime");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("isoText");
        QTest::addColumn<qint64>("notificationId");
        // Expected hashes worked out apart from this code.
        QTest::newRow("reminder 42 at 08:07 Shanghai")
            << qint64(42) << "2026-03-05T00:07:00.000Z" << 0 << "2026-03-05T08:07:00.000" << qint64(1470732671);
        // The text gets six fraction digits once there are microseconds, 123 ms and 456 us giving
        // ".123456", but three when there are none. That length is part of the hashed text, so a
        // change of format would change existing ids.
        QTest::newRow("microseconds are part of it")
            << qint64(42) << "2026-03-05T00:07:00.123Z" << 456 << "2026-03-05T08:07:00.123456" << qint64(1666232500);
        // The reminder is the same and just the date differs, so each occurrence of a repeating
        // reminder can have a notification of its own.
        QTest::newRow("the next day differs")
            << qint64(42) << "2026-03-06T00:07:00.000Z" << 0 << "2026-03-06T08:07:00.000" << qint64(965174046);
        // For this id and time the hash is 0, and the reminder id stands in for it. The id is
        // larger than a signed 32-bit number can hold, so it also shows that the value is not cut
        // on the way.
        QTest::newRow("a zero hash gives the reminder id")
            << qint64(3270495975) << "2026-03-05T00:07:00.000Z" << 0 << "2026-03-05T08:07:00.000" << qint64(3270495975);
    }

    void buildsNotificationIds()
    {
        QFETCH(qint64, reminderId);
        QFETCH(QString, utcTime);
        QFETCH(int, micros);
        QFETCH(QString, isoText);
        QFETCH(qint64, notificationId);
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime time{utc(utcTime).usecs + micros};
        // Checked before the id: the text goes into the hash, so a fault in the format is reported
        // here as readable text and not as two unlike numbers below.
        QCOMPARE(calc.isoText(time), isoText);
        QCOMPARE(calc.buildNotificationId(reminderId, time), notificationId);
        // Another calculator, as on another run, agrees.
        QCOMPARE(ReminderOccurrences(QTimeZone(kShanghai)).buildNotificationId(reminderId, time), notificationId);
    }

    void hashesInUnsignedArithmetic()
    {
        // An empty text leaves the hash at 0, the value that the id functions replace by a
        // fallback.
        QCOMPARE(ReminderOccurrences::hashText(u""), 0u);
        // A text long enough to overflow 32 bits many times; a surrogate pair counts as two units.
        QCOMPARE(ReminderOccurrences::hashText(u"reminder:😀"), 1455487339u);
        QCOMPARE(ReminderOccurrences::hashText(u"reminder:7:2026-03-29T10:00:00.000"), 6340452u);
    }

    void writesIsoYears_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("dateText");
        // The ISO form pads the year to four digits, while formatDateTime writes the bare number,
        // "987". Payload texts and hashed texts therefore differ for such years.
        QTest::newRow("four digits") << "0987-01-02 03:04:05"
                                     << "0987-01-02T03:04:05.000"
                                     << "987-01-02 03:04:05";
        // Years beyond four digits take a sign and six digits in the ISO form; the other form has
        // neither the sign nor the leading zero.
        QTest::newRow("six with a sign") << "+012345-01-02 03:04:05"
                                         << "+012345-01-02T03:04:05.000"
                                         << "12345-01-02 03:04:05";
        QTest::newRow("negative") << "-000044-03-15 12:00:00"
                                  << "-000044-03-15T12:00:00.000"
                                  << "-44-03-15 12:00:00";
    }

    void writesIsoYears()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        QFETCH(QString, dateText);
        // UTC has no historical offsets, so a year such as 987 reads back with the same clock
        // time.
        const ReminderOccurrences calc{QTimeZone(QByteArray("UTC"))};
        // The text is parsed first and then written in both forms, so the row also shows that the
        // parser accepts signed years.
        const std::optional<ReminderTime> time = calc.parseDateTime(QStringView(text));
        QVERIFY(time);
        QCOMPARE(calc.isoText(*time), iso);
        QCOMPARE(calc.formatDateTime(*time), dateText);
    }

    void buildsContentBasedIds()
    {
        // This id serves reminders without an id of their own. It comes from the text and the
        // time, so the same reminder found again gets the same number.
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime time = wall(kShanghai, QStringLiteral("2026-03-05 08:07:00"));
        QCOMPARE(calc.buildContentBasedReminderId(QStringLiteral("开会"), time), qint64(1245687563));
        // Blanks and the line break around the text are trimmed before hashing and give the same
        // id as the line above.
        QCOMPARE(calc.buildContentBasedReminderId(QStringLiteral("  开会\n"), time), qint64(1245687563));
        // One more character, or one minute later in the line below, must change the id. Otherwise
        // two different reminders would share their notifications.
        QVERIFY(calc.buildContentBasedReminderId(QStringLiteral("开会!"), time) != 1245687563);
        QVERIFY(calc.buildContentBasedReminderId(QStringLiteral("开会"), time.addSecs(60)) != 1245687563);
    }

    void contentBasedIdOfZeroHashIsTheSeconds()
    {
        // "detected:4751271628:2026-03-05T08:07:00.000" hashes to 0 (found by search).
        const QString content = QStringLiteral("4751271628");
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime time = wall(kShanghai, QStringLiteral("2026-03-05 08:07:00"));
        // The number to replace a zero hash is the reminder's time in whole seconds since the
        // epoch, since there is no reminder id to fall back on as in buildNotificationId.
        QCOMPARE(calc.buildContentBasedReminderId(content, time), time.usecs / 1'000'000);
        // With the blanks left in, the hashed text would no longer be the one that gives 0, so
        // this also shows that trimming comes first.
        QCOMPARE(calc.buildContentBasedReminderId(QStringLiteral(" 4751271628 "), time), time.usecs / 1'000'000);
    }

    void writesServerPayloads_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("payload");
        // Several fields are normalised: "Daily " becomes "daily", the text "1" becomes the number
        // 1, and the time gains its seconds. A friend's reminder with a name gets a title that
        // includes it. Key order is part of the comparison.
        QTest::newRow("a friend's daily reminder")
            << QByteArray(R"({"id":42,"content":"喝水","remind_time":"2026-03-05 08:07","repeat_type":"Daily ",)"
                          R"("status":"active","is_friend_reminder":"1","creator_name":"小王"})")
            << QByteArray(R"({"type":"reminder","id":42,"content":"喝水","remind_time":"2026-03-05 08:07:00",)"
                          R"("original_remind_time":"2026-03-05 08:07:00","repeat_type":"daily",)"
                          R"("is_friend_reminder":1,"creator_name":"小王","title":"📢 来自 小王 的提醒"})");
        // The id arrives as text and leaves as a number, "message" stands in for the absent
        // content, and the missing fields get "once", 0 and an empty name.
        QTest::newRow("id as text, message instead of content, no repeat type")
            << QByteArray(R"({"id":"7","message":"交报告","remind_time":"2026-03-05T08:07:00"})")
            << QByteArray(R"({"type":"reminder","id":7,"content":"交报告","remind_time":"2026-03-05 08:07:00",)"
                          R"("original_remind_time":"2026-03-05 08:07:00","repeat_type":"once",)"
                          R"("is_friend_reminder":0,"creator_name":"","title":"📢 任务提醒"})");
        // A null content without a message leads to the default text. The friend flag stays 1, but
        // the title needs a name and falls back to the general one.
        QTest::newRow("nothing to say, friend without a name")
            << QByteArray(R"({"id":8,"content":null,"remind_time":"2026-03-05 08:07","is_friend_reminder":1})")
            << QByteArray(R"({"type":"reminder","id":8,"content":"您有一个提醒","remind_time":"2026-03-05 08:07:00",)"
                          R"("original_remind_time":"2026-03-05 08:07:00","repeat_type":"once",)"
                          R"("is_friend_reminder":1,"creator_name":"","title":"📢 任务提醒"})");
        // 00:07 UTC is written as 08:07, the wall time in the calculator's zone. The flag "yes"
        // does not count as set and is written as 0.
        QTest::newRow("a server time in UTC shows local time")
            << QByteArray(R"({"id":9,"content":"x","remind_time":"2026-03-05T00:07:00Z","is_friend_reminder":"yes"})")
            << QByteArray(R"({"type":"reminder","id":9,"content":"x","remind_time":"2026-03-05 08:07:00",)"
                          R"("original_remind_time":"2026-03-05 08:07:00","repeat_type":"once",)"
                          R"("is_friend_reminder":0,"creator_name":"","title":"📢 任务提醒"})");
        // Weekly from 26 February reaches 5 March at 08:07. remind_time holds that occurrence, and
        // original_remind_time holds the start of the series.
        QTest::newRow("a later occurrence keeps the original")
            << QByteArray(R"({"id":10,"content":"周会","remind_time":"2026-02-26 08:07:00","repeat_type":"weekly"})")
            << QByteArray(R"({"type":"reminder","id":10,"content":"周会","remind_time":"2026-03-05 08:07:00",)"
                          R"("original_remind_time":"2026-02-26 08:07:00","repeat_type":"weekly",)"
                          R"("is_friend_reminder":0,"creator_name":"","title":"📢 任务提醒"})");
    }

    void writesServerPayloads()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, payload);
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        // Seven minutes before the due time shared by the rows, so that 5 March is the first
        // occurrence for single and weekly reminders alike.
        const ReminderTime now = wall(kShanghai, QStringLiteral("2026-03-05 08:00:00"));
        const std::vector<ReminderCandidate> candidates = calc.serverRecordCandidates(json(record), now);
        // Guards the front() calls below, which must not be used on an empty vector.
        QVERIFY(!candidates.empty());
        QCOMPARE(candidates.front().payload.toJson(), payload);
        const ReminderTime due = wall(kShanghai, QStringLiteral("2026-03-05 08:07:00"));
        // The records differ in how they write their time, yet each has to come out at this same
        // instant.
        QCOMPARE(candidates.front().time, due);
        QCOMPARE(candidates.front().notificationId, calc.buildNotificationId(candidates.front().reminderId, due));
    }

    void aZonedServerTimeFiresAtItsInstant()
    {
        // 00:07 UTC is 08:07 in Shanghai; as a local time it would fire 8 hours late.
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime now = utc(QStringLiteral("2026-03-05T00:00:00.000Z"));
        const auto zoned = calc.serverRecordCandidates(json(R"({"id":5,"remind_time":"2026-03-05T00:07:00Z"})"), now);
        const auto local = calc.serverRecordCandidates(json(R"({"id":5,"remind_time":"2026-03-05 08:07:00"})"), now);
        QCOMPARE(zoned.size(), std::size_t(1));
        QCOMPARE(zoned.front().time, utc(QStringLiteral("2026-03-05T00:07:00.000Z")));
        // The same instant gives the same id and payload whichever way the server writes it, so a
        // change of notation between two syncs does not lead to a second notification.
        QCOMPARE(zoned.front().notificationId, local.front().notificationId);
        QCOMPARE(zoned.front().payload.toJson(), local.front().payload.toJson());
    }

    void skipsUnusableRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("used");
        QTest::newRow("plain") << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00"})") << true;
        // The status filter looks for words that mark a reminder as finished or switched off.
        // "active" holds none of them, and neither do a null or a blank status, so such records
        // are used.
        QTest::newRow("status active") << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00","status":"active"})")
                                       << true;
        QTest::newRow("status null") << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00","status":null})")
                                     << true;
        QTest::newRow("status blank") << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00","status":"  "})")
                                      << true;
        QTest::newRow("status in full-width letters")
            << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00","status":"\uFF24ONE"})") << true;
        // "don" is just the beginning of the word; the filter needs the full word inside the
        // status.
        QTest::newRow("status a part of a word")
            << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00","status":"don"})") << true;
        // The words are found anywhere in the status and in either case, so "not done yet" and
        // "user inactive" are skipped as well. The literal with the byte escapes is split before
        // "done" because a hex escape takes in every hex digit that follows, and "d" is one.
        for (const char *status :
             {"已完成", " COMPLETED ", "Done", "inactive", "停用", "完成了", "not done yet", "user inactive",
              "\xE2\x84\xAA"
              "done",
              "任务Done", "INACTIVE\xE3\x80\x80"}) {
            // The status goes between the quotes unescaped, so a new entry in the list must not
            // contain a quote or a backslash; json() would otherwise stop on the record.
            QTest::addRow("status '%s'", status)
                << QByteArray(R"({"id":1,"remind_time":"2026-03-06 08:00","status":")") + status + "\"}" << false;
        }
        // A text id is trimmed and read as a decimal number. The rows below show what is refused:
        // letters, and a number with a fraction.
        QTest::newRow("id as decimal text") << QByteArray(R"({"id":" 12 ","remind_time":"2026-03-06 08:00"})") << true;
        QTest::newRow("id of letters") << QByteArray(R"({"id":"abc","remind_time":"2026-03-06 08:00"})") << false;
        QTest::newRow("id with a fraction") << QByteArray(R"({"id":1.5,"remind_time":"2026-03-06 08:00"})") << false;
        // A record that has just "reminder_id" is not used: the schedule reads "id".
        QTest::newRow("no id") << QByteArray(R"({"reminder_id":1,"remind_time":"2026-03-06 08:00"})") << false;
        QTest::newRow("no time") << QByteArray(R"({"id":1})") << false;
        QTest::newRow("slashed time") << QByteArray(R"({"id":1,"remind_time":"2026/03/06 08:00"})") << false;
        // Without a repeat type the record counts as "once", and four days late is far beyond the
        // two minutes of grace.
        QTest::newRow("long past") << QByteArray(R"({"id":1,"remind_time":"2026-03-01 08:00"})") << false;
    }

    void skipsUnusableRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, used);
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime now = wall(kShanghai, QStringLiteral("2026-03-05 08:00:00"));
        // A skipped record gives an empty vector and not an error, so one bad record does not hold
        // up the others.
        QCOMPARE(!calc.serverRecordCandidates(json(record), now).empty(), used);
    }

    void justMissedReminderKeepsItsIdAcrossSyncs()
    {
        const ReminderOccurrences calc{QTimeZone(kBerlin)};
        // There is no repeat_type, so the reminder counts as "once" and the grace of 120 seconds
        // applies to it.
        const QJsonObject record = json(R"({"id":77,"content":"吃药","remind_time":"2026-03-05 08:00:00"})");
        const ReminderTime due = wall(kBerlin, QStringLiteral("2026-03-05 08:00:00"));

        // 90 seconds late is inside the grace. The candidate therefore has two times: the one to
        // fire at, a second after the sync, and the occurrence, which stays at 08:00:00.
        const ReminderTime firstSync = due.addSecs(90);
        const auto first = calc.serverRecordCandidates(record, firstSync);
        QCOMPARE(first.size(), std::size_t(1));
        QCOMPARE(first.front().time, firstSync.addSecs(1)); // fires at once
        QCOMPARE(first.front().occurrence, due);
        // The id comes from the due time and not from the moment of firing. If it were taken from
        // the latter, each sync would make a new id and the user would be notified again.
        QCOMPARE(first.front().notificationId, calc.buildNotificationId(77, due));

        // A second sync still inside the grace window wants the same notification.
        const ReminderTime secondSync = due.addSecs(115);
        // 115 seconds late is still inside the grace, but the time to fire is now 25 seconds later
        // than in the first sync. Id and payload must be equal all the same.
        const auto second = calc.serverRecordCandidates(record, secondSync);
        QCOMPARE(second.size(), std::size_t(1));
        QCOMPARE(second.front().notificationId, first.front().notificationId);
        QCOMPARE(second.front().payload.toJson(), first.front().payload.toJson());
        // The payload shows when the reminder was due, not when it fires.
        QCOMPARE(QString::fromUtf8(second.front().payload.find(QStringLiteral("remind_time"))->toJson()),
                 QStringLiteral("\"2026-03-05 08:00:00\""));
        // The schedule call takes the instant again when it is made.
        QCOMPARE(ReminderOccurrences::deliveryTime(second.front().occurrence, secondSync.addSecs(3)),
                 secondSync.addSecs(4));
        // An occurrence that is still ahead, here 600 against 115 seconds after the due time, is
        // returned unchanged; only one that has passed is moved to a second after now.
        QCOMPARE(ReminderOccurrences::deliveryTime(due.addSecs(600), secondSync), due.addSecs(600));
    }

    void buildsDetectedCandidates()
    {
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        const ReminderTime now = wall(kShanghai, QStringLiteral("2026-03-05 08:00:00"));
        // The blanks around the text are deliberate: the checks below expect them to be ignored
        // for the id but kept in the payload.
        DetectedReminder noId{QStringLiteral("  开会 "), QStringLiteral("2026-03-05 08:07"), std::nullopt,
                              std::nullopt};
        const auto candidates = calc.detectedReminderCandidates(noId, now);
        QCOMPARE(candidates.size(), std::size_t(1));
        // Worked out from the trimmed text, so it matches only if the candidate's id was made
        // without the blanks.
        const qint64 contentId = calc.buildContentBasedReminderId(QStringLiteral("开会"), candidates.front().time);
        QCOMPARE(candidates.front().reminderId, contentId);
        QCOMPARE(candidates.front().notificationId, calc.buildNotificationId(contentId, candidates.front().time));
        // The payload says "id":null although the candidate has a reminder id: the id made from
        // the content stays inside the schedule and is not presented as one from the server.
        QCOMPARE(candidates.front().payload.toJson(),
                 QByteArray(R"({"type":"reminder","id":null,"content":"  开会 ","remind_time":"2026-03-05 08:07:00",)"
                            R"("original_remind_time":"2026-03-05 08:07:00","repeat_type":"once",)"
                            R"("is_friend_reminder":0,"creator_name":"","title":"📢 任务提醒"})"));

        // Starts on 4 March at 07:00. At 08:00 on 5 March that day's occurrence has passed, so the
        // first of the 14 is on 6 March.
        DetectedReminder withId{QStringLiteral("跑步"), QStringLiteral("2026-03-04T07:00:00"), QStringLiteral(" Daily"),
                                31};
        const auto daily = calc.detectedReminderCandidates(withId, now);
        QCOMPARE(daily.size(), std::size_t(14));
        QCOMPARE(daily.front().reminderId, qint64(31));
        QCOMPARE(wallText(kShanghai, daily.front().time), QStringLiteral("2026-03-06 07:00:00"));
        // A given id is used as it is and appears in the payload as a number.
        QCOMPARE(daily.front().payload.find(QStringLiteral("id"))->toJson(), QByteArray("31"));
        QCOMPARE(daily.front().payload.find(QStringLiteral("repeat_type"))->toJson(), QByteArray("\"daily\""));

        // A time in words does not fit the grammar and gives no candidates, without an error.
        DetectedReminder unreadable{QStringLiteral("x"), QStringLiteral("明天"), std::nullopt, std::nullopt};
        QVERIFY(calc.detectedReminderCandidates(unreadable, now).empty());
    }

    void turnsTrackedEntriesBackIntoCandidates()
    {
        const ReminderOccurrences calc{QTimeZone(kShanghai)};
        // Stored entries may hold their id as text; the candidate gets the number 42, while its
        // payload must stay exactly as stored.
        const OrderedJson withId = OrderedJson::object({{QStringLiteral("type"), "reminder"},
                                                        {QStringLiteral("id"), "42"},
                                                        {QStringLiteral("remind_time"), "2026-03-05 08:07:00"},
                                                        {QStringLiteral("content"), "a"}});
        const OrderedJson withoutId = OrderedJson::object(
            {{QStringLiteral("id"), nullptr}, {QStringLiteral("remind_time"), "2026-03-06 09:00:00"}});
        const OrderedJson noTime =
            OrderedJson::object({{QStringLiteral("id"), 5}, {QStringLiteral("remind_time"), "soon"}});
        // Pairs of notification id and stored payload. The entry in the middle has a time that
        // cannot be parsed and is left out, which also shows that the rest keeps its order.
        const auto candidates = calc.trackedToCandidates({{1001, withId}, {1002, noTime}, {1003, withoutId}});
        QCOMPARE(candidates.size(), std::size_t(2));
        QCOMPARE(candidates[0].reminderId, qint64(42));
        // The stored notification id is taken over and not worked out again, so the candidate
        // still refers to the notification that was scheduled under it.
        QCOMPARE(candidates[0].notificationId, qint64(1001));
        QCOMPARE(candidates[0].time, wall(kShanghai, QStringLiteral("2026-03-05 08:07:00")));
        QCOMPARE(candidates[0].payload.toJson(), withId.toJson());
        // The payload's id is null, so the notification id serves as the reminder id as well.
        QCOMPARE(candidates[1].reminderId, qint64(1003));
        QCOMPARE(candidates[1].notificationId, qint64(1003));
    }

    void selectsTheEarliest()
    {
        // 61 candidates: the latest goes; ties order by reminder id, then notification id.
        std::vector<ReminderCandidate> candidates;
        const ReminderTime base = utc(QStringLiteral("2026-03-05T00:00:00.000Z"));
        // Added from the latest to the earliest, so a selection that merely kept the input order
        // would fail. Candidate i has reminder id 100 + i and comes i minutes after the base time.
        for (int i = 60; i >= 0; --i)
            candidates.push_back(
                ReminderCandidate{100 + i, 5000 + i, base.addSecs(60 * i), OrderedJson(i), base.addSecs(60 * i)});
        // Both extra candidates share the base time and the reminder id 7, so the notification id
        // decides: 8 comes before 9, although 9 is added first.
        candidates.push_back(ReminderCandidate{7, 9, base, OrderedJson("tie b"), base});
        candidates.push_back(ReminderCandidate{7, 8, base, OrderedJson("tie a"), base});
        const CandidateSelection selection = ReminderOccurrences::selectEarliest(candidates);
        // The count is what was offered, 61 from the loop and 2 ties, not what was kept. The
        // default limit keeps 60 of them.
        QCOMPARE(selection.candidateCount, qsizetype(63));
        QCOMPARE(selection.candidates.size(), std::size_t(60));
        QCOMPARE(selection.candidates[0].payload.toJson(), QByteArray("\"tie a\""));
        QCOMPARE(selection.candidates[1].payload.toJson(), QByteArray("\"tie b\""));
        // This one is at the base time too, but its reminder id 100 places it behind the two with
        // id 7.
        QCOMPARE(selection.candidates[2].reminderId, qint64(100));
        // From place 2 on, the id is the place plus 98, so place 59 holds 157. The three latest,
        // 158 to 160, are dropped.
        QCOMPARE(selection.candidates[59].reminderId, qint64(157));

        // A limit of 0 keeps nothing, and the next line shows that a limit above the number of
        // candidates keeps them all.
        QCOMPARE(ReminderOccurrences::selectEarliest(candidates, 0).candidates.size(), std::size_t(0));
        QCOMPARE(ReminderOccurrences::selectEarliest(candidates, 500).candidates.size(), std::size_t(63));
    }

    void streamedSelectionMatchesTheFullOne_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("limit");
        QTest::newRow("Shanghai, 60") << kShanghai << 60;
        QTest::newRow("Berlin, 60") << kBerlin << 60;
        QTest::newRow("Berlin, 1") << kBerlin << 1;
        // The two extremes, a limit of 0 and one that no set of these records reaches, are where a
        // selection that holds a bounded number of candidates is most likely to go wrong.
        QTest::newRow("none kept") << kShanghai << 0;
        QTest::newRow("more than there are") << kShanghai << 100'000;
    }

    // earliestServerCandidates has to give the same result as building all the candidates and then
    // calling selectEarliest. The slow way serves as the reference here.
    void streamedSelectionMatchesTheFullOne()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, limit);
        const ReminderOccurrences calc{QTimeZone(zone)};
        // Four days before the Berlin clock change, so many of the repeats cross it.
        const ReminderTime now = wall(zone, QStringLiteral("2026-03-25 12:00:00"));
        // The seed is fixed, so the same records come up on each run and a failure can be
        // repeated.
        QRandomGenerator random(20260325);
        // Includes the unknown word "never" and a spelling with capitals and a blank, so that
        // those paths take part in the comparison as well.
        const QStringList repeats{"once",    "minutely", "hourly", "daily", "weekly",
                                  "monthly", "yearly",   "never",  "DAILY "};
        QList<QJsonObject> records;
        for (int i = 0; i < 800; ++i) {
            // Times from 60 days back to 30 days ahead, many on the same minute so ties happen.
            const qint64 offsetMinutes = qint64(random.bounded(90 * 24 * 60)) - 60 * 24 * 60;
            // Every third record stays on a whole minute, and the others move up to 59 seconds
            // earlier. The first kind can meet at the same instant, which puts the order of ties
            // to the test.
            const ReminderTime time = now.addSecs(offsetMinutes * 60 - (i % 3 == 0 ? 0 : random.bounded(60)));
            // Ids repeat after 400 of the 800 records, so two records share each id, and every
            // seventh record has its id as text.
            QJsonObject record{
                {QStringLiteral("id"), i % 7 == 0 ? QJsonValue(QString::number(i % 400)) : QJsonValue(i % 400)},
                {QStringLiteral("content"), QStringLiteral("提醒 %1").arg(i)},
                {QStringLiteral("remind_time"), calc.formatDateTime(time)},
                {QStringLiteral("repeat_type"), repeats.at(random.bounded(int(repeats.size())))}};
            // These 16 records must be skipped by both ways, otherwise the candidate counts below
            // would differ.
            if (i % 50 == 0)
                record.insert(QStringLiteral("status"), QStringLiteral("completed"));
            if (i % 11 == 0)
                record.insert(QStringLiteral("is_friend_reminder"), 1);
            records << record;
        }
        // The reference: each record's candidates go into one vector, with nothing dropped before
        // the selection.
        std::vector<ReminderCandidate> all;
        for (const QJsonObject &record : records) {
            for (ReminderCandidate &c : calc.serverRecordCandidates(record, now))
                all.push_back(std::move(c));
        }
        const CandidateSelection full = ReminderOccurrences::selectEarliest(all, limit);
        const CandidateSelection streamed = calc.earliestServerCandidates(records, now, limit);
        // The streamed way must count the candidates it does not keep as well. With a limit of 0
        // it still has to report the full number.
        QCOMPARE(streamed.candidateCount, qsizetype(all.size()));
        // Has to hold before the loop, which uses the indexes of one vector to read the other.
        QCOMPARE(streamed.candidates.size(), full.candidates.size());
        for (std::size_t i = 0; i < full.candidates.size(); ++i) {
            QCOMPARE(streamed.candidates[i].reminderId, full.candidates[i].reminderId);
            QCOMPARE(streamed.candidates[i].notificationId, full.candidates[i].notificationId);
            QCOMPARE(streamed.candidates[i].time, full.candidates[i].time);
            // The time to fire and the occurrence differ for a reminder that was just missed, so
            // both are compared.
            QCOMPARE(streamed.candidates[i].occurrence, full.candidates[i].occurrence);
            QCOMPARE(streamed.candidates[i].payload.toJson(), full.candidates[i].payload.toJson());
        }
        // Checks the order of the streamed result by itself, without relying on the reference
        // being sorted.
        for (std::size_t i = 1; i < streamed.candidates.size(); ++i)
            QVERIFY(streamed.candidates[i - 1].time <= streamed.candidates[i].time);
    }
};

// These tests need no window, so a core application is enough. The .moc include below belongs to
// the Q_OBJECT class in this .cpp file.
QTEST_GUILESS_MAIN(TestReminderOccurrences)
#include "tst_reminder_occurrences.moc"
