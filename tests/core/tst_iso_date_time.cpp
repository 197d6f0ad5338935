// Server time texts shown as local time: the lenient ISO-8601 reading with
// its zone rules, pinned to Asia/Shanghai (UTC+8, no daylight saving).

#include "core/iso_date_time.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

// The shapes parse() reads, written as the pattern they are defined by: the
// reader walks the text by hand, and must give what this match gives for
// every text, including the ones it refuses.
std::optional<isotime::ParsedTime> byPattern(QStringView given)
{
    // Groups: 1 signed year, 2 month, 3 day, 4 to 6 the time, 7 the fraction, 8 the whole zone, 9
    // to 11 its sign, hours and minutes. The year takes as many digits as still leave four for
    // month and day: "20260305" gives 2026, but "2026031205" gives year 202603. The zone sits
    // inside the time group, so a date followed directly by "Z" is refused. Here \d means ASCII
    // digits only.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"                         // date
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?" // time
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));              // zone
    const auto once = [](const QString &text) -> std::optional<isotime::ParsedTime> {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        // A group that took no part in the match gives an empty view, which reads as 0; "08" alone
        // therefore means 08:00:00.
        const auto number = [&match](int group) { return match.capturedView(group).toLongLong(); };
        isotime::ParsedTime parsed;
        isotime::WallTime &wall = parsed.wall;
        wall.year = number(1);
        wall.month = int(number(2));
        wall.day = int(number(3));
        wall.hour = int(number(4));
        wall.minute = int(number(5));
        wall.second = int(number(6));
        const QStringView fraction = match.capturedView(7);
        // Pads or cuts the fraction to six digits without rounding: "5" gives 500000 and
        // "123456789" gives 123456.
        for (int i = 0; i < 6; ++i)
            wall.usec = wall.usec * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
        // The month must be in range before daysInMonth() is asked about it below. Hour 24 and
        // second 60 are refused too, not carried over.
        if (wall.month < 1 || wall.month > 12 || wall.hour > 23 || wall.minute > 59 || wall.second > 59)
            return std::nullopt;
        if (std::abs(wall.year) > 275'000 || wall.day < 1 || wall.day > isotime::daysInMonth(wall.year, wall.month))
            return std::nullopt;
        // Group 8 keeps its optional leading blank, hence the trim before the comparison with "z".
        // With no zone at all, neither branch runs and offsetSecs stays unset, which means wall
        // time and is not the same as 0 for UTC.
        const QStringView zone = match.capturedView(8);
        if (zone.trimmed().compare(u"z", Qt::CaseInsensitive) == 0) {
            parsed.offsetSecs = 0;
        } else if (!zone.isEmpty()) {
            const qint64 hours = number(10);
            const qint64 minutes = number(11);
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            // The sign covers the minutes as well: "-03:30" is -(10800 + 1800) = -12600 seconds.
            parsed.offsetSecs = (hours * 3600 + minutes * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
        }
        return parsed;
    };
    const QString trimmed = given.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto parsed = once(trimmed))
        return parsed;
    QString retry = trimmed;
    // Without a blank the second match would run on the same text and fail again.
    const qsizetype blank = retry.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return std::nullopt;
    retry[blank] = QLatin1Char('T');
    return once(retry);
}

// Turns a reading into text, so two of them can be compared field by field and a failure shows
// both. A missing offset prints as "wall" and UTC as "0", so mixing up the two counts as a
// difference.
QString describe(const std::optional<isotime::ParsedTime> &parsed)
{
    if (!parsed)
        return QStringLiteral("none");
    const isotime::WallTime &w = parsed->wall;
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7 %8")
        .arg(w.year)
        .arg(w.month)
        .arg(w.day)
        .arg(w.hour)
        .arg(w.minute)
        .arg(w.second)
        .arg(w.usec)
        .arg(parsed->offsetSecs ? QString::number(*parsed->offsetSecs) : QStringLiteral("wall"));
}

