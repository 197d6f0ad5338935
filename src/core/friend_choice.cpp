/*
 * Reads the id and name from a friend record by trying two keys in turn; jsonread decides what
 * passes as an integer.
 */
#include "friend_choice.h"

#include "json_read.h"

#include <QJsonValue>

std::optional<qint64> friendIdOf(const QJsonObject &friendRecord)
{
    // An unreadable "friend_id" counts as missing: "x7" beside an "id" of 12 gives 12.
    if (const std::optional<qint64> id = jsonread::lenientInt(friendRecord.value(QStringLiteral("friend_id"))))
        return id;
    return jsonread::lenientInt(friendRecord.value(QStringLiteral("id")));
}

QString friendNameOf(const QJsonObject &friendRecord, EmptyFriendName empty)
{
    for (const char *key : {"friend_username", "username"}) {
        const QJsonValue name = friendRecord.value(QLatin1String(key));
        // With an empty "friend_username" and "username" "Ann", Skipped gives "Ann", Shown the
        // empty text.
        if (name.isString() && (empty == EmptyFriendName::Shown || !name.toString().isEmpty()))
            return name.toString();
    }
    return QStringLiteral("未知用户");
}

FriendChoice friendChoiceOf(const QJsonObject &friendRecord)
{
    return FriendChoice{friendIdOf(friendRecord), friendNameOf(friendRecord, EmptyFriendName::Shown)};
}
