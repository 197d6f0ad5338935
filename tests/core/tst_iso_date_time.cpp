// Server time texts shown as local time: the lenient ISO-8601 reading with
// its zone rules, pinned to Asia/Shanghai (UTC+8, no daylight saving).

#include "core/iso_date_time.h"

#include <QTest>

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
        QTest::newRow("T and fraction") << "2026-03-05T08:07:09.123456"
                                        << "2026-03-05 08:07:09.123";
        QTest::newRow("Z is UTC") << "2026-03-05T00:07:09Z"
                                  << "2026-03-05 08:07:09.000";
        QTest::newRow("lower z after a blank") << "2026-03-05 00:07 z"
                                               << "2026-03-05 08:07:00.000";
        QTest::newRow("offset east") << "2026-03-05T08:07:09+09:00"
                                     << "2026-03-05 07:07:09.000";
        QTest::newRow("offset west, across midnight") << "2026-03-04T20:30:00-0500"
                                                      << "2026-03-05 09:30:00.000";
        QTest::newRow("compact with zone") << "20260305T0007Z"
                                           << "2026-03-05 08:07:00.000";
        QTest::newRow("date alone") << "2026-03-05"
                                    << "2026-03-05 00:00:00.000";
        QTest::newRow("blanks around") << "  2026-03-05 08:07  "
                                       << "2026-03-05 08:07:00.000";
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
        QVERIFY(shanghai.isValid());
        const std::optional<QDateTime> got = isotime::localDateTime(text, shanghai);
        if (expected.isEmpty()) {
            QVERIFY2(!got, qPrintable(got ? got->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(got);
        QCOMPARE(got->timeZone(), shanghai);
        QCOMPARE(got->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), expected);
    }

    void fieldsAndZone()
    {
        const std::optional<isotime::ParsedTime> parsed = isotime::parse(u"2026-03-05T08:07:09,5-03:30");
        QVERIFY(parsed);
        QCOMPARE(parsed->wall.year, 2026);
        QCOMPARE(parsed->wall.usec, 500000);
        QCOMPARE(parsed->offsetSecs, std::optional<qint64>(-(3 * 3600 + 30 * 60)));
        QVERIFY(!isotime::parse(u"2026-03-05 08:07")->offsetSecs);
    }
};

QTEST_GUILESS_MAIN(TestIsoDateTime)
#include "tst_iso_date_time.moc"
