#pragma once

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
