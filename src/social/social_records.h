#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

// What the social pages read from the server's records (private messages,
// friends, conversation summaries, search results), kept as the JSON maps the
// server sends. Ids may come as numbers or as texts; a text that is no
// integer counts as absent, so one odd record never fails a whole list.
namespace social {

std::optional<qint64> idOf(const QJsonObject &record, const QString &key);
// A key's text as the pages show it: absent and null give the empty text,
// other values their JSON text.
QString textOf(const QJsonObject &record, const QString &key);
// A key that holds a non-empty text; anything else is absent.
std::optional<QString> optionalText(const QJsonObject &record, const QString &key);

// Private messages.
// "id|sender_id|receiver_id|content|created_at (else timestamp)|is_read" per
// message, the messages joined with "||": what decides whether a reload changed the list.
QString messageSignature(const QList<QJsonObject> &messages);
// "text" unless "message_type" says otherwise.
QString messageType(const QJsonObject &message);
// "file_id", else "image_id".
std::optional<qint64> messageFileId(const QJsonObject &message);
bool isOwnMessage(const QJsonObject &message, std::optional<qint64> currentUserId);
// Ids of the messages to the user not yet read, in list order; messages
// without a usable id are left out. None before the user is known.
QList<qint64> unreadIncomingIds(const QList<QJsonObject> &messages, std::optional<qint64> currentUserId);
// The friend's avatar as the first message that involves them names it;
// `current` when none does.
std::optional<QString> friendAvatar(const QList<QJsonObject> &messages, qint64 friendId,
                                    const std::optional<QString> &current);
// The newest message of the friend that has a usable id.
std::optional<qint64> latestIncomingMessageId(const QList<QJsonObject> &messages, qint64 friendId);

// The long-press sheet's entries for one message, in order, by their keys:
// "copy", "fullText", "report", "block", "cancel".
QStringList messageSheetEntries(const QJsonObject &message, bool isMe);

// Friends and summaries.
// The friends with each one's "unread_count", "last_message" and
// "last_message_time" from the summaries (a later summary of the same friend
// wins). A summary without a usable "friend_id" is skipped; an unusable count is 0.
QList<QJsonObject> mergeConversationSummaries(QList<QJsonObject> friends, const QList<QJsonObject> &summaries);

// Texts.
// The time under a bubble: "09:05", "昨天 09:05" or "3月7日 09:05", in `zone`.
QString bubbleTimeText(const QString &text, const QDateTime &now, const QTimeZone &zone);
// The time on a friend card: "09:05", "昨天", a weekday ("周一") within the
// last 7 days, else "3/7".
QString listTimeText(const QString &text, const QDateTime &now, const QTimeZone &zone);
// The first moment after `now` at which either time text can read otherwise
// by the day alone: the next midnight in `zone`, or, an hour after a day of
// 23 hours, the moment 24 hours back leaves the day before.
QDateTime nextDayTextChange(const QDateTime &now, const QTimeZone &zone);
// The moment a friend card's weekday gives way to "3/7" (7 days after the
// time), or none when that is not after `now` or the text is no time.
std::optional<QDateTime> listTextWeekEnd(const QString &text, const QDateTime &now, const QTimeZone &zone);
// The Material icon of a file by its name's extension.
QString fileIconName(const QString &fileName);
// The first whole character of a name, upper-cased; empty for an empty name.
QString avatarInitial(const QString &name);

} // namespace social
