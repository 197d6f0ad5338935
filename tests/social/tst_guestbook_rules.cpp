// The wall's pure rules: time labels on a fixed "now" in Asia/Shanghai,
// colours, tilts, picture layouts and addresses, reaction emoji, the card's
// menu and a reply's long press.

#include "social/guestbook_rules.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed JSON gives an empty object here instead of an error, so a typo in a row's literal
// would quietly turn that row into a test of the defaults.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Stands before kNow because kNow's initialiser uses it, and within one source file such constants
// are initialised in the order they are defined.
const QTimeZone kShanghai("Asia/Shanghai");
// 2026-03-15 12:00 in Shanghai.
const QDateTime kNow(QDate(2026, 3, 15), QTime(12, 0), kShanghai);

} // namespace

// Qt Test runs each slot that has a matching _data function once per row, and QFETCH finds the
// values by column name, so a renamed column must be renamed in both. The rules take "now", the
// zone and the JSON as arguments, which is why no row needs a setup or leaves state behind.
class TestGuestbookRules : public QObject
{
    Q_OBJECT

private slots:
    void timeLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("not a time, unchanged") << "昨天下午"
                                               << "昨天下午";
        QTest::newRow("30 s ago") << "2026-03-15T11:59:30+08:00"
                                  << "刚刚";
        // A time ahead of "now" must not give a negative count; it reads like a moment ago.
        QTest::newRow("in the future") << "2026-03-15T13:00:00+08:00"
                                       << "刚刚";
        QTest::newRow("5 min") << "2026-03-15T11:55:00+08:00"
                               << "5分钟前";
        QTest::newRow("59 min") << "2026-03-15T11:01:00+08:00"
                                << "59分钟前";
        // 01:00 UTC is 09:00 in Shanghai, three hours before noon.
        QTest::newRow("3 h, from UTC") << "2026-03-15T01:00:00Z"
                                       << "3小时前";
        // Days are whole spans of 24 hours, rounded down: 25 hours make one day.
        QTest::newRow("25 h") << "2026-03-14T11:00:00+08:00"
                              << "1天前";
        QTest::newRow("6 days") << "2026-03-09T12:00:00+08:00"
                                << "6天前";
        // By eight days the label has changed from a count to a date. Where exactly between six
        // and eight days it does so is not pinned by these rows.
        QTest::newRow("8 days, month and day") << "2026-03-07T12:00:00+08:00"
                                               << "3月7日";
        // Early morning in Shanghai is the previous day in UTC: the day is the local one.
        QTest::newRow("day in the zone") << "2026-02-28T17:30:00Z"
                                         << "3月1日";
        // Without an offset the text is read in the zone passed in, so 11:30 is half an hour
        // before noon. Read as UTC it would be 19:30 in Shanghai, a future time, and the label
        // would be the one for "just now".
        QTest::newRow("wall-clock text is local") << "2026-03-15 11:30:00"
                                                  << "30分钟前";
    }

    void timeLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(guestbook::timeLabel(text, kNow, kShanghai), label);

        // A wall left open tells the label again when it reads otherwise:
        // it holds up to that moment and changes there; a date never does.
        const std::optional<QDateTime> next = guestbook::nextTimeLabelChange(text, kNow, kShanghai);
        // Only the relative labels grow old. The empty text, the text that is no time and the
        // dates must give no next change.
        const bool counts = label == QStringLiteral("刚刚") || label.endsWith(QStringLiteral("前"));
        QCOMPARE(next.has_value(), counts);
        if (!next)
            return;
        // Strictly later than "now", so a caller waiting for the change never gets a wait of zero
        // or less.
        QVERIFY(*next > kNow);
        // The two checks pin the change to the second. For 11:55 the label at noon is 5 minutes,
        // the change is due at 12:01:00, one second earlier still reads 5 minutes, and at 12:01:00
        // it reads 6.
        QCOMPARE(guestbook::timeLabel(text, next->addSecs(-1), kShanghai), label);
        QVERIFY(guestbook::timeLabel(text, *next, kShanghai) != label);
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("colour"); // #AARRGGBB
        QTest::newRow("absent: default yellow") << QByteArray("{}") << "#fffff9c4";
        QTest::newRow("given") << QByteArray("{\"bg_color\":\"#FFE0B2\"}") << "#ffffe0b2";
        // Taking away just the first # would leave another one in front of the digits.
        QTest::newRow("every # removed") << QByteArray("{\"bg_color\":\"##C8E6C9\"}") << "#ffc8e6c9";
        QTest::newRow("lower case") << QByteArray("{\"bg_color\":\"#bbdefb\"}") << "#ffbbdefb";
        QTest::newRow("not hexadecimal: default") << QByteArray("{\"bg_color\":\"pink\"}") << "#fffff9c4";
        // A JSON number is not turned into text first; 12 counts as no colour at all.
        QTest::newRow("not a text: default") << QByteArray("{\"bg_color\":12}") << "#fffff9c4";
    }

    void colours()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, colour);
        // HexArgb writes the alpha first and the digits in lower case, so a given #FFE0B2 is
        // expected as #ffffe0b2, fully opaque.
        QCOMPARE(guestbook::noteColor(objectOf(note)).name(QColor::HexArgb), colour);
    }

    // Unlike noteColor, which falls back to yellow, the list drops what it can't read: "rosa" and
    // the number 5 go, while the others keep their order and their spelling.
    void unreadableColoursAreNoSwatches()
    {
        const QJsonObject config = objectOf("{\"bg_colors\":[\"#FFF9C4\",\"rosa\",\"#E1BEE7\",5]}");
        QCOMPARE(guestbook::readableColors(config),
                 (QStringList{QStringLiteral("#FFF9C4"), QStringLiteral("#E1BEE7")}));
        QVERIFY(guestbook::readableColors(QJsonObject()).isEmpty());
    }

    // The tilt may come as a number or as text. Whatever gives no finite number means no tilt, so
    // a note is never turned by a value that can't be drawn.
    void rotations_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<double>("degrees");
        QTest::newRow("number") << QByteArray("{\"rotation\":3}") << 3.0;
        QTest::newRow("text, anticlockwise") << QByteArray("{\"rotation\":\"-2.5\"}") << -2.5;
        QTest::newRow("text, no number") << QByteArray("{\"rotation\":\"tilt\"}") << 0.0;
        QTest::newRow("NaN") << QByteArray("{\"rotation\":\"NaN\"}") << 0.0;
        QTest::newRow("Infinity") << QByteArray("{\"rotation\":\"Infinity\"}") << 0.0;
        QTest::newRow("-Infinity") << QByteArray("{\"rotation\":\"-Infinity\"}") << 0.0;
        QTest::newRow("inf") << QByteArray("{\"rotation\":\"inf\"}") << 0.0;
        QTest::newRow("absent") << QByteArray("{}") << 0.0;
        QTest::newRow("a list") << QByteArray("{\"rotation\":[1]}") << 0.0;
    }

    void rotations()
    {
        QFETCH(QByteArray, note);
        QFETCH(double, degrees);
        // For the "absent" row value() returns an undefined JSON value, which rotationOf has to
        // take as well as a wrong type.
        QCOMPARE(guestbook::rotationOf(objectOf(note).value(QStringLiteral("rotation"))), degrees);
    }

    void pictures_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<int>("tile");
        QTest::newRow("none") << QByteArray("{}") << QStringList() << 0;
        QTest::newRow("images win over image_path")
            << QByteArray("{\"images\":[{\"file_path\":\"uploads/a.jpg\"}],\"image_path\":\"uploads/old.jpg\"}")
            << QStringList{"http://h/ai/uploads/a.jpg"} << 0;
        // An empty list counts as no list. The address is the base, a slash and the path
        // unchanged, so a path with its own leading slash ends up with two.
        QTest::newRow("empty images: image_path") << QByteArray("{\"images\":[],\"image_path\":\"/uploads/old.jpg\"}")
                                                  << QStringList{"http://h/ai//uploads/old.jpg"} << 0;
        QTest::newRow("two: 160 tiles") << QByteArray(
            "{\"images\":[{\"file_path\":\"a.jpg\"},{\"file_path\":\"b.jpg\"}]}")
                                        << QStringList{"http://h/ai/a.jpg", "http://h/ai/b.jpg"} << 160;
        QTest::newRow("three: 100 tiles")
            << QByteArray("{\"images\":[{\"file_path\":\"a\"},{\"file_path\":\"b\"},{\"file_path\":\"c\"}]}")
            << QStringList{"http://h/ai/a", "http://h/ai/b", "http://h/ai/c"} << 100;
    }

    // Follows a note's way to the screen: imagePaths picks the source, imageUrl makes each
    // address, and the number of paths alone decides the layout and with it the tile size.
    void pictures()
    {
        QFETCH(QByteArray, note);
        QFETCH(QStringList, urls);
        QFETCH(int, tile);
        const QStringList paths = guestbook::imagePaths(objectOf(note));
        QStringList got;
        for (const QString &path : paths)
            got << guestbook::imageUrl(QStringLiteral("http://h/ai"), path);
        QCOMPARE(got, urls);
        QCOMPARE(guestbook::tileSize(guestbook::imageLayout(paths.size())), tile);
        // Tile size 0 stands both for no picture and for a single one, so the size check can't
        // tell them apart; this one makes sure Single is used for exactly one.
        QCOMPARE(guestbook::imageLayout(paths.size()) == guestbook::ImageLayout::Single, paths.size() == 1);
    }

    void moodAndReactionEmoji()
    {
        const QJsonObject config =
            objectOf("{\"mood_tags\":{\"happy\":{\"emoji\":\"😊\",\"label\":\"开心\"},\"calm\":{\"label\":\"平静\"}},"
                     "\"reaction_types\":{\"like\":\"👍\",\"love\":\"❤️\"}}");
        QCOMPARE(guestbook::moodEmoji(config, QStringLiteral("happy")), QStringLiteral("😊"));
        // A mood without an emoji, an unknown mood and a null value all give an empty text; the
        // label is not used in its place.
        QCOMPARE(guestbook::moodEmoji(config, QStringLiteral("calm")), QString());
        QCOMPARE(guestbook::moodEmoji(config, QStringLiteral("sad")), QString());
        QCOMPARE(guestbook::moodEmoji(config, QJsonValue()), QString());
        QCOMPARE(guestbook::reactionEmoji(config, QStringLiteral("love")), QStringLiteral("❤️"));
        // A reaction missing from the config shows its own key instead of nothing, also when the
        // config is empty.
        QCOMPARE(guestbook::reactionEmoji(config, QStringLiteral("wow")), QStringLiteral("wow"));
        QCOMPARE(guestbook::reactionEmoji(QJsonObject(), QStringLiteral("like")), QStringLiteral("like"));
    }

    void menuAndReplyPress_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("user"); // 0: unknown
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("press");
        // User 3 owns the wall and may delete both the note and the reply, though user 5 wrote
        // them.
        QTest::newRow("own wall, someone's note and reply") << QByteArray("{\"author_id\":5,\"owner_id\":3}")
                                                            << QByteArray("{\"author_id\":5}") << qint64(3) << "delete"
                                                            << "delete";
        // Having written the note gives user 3 no right over the reply of user 5: that takes the
        // reply's author or the wall's owner.
        QTest::newRow("own note on another wall, someone's reply")
            << QByteArray("{\"author_id\":3,\"owner_id\":9}") << QByteArray("{\"author_id\":5}") << qint64(3)
            << "delete"
            << "report";
        QTest::newRow("own reply on another wall") << QByteArray("{\"author_id\":5,\"owner_id\":9}")
                                                   << QByteArray("{\"author_id\":3}") << qint64(3) << "report"
                                                   << "delete";
        // All ids are equal here, but without a known user nothing counts as one's own.
        QTest::newRow("user unknown") << QByteArray("{\"author_id\":3,\"owner_id\":3}")
                                      << QByteArray("{\"author_id\":3}") << qint64(0) << "report"
                                      << "report";
        // Ids match only as JSON numbers; the text "3" is not converted.
        QTest::newRow("ids as text do not match") << QByteArray("{\"author_id\":\"3\",\"owner_id\":\"3\"}")
                                                  << QByteArray("{\"author_id\":\"3\"}") << qint64(3) << "report"
                                                  << "report";
    }

    void menuAndReplyPress()
    {
        QFETCH(QByteArray, note);
        QFETCH(QByteArray, reply);
        QFETCH(qint64, user);
        QFETCH(QString, menu);
        QFETCH(QString, press);
        // The rows write 0 for an unknown user, the rules expect an empty optional.
        const std::optional<qint64> userId = user ? std::optional<qint64>(user) : std::nullopt;
        QCOMPARE(guestbook::noteMenuAction(objectOf(note), userId), menu);
        // The reply tells who wrote it, the note tells whose wall it hangs on; both are needed to
        // choose.
        QCOMPARE(guestbook::replyPressAction(objectOf(reply), objectOf(note), userId), press);
        QCOMPARE(guestbook::noteMenuLabel(menu),
                 menu == QLatin1String("delete") ? QStringLiteral("删除便签") : QStringLiteral("举报便签"));
    }

    void replyPalette()
    {
        const QStringList palette = guestbook::replyEmojiPalette();
        QCOMPARE(palette.size(), 18);
        // The heart is two characters, the second an invisible selector that asks for the coloured
        // form. Written as an escape, its loss would be noticed here.
        QCOMPARE(palette.at(2), QStringLiteral("❤\uFE0F"));
        QCOMPARE(palette.constFirst(), QStringLiteral("😊"));
        QCOMPARE(palette.constLast(), QStringLiteral("🌈"));
    }
};

// Runs with a QCoreApplication only; QColor needs no window system.
QTEST_GUILESS_MAIN(TestGuestbookRules)
#include "tst_guestbook_rules.moc"
