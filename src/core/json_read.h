#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Strict readers of server replies. A key that is missing or null is absent;
// a present value of the wrong kind is a fault (ApiError::fault), so a reply
// the client does not understand never turns into silently wrong data.
namespace jsonread {

// True for a number Qt holds as an integer: any integral value, so 7.0 counts too
// (Qt keeps no trace of how the number was written).
bool isInteger(const QJsonValue &value);

// The kind of a value as fault texts name it: "bool", "int", "double",
// "String", "List", "Map" or "Null".
QString kindName(const QJsonValue &value);

std::optional<QString> optString(const QJsonObject &object, const QString &key);
std::optional<qint64> optInt(const QJsonObject &object, const QString &key);
std::optional<bool> optBool(const QJsonObject &object, const QString &key);

// A value as text the way the client shows a server value: a string as it is,
// null (and absent) as "null", numbers and booleans as written, a fraction
// keeping its point ("2.0"), lists and maps as compact JSON.
QString valueText(const QJsonValue &value);

// The lenient id rule: an integer as it comes, a text parsed as a decimal
// integer; anything else, or a failed parse, is absent.
std::optional<qint64> lenientInt(const QJsonValue &value);

// The object's keys in `order` where it holds them, each once, then the rest
// in the object's own order: a table shown in the order the server wrote it.
QStringList keysInOrder(const QJsonObject &object, const QStringList &order);

} // namespace jsonread
