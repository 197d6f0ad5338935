#pragma once

#include "ordered_json.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <optional>

// The signed-in user as the server describes it.
struct User
{
    std::optional<qint64> id;
    QString username;
    QString token;
    std::optional<QString> email;
    std::optional<QString> avatarUrl;
    std::optional<QString> phone;
    std::optional<QString> chatBackground;
    std::optional<QString> theme = QStringLiteral("light");
    std::optional<QString> aiAvatarUrl;
    std::optional<QString> createdAt;

    // Throws ApiError::fault when a present value has the wrong kind.
    static User fromJson(const QJsonObject &object);
    OrderedJson toJson() const;
    // An argument left out keeps the old value.
    User copyWith(std::optional<QString> avatarUrl = std::nullopt, std::optional<QString> theme = std::nullopt) const;

    bool operator==(const User &) const = default;
};

Q_DECLARE_METATYPE(User)
