/*
 * Reads single values out of JSON objects and turns them into text. The opt readers share one
 * pattern: absent or null gives none, a wrong kind goes to wrongKind(), which throws, and the rest
 * is converted. lenientInt() never throws and also takes integers written as text. isInteger()
 * draws the line between whole and fractional numbers for the readers, valueText() and kindName()
 * alike.
 */
#include "json_read.h"

#include "api_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QVariant>

namespace jsonread {

namespace {

// Being noreturn, it lets the readers convert right after their check. A text under "age" read by
// optInt() gives: type 'String' is not a subtype of type 'int?' (key "age").
[[noreturn]] void wrongKind(const QString &key, const QJsonValue &value, const char *expected)
{
    throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type '%2' (key \"%3\")")
                              .arg(kindName(value), QString::fromLatin1(expected), key));
}

} // namespace

bool isInteger(const QJsonValue &value)
{
    // isDouble() holds for every JSON number; only the variant's type tells whether Qt stores it
    // as a 64-bit integer.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (isInteger(value))
            return QString::number(value.toInteger());
        // A fraction stays visible, so 2.0 does not read as the integer 2.
        QString text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        // An exponent form such as 1e+20 stays as it is, because 1e+20.0 would not be a number.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return isInteger(value) ? QStringLiteral("int") : QStringLiteral("double");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::Object: return QStringLiteral("Map");
    default: return QStringLiteral("Null");
    }
}

std::optional<QString> optString(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    // Must come before the kind check, or an explicit null would be reported as a wrong kind.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        wrongKind(key, v, "String?");
    return v.toString();
}

std::optional<qint64> optInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Stricter than lenientInt(): both 7.5 and the text "7" throw here.
    if (!isInteger(v))
        wrongKind(key, v, "int?");
    return v.toInteger();
}

std::optional<bool> optBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        wrongKind(key, v, "bool?");
    return v.toBool();
}

std::optional<qint64> lenientInt(const QJsonValue &value)
{
    if (isInteger(value))
        return value.toInteger();
    // Besides an integer only a text is read. A number that is no integer (a
    // fraction, or one beyond 64 bits) is no id, as its written form
    // ("2.0000001", "1e+20") says; it is never rounded to one.
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    // " 42 " gives 42; an empty text, "4.2" or a value beyond 64 bits clears ok.
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

QStringList keysInOrder(const QJsonObject &object, const QStringList &order)
{
    QStringList keys;
    keys.reserve(object.size());
    QSet<QString> taken;
    // For an object with a, b and c and the order b, x, b, a, this loop yields b, a: x is not in
    // the object and the second b is already taken. The next loop adds c.
    for (const QString &key : order) {
        if (object.contains(key) && !taken.contains(key)) {
            taken.insert(key);
            keys.append(key);
        }
    }
    // Stops as soon as every key is placed. Keys added here need no entry in taken, since an
    // object holds each key once.
    for (auto it = object.constBegin(); it != object.constEnd() && keys.size() < object.size(); ++it) {
        if (!taken.contains(it.key()))
            keys.append(it.key());
    }
    return keys;
}

} // namespace jsonread
