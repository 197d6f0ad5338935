// What the social pages read from the server's records, as tables: the time
// texts pinned to Asia/Shanghai, the change signature, the unread rule, the
// friend's avatar, the long-press sheet's entries, the friends merge, the
// file icons and the avatar initials.

#include "social/social_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that does not parse, or whose top level is no object, gives an empty object and no error,
// so a slip in a literal shows up as a wrong result in the comparison.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Keeps the order of the array, which the tests of the signature, the avatar and the merge depend
// on. An element that is no object becomes an empty object in its place, and text that does not
// parse gives an empty list.
QList<QJsonObject> objects(const char *json)
{
    QList<QJsonObject> list;
    // array() returns by value and the loop keeps that array alive, so it does not matter that the
    // document it came from is gone before the first pass.
    for (const QJsonValue &value : QJsonDocument::fromJson(QByteArray(json)).array())
        list << value.toObject();
    return list;
}

// Built once, on the first call; the reference stays good for the rest of the run, so rows and
// test bodies can share it.
const QTimeZone &shanghai()
{
    static const QTimeZone zone("Asia/Shanghai");
    return zone;
}

// Thursday 2026-03-05 14:30 in Shanghai.
QDateTime now()
{
    // A fixed moment instead of the clock: "yesterday" and the weekdays in the tables hold on
    // whatever day the tests run. In UTC it is 06:30 of the same day.
    return QDateTime(QDate(2026, 3, 5), QTime(14, 30), shanghai());
}

} // namespace

// Most tests come as a pair: Qt Test calls the method ending in _data to fill a table, then runs
// the method of the same name once for each row. The time tests hand in the current moment and the
// zone, so neither the machine's clock nor its zone plays a part. JSON rows hold the text as
// bytes, which the test body parses through object() or objects().
class TestSocialRecords : public QObject
{
    Q_OBJECT

private slots:
    // Three forms by calendar day: today the time alone, yesterday the time after "昨天", earlier
    // days month and day before the time. Text without an offset is read as a time in the zone
    // handed in, and text that is no time gives an empty string.
    void bubbleTimeText_data()
    {
        // The column is a QString, so the plain literals streamed into a row are stored as
        // QString, read as UTF-8.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << "2026-03-05 09:05:00"
                               << "09:05";
        // The "T" and the fraction are accepted, and seconds are cut off, not rounded.
        QTest::newRow("today, T") << "2026-03-05T09:05:07.123"
                                  << "09:05";
        // Only 14 hours and 31 minutes before now, yet "昨天": the date decides, not the time gone
        // by.
        QTest::newRow("yesterday") << "2026-03-04 23:59:00"
                                   << "昨天 23:59";
        // Month and day are written without a leading zero, the hour with one.
        QTest::newRow("earlier this year") << "2026-03-03 08:00:00"
                                           << "3月3日 08:00";
        QTest::newRow("last year, no year shown") << "2025-03-07 09:05:00"
                                                  << "3月7日 09:05";
        // 01:05 UTC plus 8 hours is 09:05 on the 5th.
        QTest::newRow("UTC shown as local time") << "2026-03-05T01:05:00Z"
                                                 << "09:05";
        // The day is chosen after the conversion: 16:30 UTC on the 4th is 00:30 on the 5th in
        // Shanghai, so no "昨天" is put before it.
        QTest::newRow("UTC of yesterday evening is today") << "2026-03-04T16:30:00Z"
                                                           << "00:30";
        // 10:05 at +09:00 is 01:05 UTC, which is 09:05 in Shanghai.
        QTest::newRow("offset shown as local time") << "2026-03-05T10:05:00+09:00"
                                                    << "09:05";
        // 00:10 at +09:00 is 15:10 UTC on the 4th, so 23:10 on the 4th in Shanghai. The date
        // written in the text is the 5th and must not be used for the choice of day.
        QTest::newRow("offset moves it to yesterday") << "2026-03-05T00:10:00+09:00"
                                                      << "昨天 23:10";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a time") << "刚刚"
                                    << "";
        // February 2026 has 28 days. The date is refused as a whole and not carried over into
        // March.
        QTest::newRow("30 February") << "2026-02-30 09:05"
                                     << "";
    }

