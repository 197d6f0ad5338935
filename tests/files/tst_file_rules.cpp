// How the file manager reads the server's records: categories and icons by
// type, the size texts, and the filter by chip and search text.

#include "files/file_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <limits>

// Each slot here is data-driven: Qt Test runs the function ending in _data first, then the slot
// once for each row, and QFETCH picks the row's columns by name and type. The rows hold what the
// server may send, as a type string, a JSON value or a whole record, beside the text or verdict
// the FileRules functions must return. The tests share no state, so a row can be added or run
// alone without regard to the others.
class TestFileRules : public QObject
{
    Q_OBJECT

private slots:
    // Category and icon are separate answers to the same type, so a row states both. A type can
    // have a category of its own and still take the default icon: 7z and tar count as 压缩包 but show
    // insert_drive_file.
    void categoryAndIcon_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("icon");
        QTest::newRow("jpeg") << "image/jpeg"
                              << "图片"
                              << "image";
        QTest::newRow("mp4") << "video/mp4"
                             << "视频"
                             << "video_file";
        QTest::newRow("mp3") << "audio/mpeg"
                             << "音频"
                             << "audio_file";
        QTest::newRow("pdf") << "application/pdf"
                             << "文档"
                             << "picture_as_pdf";
        // The type names a spreadsheet, yet the expected icon is description; table_chart belongs
        // to the ms-excel row below.
        QTest::newRow("office sheet") << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                                      << "文档"
                                      << "description";
        QTest::newRow("excel") << "application/vnd.ms-excel"
                               << "文档"
                               << "table_chart";
        QTest::newRow("text") << "text/plain"
                              << "文档"
                              << "insert_drive_file";
        QTest::newRow("zip") << "application/zip"
                             << "压缩包"
                             << "folder_zip";
        QTest::newRow("7z") << "application/x-7z-compressed"
                            << "压缩包"
                            << "insert_drive_file";
        QTest::newRow("tar") << "application/x-tar"
                             << "压缩包"
                             << "insert_drive_file";
        // An empty type matches no kind and falls through to 其他 and the default icon.
        QTest::newRow("none") << ""
                              << "其他"
                              << "insert_drive_file";
        // Types are compared with case, so IMAGE/PNG is not taken for a picture.
        QTest::newRow("case matters") << "IMAGE/PNG"
                                      << "其他"
                                      << "insert_drive_file";
    }

    void categoryAndIcon()
    {
        QFETCH(QString, mime);
        QFETCH(QString, category);
        QFETCH(QString, icon);
        QCOMPARE(FileRules::category(mime), category);
        QCOMPARE(FileRules::iconName(mime), icon);
    }

    // The two texts scale differently. The file text starts at bytes and keeps one decimal
    // throughout; the storage text starts at KB and gives gigabytes two decimals. Both stop at GB,
    // which is why the largest row reads 8589934592 GB.
    void sizeTexts_data()
    {
        // Raw JSON text lets a row tell the number 2048 from the string "2048".
        QTest::addColumn<QByteArray>("value"); // a JSON value, empty for absent
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("storage");
        QTest::newRow("absent") << QByteArray() << "0 B"
                                << "0.0 KB";
        // 1023 is the last size the file text gives in bytes; the storage text divides at once,
        // and 1023 / 1024 = 0.999 rounds to 1.0 KB.
        QTest::newRow("1023") << QByteArray("1023") << "1023 B"
                              << "1.0 KB";
        QTest::newRow("1024") << QByteArray("1024") << "1.0 KB"
                              << "1.0 KB";
        QTest::newRow("1 MiB") << QByteArray("1048576") << "1.0 MB"
                               << "1.0 MB";
        QTest::newRow("1 GiB") << QByteArray("1073741824") << "1.0 GB"
                               << "1.00 GB";
        // 5368709120 / 1073741824 = 5. The count is beyond 32 bits, so a narrower integer on the
        // way would fail this row.
        QTest::newRow("5 GiB") << QByteArray("5368709120") << "5.0 GB"
                               << "5.00 GB";
        // Digits inside a string are read as a size: 2048 / 1024 = 2.0 KB.
        QTest::newRow("numeric text") << QByteArray("\"2048\"") << "2.0 KB"
                                      << "2.0 KB";
        QTest::newRow("text that is no number") << QByteArray("\"big\"") << "0 B"
                                                << "0.0 KB";
        // A size below zero is no size: unknown, as a missing one.
        QTest::newRow("negative") << QByteArray("-5") << "0 B"
                                  << "0.0 KB";
        QTest::newRow("negative text") << QByteArray("\"-5\"") << "0 B"
                                       << "0.0 KB";
        // A fraction is not cut down to 1 byte; it counts as unknown.
        QTest::newRow("a fraction") << QByteArray("1.5") << "0 B"
                                    << "0.0 KB";
        // Numbers no qint64 holds are unknown, never converted.
        QTest::newRow("1e19") << QByteArray("1e19") << "0 B"
                              << "0.0 KB";
        // The largest qint64 is 2^63 - 1, so this is the first whole number out of range.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << "0 B"
                              << "0.0 KB";
        QTest::newRow("-1e19") << QByteArray("-1e19") << "0 B"
                               << "0.0 KB";
        QTest::newRow("1e300") << QByteArray("1e300") << "0 B"
                               << "0.0 KB";
        QTest::newRow("text beyond qint64") << QByteArray("\"99999999999999999999\"") << "0 B"
                                            << "0.0 KB";
        // The largest double below 2^63 still is a size.
        QTest::newRow("just below 2^63") << QByteArray("9223372036854774784") << "8589934592.0 GB"
                                         << "8589934592.00 GB";
    }

    // Sizes that JSON text cannot carry but a value can.
    void byteCountOfNumbers_data()
    {
        // The column is a double because JSON text has no way to write infinity or NaN.
        QTest::addColumn<double>("number");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("zero") << 0.0 << qint64(0);
        // Minus zero compares equal to zero, so it must not be caught as a negative size.
        QTest::newRow("negative zero") << -0.0 << qint64(0);
        QTest::newRow("whole") << 2048.0 << qint64(2048);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(0);
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << qint64(0);
        // Comparisons such as < and > are false for NaN, so a range check that only rejects values
        // outside its bounds would let it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("2^63") << 9223372036854775808.0 << qint64(0);
        // This one does fit a qint64; it gives 0 because it is negative.
        QTest::newRow("-2^63") << -9223372036854775808.0 << qint64(0);
        // Doubles just under 2^63 lie 1024 apart, so 2^63 - 1024 is the nearest one that still
        // converts.
        QTest::newRow("largest below 2^63") << 9223372036854774784.0 << qint64(9223372036854774784LL);
        // Above zero but not whole, so it is unknown like 1.5.
        QTest::newRow("smallest above zero") << std::numeric_limits<double>::denorm_min() << qint64(0);
    }

    void byteCountOfNumbers()
    {
        QFETCH(double, number);
        QFETCH(qint64, bytes);
        QCOMPARE(FileRules::byteCount(QJsonValue(number)), bytes);
    }

    void sizeTexts()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, file);
        QFETCH(QString, storage);
        // QJsonDocument parses an array or object at the top level, not a bare value, so the value
        // is wrapped: 1024 becomes [1024] and is read back as element 0. An empty column gives
        // Undefined, which is also what looking up a missing key returns.
        const QJsonValue json = value.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                                : QJsonDocument::fromJson("[" + value + "]").array().at(0);
        QCOMPARE(FileRules::fileSizeText(json), file);
        QCOMPARE(FileRules::storageSizeText(json), storage);
    }

    void filter_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("passes");
        // The report has no description, and the other record's name lacks "cat", so a search for
        // it can only match through the description.
        const QByteArray report = R"({"original_name":"report.pdf","mime_type":"application/pdf"})";
        const QByteArray cat = R"({"original_name":"a.png","mime_type":"image/png","description":"My CAT"})";
        QTest::newRow("all, no search") << report << "全部"
                                        << "" << true;
        QTest::newRow("name, other case") << report << "全部"
                                          << "Report" << true;
        QTest::newRow("description, other case") << cat << "全部"
                                                 << "cat" << true;
        // The search text is not trimmed: " Report" with its space does not occur in report.pdf.
        QTest::newRow("a leading space takes part") << report << "全部"
                                                    << " Report" << false;
        QTest::newRow("wrong chip") << report << "图片"
                                    << "" << false;
        // Chip and search must both hold; the next row keeps the chip and fails on the search
        // alone.
        QTest::newRow("chip and search") << cat << "图片"
                                         << "cat" << true;
        QTest::newRow("chip, search misses") << cat << "图片"
                                             << "dog" << false;
        // The number 7 is not turned into the text "7", so searching for it finds nothing.
        QTest::newRow("name of another kind counts as absent")
            << QByteArray(R"({"original_name":7,"description":7})") << "全部"
            << "7" << false;
        // A missing type reads as an empty one, whose category is 其他.
        QTest::newRow("no type is other") << QByteArray("{}") << "其他"
                                          << "" << true;
    }

    void filter()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(bool, passes);
        // Text that fails to parse becomes an empty object here, so a typo in a row's JSON would
        // quietly test the same record as "{}".
        QCOMPARE(FileRules::passes(QJsonDocument::fromJson(record).object(), category, search), passes);
    }
};

// No window is needed, so a core application is enough. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFileRules)
#include "tst_file_rules.moc"
