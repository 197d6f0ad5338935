// Records and small rules: the User record, the ordered JSON writer, the
// strict and lenient JSON readers, the friend record readers, the server address and the chat route.

#include "core/api_error.h"
#include "core/friend_choice.h"
#include "core/json_read.h"
#include "core/ordered_json.h"
#include "core/server_address.h"
#include "core/user.h"
#include "shell/chat_route.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

// Checks small data rules against tables of literal inputs, with no window or server involved. A
// slot whose name ends in _data fills rows, and Qt Test then runs the slot of the same name once
// per row, which fetches the columns by name, so the names in addColumn and QFETCH must agree.
// JSON text is mostly parsed by Qt first and then handed to the reader under test, while writers
// are compared byte for byte and their output is parsed again. Rows share no state, so they can be
// added or reordered freely. The metatype declaration lets an OrderedJson travel through a table
// column.
Q_DECLARE_METATYPE(OrderedJson)

// Readable QCOMPARE failures for users.
char *toString(const User &user)
{
    // Qt Test releases this text with delete[] after printing it, so it must be a heap copy. The
    // byte arrays behind constData() are temporaries that end with this statement.
    return qstrdup(user.toJson().toJson().constData());
}

namespace {

// Malformed text gives a null document, whose object() is empty, so a typo in a literal looks like
// {} here. Where that could hide a mistake, the caller has to check for the parse error itself.
QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Gives each field that User writes a value different from its default, so a dropped or swapped
// field shows up in a comparison. The same values stand as literals in the "every field" rows of
// the reading and writing tables; change them together.
User fullUser()
{
    User user;
    user.id = 42;
    user.username = QStringLiteral("李雷");
    user.token = QStringLiteral("t0k");
    user.email = QStringLiteral("li@example.com");
    user.avatarUrl = QStringLiteral("/uploads/a.png");
    user.phone = QStringLiteral("+86 138");
    user.chatBackground = QStringLiteral("#AABBCC");
    user.theme = QStringLiteral("dark");
    user.aiAvatarUrl = QStringLiteral("preset:fox");
    user.createdAt = QStringLiteral("2024-01-02T03:04:05");
    return user;
}

// Leaves the other fields at their defaults, including the theme, which is "light" rather than
// absent. Passing std::nullopt as the id stands for a record without one.
User userWith(std::optional<qint64> id, const QString &username, const QString &token = QString())
{
    User user;
    user.id = id;
    user.username = username;
    user.token = token;
    return user;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared. A helper placed among them without parameters would be run as a test too.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // ---- User ---------------------------------------------------------

    void userFromJson_data()
    {
        // Expected users are compared whole, so a row also states that the fields it does not
        // mention keep their defaults.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<User>("expected");

        QTest::newRow("fallback keys only") << QByteArray(R"({"user_id":7,"user":"li"})") << userWith(7, "li");
        // With both spellings present the result is id 1 and name "a"; the values 2 and "b" are
        // passed over.
        QTest::newRow("primary keys win")
            << QByteArray(R"({"id":1,"user_id":2,"username":"a","user":"b"})") << userWith(1, "a");
        // A null counts as missing, so the id comes from user_id as 3 and the name from user as
        // "b".
        QTest::newRow("null primary falls back")
            << QByteArray(R"({"id":null,"user_id":3,"username":null,"user":"b"})") << userWith(3, "b");
        // The fallback is not read, so its kind does not matter.
        QTest::newRow("fallback of wrong kind unread")
            << QByteArray(R"({"id":1,"user_id":"x","username":"a","user":5})") << userWith(1, "a");
        // Only a missing or null username opens the way to the fallback. An empty text is a value,
        // so "b" is not taken.
        QTest::newRow("empty username is present")
            << QByteArray(R"({"username":"","user":"b"})") << userWith(std::nullopt, "");
        // Reading nothing must give the same record as default construction, so the reader's
        // defaults and the struct's initial values have to stay in step.
        QTest::newRow("empty object") << QByteArray("{}") << User();
        // The expected user has the default theme, not an absent one: a null theme is replaced on
        // reading, unlike a null email, which stays absent.
        QTest::newRow("null theme is light")
            << QByteArray(R"({"theme":null,"token":"t"})") << userWith(std::nullopt, "", "t");
        // The list under "extra" shows that unknown keys are ignored, whatever kind of value they
        // hold.
        QTest::newRow("every field") << QByteArray(R"({"id":42,"username":"李雷","token":"t0k",)"
                                                   R"("email":"li@example.com","avatar_url":"/uploads/a.png",)"
                                                   R"("phone":"+86 138","chat_background":"#AABBCC","theme":"dark",)"
                                                   R"("ai_avatar_url":"preset:fox","created_at":"2024-01-02T03:04:05",)"
                                                   R"("extra":[1]})")
                                     << fullUser();
        QTest::newRow("nulls are absent") << QByteArray(R"({"email":null,"avatar_url":null,"phone":null,)"
                                                        R"("chat_background":null,"ai_avatar_url":null,)"
                                                        R"("created_at":null,"token":null})")
                                          << User();
    }

    void userFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(User, expected);
        QJsonParseError parseError{};
        const QJsonObject object = QJsonDocument::fromJson(json, &parseError).object();
        // Without this check a broken literal would become an empty object, and the rows that
        // expect User() would pass for the wrong reason.
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QCOMPARE(User::fromJson(object), expected);
    }

