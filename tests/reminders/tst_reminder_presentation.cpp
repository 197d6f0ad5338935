// The presentation registry (the 300-second window on a fake clock, its keys),
// the id rule, the presentation builders and the confirmation by type.

#include "api_fixture.h"
#include "reminders/reminder_presentation.h"
#include "reminders/reminder_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Q_ASSERT is compiled out of release builds, where a text that is no JSON object would come back
// as an empty object. Keep the row texts valid, or a comparison may end up between two empty
// objects.
QJsonObject object(const QByteArray &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    Q_ASSERT(doc.isObject());
    return doc.object();
}

} // namespace

// Each test body makes its own FakeClock and registry, so no recorded entry passes from one data
// row to the next. The tests move time by advance() instead of waiting, which makes the limits of
// the window exact to the millisecond.
class TestReminderPresentation : public QObject
{
    Q_OBJECT

private slots:
    void readsIdsByTheIdRule_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::newRow("integer") << QJsonValue(42) << std::optional<qint64>(42);
        // 9,007,199,254 is above 2^32 (4,294,967,296), so an id squeezed through 32 bits on the
        // way would come out changed.
        QTest::newRow("large integer") << QJsonValue(qint64(9'007'199'254)) << std::optional<qint64>(9'007'199'254);
        QTest::newRow("decimal text") << QJsonValue(QStringLiteral("42")) << std::optional<qint64>(42);
        QTest::newRow("text with blanks") << QJsonValue(QStringLiteral(" 42 ")) << std::optional<qint64>(42);
        QTest::newRow("negative text") << QJsonValue(QStringLiteral("-7")) << std::optional<qint64>(-7);
        QTest::newRow("letters") << QJsonValue(QStringLiteral("abc")) << std::optional<qint64>();
        // The text has to be a number as a whole: a reader that stopped at the first letter would
        // give 42 here.
        QTest::newRow("digits then letters") << QJsonValue(QStringLiteral("42abc")) << std::optional<qint64>();
        QTest::newRow("empty text") << QJsonValue(QString()) << std::optional<qint64>();
        // A fraction gives no id at all; cut down to 4 it could name a different reminder.
        QTest::newRow("fraction") << QJsonValue(4.5) << std::optional<qint64>();
        QTest::newRow("boolean") << QJsonValue(true) << std::optional<qint64>();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << std::optional<qint64>();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << std::optional<qint64>();
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << std::optional<qint64>();
    }

