/*
 * Turns the server's JSON records into what the social pages show: ids, change signatures, unread
 * lists, merged friend cards, time texts, icons and initials. The functions keep no changing
 * state. Ids are read through idOf, which gives an empty optional for an unusable one, so the
 * callers compare optionals and skip what is absent. The time functions belong together:
 * bubbleTimeText and listTimeText write the texts, while nextDayTextChange and listTextWeekEnd
 * tell when such a text goes stale, so a change to the day or week rule must be made on both
 * sides.
 */
#include "social_records.h"

#include "core/friend_choice.h"
#include "core/iso_date_time.h"
#include "core/json_read.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace social {

namespace {

// A missing key reads as undefined and a key sent as null reads as null; both count as absent. An
// empty text, 0 and false are present.
bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

const QString kId = QStringLiteral("id");
const QString kSenderId = QStringLiteral("sender_id");
const QString kReceiverId = QStringLiteral("receiver_id");
const QString kContent = QStringLiteral("content");
const QString kIsRead = QStringLiteral("is_read");

// The local wall-clock time of a server text, if it reads as one.
std::optional<QDateTime> localTime(const QString &text, const QTimeZone &zone)
{
    if (text.isEmpty())
        return std::nullopt;
    return isotime::localDateTime(text, zone);
}

QString clockText(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

std::optional<qint64> idOf(const QJsonObject &record, const QString &key)
{
    return jsonread::lenientInt(record.value(key));
}

QString textOf(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return isPresent(value) ? jsonread::valueText(value) : QString();
}

// Stricter than textOf: a number or a boolean is not turned into text here but counts as absent.
std::optional<QString> optionalText(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Separators inside the content are not escaped, so the result serves for comparing two loads and
// not for splitting back into fields. A message 5 from 1 to 2 saying "hi" at T, unread, gives
// "5|1|2|hi|T|0".
QString messageSignature(const QList<QJsonObject> &messages)
{
    QString signature;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QJsonObject &message = messages.at(i);
        QJsonValue time = message.value(QStringLiteral("created_at"));
        // An empty created_at is still present and is used; the timestamp steps in just for a
        // missing or null one.
        if (!isPresent(time))
            time = message.value(QStringLiteral("timestamp"));
        if (i > 0)
            signature += QLatin1String("||");
        for (const QJsonValue &value :
             {message.value(kId), message.value(kSenderId), message.value(kReceiverId), message.value(kContent)}) {
            signature += jsonread::valueText(value);
            signature += QLatin1Char('|');
        }
        signature += jsonread::valueText(time);
        signature += QLatin1Char('|');
        signature += jsonread::valueText(message.value(kIsRead));
    }
    return signature;
}

QString messageType(const QJsonObject &message)
{
    const QJsonValue type = message.value(QStringLiteral("message_type"));
    // A type that is not a string also falls back to "text", while an empty string is returned as
    // it is.
    return type.isString() ? type.toString() : QStringLiteral("text");
}

std::optional<qint64> messageFileId(const QJsonObject &message)
{
    // A file_id that is there but unreadable also falls through to image_id.
    if (const std::optional<qint64> id = idOf(message, QStringLiteral("file_id")))
        return id;
    return idOf(message, QStringLiteral("image_id"));
}

bool isOwnMessage(const QJsonObject &message, std::optional<qint64> currentUserId)
{
    // The user id is tested first because two empty optionals compare equal: without the test, a
    // message lacking a sender would count as the user's own before the user is known.
    return currentUserId && idOf(message, kSenderId) == currentUserId;
}

QList<qint64> unreadIncomingIds(const QList<QJsonObject> &messages, std::optional<qint64> currentUserId)
{
    QList<qint64> ids;
    if (!currentUserId)
        return ids;
    for (const QJsonObject &message : messages) {
        // An absent value differs from 0, so a message whose is_read is missing or unreadable is
        // left out rather than taken for unread.
        if (idOf(message, kReceiverId) != currentUserId || idOf(message, kIsRead) != 0)
            continue;
        if (const std::optional<qint64> id = idOf(message, kId))
            ids.append(*id);
    }
    return ids;
}

std::optional<QString> friendAvatar(const QList<QJsonObject> &messages, qint64 friendId,
                                    const std::optional<QString> &current)
{
    // The first message that involves the friend decides even when it carries no avatar: the
    // result is then empty and `current` is not used.
    for (const QJsonObject &message : messages) {
        if (idOf(message, kSenderId) == friendId)
            return optionalText(message, QStringLiteral("sender_avatar_url"));
        if (idOf(message, kReceiverId) == friendId)
            return optionalText(message, QStringLiteral("receiver_avatar_url"));
    }
    return current;
}

std::optional<qint64> latestIncomingMessageId(const QList<QJsonObject> &messages, qint64 friendId)
{
    // Walks from the back, so the list must run from oldest to newest. A newer message without a
    // usable id gives way to an older one that has it.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (idOf(*it, kSenderId) != friendId)
            continue;
        if (const std::optional<qint64> id = idOf(*it, kId))
            return id;
    }
    return std::nullopt;
}

QStringList messageSheetEntries(const QJsonObject &message, bool isMe)
{
    // The user's own text message with an id yields copy, fullText, report, cancel; a friend's
    // picture without an id yields just block, cancel.
    QStringList entries;
    if (messageType(message) == QLatin1String("text") && !textOf(message, kContent).isEmpty())
        entries << QStringLiteral("copy") << QStringLiteral("fullText");
    if (idOf(message, kId))
        entries << QStringLiteral("report");
    if (!isMe)
        entries << QStringLiteral("block");
    entries << QStringLiteral("cancel");
    return entries;
}

// Indexes the summaries by friend, then walks the friends once, so their order and number stay as
// given and a summary for somebody outside the list has no effect. `friends` is taken by value,
// which leaves the caller's records untouched.
QList<QJsonObject> mergeConversationSummaries(QList<QJsonObject> friends, const QList<QJsonObject> &summaries)
{
    struct Summary
    {
        qint64 unread = 0;
        QJsonValue lastMessage;
        QJsonValue lastTime;
    };
    QHash<qint64, Summary> byFriend;
    for (const QJsonObject &summary : summaries) {
        const std::optional<qint64> id = idOf(summary, QStringLiteral("friend_id"));
        if (!id)
            continue;
        byFriend.insert(*id, Summary{idOf(summary, QStringLiteral("unread_count")).value_or(0),
                                     summary.value(QStringLiteral("last_message")),
                                     summary.value(QStringLiteral("last_message_time"))});
    }
    for (QJsonObject &record : friends) {
        const std::optional<qint64> id = friendIdOf(record);
        const auto found = id ? byFriend.constFind(*id) : byFriend.constEnd();
        // A friend without a summary gets a default one, with count 0 and two null values. The
        // loop below then removes the last-message keys, so none linger from an earlier merge.
        const Summary summary = found != byFriend.constEnd() ? *found : Summary{};
        record.insert(QStringLiteral("unread_count"), summary.unread);
        for (const auto &[key, value] : {std::pair{QStringLiteral("last_message"), summary.lastMessage},
                                         std::pair{QStringLiteral("last_message_time"), summary.lastTime}}) {
            if (isPresent(value))
                record.insert(key, value);
            else
                record.remove(key);
        }
    }
    return friends;
}

QString bubbleTimeText(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    const std::optional<QDateTime> time = localTime(text, zone);
    if (!time)
        return {};
    const QDateTime today = now.toTimeZone(zone);
    if (time->date() == today.date())
        return clockText(*time);
    // Yesterday is the date 24 hours back, not the previous calendar date. The two differ just
    // after a 23-hour day: at 00:30, 24 hours back is 23:30 two dates earlier, so for that first
    // hour the short day's messages show month and day.
    if (time->date() == today.addSecs(-86'400).date())
        return QStringLiteral("昨天 ") + clockText(*time);
    return QStringLiteral("%1月%2日 ").arg(time->date().month()).arg(time->date().day()) + clockText(*time);
}

QString listTimeText(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    const std::optional<QDateTime> time = localTime(text, zone);
    if (!time)
        return {};
    const QDateTime today = now.toTimeZone(zone);
    if (time->date() == today.date())
        return clockText(*time);
    if (time->date() == today.addSecs(-86'400).date())
        return QStringLiteral("昨天");
    // Counted to the millisecond: on a Friday at 10:00, a time from last Friday 10:01 still reads
    // "周五", while 10:00 gives month and day. A future date has a negative distance and so also
    // gets its weekday.
    if (time->msecsTo(today) >= qint64(7) * 86'400'000)
        return QStringLiteral("%1/%2").arg(time->date().month()).arg(time->date().day());
    static const QStringList weekdays{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                      QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                      QStringLiteral("周日")};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and the list starts at Monday.
    return weekdays.at(time->date().dayOfWeek() - 1);
}

QDateTime nextDayTextChange(const QDateTime &now, const QTimeZone &zone)
{
    constexpr qint64 kDay = 86'400;
    const QDateTime today = now.toTimeZone(zone);
    // startOfDay() is used because a zone's clock change can make a day begin later than 00:00.
    const QDateTime midnight = today.date().addDays(1).startOfDay(zone);
    const QDateTime dayBefore = today.addSecs(-kDay);
    // Finds when the moment 24 hours back changes its date, then shifts that forward by 24 hours.
    // On 7 March at 15:00 that is 8 March 00:00, the same as midnight. At 00:30 after a 23-hour
    // day it is 01:00 today, earlier than the next midnight, so the minimum picks it.
    const QDateTime dayBeforeEnds = dayBefore.date().addDays(1).startOfDay(zone).addSecs(kDay);
    return std::min(midnight, dayBeforeEnds);
}

std::optional<QDateTime> listTextWeekEnd(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    const std::optional<QDateTime> time = localTime(text, zone);
    if (!time)
        return std::nullopt;
    // Must match the bound in listTimeText, whose test includes equality: at exactly this moment
    // the text already shows month and day.
    const QDateTime end = time->addMSecs(qint64(7) * 86'400'000);
    if (end <= now)
        return std::nullopt;
    return end;
}

QString fileIconName(const QString &fileName)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("pdf"), QStringLiteral("picture_as_pdf")},
        {QStringLiteral("doc"), QStringLiteral("description")},
        {QStringLiteral("docx"), QStringLiteral("description")},
        {QStringLiteral("xls"), QStringLiteral("table_chart")},
        {QStringLiteral("xlsx"), QStringLiteral("table_chart")},
        {QStringLiteral("ppt"), QStringLiteral("slideshow")},
        {QStringLiteral("pptx"), QStringLiteral("slideshow")},
        {QStringLiteral("txt"), QStringLiteral("text_snippet")},
        {QStringLiteral("zip"), QStringLiteral("folder_zip")},
        {QStringLiteral("rar"), QStringLiteral("folder_zip")},
        {QStringLiteral("7z"), QStringLiteral("folder_zip")},
        {QStringLiteral("mp3"), QStringLiteral("audio_file")},
        {QStringLiteral("wav"), QStringLiteral("audio_file")},
        {QStringLiteral("mp4"), QStringLiteral("video_file")},
        {QStringLiteral("avi"), QStringLiteral("video_file")},
        {QStringLiteral("mov"), QStringLiteral("video_file")},
        {QStringLiteral("jpg"), QStringLiteral("image")},
        {QStringLiteral("jpeg"), QStringLiteral("image")},
        {QStringLiteral("png"), QStringLiteral("image")},
        {QStringLiteral("gif"), QStringLiteral("image")},
    };
    // Takes what follows the last dot, so "Report.PDF" looks up "pdf". A name without a dot is
    // taken whole: a file called just "zip" gets the archive icon.
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    return icons.value(extension, QStringLiteral("insert_drive_file"));
}

QString avatarInitial(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Cutting at a grapheme boundary keeps a surrogate pair, or a letter with its combining marks,
    // in one piece where left(1) could split it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

} // namespace social
