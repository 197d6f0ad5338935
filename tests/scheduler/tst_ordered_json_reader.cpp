// The order-keeping JSON reader: what it reads writes back as the same text,
// keys in their given order, and text that is not a JSON object is refused.

#include "core/ordered_json_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Qt Test runs each slot as a case. A slot ending in _data fills a table first, and its namesake
// then runs once per row, fetching values by column name, so the names in addColumn and QFETCH
// must match.
class TestOrderedJsonReader : public QObject
{
    Q_OBJECT

private slots:
    // The comparison is byte for byte, so a new row must already be in the form toJson() writes:
    // no spaces between tokens, no key twice, escapes spelled the writer's way.
    void readsBackTheSameText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("keys out of sorted order")
            << QByteArray(R"({"type":"reminder","id":12,"content":"喝水","remind_time":"2026-03-05 08:07:00"})");
        QTest::newRow("nested objects and lists")
            << QByteArray(R"({"z":{"b":[1,{"y":null,"x":true}],"a":false},"10":[],"2":{}})");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold; read through one, it would
        // come back ending in 992.
        QTest::newRow("integers stay integers, fractions stay fractions")
            << QByteArray(R"({"big":9007199254740993,"neg":-42,"half":0.5,"exp":1e+100})");
        QTest::newRow("escapes and characters beyond the BMP")
            << QByteArray("{\"q\":\"say \\\"hi\\\"\\\\\",\"nl\":\"a\\nb\\tc\",\"ctl\":\"\\u0001\","
                          "\"emoji\":\"📢\",\"cjk\":\"提醒\"}");
        QTest::newRow("half of a surrogate pair") << QByteArray(R"({"high":"\ud83d","low":"a\udc00b"})");
        QTest::newRow("empty object") << QByteArray("{}");
    }

    void readsBackTheSameText()
    {
        QFETCH(QByteArray, text);
        QString error;
        const std::optional<OrderedJson::Object> members = OrderedJsonReader::parseObject(text, &error);
        QVERIFY2(members, qPrintable(error));
        QCOMPARE(OrderedJson(*members).toJson(), text);
    }

    void readsLooseTextIntoTheCompactForm()
    {
        const std::optional<OrderedJson::Object> members =
            OrderedJsonReader::parseObject(" { \"b\" : \"\\u6d4b\\ud83d\\udce2\\/\" ,\n\t\"a\" : [ 1 , 2 ] } ");
        QVERIFY(members);
        QCOMPARE(OrderedJson(*members).toJson(), QByteArray(R"({"b":"测📢/","a":[1,2]})"));
    }

    void readsWhatQtReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("escapes") << QByteArray(R"({"a":"x\ny\u6d4b\/"})");
        // Qt takes an escape it does not know for the character escaped; a
        // text both read must hold the same.
        QTest::newRow("unknown escapes") << QByteArray("{\"a\":\"x\\0y\",\"b\":\"\\q\",\"c\":\"\\'\"}");
    }

    void readsWhatQtReads()
    {
        QFETCH(QByteArray, text);
        QJsonParseError qtError{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &qtError);
        // Checked first, since a text Qt refuses would leave an empty document to compare against.
        QCOMPARE(qtError.error, QJsonParseError::NoError);
        QString error;
        const std::optional<OrderedJson::Object> members = OrderedJsonReader::parseObject(text, &error);
        QVERIFY2(members, qPrintable(error));
        QVERIFY(OrderedJson(*members) == OrderedJson::fromQJson(document.object()));
    }

    void aKeyGivenTwiceKeepsItsPlaceAndTheLaterValue()
    {
        const std::optional<OrderedJson::Object> members = OrderedJsonReader::parseObject(R"({"b":1,"a":2,"b":3})");
        QVERIFY(members);
        QCOMPARE(OrderedJson(*members).toJson(), QByteArray(R"({"b":3,"a":2})"));
    }

    void refusesWhatIsNotAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // An empty error column accepts whatever message the reader gives; only a filled one fixes
        // the wording.
        QTest::newRow("cut short") << QByteArray(R"({"a":)") << QString();
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)") << QString();
        QTest::newRow("a list") << QByteArray("[1]") << QStringLiteral("not a JSON object");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void refusesWhatIsNotAnObject()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // Starts empty, so text in it afterwards shows that the refusal gave a reason.
        QString given;
        QVERIFY(!OrderedJsonReader::parseObject(text, &given));
        QVERIFY(!given.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(given, error);
    }
};

QTEST_GUILESS_MAIN(TestOrderedJsonReader)
#include "tst_ordered_json_reader.moc"