// A piece of the shapes: the forms it may take first, then wrong ones.
struct Piece
{
    // Right and wrong only steer the odds; byPattern() decides what a whole text is worth. Right
    // pieces can make a bad date (02 with 31), and wrong ones a good one: "202", "03" and "0512"
    // without separators read as year 20203, month 05, day 12.
    QStringList right;
    QStringList wrong;
};

// Texts near the shapes: each piece mostly right and sometimes wrong, put
// together at random, then a third of them bent by one character.
QStringList textsNearTheShapes()
{
    // Sign, year, separator, month, separator, day, in the order they are joined. Year 275001 lies
    // just past the limit of 275000.
    static const QList<Piece> date{
        {{"", "+", "-"}, {"--", "++"}},
        {{"2026", "02026", "202603", "0000", "1969"}, {"202", "2026031", "275001", "20a6"}},
        {{"", "-"}, {":", "--", "/"}},
        {{"03", "12", "02"}, {"3", "13", "00", "1a"}},
        {{"", "-"}, {":", "--"}},
        {{"05", "29", "31", "30", "01"}, {"5", "00", "0512", "05T"}},
    };
    // Separator, time of day, zone. U+0663 is a digit in Unicode but not for the pattern, and
    // U+00A0 is a space that does not count as the blank before a zone; a reader using broad
    // character tests would take both.
    static const QList<Piece> time{
        {{" ", "T"}, {"", "t", "  ", "_"}},
        {{"08", "0807", "08:07", "08:07:09", "080709", "08:0709", "0807:09", "08:07:09.5", "08:07:09,123456789",
          "23:59:59.9995"},
         {"08:07:09.", "24:00", "23:60", "23:59:60", "8:07", "08::07", "08:07:09.12.3", "0807091", "08:07:09.\u0663"}},
        {{"", "Z", "z", " Z", "+08", "+0800", "+08:00", " -0530", "-03:30"},
         {"  Z", "+8", "+24:00", "+08:60", "x", "Zz", "+08:0", "-08:00:00", " +", "\u00a0Z", "Z\u65e5"}},
    };
    // A newline or tab put at either end is trimmed off and the text can still be read, while one
    // in the middle spoils it. 0xD800 is half a surrogate pair, so a text with it is not valid
    // UTF-16.
    static const QString bends = QStringLiteral("0123456789-:+., TZz\n\t\u65e5") + QChar(0xD800) + QChar(0x0663);
    // The fixed seed gives the same texts on each run, so a failure can be repeated. Adding or
    // removing a form above changes which texts come out.
    QRandomGenerator random(20260305u);
    const auto pick = [&random](const Piece &piece) {
        // One pick in eight is wrong. All six date pieces come out right in about 45 of 100 texts,
        // and all nine pieces in about 30 of 100 that have a time.
        if (random.bounded(8) != 0)
            return piece.right.at(int(random.bounded(piece.right.size())));
        return piece.wrong.at(int(random.bounded(piece.wrong.size())));
    };
    QStringList texts;
    for (int i = 0; i < 20'000; ++i) {
        QString text;
        for (const Piece &piece : date)
            text += pick(piece);
        if (random.bounded(4) != 0) {
            for (const Piece &piece : time)
                text += pick(piece);
        }
        if (random.bounded(3) == 0) {
            // The place may be one past the last character, so an insert can also append; a
            // removal there changes nothing.
            const int at = int(random.bounded(text.size() + 1));
            const QChar bend = bends.at(int(random.bounded(bends.size())));
            switch (random.bounded(3)) {
            case 0: text.insert(at, bend); break;
            case 1: text.remove(at, 1); break;
            default: text.replace(at, 1, bend); break;
            }
        }
        texts.append(text);
    }
    return texts;
}

} // namespace