    void readsIdsByTheIdRule()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<qint64>, id);
        QCOMPARE(parseReminderId(value), id);
        QJsonObject map;
        // Inserting an undefined value into a QJsonObject removes the key, so the "absent" row
        // leaves the map empty and tests a map without "id".
        if (!value.isUndefined())
            map.insert(QStringLiteral("id"), value);
        // Both wrappers must read from the map the same id that the bare function reads from the
        // value, including the rows where there is none.
        QCOMPARE(ReminderPresentation(map).id(), id);
        QCOMPARE(ReminderRecord(map).id(), id);
    }

    void keepsAnEntryFor300Seconds_data()
    {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<bool>("presentedAgain");
        QTest::newRow("a socket event 2 minutes after the tap") << qint64(120'000) << false;
        // This row and the next pin the limit: at 299,999 ms the entry still refuses, at exactly
        // 300,000 ms it no longer does, so the window excludes its own end.
        QTest::newRow("just inside the window") << qint64(299'999) << false;
        QTest::newRow("at 300 seconds") << qint64(300'000) << true;
        QTest::newRow("6 minutes later") << qint64(360'000) << true;
    }

    void keepsAnEntryFor300Seconds()
    {
        QFETCH(qint64, laterMs);
        QFETCH(bool, presentedAgain);
        FakeClock clock;
        ReminderPresentationRegistry registry(&clock);
        // One entry is keyed by id and the other by content. Both are recorded at the same clock
        // reading, so one advance puts both kinds of key to the same limit.
        for (const QByteArray &map :
             {QByteArray(R"({"id":42,"content":"喝水"})"), QByteArray(R"({"content":"开会"})")}) {
            QVERIFY(registry.registerPresentation(object(map)));
        }
        clock.advance(laterMs);
        // The content differs from the first registration, so a refusal here can only come from
        // the id.
        QCOMPARE(registry.registerPresentation(object(R"({"id":42,"content":"别的"})")), presentedAgain);
        QCOMPARE(registry.registerPresentation(object(R"({"content":" 开会 "})")), presentedAgain);
        QCOMPARE(registry.holdsId(42), true); // refused or registered anew, it is held now
    }

    // The window counts from the accepted registration. If the refusal at 200 s renewed the entry,
    // it would last until 500 s, and both checks at 300 s would fail.
    void aRefusalDoesNotExtendTheEntry()
    {
        FakeClock clock;
        ReminderPresentationRegistry registry(&clock);
        QVERIFY(registry.registerPresentation(object(R"({"id":7})")));
        clock.advance(200'000);
        QVERIFY(!registry.registerPresentation(object(R"({"id":7})")));
        clock.advance(100'000); // 300 s after the first, 100 s after the refusal
        QVERIFY(!registry.holdsId(7));
        QVERIFY(registry.registerPresentation(object(R"({"id":7})")));
    }

    // The first map of a row goes into an empty registry and is accepted; the second shows whether
    // both maps share a key. A usable id is the key on its own, and trimmed content serves only
    // when there is none.
    void keysByIdElseByTrimmedContent_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("secondPresented");
        QTest::newRow("id as number then as text")
            << QByteArray(R"({"id":42})") << QByteArray(R"({"id":"42"})") << false;
        QTest::newRow("same id, other content")
            << QByteArray(R"({"id":42,"content":"a"})") << QByteArray(R"({"id":42,"content":"b"})") << false;
        QTest::newRow("other ids, same content")
            << QByteArray(R"({"id":1,"content":"a"})") << QByteArray(R"({"id":2,"content":"a"})") << true;
        // The \t stands in a raw string, so it is the JSON parser that turns it into a tab;
        // trimming must remove tabs as well as spaces.
        QTest::newRow("contents differing by blanks")
            << QByteArray(R"({"content":"喝水"})") << QByteArray(R"({"content":"  喝水\t"})") << false;
        // Entries by id and entries by content are kept apart: an id entry does not block a map
        // that has only the same content.
        QTest::newRow("with id and without, same content")
            << QByteArray(R"({"id":42,"content":"喝水"})") << QByteArray(R"({"content":"喝水"})") << true;
        // "x" and null both give no id, so the two maps meet under their common content.
        QTest::newRow("an unparsable id counts as none")
            << QByteArray(R"({"id":"x","content":"喝水"})") << QByteArray(R"({"id":null,"content":"喝水"})") << false;
        // With neither an id nor any content left after trimming there is no key, so nothing is
        // recorded that could refuse the next map.
        QTest::newRow("empty content is never recorded")
            << QByteArray(R"({"content":"  "})") << QByteArray(R"({})") << true;
    }

    void keysByIdElseByTrimmedContent()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, secondPresented);
        FakeClock clock;
        ReminderPresentationRegistry registry(&clock);
        QVERIFY(registry.registerPresentation(object(first)));
        QCOMPARE(registry.registerPresentation(object(second)), secondPresented);
    }

    void emptyContentAlwaysPresents()
    {
        FakeClock clock;
        ReminderPresentationRegistry registry(&clock);
        // The clock stands still, so a recorded entry would refuse the second and third rounds.
        for (int i = 0; i < 3; ++i)
            QVERIFY(registry.registerPresentation(object(R"({"content":""})")));
        QVERIFY(!registry.holdsContent(QString()));
    }

    // After the clock goes back an hour the entry lies in the future, with an age of -3,600,000
    // ms. A check for "younger than 300 s" alone would keep refusing for 65 minutes, so a negative
    // age must free the entry too.
    void aClockSetBackFreesTheEntry()
    {
        FakeClock clock;
        ReminderPresentationRegistry registry(&clock);
        QVERIFY(registry.registerPresentation(object(R"({"id":5})")));
        clock.advance(-3'600'000);
        QVERIFY(registry.registerPresentation(object(R"({"id":5})")));
    }

    void buildsPresentations_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<bool>("fromFriendList");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Here the id comes from "reminder_id" and the content from "message", and the texts "9"
        // and "1" become numbers.
        QTest::newRow("tapped payload, reminder_id, flag as text")
            << "tap" << false
            << QByteArray(
                   R"({"type":"reminder","reminder_id":"9","message":"带伞","is_friend_reminder":"1","creator_name":"小王"})")
            << QByteArray(R"({"id":9,"content":"带伞","remind_time":"","is_friend_reminder":1,"creator_name":"小王"})");
        // A flag of 2 comes out as 0: only 1 marks a friend's reminder. The missing id stays null
        // and the missing content stays empty, unlike the server record below, which gets a
        // default text.
        QTest::newRow("tapped payload without content stays empty")
            << "tap" << false << QByteArray(R"({"id":null,"remind_time":"2026-03-05 08:07:00","is_friend_reminder":2})")
            << QByteArray(
                   R"({"id":null,"content":"","remind_time":"2026-03-05 08:07:00","is_friend_reminder":0,"creator_name":""})");
        // The list a record came from outranks its own flag, which is 0 here and becomes 1.
        QTest::newRow("record of the friend list")
            << "record" << true
            << QByteArray(R"({"reminder_id":3,"content":"a","remind_time":"t","is_friend_reminder":0})")
            << QByteArray(R"({"id":3,"content":"a","remind_time":"t","is_friend_reminder":1,"creator_name":""})");
        QTest::newRow("own record keeps its flag, default content")
            << "record" << false << QByteArray(R"({"id":4,"is_friend_reminder":1,"creator_name":"老李"})")
            << QByteArray(
                   R"({"id":4,"content":"您有一个提醒","remind_time":"","is_friend_reminder":1,"creator_name":"老李"})");
        // For a banner the list alone decides the flag, so the record's 1 becomes 0. The numeric
        // content 12 is turned into text.
        QTest::newRow("banner, own list ignores the record's flag")
            << "banner" << false << QByteArray(R"({"id":"5","content":12,"is_friend_reminder":1})")
            << QByteArray(R"({"id":5,"content":"12","remind_time":"","is_friend_reminder":0,"creator_name":""})");
        QTest::newRow("banner, friend list")
            << "banner" << true << QByteArray(R"({"id":6,"message":"m"})")
            << QByteArray(R"({"id":6,"content":"m","remind_time":"","is_friend_reminder":1,"creator_name":""})");
    }

    void buildsPresentations()
    {
        QFETCH(QString, builder);
        QFETCH(bool, fromFriendList);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const QJsonObject in = object(input);
        // A builder name other than "tap" or "record" falls through to forBanner, so a misspelled
        // row would test the banner without notice. A tapped payload takes no list argument, and
        // fromFriendList has no effect on its rows.
        const ReminderPresentation presentation =
            builder == QLatin1String("tap")      ? ReminderPresentation::fromTappedPayload(in)
            : builder == QLatin1String("record") ? ReminderPresentation::fromServerRecord(in, fromFriendList)
                                                 : ReminderPresentation::forBanner(in, fromFriendList);
        // QJsonObject compares by key and typed value: the order of the keys does not matter, but
        // 9 and "9" differ.
        QCOMPARE(presentation.json(), object(expected));
        QCOMPARE(presentation.friendFlag(), object(expected).value(QStringLiteral("is_friend_reminder")).toInt());
    }

    void confirmsByType_data()
    {
        QTest::addColumn<qint64>("flag");
        QTest::addColumn<QString>("path");
        QTest::newRow("a friend's") << qint64(1) << "/ai/api/social/reminders/confirm";
        QTest::newRow("own") << qint64(0) << "/ai/api/reminders/confirm";
        QTest::newRow("any other flag is own") << qint64(2) << "/ai/api/reminders/confirm";
    }

    void confirmsByType()
    {
        QFETCH(qint64, flag);
        QFETCH(QString, path);
        ApiFixture fx;
        QVERIFY(fx.start());
        // Both routes exist in every row, so a wrong choice shows up in the recorded path. The
        // routes are named without the "/ai" that the recorded paths begin with.
        fx.route("POST", QStringLiteral("/api/social/reminders/confirm"), 200, R"({"success":true})");
        // A failing reply is answered with a map, so the confirmation still completes.
        fx.route("POST", QStringLiteral("/api/reminders/confirm"), 500, "{}");
        awaitTask(confirmReminderByType(*fx.api, flag, 88));
        const QList<RecordedRequest> requests = fx.server.requests();
        // Exactly one request also means that the 500 reply leads to no retry and no second try on
        // the other route.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, path);
        // The id goes out as a JSON number and is the only member; the type of the reminder is
        // carried by the path alone.
        QCOMPARE(requests.first().body, QByteArray(R"({"reminder_id":88})"));
    }
};

QTEST_GUILESS_MAIN(TestReminderPresentation)
#include "tst_reminder_presentation.moc"
