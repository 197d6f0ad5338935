// The chat records read from the server's JSON: what each key becomes, the
// strict security flags, the lenient reminder id, and the values that make a
// whole reply unreadable.

#include "core/api_error.h"
#include "core/chat_records.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// A malformed literal or a top level that is no object ends the whole run through qFatal. A typo
// in a row therefore cannot pass for the read failure that wrongKindsFailTheWholeRead waits for.
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad test JSON: %s", json.constData());
    return doc.object();
}

// The braces fill DetectedReminder by position. Content and time are both QString, so swapping
// them would still compile and only show up as a failed comparison.
DetectedReminder reminder(const QString &content, const QString &time, std::optional<QString> recurrence,
                          std::optional<qint64> id)
{
    return {content, time, std::move(recurrence), id};
}

} // namespace

class TestChatRecords : public QObject
{
    Q_OBJECT

private slots:
    // Each row starts from a default ChatResponse and sets just what its JSON should change. A
    // field left alone therefore says that a key the row does not send leaves the default in
    // place.
    void chatResponseReadsEveryKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<ChatResponse>("expected");

        ChatResponse onlyText;
        onlyText.response = QStringLiteral("好的");
        QTest::newRow("only response: lists and flags absent") << QByteArray(R"({"response":"好的"})") << onlyText;

        QTest::newRow("empty object") << QByteArray("{}") << ChatResponse{};

        // Left untouched on purpose: seven keys sent as null must give the same value as the empty
        // object in the row before.
        ChatResponse nulls;
        QTest::newRow("null values count as absent")
            << QByteArray(R"({"response":null,"detected_plans":null,"detected_reminders":null,"empty_list":null,)"
                          R"("subcategory_name":null,"add_action":null,"security_action":null})")
            << nulls;

        // Assigning a list, even one without elements, sets this value apart from the default,
        // where the field stays absent. The reader must keep [] and a missing key distinguishable.
        ChatResponse emptyPlans;
        emptyPlans.detectedPlans = QList<DetectedPlan>();
        QTest::newRow("empty plan list is a list, not absent") << QByteArray(R"({"detected_plans":[]})") << emptyPlans;

        ChatResponse twoPlans;
        // Two default plans stand for one filled plan and one {}. The title, priority and due date
        // in the JSON leave no trace in the expected value, so this row is about the number of
        // elements.
        twoPlans.detectedPlans = QList<DetectedPlan>{DetectedPlan{}, DetectedPlan{}};
        QTest::newRow("plans are counted") << QByteArray(
            R"({"detected_plans":[{"title":"周报","content":null,"priority":"high","due_date":"2024-05-01"},{}]})")
                                           << twoPlans;

        ChatResponse withReminders;
        withReminders.response = QStringLiteral("已记下");
        // The first element carries every key, the second is {}. The empty one must not be
        // dropped: it becomes empty texts with recurrence and id unset, and it keeps its place
        // behind id 42.
        withReminders.detectedReminders = QList<DetectedReminder>{
            reminder(QStringLiteral("开会"), QStringLiteral("2024-05-01 09:00"), QStringLiteral("daily"), 42),
            reminder(QString(), QString(), std::nullopt, std::nullopt),
        };
        QTest::newRow("reminders in order")
            << QByteArray(R"({"response":"已记下","detected_reminders":[)"
                          R"({"content":"开会","remind_time":"2024-05-01 09:00","recurrence":"daily","id":42},{}]})")
            << withReminders;

        ChatResponse category;
        // The row pairs a true with a false, because a false that was sent must arrive as false
        // and not be treated like a missing key.
        category.emptyList = true;
        category.subcategoryName = QStringLiteral("读书");
        category.addAction = false;
        QTest::newRow("category flags as they come")
            << QByteArray(R"({"empty_list":true,"subcategory_name":"读书","add_action":false})") << category;