// The zone is handed to each call, so the results do not hang on the zone of the machine that runs
// the tests.
class TestIsoDateTime : public QObject
{
    Q_OBJECT

private slots:
    void localDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // Shanghai wall clock, empty for none
        QTest::newRow("wall clock stays") << "2026-03-05 08:07:09"
                                          << "2026-03-05 08:07:09.000";
        // QDateTime holds milliseconds, so the last three digits, 456, are cut off.
        QTest::newRow("T and fraction") << "2026-03-05T08:07:09.123456"
                                        << "2026-03-05 08:07:09.123";
        QTest::newRow("Z is UTC") << "2026-03-05T00:07:09Z"
                                  << "2026-03-05 08:07:09.000";
        QTest::newRow("lower z after a blank") << "2026-03-05 00:07 z"
                                               << "2026-03-05 08:07:00.000";
        QTest::newRow("offset east") << "2026-03-05T08:07:09+09:00"
                                     << "2026-03-05 07:07:09.000";
        // 20:30 at five hours behind UTC is 01:30 UTC on the 5th, and eight hours more make 09:30.
        QTest::newRow("offset west, across midnight") << "2026-03-04T20:30:00-0500"
                                                      << "2026-03-05 09:30:00.000";
        QTest::newRow("compact with zone") << "20260305T0007Z"
                                           << "2026-03-05 08:07:00.000";
        QTest::newRow("date alone") << "2026-03-05"
                                    << "2026-03-05 00:00:00.000";
        QTest::newRow("blanks around") << "  2026-03-05 08:07  "
                                       << "2026-03-05 08:07:00.000";
        // The moment is half a millisecond before the epoch. It must round down to -1 ms, which
        // shows as .999; cutting towards zero would give 08:00:00.000.
        QTest::newRow("before 1970 with a zone") << "1969-12-31T23:59:59.9995Z"
                                                 << "1970-01-01 07:59:59.999";
        QTest::newRow("month 13") << "2026-13-05 08:07"
                                  << "";
        QTest::newRow("30 February") << "2026-02-30 08:07"
                                     << "";
        QTest::newRow("24:00") << "2026-03-05 24:00"
                               << "";
        QTest::newRow("offset 24 hours") << "2026-03-05T08:07+24:00"
                                         << "";
        QTest::newRow("words") << "昨天"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void localDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QTimeZone shanghai("Asia/Shanghai");
        // The zone comes from the time zone data at hand; without an entry for it the test stops
        // here instead of comparing wrong times.
        QVERIFY(shanghai.isValid());
        const std::optional<QDateTime> got = isotime::localDateTime(text, shanghai);
        if (expected.isEmpty()) {
            QVERIFY2(!got, qPrintable(got ? got->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(got);
        // The result must carry the zone asked for, not merely show the same clock time in another
        // one.
        QCOMPARE(got->timeZone(), shanghai);
        QCOMPARE(got->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), expected);
    }

    // Wall times the clock skips (daylight saving) move on by the skip; the
    // hour the clock goes through twice stays a valid moment.
    void wallClockAcrossTheSwitches_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the zone's wall clock and offset

        QTest::newRow("Sydney, in the skipped hour") << "Australia/Sydney"
                                                     << "2027-10-03 02:30"
                                                     << "2027-10-03T03:30:00+11:00";
        QTest::newRow("Sydney, the skip's first minute") << "Australia/Sydney"
                                                         << "2027-10-03 02:00"
                                                         << "2027-10-03T03:00:00+11:00";
        QTest::newRow("Sydney, just after the skip") << "Australia/Sydney"
                                                     << "2027-10-03 03:00"
                                                     << "2027-10-03T03:00:00+11:00";
        // The expected text ends at the plus sign because both +11:00 and +10:00 are right for
        // this hour; the check compares only the start.
        QTest::newRow("Sydney, the hour gone through twice") << "Australia/Sydney"
                                                             << "2027-04-04 02:30"
                                                             << "2027-04-04T02:30:00+";
        QTest::newRow("New York, in the skipped hour") << "America/New_York"
                                                       << "2027-03-14 02:59:30"
                                                       << "2027-03-14T03:59:30-04:00";
        // The clock goes from 02:00 to 02:30 here, so 02:10 moves on by 30 minutes and not by a
        // full hour.
        QTest::newRow("Lord Howe skips half an hour") << "Australia/Lord_Howe"
                                                      << "2027-10-03 02:10"
                                                      << "2027-10-03T02:40:00+11:00";
        // The switch is at 16:00 UTC, so this instant is half an hour after it. A text with its
        // own zone names one moment, and nothing has to be moved.
        QTest::newRow("a text with its zone is that instant") << "Australia/Sydney"
                                                              << "2027-10-02T16:30:00Z"
                                                              << "2027-10-03T03:30:00+11:00";
    }

