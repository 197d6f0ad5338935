#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A friend offered in a picker or a selector; a friend whose id is not an
// integer is shown but cannot be chosen.
struct FriendChoice
{
    std::optional<qint64> id;
    QString name;
    bool operator==(const FriendChoice &) const = default;
};

// How a friend record's name reads an empty text: the friends list passes
// over it to the next key, the file manager's picker shows it as it is.
enum class EmptyFriendName { Skipped, Shown };

// The friend's id in a record of the friend list: "friend_id", else "id";
// none when neither reads as an integer.
std::optional<qint64> friendIdOf(const QJsonObject &friendRecord);
// The friend's name: "friend_username", else "username", else "未知用户";
// a value that is no text counts as absent.
QString friendNameOf(const QJsonObject &friendRecord, EmptyFriendName empty = EmptyFriendName::Skipped);
// Both, as the file manager's picker reads them.
FriendChoice friendChoiceOf(const QJsonObject &friendRecord);
