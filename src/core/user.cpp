/*
 * Converts between the server's JSON user and User. Reading accepts two spellings for the id and
 * the name and fills in defaults; writing uses one fixed set of keys in a fixed order.
 */
#include "user.h"

#include "json_read.h"

namespace {

// Keeps the key in the output when there is no value.
OrderedJson orNull(const std::optional<QString> &value)
{
    return value ? OrderedJson(*value) : OrderedJson();
}

} // namespace

User User::fromJson(const QJsonObject &object)
{
    using namespace jsonread;
    User user;
    // A null id counts as absent: {"id": null, "user_id": 7} gives 7, while {"id": 5, "user_id":
    // 7} gives 5.
    user.id = object.contains(QStringLiteral("id")) && !object.value(QStringLiteral("id")).isNull()
                  ? optInt(object, QStringLiteral("id"))
                  : optInt(object, QStringLiteral("user_id"));
    // The fallback key is read only when the first is absent, like the id's.
    auto username = optString(object, QStringLiteral("username"));
    if (!username)
        username = optString(object, QStringLiteral("user"));
    // Name and token are plain strings, so after parsing a missing one looks the same as an empty
    // one.
    user.username = username.value_or(QString());
    user.token = optString(object, QStringLiteral("token")).value_or(QString());
    user.email = optString(object, QStringLiteral("email"));
    user.avatarUrl = optString(object, QStringLiteral("avatar_url"));
    user.phone = optString(object, QStringLiteral("phone"));
    user.chatBackground = optString(object, QStringLiteral("chat_background"));
    // A parsed user thus always has a theme, although the field is optional.
    user.theme = optString(object, QStringLiteral("theme")).value_or(QStringLiteral("light"));
    user.aiAvatarUrl = optString(object, QStringLiteral("ai_avatar_url"));
    user.createdAt = optString(object, QStringLiteral("created_at"));
    return user;
}

OrderedJson User::toJson() const
{
    // The id goes out as "id" and the name as "username", whichever key they were read from.
    return OrderedJson::object({
        {QStringLiteral("id"), id ? OrderedJson(*id) : OrderedJson()},
        {QStringLiteral("username"), username},
        {QStringLiteral("token"), token},
        {QStringLiteral("email"), orNull(email)},
        {QStringLiteral("avatar_url"), orNull(avatarUrl)},
        {QStringLiteral("phone"), orNull(phone)},
        {QStringLiteral("chat_background"), orNull(chatBackground)},
        {QStringLiteral("theme"), orNull(theme)},
        {QStringLiteral("ai_avatar_url"), orNull(aiAvatarUrl)},
        {QStringLiteral("created_at"), orNull(createdAt)},
    });
}

// No value means "keep", so this can replace an avatar or theme but cannot clear one to null.
User User::copyWith(std::optional<QString> newAvatarUrl, std::optional<QString> newTheme) const
{
    User copy = *this;
    if (newAvatarUrl)
        copy.avatarUrl = std::move(newAvatarUrl);
    if (newTheme)
        copy.theme = std::move(newTheme);
    return copy;
}