    void bubbleTimeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(social::bubbleTimeText(text, now(), shanghai()), expected);
    }

    // Today and yesterday go by the calendar day. After them the time gone by decides: under 7
    // times 24 hours the weekday is shown, from there on month/day without leading zeros.
    void listTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << "2026-03-05 09:05:00"
                               << "09:05";
        QTest::newRow("yesterday") << "2026-03-04 23:59:00"
                                   << "昨天";
        // The 5th is a Thursday, so the 3rd is a Tuesday.
        QTest::newRow("two days ago: its weekday") << "2026-03-03 10:00:00"
                                                   << "周二";
        // The time gone by is 5 days, 23 hours and 30 minutes, under the limit, so the weekday of
        // 27 February is shown, a Friday.
        QTest::newRow("6 whole days ago") << "2026-02-27 15:00:00"
                                          << "周五";
        // Exactly 7 days to the minute: the limit itself already belongs to the dates.
        QTest::newRow("7 whole days ago") << "2026-02-26 14:30:00"
                                          << "2/26";
        // 6 days, 23 hours and 59 minutes. It reads as Thursday although today is a Thursday as
        // well; with the row above it pins the limit to the minute.
        QTest::newRow("a minute short of 7 days") << "2026-02-26 14:31:00"
                                                  << "周四";
        // A moment still to come counts as less than 7 days old, so it gets a weekday and not a
        // date.
        QTest::newRow("tomorrow: its weekday") << "2026-03-06 09:00:00"
                                               << "周五";
        // Sunday is the end of the range of weekday numbers (QDate counts it as 7), where a table
        // of names is easily off by one.
        QTest::newRow("a Sunday") << "2026-03-01 09:00:00"
                                  << "周日";
        // 17:00 UTC on the 4th is 01:00 on the 5th, so it is today's time and not "昨天".
        QTest::newRow("UTC shown as local time") << "2026-03-04T17:00:00Z"
                                                 << "01:00";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a time") << "x"
                                    << "";
    }

    void listTimeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(social::listTimeText(text, now(), shanghai()), expected);
    }

    // When a list's time texts must be worked out again: by the day, and a
    // friend card's weekday at the end of its week.
    void dayTextsChange_data()
    {
        // Each row gives a moment and the first later moment at which a shown text may read
        // otherwise. The zone is not a column: the test takes it from the "now" value.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("next");
        // Berlin puts its clocks forward and back, which gives days of 23 and 25 hours; the
        // Shanghai rows have days of 24.
        const QTimeZone berlin("Europe/Berlin");
        QTest::newRow("afternoon: the next midnight") << now() << QDateTime(QDate(2026, 3, 6), QTime(0, 0), shanghai());
        // One millisecond before the change is still before it, so the answer is only that
        // millisecond away.
        QTest::newRow("a moment before midnight") << QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 999), shanghai())
                                                  << QDateTime(QDate(2026, 3, 6), QTime(0, 0), shanghai());
        // The answer has to lie after the moment asked about. Were it the same midnight, asking
        // again at the change would never get past it.
        QTest::newRow("at midnight: the one after") << QDateTime(QDate(2026, 3, 6), QTime(0, 0), shanghai())
                                                    << QDateTime(QDate(2026, 3, 7), QTime(0, 0), shanghai());
        // 31 March 2024 had 23 hours there: until 01:00 "24 hours ago" is still the 30th.
        QTest::newRow("after a day of 23 hours: 01:00")
            << QDateTime(QDate(2024, 4, 1), QTime(0, 30), berlin) << QDateTime(QDate(2024, 4, 1), QTime(1, 0), berlin);
        // The short day itself needs nothing special: the texts change when the date does.
        QTest::newRow("on a day of 23 hours: its midnight")
            << QDateTime(QDate(2024, 3, 31), QTime(12, 0), berlin) << QDateTime(QDate(2024, 4, 1), QTime(0, 0), berlin);
        // 27 October 2024 had 25 hours. Going back 24 hours from any time on the 28th lands on the
        // 27th, so no change comes before the next midnight, unlike after the short day.
        QTest::newRow("after a day of 25 hours: midnight") << QDateTime(QDate(2024, 10, 28), QTime(0, 30), berlin)
                                                           << QDateTime(QDate(2024, 10, 29), QTime(0, 0), berlin);
    }

    void dayTextsChange()
    {
        // The fetched value hides the function now() for the rest of this body.
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, next);
        // Taken from the row, so one body serves Shanghai and Berlin.
        const QTimeZone zone = now.timeZone();
        const QDateTime got = social::nextDayTextChange(now, zone);
        // Compared as moments since the epoch, so how the two values hold their zone makes no
        // difference.
        QCOMPARE(got.toMSecsSinceEpoch(), next.toMSecsSinceEpoch());
        // Texts of that day and the two before it: none reads otherwise
        // before that moment, and one does at it.
        const QStringList samples{now.toString(Qt::ISODate), now.addDays(-1).toString(Qt::ISODate),
                                  now.addDays(-2).toString(Qt::ISODate)};
        // Becomes true when one sample reads otherwise at the moment returned. For the afternoon
        // row the 5th's text reads "14:30" until midnight and "昨天 14:30" from then on.
        bool changes = false;
        for (const QString &text : samples) {
            const QString shown = social::bubbleTimeText(text, now, zone);
            // One millisecond earlier each sample must still read as it does now; an answer that
            // came too late would fail here.
            QCOMPARE(social::bubbleTimeText(text, got.addMSecs(-1), zone), shown);
            changes = changes || social::bubbleTimeText(text, got, zone) != shown;
        }
        // Without this check an answer that came too early, with nothing changing at it, would
        // pass.
        QVERIFY(changes);
    }

    void listWeekEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("end"); // invalid: none
        QTest::addColumn<QString>("after");
        // 27 February 15:00 plus 7 days is 6 March 15:00; from then on the text is the date.
        QTest::newRow("6 whole days ago")
            << "2026-02-27 15:00:00" << QDateTime(QDate(2026, 3, 6), QTime(15, 0), shanghai()) << "2/27";
        // The week counts from the text's own moment, not from now: 5 March 09:05 gives 12 March
        // 09:05, though at present the text is a time and not a weekday.
        QTest::newRow("today") << "2026-03-05 09:05:00" << QDateTime(QDate(2026, 3, 12), QTime(9, 5), shanghai())
                               << "3/5";
        // Exactly 7 days old is already past the end, so there is no change left to wait for.
        QTest::newRow("7 whole days ago: over") << "2026-02-26 14:30:00" << QDateTime() << "";
        QTest::newRow("not a time") << "x" << QDateTime() << "";
    }

    void listWeekEnds()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, end);
        QFETCH(QString, after);
        const std::optional<QDateTime> got = social::listTextWeekEnd(text, now(), shanghai());
        // An invalid QDateTime in the row stands for "no end", so presence and validity have to
        // agree.
        QCOMPARE(got.has_value(), end.isValid());
        // A row without an end has nothing more to check, and the value must not be read.
        if (!got)
            return;
        QCOMPARE(got->toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
        // Up to the last millisecond the text is still a weekday. For the row of today that is 12
        // March 09:04:59.999, when the 5th has long stopped being today.
        QVERIFY(social::listTimeText(text, got->addMSecs(-1), shanghai()).startsWith(QStringLiteral("周")));
        QCOMPARE(social::listTimeText(text, *got, shanghai()), after);
    }

    // The fields stand as id, sender, receiver, content, time and read mark with "|" between them,
    // and "||" parts two messages.
    void signature_data()
    {
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two messages") << QByteArray(
            R"([{"id":12,"sender_id":3,"receiver_id":7,"content":"hello","created_at":"2025-01-02 10:00:00",)"
            R"("is_read":1},{"id":13,"sender_id":7,"receiver_id":3,"content":"ok",)"
            R"("created_at":"2025-01-02 10:01:00","is_read":0}])")
                                      << "12|3|7|hello|2025-01-02 10:00:00|1||13|7|3|ok|2025-01-02 10:01:00|0";
        // The time from "timestamp" takes the fifth place. A missing key is written as "null", so
        // the later fields keep their places.
        QTest::newRow("timestamp stands in")
            << QByteArray(R"([{"id":1,"timestamp":"t","is_read":0}])") << "1|null|null|null|t|0";
        // A created_at that is null counts as missing and comes out as the same "null" as the
        // absent is_read.
        QTest::newRow("neither time") << QByteArray(R"([{"id":1,"created_at":null}])") << "1|null|null|null|null|null";
        QTest::newRow("empty list") << QByteArray("[]") << "";
    }

    void signature()
    {
        QFETCH(QByteArray, messages);
        QFETCH(QString, expected);
        QCOMPARE(social::messageSignature(objects(messages.constData())), expected);
    }

    // The two lists differ in the picture's path and the avatar's address alone. Equal signatures
    // mean that such a change does not count as a change of the messages.
    void signatureIgnoresOtherKeys()
    {
        const auto before = objects(R"([{"id":1,"content":"a","image_info":{"path":"/a"},"sender_avatar_url":"/x"}])");
        const auto after = objects(R"([{"id":1,"content":"a","image_info":{"path":"/b"},"sender_avatar_url":"/y"}])");
        QCOMPARE(social::messageSignature(before), social::messageSignature(after));
    }

    // The user is 3. A message counts when 3 receives it and is_read is 0, and the ids come back
    // in list order: of the first row's four, 2 is read and 3 goes to user 7, which leaves 1 and
    // 4.
    void unreadIncoming_data()
    {
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("to me, unread") << QByteArray(
            R"([{"id":1,"receiver_id":3,"is_read":0},{"id":2,"receiver_id":3,"is_read":1},)"
            R"({"id":3,"receiver_id":7,"is_read":0},{"id":4,"receiver_id":3,"is_read":0}])")
                                       << QList<qint64>{1, 4};
        // The id, the receiver and the read mark may each come as a string of digits.
        QTest::newRow("ids as text are read")
            << QByteArray(R"([{"id":"5","receiver_id":"3","is_read":"0"}])") << QList<qint64>{5};
        // One odd id used to fail the whole load after the list was shown.
        QTest::newRow("an unusable id is skipped, the rest marked")
            << QByteArray(R"([{"id":"abc","receiver_id":3,"is_read":0},{"id":1.5,"receiver_id":3,"is_read":0},)"
                          R"({"receiver_id":3,"is_read":0},{"id":9,"receiver_id":3,"is_read":0}])")
            << QList<qint64>{9};
    }

    void unreadIncoming()
    {
        QFETCH(QByteArray, messages);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(social::unreadIncomingIds(objects(messages.constData()), 3), expected);
        // As long as it is not known who the user is, no message counts as theirs, not even in the
        // rows that give ids above.
        QVERIFY(social::unreadIncomingIds(objects(messages.constData()), std::nullopt).isEmpty());
    }

    void friendAvatar_data()
    {
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QString>("expected"); // "<none>" for absent
        // The friend is 7, and the avatar is read from the side of the message the friend stands
        // on: here the sender's.
        QTest::newRow("friend sent first")
            << QByteArray(R"([{"sender_id":7,"sender_avatar_url":"/f.png"}])") << "/f.png";
        // The friend receives the first message, so the receiver's address is taken. Neither the
        // user's own "/me.png" nor the friend's later "/f.png" may win.
        QTest::newRow("friend received first")
            << QByteArray(R"([{"sender_id":3,"receiver_id":7,"sender_avatar_url":"/me.png",)"
                          R"("receiver_avatar_url":"/f2.png"},{"sender_id":7,"sender_avatar_url":"/f.png"}])")
            << "/f2.png";
        QTest::newRow("the first decides, even without an avatar")
            << QByteArray(R"([{"sender_id":7},{"sender_id":7,"sender_avatar_url":"/f.png"}])") << "<none>";
        // "No avatar" and "nothing known" differ: a first message of the friend without an address
        // gives none, while a list without the friend gives back the address handed in.
        QTest::newRow("nobody involves the friend: the current one stays")
            << QByteArray(R"([{"sender_id":3,"receiver_id":4}])") << "/old.png";
    }

    void friendAvatar()
    {
        QFETCH(QByteArray, messages);
        QFETCH(QString, expected);
        // The placeholder keeps an absent avatar apart from an empty address, which value_or with
        // an empty string would not.
        const std::optional<QString> got =
            social::friendAvatar(objects(messages.constData()), 7, QStringLiteral("/old.png"));
        QCOMPARE(got.value_or(QStringLiteral("<none>")), expected);
    }

    // The last two messages come from 7 but have no id or an unusable one, and 5 comes from
    // somebody else, so 4 is left. For 8, who sent nothing, there is no value.
    void latestIncomingSkipsMessagesWithoutAnId()
    {
        const auto messages = objects(R"([{"id":4,"sender_id":7},{"id":5,"sender_id":3},{"sender_id":7},)"
                                      R"({"id":"x","sender_id":7}])");
        QCOMPARE(social::latestIncomingMessageId(messages, 7), std::optional<qint64>(4));
        QCOMPARE(social::latestIncomingMessageId(messages, 8), std::nullopt);
    }

    // The order counts as well, since whole lists are compared. Copying and the full text need a
    // text message that is not empty, the report a usable id, and blocking a message of the other
    // side.
    void sheetEntries_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("isMe");
        QTest::addColumn<QStringList>("expected");
        // Without a message_type the message is taken as text.
        QTest::newRow("friend's text") << QByteArray(R"({"id":1,"content":"hi"})") << false
                                       << QStringList{"copy", "fullText", "report", "block", "cancel"};
        QTest::newRow("own text: report, no block") << QByteArray(R"({"id":1,"message_type":"text","content":"hi"})")
                                                    << true << QStringList{"copy", "fullText", "report", "cancel"};
        QTest::newRow("empty text: nothing to copy")
            << QByteArray(R"({"id":1,"content":""})") << false << QStringList{"report", "block", "cancel"};
        // The content is not empty here, but it only stands for the picture, so it is not offered
        // for copying.
        QTest::newRow("image") << QByteArray(R"({"id":1,"message_type":"image","content":"发送了图片"})") << false
                               << QStringList{"report", "block", "cancel"};
        QTest::newRow("no id: no report")
            << QByteArray(R"({"content":"hi"})") << false << QStringList{"copy", "fullText", "block", "cancel"};
        // Own message and unusable id together: both report and block go.
        QTest::newRow("unusable id: no report")
            << QByteArray(R"({"id":"n/a","content":"hi"})") << true << QStringList{"copy", "fullText", "cancel"};
    }

    void sheetEntries()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, isMe);
        QFETCH(QStringList, expected);
        QCOMPARE(social::messageSheetEntries(object(message.constData()), isMe), expected);
    }

    void mergeSummaries_data()
    {
        QTest::addColumn<QByteArray>("friends");
        QTest::addColumn<QByteArray>("summaries");
        QTest::addColumn<QByteArray>("expected");
        // Friend 8 has no summary and gets a count of 0, but no keys for a last message.
        QTest::newRow("counts and last messages")
            << QByteArray(R"([{"friend_id":7},{"friend_id":8}])")
            << QByteArray(R"([{"friend_id":7,"unread_count":2,"last_message":"hi","last_message_time":"t"}])")
            << QByteArray(R"([{"friend_id":7,"unread_count":2,"last_message":"hi","last_message_time":"t"},)"
                          R"({"friend_id":8,"unread_count":0}])");
        QTest::newRow("the later summary wins")
            << QByteArray(R"([{"friend_id":7}])")
            << QByteArray(R"([{"friend_id":7,"unread_count":2,"last_message":"a"},)"
                          R"({"friend_id":7,"unread_count":5,"last_message":"b"}])")
            << QByteArray(R"([{"friend_id":7,"unread_count":5,"last_message":"b"}])");
        // The record is matched by its "id" where it has no "friend_id", and no "friend_id" is
        // added to it.
        QTest::newRow("a record keyed by id")
            << QByteArray(R"([{"id":7,"username":"li"}])") << QByteArray(R"([{"friend_id":7,"unread_count":1}])")
            << QByteArray(R"([{"id":7,"username":"li","unread_count":1}])");
        // One odd summary used to fail the whole list.
        QTest::newRow("a summary without a usable id is skipped")
            << QByteArray(R"([{"friend_id":7}])")
            << QByteArray(R"([{"friend_id":"seven","unread_count":9},{"friend_id":7,"unread_count":1}])")
            << QByteArray(R"([{"friend_id":7,"unread_count":1}])");
        // The id "7" as text still finds the friend, and the bad count does not cost the summary
        // its last message.
        QTest::newRow("an unusable count is 0")
            << QByteArray(R"([{"friend_id":7}])")
            << QByteArray(R"([{"friend_id":"7","unread_count":"many","last_message":"hi"}])")
            << QByteArray(R"([{"friend_id":7,"unread_count":0,"last_message":"hi"}])");
        QTest::newRow("stale keys of an earlier load go")
            << QByteArray(R"([{"friend_id":7,"last_message":"old","last_message_time":"t"}])") << QByteArray("[]")
            << QByteArray(R"([{"friend_id":7,"unread_count":0}])");
    }

    void mergeSummaries()
    {
        QFETCH(QByteArray, friends);
        QFETCH(QByteArray, summaries);
        QFETCH(QByteArray, expected);
        // The order of the friends counts, the order of keys within a record does not; a key too
        // many fails just like one missing.
        QCOMPARE(social::mergeConversationSummaries(objects(friends.constData()), objects(summaries.constData())),
                 objects(expected.constData()));
    }

    void fileIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        // What follows the last dot counts, whatever its case: "PDF" is looked up and ".final" is
        // part of the name.
        QTest::newRow("pdf, upper case, several dots") << "report.final.PDF"
                                                       << "picture_as_pdf";
        QTest::newRow("docx") << "a.docx"
                              << "description";
        QTest::newRow("xls") << "a.xls"
                             << "table_chart";
        QTest::newRow("pptx") << "a.pptx"
                              << "slideshow";
        QTest::newRow("txt") << "a.txt"
                             << "text_snippet";
        QTest::newRow("7z") << "a.7z"
                            << "folder_zip";
        QTest::newRow("wav") << "a.wav"
                             << "audio_file";
        QTest::newRow("mov") << "a.mov"
                             << "video_file";
        QTest::newRow("jpeg") << "a.jpeg"
                              << "image";
        // A name without a dot and an extension nobody lists end at the same general icon.
        QTest::newRow("no extension") << "README"
                                      << "insert_drive_file";
        QTest::newRow("unknown") << "a.xyz"
                                 << "insert_drive_file";
    }

    void fileIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(social::fileIconName(name), icon);
    }

    void avatarInitial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("latin, upper-cased") << "alice"
                                            << "A";
        QTest::newRow("Chinese") << "小明"
                                 << "小";
        // A character beyond the basic plane is two UTF-16 units: never half of it.
        QTest::newRow("emoji") << QStringLiteral("😀笑") << QStringLiteral("😀");
        QTest::newRow("rare character beyond the basic plane") << QStringLiteral("𠀋先生") << QStringLiteral("𠀋");
        // The letter and U+0301 are two code points but one character to the reader, so both are
        // kept and the letter is raised with its accent.
        QTest::newRow("accent as a combining mark") << QStringLiteral("e\u0301lise") << QStringLiteral("E\u0301");
        QTest::newRow("empty: the view shows the person icon") << ""
                                                               << "";
    }

    void avatarInitial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(social::avatarInitial(name), initial);
    }
};

// A QCoreApplication is enough, as no window is opened. The moc file below is needed because the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestSocialRecords)
#include "tst_social_records.moc"