    void wallClockAcrossTheSwitches()
    {
        QFETCH(QString, zone);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QTimeZone tz(zone.toLatin1());
        QVERIFY(tz.isValid());
        const std::optional<QDateTime> got = isotime::localDateTime(text, tz);
        QVERIFY2(got && got->isValid(), qPrintable(text));
        QVERIFY2(got->toString(Qt::ISODate).startsWith(expected), qPrintable(got->toString(Qt::ISODate)));
        const std::optional<isotime::ParsedTime> parsed = isotime::parse(text);
        QVERIFY(parsed);
        // For a text without a zone, wallClock() given the parsed fields must reach the same
        // moment as localDateTime(). The fraction is not passed on, so rows of this kind must not
        // have one.
        if (!parsed->offsetSecs) {
            const isotime::WallTime &w = parsed->wall;
            QCOMPARE(isotime::wallClock(QDate(int(w.year), w.month, w.day), QTime(w.hour, w.minute, w.second), tz),
                     *got);
        }
        // A skipped hour is moved on, but a day that does not exist stays invalid.
        QVERIFY(!isotime::wallClock(QDate(2027, 2, 30), QTime(2, 30), tz).isValid());
    }

    // Runs parse() and byPattern() over the same generated texts and wants equal readings,
    // refusals included. A change to the accepted shapes has to be made in both.
    void readsWhatThePatternReads()
    {
        const QStringList texts = textsNearTheShapes();
        int read = 0;
        for (const QString &text : texts) {
            const std::optional<isotime::ParsedTime> expected = byPattern(text);
            const std::optional<isotime::ParsedTime> got = isotime::parse(text);
            QVERIFY2(
                describe(got) == describe(expected),
                qPrintable(
                    QStringLiteral("\"%1\": %2, the pattern gives %3").arg(text, describe(got), describe(expected))));
            // Counts the texts that can be read, so the check at the end fails if the generator
            // drifts to nearly all good or nearly all bad texts, where agreement would prove
            // little.
            read += expected ? 1 : 0;
        }
        // The texts hold many of each kind, read and refused.
        QVERIFY2(read > texts.size() / 10 && read < texts.size() * 9 / 10, qPrintable(QString::number(read)));
    }

    void fieldsAndZone()
    {
        const std::optional<isotime::ParsedTime> parsed = isotime::parse(u"2026-03-05T08:07:09,5-03:30");
        QVERIFY(parsed);
        QCOMPARE(parsed->wall.year, 2026);
        QCOMPARE(parsed->wall.usec, 500000);
        QCOMPARE(parsed->offsetSecs, std::optional<qint64>(-(3 * 3600 + 30 * 60)));
        // No zone in the text must leave the offset unset; an offset of 0 would turn the wall time
        // into UTC.
        QVERIFY(!isotime::parse(u"2026-03-05 08:07")->offsetSecs);
    }
};

QTEST_GUILESS_MAIN(TestIsoDateTime)
#include "tst_iso_date_time.moc"
