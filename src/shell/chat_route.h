#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The one named route: "/chat" with {"friendId": integer, "friendName": text}
// opens the private chat with that friend.
struct ChatRouteArguments
{
    qint64 friendId = 0;
    QString friendName;
};

inline constexpr auto kChatRouteName = "/chat";

// Gives the chat's arguments for a usable push; nothing for any other name,
// missing arguments, a friend id that is not an integer or a name that is not text.
std::optional<ChatRouteArguments> resolveChatRoute(const QString &name, const QVariant &arguments);