    // Each row holds a single key of the wrong kind together with the key that the failure has to
    // name.
    void userFromJsonWrongKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");

        QTest::newRow("id as text") << QByteArray(R"({"id":"7"})") << QStringLiteral("id");
        // A number alone is not enough for an id: 7.5 is refused, not cut down to 7.
        QTest::newRow("id with fraction") << QByteArray(R"({"id":7.5})") << QStringLiteral("id");
        // When the fallback key is the one actually read, the failure names it and not the primary
        // key.
        QTest::newRow("fallback id as text") << QByteArray(R"({"user_id":"7"})") << QStringLiteral("user_id");
        QTest::newRow("username as number") << QByteArray(R"({"username":5})") << QStringLiteral("username");
        QTest::newRow("fallback user as number") << QByteArray(R"({"user":5})") << QStringLiteral("user");
        QTest::newRow("token as bool") << QByteArray(R"({"token":true})") << QStringLiteral("token");
        QTest::newRow("avatar as object") << QByteArray(R"({"avatar_url":{}})") << QStringLiteral("avatar_url");
        QTest::newRow("theme as list") << QByteArray(R"({"theme":["dark"]})") << QStringLiteral("theme");
        QTest::newRow("created_at as number") << QByteArray(R"({"created_at":1})") << QStringLiteral("created_at");
    }

    void userFromJsonWrongKind()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        try {
            User::fromJson(parseObject(json));
            // Reached only when fromJson accepted the value. QFAIL records the failure and is not
            // an ApiError, so the handler below does not mistake it for the expected one.
            QFAIL("no failure");
        } catch (const ApiError &error) {
            QCOMPARE(error.kind(), ApiError::Kind::Fault);
            // The quotes around the key matter: a bare user would also be found inside username,
            // and a bare id inside user_id.
            QVERIFY2(error.description().contains(QLatin1Char('"') + key + QLatin1Char('"')),
                     qPrintable(error.description()));
        }
    }

    void userToJson_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<QByteArray>("expected");

        // Absent fields are written as null and not left out, so the set of keys and their order
        // are the same for each user.
        QTest::newRow("defaults") << User()
                                  << QByteArray(R"({"id":null,"username":"","token":"","email":null,)"
                                                R"("avatar_url":null,"phone":null,"chat_background":null,)"
                                                R"("theme":"light","ai_avatar_url":null,"created_at":null})");
        QTest::newRow("every field")
            << fullUser()
            << QByteArray(R"({"id":42,"username":"李雷","token":"t0k","email":"li@example.com",)"
                          R"("avatar_url":"/uploads/a.png","phone":"+86 138","chat_background":"#AABBCC",)"
                          R"("theme":"dark","ai_avatar_url":"preset:fox","created_at":"2024-01-02T03:04:05"})");
        // Resetting the theme separates two cases the other rows cannot: a theme that is absent,
        // written as null, and the default one, written as "light". The quote in the name checks
        // that texts are escaped.
        User noTheme = userWith(7, QStringLiteral("a\"b"));
        noTheme.theme.reset();
        QTest::newRow("absent theme, quoted name")
            << noTheme
            << QByteArray(
                   "{\"id\":7,\"username\":\"a\\\"b\",\"token\":\"\",\"email\":null,\"avatar_url\":null,"
                   R"("phone":null,"chat_background":null,"theme":null,"ai_avatar_url":null,"created_at":null})");
    }

    void userToJson()
    {
        QFETCH(User, user);
        QFETCH(QByteArray, expected);
        // The first toJson builds the ordered value and the second turns it into bytes, which is
        // why key order can be compared exactly.
        const QByteArray written = user.toJson().toJson();
        QCOMPARE(written, expected);
        // What is written reads back as the same user (an absent theme reads as the default).
        User reread = User::fromJson(parseObject(written));
        // A null theme reads back as "light", so the round trip cannot return an absent one.
        // Clearing it here keeps that single known difference out of the comparison.
        if (!user.theme)
            reread.theme.reset();
        QCOMPARE(reread, user);
    }

    // The four rows cover the combinations of the two optional arguments, so a mix-up between
    // avatar and theme would show in the rows that give just one.
    void userCopyWith_data()
    {
        QTest::addColumn<bool>("giveAvatar");
        QTest::addColumn<bool>("giveTheme");

        QTest::newRow("nothing given") << false << false;
        QTest::newRow("avatar only") << true << false;
        QTest::newRow("theme only") << false << true;
        QTest::newRow("both") << true << true;
    }

    void userCopyWith()
    {
        QFETCH(bool, giveAvatar);
        QFETCH(bool, giveTheme);
        const User original = fullUser();
        // An empty optional tells copyWith to keep the old value, not to clear it. With giveAvatar
        // false the expected avatar therefore stays "/uploads/a.png".
        const std::optional<QString> avatar =
            giveAvatar ? std::optional(QStringLiteral("/uploads/new.png")) : std::nullopt;
        const std::optional<QString> theme = giveTheme ? std::optional(QStringLiteral("ocean")) : std::nullopt;

        User expected = original;
        if (giveAvatar)
            expected.avatarUrl = avatar;
        if (giveTheme)
            expected.theme = theme;
        QCOMPARE(original.copyWith(avatar, theme), expected);
        // copyWith must build a new user and leave its source as it was.
        QCOMPARE(original, fullUser());
    }

    // ---- OrderedJson --------------------------------------------------

    void orderedJsonWrite_data()
    {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("null") << OrderedJson() << QByteArray("null");
        QTest::newRow("bools") << OrderedJson::array({true, false}) << QByteArray("[true,false]");
        // Both ends of the 64-bit range are here because they have to be written as integers;
        // passing through a double would change the last digits of the maximum.
        QTest::newRow("integers") << OrderedJson::array(
            {0, -5, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
                                  << QByteArray("[0,-5,9223372036854775807,-9223372036854775808]");
        // This is 2^53 + 1, the first positive integer a double cannot hold. Written through a
        // double it would end in 992.
        QTest::newRow("beyond double precision")
            << OrderedJson(qint64(9007199254740993)) << QByteArray("9007199254740993");
        // Doubles use the shortest digits that identify them, so 0.1 does not grow a tail of
        // digits, and a large value such as 1e20 takes the exponent form.
        QTest::newRow("doubles") << OrderedJson::array({1.5, 0.1, -2.25, 1e20}) << QByteArray("[1.5,0.1,-2.25,1e+20]");
        // JSON has no spelling for NaN or infinity, so null takes their place and the document
        // stays readable.
        QTest::newRow("non-finite double stays valid")
            << OrderedJson::array({std::nan(""), HUGE_VAL}) << QByteArray("[null,null]");
        // The quote and the backslash must be escaped; the forward slash may be, but is written
        // plainly.
        QTest::newRow("quote and backslash")
            << OrderedJson(QStringLiteral("a\"b\\c/d")) << QByteArray("\"a\\\"b\\\\c/d\"");
        QTest::newRow("named control chars")
            << OrderedJson(QStringLiteral("\n\r\t\b\f")) << QByteArray("\"\\n\\r\\t\\b\\f\"");
        QTest::newRow("other control chars")
            << OrderedJson(QString::fromUtf8("\x01\x1f\x7f", 3)) << QByteArray("\"\\u0001\\u001f\x7f\"");
        // Text outside ASCII is written as its own UTF-8 bytes and not as escapes, including the
        // bell, which takes two UTF-16 units.
        QTest::newRow("non-ASCII as UTF-8") << OrderedJson(QStringLiteral("提醒 é 🔔")) << QByteArray("\"提醒 é 🔔\"");
        // Half of a pair has no UTF-8 form: it goes out as the escape it came as.
        QTest::newRow("lone surrogates as escapes")
            << OrderedJson::array({QString(QChar(0xD83D)), QString(QChar(0xDC00)) + QStringLiteral("x"),
                                   QString(QChar(0xDE00)) + QChar(0xD83D)})
            << QByteArray(R"(["\ud83d","\udc00x","\ude00\ud83d"])");
        // An empty list, an empty object and an empty text must stay distinct from each other and
        // from null.
        QTest::newRow("empty containers")
            << OrderedJson::array({OrderedJson::array({}), OrderedJson(OrderedJson::Object{}), ""})
            << QByteArray(R"([[],{},""])");
        // The keys z, a, m are deliberately out of alphabetical order: a writer that went through
        // QJsonObject would sort them and fail here.
        QTest::newRow("key order kept") << OrderedJson::object(
            {{QStringLiteral("z"), 1}, {QStringLiteral("a"), nullptr}, {QStringLiteral("m"), "x"}})
                                        << QByteArray(R"({"z":1,"a":null,"m":"x"})");
        // Nesting goes through the same rules at each depth, and the quote in k"ey shows that keys
        // are escaped like texts.
        QTest::newRow("nested") << OrderedJson::object(
            {{QStringLiteral("list"),
              OrderedJson::array({1, OrderedJson::array({2, "x"}),
                                  OrderedJson::object({{QStringLiteral("b"), true}, {QStringLiteral("a"), 2.5}})})},
             {QStringLiteral("k\"ey"), OrderedJson::object({})}})
                                << QByteArray("{\"list\":[1,[2,\"x\"],{\"b\":true,\"a\":2.5}],\"k\\\"ey\":{}}");
    }

    void orderedJsonWrite()
    {
        QFETCH(OrderedJson, value);
        QFETCH(QByteArray, expected);
        const QByteArray written = value.toJson();
        QCOMPARE(written, expected);
        // Whatever is written must be JSON that Qt reads.
        QJsonParseError error{};
        // The brackets make a list of the value, since the top level of a Qt document is an object
        // or a list and rows such as null or a bare text are neither.
        QJsonDocument::fromJson('[' + written + ']', &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // Numbers compare by exact value whichever way they are stored, and objects compare with their
    // key order.
    void orderedJsonEquality_data()
    {
        QTest::addColumn<OrderedJson>("a");
        QTest::addColumn<OrderedJson>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("an integer and its double") << OrderedJson(3) << OrderedJson(3.0) << true;
        QTest::newRow("an integer and a near double") << OrderedJson(3) << OrderedJson(3.5) << false;
        // Turning 2^53 + 1 into a double rounds it to 2^53, which would make these two equal. The
        // comparison has to be exact instead.
        QTest::newRow("beyond double precision")
            << OrderedJson(qint64(9007199254740993)) << OrderedJson(9007199254740992.0) << false;
        // The largest qint64 is 2^63 - 1 and the double is 2^63. Converting the integer rounds it
        // up to the double, and the double does not fit back into a qint64, so neither plain cast
        // gives the right answer.
        QTest::newRow("a double beyond every integer")
            << OrderedJson(std::numeric_limits<qint64>::max()) << OrderedJson(0x1p63) << false;
        QTest::newRow("a number and its text") << OrderedJson(3) << OrderedJson("3") << false;
        QTest::newRow("null and false") << OrderedJson() << OrderedJson(false) << false;
        // A lossy encoding can put a question mark in place of half a surrogate pair. Comparing
        // the UTF-16 units keeps the two texts apart.
        QTest::newRow("texts unit by unit")
            << OrderedJson(QString(QChar(0xD83D))) << OrderedJson(QStringLiteral("?")) << false;
        // Integer and double swap sides between the two members, so the numeric rule must also
        // hold inside objects.
        QTest::newRow("keys in the same order")
            << OrderedJson::object({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2.0}})
            << OrderedJson::object({{QStringLiteral("a"), 1.0}, {QStringLiteral("b"), 2}}) << true;
        // The same members in another order are unequal, because the order is part of what gets
        // written.
        QTest::newRow("keys in another order")
            << OrderedJson::object({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}})
            << OrderedJson::object({{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}) << false;
        QTest::newRow("nested lists") << OrderedJson::array({1, OrderedJson::array({"x", nullptr})})
                                      << OrderedJson::array({1.0, OrderedJson::array({"x", nullptr})}) << true;
        // The shorter list is a prefix of the longer one, so comparing just the shared elements
        // would wrongly call them equal.
        QTest::newRow("lists of other lengths") << OrderedJson::array({1}) << OrderedJson::array({1, 1}) << false;
    }

    void orderedJsonEquality()
    {
        QFETCH(OrderedJson, a);
        QFETCH(OrderedJson, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Several rows put an integer on one side and a double on the other, so the swapped order
        // checks that both mixes give the same answer.
        QCOMPARE(b == a, equal);
        QVERIFY(a == a);
    }

    void orderedJsonInsert()
    {
        OrderedJson object = OrderedJson::object({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});
        // Inserting under a known key replaces the value where it stands, so b stays ahead of a,
        // while a new key goes to the end. The call can be chained because it hands back the
        // object.
        object.insert(QStringLiteral("b"), "replaced").insert(QStringLiteral("c"), 3);
        QCOMPARE(object.toJson(), QByteArray(R"({"b":"replaced","a":2,"c":3})"));
        // A failed QVERIFY leaves the test, so the result is known to be non-null before the next
        // line dereferences it.
        QVERIFY(object.find(QStringLiteral("c")));
        QCOMPARE(object.find(QStringLiteral("c"))->toJson(), QByteArray("3"));
        QVERIFY(!object.find(QStringLiteral("missing")));

        // Inserting into a value that is not an object makes it one.
        OrderedJson number(5);
        // Looking up a key in a number is allowed and simply finds nothing.
        QVERIFY(!number.find(QStringLiteral("x")));
        // Inserting null stores a member whose value is null; it does not remove the key. The
        // earlier number 5 is lost when the value becomes an object.
        number.insert(QStringLiteral("x"), nullptr);
        QVERIFY(number.isObject());
        QCOMPARE(number.toJson(), QByteArray(R"({"x":null})"));
    }

    void orderedJsonQtRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written"); // Qt sorts the keys it parses

        QTest::newRow("scalars") << QByteArray(R"([null,true,-3,0.5,"s"])") << QByteArray(R"([null,true,-3,0.5,"s"])");
        // Qt has already sorted the keys when fromQJson sees them, at both levels, so the original
        // order b, a cannot come back.
        QTest::newRow("sorted keys") << QByteArray(R"({"b":1,"a":{"d":[],"c":"é"}})")
                                     << QByteArray(R"({"a":{"c":"é","d":[]},"b":1})");
        // 2^53 + 1 must come through Qt's value and ours unchanged, which needs the integer form
        // kept on both sides.
        QTest::newRow("big integer") << QByteArray("[9007199254740993]") << QByteArray("[9007199254740993]");
        QTest::newRow("escapes") << QByteArray("[\"a\\\"\\\\\\n\\u0001\"]") << QByteArray("[\"a\\\"\\\\\\n\\u0001\"]");
        QTest::newRow("lone surrogates kept") << QByteArray(R"(["\ud83d","a\udc00b","\ude00\ud83d"])")
                                              << QByteArray(R"(["\ud83d","a\udc00b","\ude00\ud83d"])");
        // The two escapes form a proper pair, U+1F514, so they leave as one four-byte UTF-8
        // character and not as escapes.
        QTest::newRow("a pair as UTF-8") << QByteArray(R"(["\ud83d\udd14"])") << QByteArray("[\"🔔\"]");
    }

    void orderedJsonQtRoundTrip()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // Rows may hold a value of any kind, so each is parsed as the member v of an object and
        // then taken out again.
        const QJsonValue parsed = QJsonDocument::fromJson(R"({"v":)" + json + '}').object().value(QStringLiteral("v"));
        // A row with broken JSON gives an empty object and so an undefined value; this stops it
        // before it is converted.
        QVERIFY(!parsed.isUndefined());
        const OrderedJson value = OrderedJson::fromQJson(parsed);
        QCOMPARE(value.toJson(), written);
        // The way back is compared with Qt's own value and not with text, so a change of kind
        // would be caught even if it were written alike.
        QCOMPARE(value.toQJson(), parsed);
    }

    // ---- json_read ----------------------------------------------------

    void isInteger_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("integer");

        QTest::newRow("7") << QJsonValue(7) << true;
        QTest::newRow("negative") << QJsonValue(-3) << true;
        // Testing integrality by way of a double is not enough to keep this value exact; it has to
        // count as an integer as it is.
        QTest::newRow("beyond double precision") << QJsonValue(qint64(9007199254740993)) << true;
        // Qt keeps no trace of a written fraction, so 7.0 reads as 7.
        QTest::newRow("7.0") << parseObject(R"({"v":7.0})").value(QStringLiteral("v")) << true;
        QTest::newRow("7.5") << QJsonValue(7.5) << false;
        // 1e20 has no fraction, but it is above the qint64 limit of about 9.22e18, so it does not
        // count.
        QTest::newRow("beyond qint64") << QJsonValue(1e20) << false;
        QTest::newRow("text 7") << QJsonValue(QStringLiteral("7")) << false;
        QTest::newRow("bool") << QJsonValue(true) << false;
        QTest::newRow("null") << QJsonValue() << false;
        // Undefined is what Qt returns for a key that is not in the object, so callers may ask
        // without checking for the key first.
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void isInteger()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, integer);
        QCOMPARE(jsonread::isInteger(value), integer);
    }

    // One table serves the three readers, chosen by the first column. Missing and null give an
    // absent result, while a value of another kind is a fault; in fault rows the expected column
    // is not compared.
    void strictReaders_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected"); // invalid: absent
        QTest::addColumn<bool>("fault");

        const QVariant absent;
        QTest::newRow("string") << "string" << QByteArray(R"({"k":"x"})") << QVariant(QStringLiteral("x")) << false;
        // A null QString inside a QVariant is still a valid variant, so this row means "present
        // and empty", not absent.
        QTest::newRow("string empty") << "string" << QByteArray(R"({"k":""})") << QVariant(QString()) << false;
        // The object holds j while the test asks for k, so the key is missing although the object
        // is not empty.
        QTest::newRow("string missing") << "string" << QByteArray(R"({"j":"x"})") << absent << false;
        QTest::newRow("string null") << "string" << QByteArray(R"({"k":null})") << absent << false;
        QTest::newRow("string from number") << "string" << QByteArray(R"({"k":5})") << absent << true;
        QTest::newRow("string from list") << "string" << QByteArray(R"({"k":["x"]})") << absent << true;
        QTest::newRow("int") << "int" << QByteArray(R"({"k":-12})") << QVariant(qint64(-12)) << false;
        QTest::newRow("int large") << "int" << QByteArray(R"({"k":9007199254740993})")
                                   << QVariant(qint64(9007199254740993)) << false;
        QTest::newRow("int missing") << "int" << QByteArray("{}") << absent << false;
        QTest::newRow("int null") << "int" << QByteArray(R"({"k":null})") << absent << false;
        QTest::newRow("int from text") << "int" << QByteArray(R"({"k":"5"})") << absent << true;
        QTest::newRow("int from fraction") << "int" << QByteArray(R"({"k":5.5})") << absent << true;
        QTest::newRow("int from bool") << "int" << QByteArray(R"({"k":true})") << absent << true;
        QTest::newRow("bool true") << "bool" << QByteArray(R"({"k":true})") << QVariant(true) << false;
        QTest::newRow("bool false") << "bool" << QByteArray(R"({"k":false})") << QVariant(false) << false;
        QTest::newRow("bool null") << "bool" << QByteArray(R"({"k":null})") << absent << false;
        // No conversion between kinds takes place: 1 is not read as true, just as the text "5" is
        // not read as an integer.
        QTest::newRow("bool from number") << "bool" << QByteArray(R"({"k":1})") << absent << true;
        QTest::newRow("bool from text") << "bool" << QByteArray(R"({"k":"true"})") << absent << true;
    }

    void strictReaders()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        QFETCH(bool, fault);
        const QJsonObject object = parseObject(json);
        const QString key = QStringLiteral("k");
        // Wraps the three result types in one QVariant, with an invalid one for absent, so a
        // single comparison serves them. A reader name other than string or int falls through to
        // optBool, so a misspelt name would test the wrong reader.
        const auto read = [&]() -> QVariant {
            if (reader == QLatin1String("string")) {
                const auto v = jsonread::optString(object, key);
                return v ? QVariant(*v) : QVariant();
            }
            if (reader == QLatin1String("int")) {
                const auto v = jsonread::optInt(object, key);
                return v ? QVariant(*v) : QVariant();
            }
            const auto v = jsonread::optBool(object, key);
            return v ? QVariant(*v) : QVariant();
        };
        try {
            const QVariant value = read();
            // Getting this far means nothing was thrown, so a row marked as a fault fails here.
            QVERIFY2(!fault, "no failure");
            QCOMPARE(value, expected);
        } catch (const ApiError &error) {
            // The reverse case: an ApiError in a row that expects a value fails and shows its
            // description.
            QVERIFY2(fault, qPrintable(error.description()));
            QCOMPARE(error.kind(), ApiError::Kind::Fault);
            QVERIFY(error.description().contains(QLatin1String("\"k\"")));
        }
    }

    // Unlike the strict readers, this one has no fault column: what it cannot use gives an absent
    // result. It also accepts whole decimal text.
    void lenientInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("expected"); // invalid: absent

        const QVariant absent;
        QTest::newRow("integer") << QJsonValue(42) << QVariant(qint64(42));
        QTest::newRow("decimal text") << QJsonValue(QStringLiteral("42")) << QVariant(qint64(42));
        QTest::newRow("negative text") << QJsonValue(QStringLiteral("-7")) << QVariant(qint64(-7));
        QTest::newRow("integral double") << QJsonValue(4.0) << QVariant(qint64(4));
        QTest::newRow("fraction") << QJsonValue(4.5) << absent;
        // A number is read by its whole written form, not rounded to a few digits first.
        QTest::newRow("fraction near an integer") << QJsonValue(2.0000001) << absent;
        // Printed with six significant digits this would read 123456 and pass as an integer, so
        // the .25 must be seen before any rounding.
        QTest::newRow("fraction of six digits") << QJsonValue(123456.25) << absent;
        QTest::newRow("beyond 64 bits") << QJsonValue(1e20) << absent;
        // Text has to be plain integer digits with an optional minus sign, so "4.0" is refused
        // even though the number 4.0 is accepted as 4.
        QTest::newRow("text with fraction") << QJsonValue(QStringLiteral("4.0")) << absent;
        QTest::newRow("words") << QJsonValue(QStringLiteral("abc")) << absent;
        QTest::newRow("empty text") << QJsonValue(QString()) << absent;
        // Twenty nines exceed the qint64 range; the result is absent and not clamped or wrapped.
        QTest::newRow("overflowing text") << QJsonValue(QStringLiteral("99999999999999999999")) << absent;
        QTest::newRow("null") << QJsonValue() << absent;
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << absent;
        QTest::newRow("bool") << QJsonValue(true) << absent;
        // A list with one integer is not unwrapped into that integer.
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << absent;
    }

    void lenientInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, expected);
        const std::optional<qint64> id = jsonread::lenientInt(value);
        QCOMPARE(id ? QVariant(*id) : QVariant(), expected);
    }

    // ---- Friend records -----------------------------------------------

    // Both features read a friend through one reader; they differ only on an
    // empty name, which the friends list passes over and the picker shows.
    void friendRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QVariant>("id"); // invalid: none
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("pickerName");

        const QVariant none;
        // The friend_ keys come first, so id 9 and name "x" are ignored.
        QTest::newRow("friend keys first")
            << QByteArray(R"({"friend_id":5,"id":9,"friend_username":"bob","username":"x"})") << QVariant(qint64(5))
            << "bob"
            << "bob";
        // "x" is no integer, so the search goes on to id, where the text "9" is read leniently as
        // 9.
        QTest::newRow("unusable friend_id falls to id")
            << QByteArray(R"({"friend_id":"x","id":"9","username":"小明"})") << QVariant(qint64(9)) << "小明"
            << "小明";
        // The list skips the empty friend_username and finds "amy"; the picker stops at the first
        // text, even an empty one.
        QTest::newRow("empty friend_username")
            << QByteArray(R"({"id":2,"friend_username":"","username":"amy"})") << QVariant(qint64(2)) << "amy"
            << "";
        // With no other name left, the list shows its placeholder for an unknown user, while the
        // picker still shows the empty text.
        QTest::newRow("empty name everywhere")
            << QByteArray(R"({"id":2,"username":""})") << QVariant(qint64(2)) << "未知用户"
            << "";
        // The fraction 1.5 gives no id and there is no id key to fall back on. Neither name is
        // text, so the picker needs the placeholder too: it shows an empty name, not a missing
        // one.
        QTest::newRow("names that are no text")
            << QByteArray(R"({"friend_id":1.5,"friend_username":7,"username":null})") << none << "未知用户"
            << "未知用户";
    }

    void friendRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QVariant, id);
        QFETCH(QString, listName);
        QFETCH(QString, pickerName);
        const QJsonObject object = parseObject(record);
        const std::optional<qint64> read = friendIdOf(object);
        // A record without a usable id still yields a name, so the id is compared as absent and
        // the checks go on.
        QCOMPARE(read ? QVariant(*read) : QVariant(), id);
        QCOMPARE(friendNameOf(object), listName);
        QCOMPARE(friendNameOf(object, EmptyFriendName::Shown), pickerName);
        // The picker's record must agree with the two single readers: the same id, and the name as
        // read with EmptyFriendName::Shown.
        QCOMPARE(friendChoiceOf(object), (FriendChoice{read, pickerName}));
    }

    // ---- ServerAddress ------------------------------------------------

    void serverAddressParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("base"); // empty: refused

        // An address without a path gets /ai appended; an empty base in this table means that the
        // text is refused.
        QTest::newRow("https host") << "https://h.example.com"
                                    << "https://h.example.com/ai";
        // A lone slash counts as no path, so /ai is still added.
        QTest::newRow("https root slash") << "https://h.example.com/"
                                          << "https://h.example.com/ai";
        QTest::newRow("https port") << "https://h.example.com:8443"
                                    << "https://h.example.com:8443/ai";
        // A path that is already there is kept, so /ai is not doubled.
        QTest::newRow("https path") << "https://h.example.com/ai"
                                    << "https://h.example.com/ai";
        // More than one slash may end the text; they are all removed, while the slash inside
        // web/root stays.
        QTest::newRow("trailing slashes dropped") << "https://h.example.com:8443/web/root//"
                                                  << "https://h.example.com:8443/web/root";
        // Outer blanks are trimmed, and the scheme and host are lower-cased.
        QTest::newRow("upper case, blanks") << "  HTTPS://H.Example.com  "
                                            << "https://h.example.com/ai";
        // Plain http is accepted for the local machine, by IPv4 address, by the name localhost or
        // by IPv6 address; other hosts need https.
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080"
                                          << "http://127.0.0.1:8080/ai";
        QTest::newRow("http localhost path") << "http://localhost:3000/x/"
                                             << "http://localhost:3000/x";
        QTest::newRow("http loopback v6") << "http://[::1]:8080"
                                          << "http://[::1]:8080/ai";
        QTest::newRow("http other host") << "http://h.example.com"
                                         << "";
        // The host has to match as a whole. A test for a leading localhost would let this remote
        // name use plain http, and the next row does the same for 127.0.0.1.
        QTest::newRow("http lookalike host") << "http://localhost.example.com"
                                             << "";
        QTest::newRow("http lookalike address") << "http://127.0.0.1.example.com"
                                                << "";
        QTest::newRow("ftp") << "ftp://h.example.com"
                             << "";
        QTest::newRow("no scheme") << "h.example.com"
                                   << "";
        // By URL syntax the part before the colon is a scheme, so localhost is read as one here
        // and not as a host.
        QTest::newRow("host and port only") << "localhost:8080"
                                            << "";
        QTest::newRow("scheme only") << "https://"
                                     << "";
        QTest::newRow("garbage") << "::not a url::"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // A query, a fragment or a user name makes the address refused; such parts are not
        // silently cut off.
        QTest::newRow("query") << "https://h.example.com/ai?x=1"
                               << "";
        QTest::newRow("fragment") << "https://h.example.com/ai#top"
                                  << "";
        QTest::newRow("user name") << "https://li@h.example.com"
                                   << "";
    }

    void serverAddressParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, base);
        // A marker value, so that the last check can tell an error text left alone from one that
        // was cleared.
        QString error = QStringLiteral("untouched");
        const std::optional<ServerAddress> address = ServerAddress::parse(text, &error);
        if (base.isEmpty()) {
            QVERIFY2(!address, qPrintable(address ? address->baseText() : QString()));
            // The message quotes the input exactly as given; for the empty row that means a bare
            // pair of quotes.
            QVERIFY(error.contains(QLatin1Char('"') + text + QLatin1Char('"')));
            // The error pointer is optional, and a refusal without one must still return an empty
            // result.
            QVERIFY(!ServerAddress::parse(text, nullptr));
            return;
        }
        QVERIFY2(address, qPrintable(error));
        QCOMPARE(address->baseText(), base);
        QCOMPARE(address->base, QUrl(base));
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    // The order is command line, then environment, then default. The chosen text comes back as it
    // stands, with no /ai added, because parsing is a separate step.
    void serverAddressChoice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("chosen");

        const QString program = QStringLiteral("marlow");
        QTest::newRow("--server value") << QStringList{program, "--server", "https://a"} << "https://e"
                                        << "https://a";
        QTest::newRow("--server=value") << QStringList{program, "--server=https://b"} << "https://e"
                                        << "https://b";
        QTest::newRow("first one wins") << QStringList{program, "--server=https://b", "--server", "https://a"} << ""
                                        << "https://b";
        QTest::newRow("environment") << QStringList{program} << "https://e"
                                     << "https://e";
        // An option at the end with nothing after it is passed over, and the environment is used
        // as if it had not been given.
        QTest::newRow("--server without value") << QStringList{program, "--server"} << "https://e"
                                                << "https://e";
        // The option name must match in full, so --serverx does not count. The empty environment
        // text counts as unset, which leaves the default.
        QTest::newRow("other option") << QStringList{program, "--serverx", "https://a"} << ""
                                      << "https://d";
        QTest::newRow("default") << QStringList{program} << ""
                                 << "https://d";
    }

    void serverAddressChoice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, chosen);
        QCOMPARE(ServerAddress::chooseText(arguments, environment, QStringLiteral("https://d")), chosen);
    }

    // ---- chat route ---------------------------------------------------

    void chatRoute_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("routed");
        QTest::addColumn<qint64>("friendId");
        QTest::addColumn<QString>("friendName");

        // An invalid variant leaves its key out of the map, so passing {} in a row means "missing"
        // and not "present but empty".
        const auto args = [](const QVariant &id, const QVariant &name) {
            QVariantMap map;
            if (id.isValid())
                map.insert(QStringLiteral("friendId"), id);
            if (name.isValid())
                map.insert(QStringLiteral("friendName"), name);
            return QVariant(map);
        };
        const QString chat = QStringLiteral("/chat");
        const QVariant li(QStringLiteral("li"));

        QTest::newRow("int id") << chat << args(7, li) << true << qint64(7) << "li";
        // 2^40 is 1099511627776, too large for 32 bits, so an id narrowed to int would fail here.
        QTest::newRow("64-bit id") << chat << args(qint64(1) << 40, li) << true << (qint64(1) << 40) << "li";
        QTest::newRow("integral double id") << chat << args(7.0, li) << true << qint64(7) << "li";
        // A null QString still makes a valid variant, so the name is present in the map and an
        // empty name is routed.
        QTest::newRow("empty name") << chat << args(7, QString()) << true << qint64(7) << "";
        QTest::newRow("fractional id") << chat << args(7.5, li) << false << qint64(0) << "";
        QTest::newRow("infinite id") << chat << args(HUGE_VAL, li) << false << qint64(0) << "";
        // 2^64 - 1 does not fit in a qint64; a plain conversion would turn it into -1, so the
        // route is refused.
        QTest::newRow("id too large") << chat << args(std::numeric_limits<quint64>::max(), li) << false << qint64(0)
                                      << "";
        // The id must arrive as a number. Text is not parsed here, unlike in lenientInt.
        QTest::newRow("id as text") << chat << args(QStringLiteral("7"), li) << false << qint64(0) << "";
        QTest::newRow("id as bool") << chat << args(true, li) << false << qint64(0) << "";
        QTest::newRow("id missing") << chat << args({}, li) << false << qint64(0) << "";
        QTest::newRow("name missing") << chat << args(7, {}) << false << qint64(0) << "";
        QTest::newRow("name as number") << chat << args(7, 8) << false << qint64(0) << "";
        // The route name is compared in full and with its case, so neither /chats nor /Chat leads
        // to the chat.
        QTest::newRow("other name") << "/chats" << args(7, li) << false << qint64(0) << "";
        QTest::newRow("name case") << "/Chat" << args(7, li) << false << qint64(0) << "";
        QTest::newRow("no arguments") << chat << QVariant() << false << qint64(0) << "";
        // The arguments must be a map; a list with the right values in the right order is not
        // enough.
        QTest::newRow("list arguments") << chat << QVariant(QVariantList{7, li}) << false << qint64(0) << "";
        QTest::newRow("text arguments") << chat << QVariant(QStringLiteral("7")) << false << qint64(0) << "";
    }

    void chatRoute()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, arguments);
        QFETCH(bool, routed);
        QFETCH(qint64, friendId);
        QFETCH(QString, friendName);
        const std::optional<ChatRouteArguments> route = resolveChatRoute(name, arguments);
        // Comes first because the 0 and the empty name in refused rows are fillers, which are not
        // compared when there is no route.
        QCOMPARE(route.has_value(), routed);
        if (route) {
            QCOMPARE(route->friendId, friendId);
            QCOMPARE(route->friendName, friendName);
        }
    }
};

// Makes a main that runs the class with a core application only, so no display is needed. The moc
// include after it supplies the meta-object code, which a Q_OBJECT class defined in a source file
// needs in the same file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