        ChatResponse security;
        security.response = QStringLiteral("请输入安全码");
        security.needsVerification = true;
        security.securityAction = QStringLiteral("create_code");
        security.resetAvailable = true;
        QTest::newRow("security flags") << QByteArray(
            R"({"response":"请输入安全码","needs_verification":true,"security_action":"create_code",)"
            R"("reset_available":true})")
                                        << security;
    }

    void chatResponseReadsEveryKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(ChatResponse, expected);
        QCOMPARE(ChatResponse::fromJson(parse(json)), expected);
    }

    // Anything but the JSON literal true gives false, and none of these values makes the read
    // throw. That differs from the other flags: "add_action":1 fails the whole read further down.
    void securityFlagsOnlyForJsonTrue_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: key missing
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("one") << QByteArray("1") << false;
        QTest::newRow("text true") << QByteArray(R"("true")") << false;
        QTest::newRow("object") << QByteArray("{}") << false;
    }

    void securityFlagsOnlyForJsonTrue()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        for (const char *key : {"needs_verification", "reset_available"}) {
            // Value 1 with key reset_available gives {"reset_available":1}. An empty value gives
            // {}, so the key is truly missing there, while the null row sends the word null.
            const QByteArray json = value.isEmpty() ? QByteArray("{}") : "{\"" + QByteArray(key) + "\":" + value + "}";
            const ChatResponse reply = ChatResponse::fromJson(parse(json));
            // Wrapping the key in a QByteArray makes == compare the characters; two plain char
            // pointers would be compared by address.
            const bool flag = QByteArray(key) == "needs_verification" ? reply.needsVerification : reply.resetAvailable;
            // The row name tells the value but not which of the two keys was tried, so the key
            // serves as the failure message.
            QVERIFY2(flag == expected, key);
        }
    }

    // Each row holds one value of the wrong JSON kind: at the top level, as a list element, or
    // inside an element. Null is accepted as a field's value but not as an element, as the [null]
    // row shows.
    void wrongKindsFailTheWholeRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("response is a number") << QByteArray(R"({"response":5})");
        QTest::newRow("empty_list is text") << QByteArray(R"({"empty_list":"true"})");
        QTest::newRow("add_action is a number") << QByteArray(R"({"add_action":1})");
        QTest::newRow("subcategory_name is a number") << QByteArray(R"({"subcategory_name":3})");
        QTest::newRow("security_action is a bool") << QByteArray(R"({"security_action":true})");
        QTest::newRow("plans is an object") << QByteArray(R"({"detected_plans":{}})");
        QTest::newRow("reminders is text") << QByteArray(R"({"detected_reminders":"none"})");
        // The valid {} in front of the 1 shows that no partial list comes back: one bad element
        // fails everything.
        QTest::newRow("reminder element is a number") << QByteArray(R"({"detected_reminders":[{},1]})");
        QTest::newRow("reminder element is null") << QByteArray(R"({"detected_reminders":[null]})");
        QTest::newRow("plan element is a list") << QByteArray(R"({"detected_plans":[[]]})");
        QTest::newRow("plan element is text") << QByteArray(R"({"detected_plans":["周报"]})");
        // Plan fields are checked for their kind although a filled plan compares equal to a
        // default one in the counting row above.
        QTest::newRow("plan title is a number") << QByteArray(R"({"detected_plans":[{"title":1}]})");
        QTest::newRow("plan due_date is a number") << QByteArray(R"({"detected_plans":[{"due_date":20240501}]})");
        QTest::newRow("reminder content is a number") << QByteArray(R"({"detected_reminders":[{"content":1}]})");
        QTest::newRow("reminder time is a bool") << QByteArray(R"({"detected_reminders":[{"remind_time":false}]})");
        QTest::newRow("reminder recurrence is a number") << QByteArray(R"({"detected_reminders":[{"recurrence":7}]})");
    }

    void wrongKindsFailTheWholeRead()
    {
        QFETCH(QByteArray, json);
        try {
            ChatResponse::fromJson(parse(json));
            // Reached only when fromJson returns normally. The result above is dropped because the
            // exception and its kind are all that matter here.
            QFAIL("read did not fail");
        } catch (const ApiError &error) {
            QCOMPARE(error.kind(), ApiError::Kind::Fault);
        }
    }

    // The id never fails the read. "42" and "-7" are converted to 42 and -7, while "abc", 4.5,
    // true and [1] leave the id unset, just like null or a missing key.
    void reminderIdRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("integer") << QByteArray(R"({"id":42})") << std::optional<qint64>(42);
        QTest::newRow("text of an integer") << QByteArray(R"({"id":"42"})") << std::optional<qint64>(42);
        QTest::newRow("negative text") << QByteArray(R"({"id":"-7"})") << std::optional<qint64>(-7);
        QTest::newRow("text that is no number") << QByteArray(R"({"id":"abc"})") << std::optional<qint64>();
        QTest::newRow("fraction") << QByteArray(R"({"id":4.5})") << std::optional<qint64>();
        QTest::newRow("bool") << QByteArray(R"({"id":true})") << std::optional<qint64>();
        QTest::newRow("list") << QByteArray(R"({"id":[1]})") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray(R"({"id":null})") << std::optional<qint64>();
        QTest::newRow("missing") << QByteArray("{}") << std::optional<qint64>();
    }

    void reminderIdRule()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(DetectedReminder::fromJson(parse(json)).id, expected);
    }

    void reminderWithoutTextsGivesEmptyTexts()
    {
        // Content and recurrence are null while remind_time is missing, so one object covers both
        // forms of absence. The texts become empty strings; recurrence becomes unset, not an empty
        // text.
        const DetectedReminder read = DetectedReminder::fromJson(parse(R"({"content":null,"recurrence":null})"));
        QCOMPARE(read, reminder(QString(), QString(), std::nullopt, std::nullopt));
    }
};

// Nothing here needs a GUI, so a core application is enough. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChatRecords)
#include "tst_chat_records.moc"
