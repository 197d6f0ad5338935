// The core readers of server replies: the strict readers (a present value of
// the wrong kind is a fault), the lenient id rule, the text a value is shown
// as, the signed-in user, and the object and list rules of replies. Input: a
// JSON object. Promises: readers give the value that stands under the key or
// fail with a fault, never otherwise; an id is one the value holds; a value's
// text reads back to that value; the user written out reads back the same.

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/json_read.h"
#include "core/user.h"
#include "fuzz_support.h"

#include <QJsonObject>
#include <QLocale>

namespace {

// Runs a strict reader; gives false when it refused with a fault.
template<typename Read> bool readsOrFaults(Read read, const QString &key)
{
    try {
        read();
        return true;
    } catch (const ApiError &error) {
        FUZZ_CHECK(error.kind() == ApiError::Kind::Fault, key + QStringLiteral(": ") + error.description());
        return false;
    }
}

void checkStrictReaders(const QJsonObject &object, const QString &key)
{
    using namespace jsonread;
    const QJsonValue value = object.value(key);
    const bool absent = value.isUndefined() || value.isNull();
    std::optional<QString> text;
    std::optional<qint64> integer;
    std::optional<bool> flag;
    const bool textRead = readsOrFaults([&] { text = optString(object, key); }, key);
    const bool integerRead = readsOrFaults([&] { integer = optInt(object, key); }, key);
    const bool flagRead = readsOrFaults([&] { flag = optBool(object, key); }, key);
    FUZZ_CHECK(textRead == (absent || value.isString()), key);
    FUZZ_CHECK(integerRead == (absent || isInteger(value)), key);
    FUZZ_CHECK(flagRead == (absent || value.isBool()), key);
    if (absent) {
        FUZZ_CHECK(!text && !integer && !flag, key);
        return;
    }
    if (textRead)
        FUZZ_CHECK(text == value.toString(), key);
    if (integerRead)
        FUZZ_CHECK(integer == value.toInteger() && double(*integer) == value.toDouble(), key);
    if (flagRead)
        FUZZ_CHECK(flag == value.toBool(), key);
}

void checkValueText(const QJsonValue &value)
{
    using namespace jsonread;
    const QString text = valueText(value);
    switch (value.type()) {
    case QJsonValue::String: FUZZ_CHECK(text == value.toString(), text); break;
    case QJsonValue::Bool:
        FUZZ_CHECK(text == (value.toBool() ? QStringLiteral("true") : QStringLiteral("false")), text);
        break;
    case QJsonValue::Double: {
        bool ok = false;
        if (isInteger(value)) {
            FUZZ_CHECK(text.toLongLong(&ok) == value.toInteger() && ok, text);
        } else {
            // A fraction keeps a point or an exponent, so it never reads as an integer.
            FUZZ_CHECK(text.contains(u'.') || text.contains(u'e'), text);
            FUZZ_CHECK(text.toDouble(&ok) == value.toDouble() && ok, text);
        }
        break;
    }
    case QJsonValue::Array:
    case QJsonValue::Object: FUZZ_CHECK(fuzz::json(text.toUtf8()) == value, text); break;
    default: FUZZ_CHECK(text == QLatin1String("null"), text); break;
    }
}

void checkLenientId(const QJsonValue &value)
{
    const std::optional<qint64> id = jsonread::lenientInt(value);
    if (!id)
        return;
    bool ok = false;
    if (jsonread::isInteger(value))
        FUZZ_CHECK(*id == value.toInteger(), fuzz::shown(value));
    else if (value.isString())
        FUZZ_CHECK(value.toString().trimmed().toLongLong(&ok) == *id && ok, fuzz::shown(value));
    else
        FUZZ_CHECK(value.isDouble() && double(*id) == value.toDouble(), fuzz::shown(value));
}

void checkUser(const QJsonObject &object)
{
    User user;
    if (!readsOrFaults([&] { user = User::fromJson(object); }, QStringLiteral("User")))
        return;
    const QByteArray written = user.toJson().toJson();
    const std::optional<QJsonValue> read = fuzz::json(written);
    FUZZ_CHECK(read && read->isObject(), QString::fromUtf8(written));
    User again;
    FUZZ_CHECK(readsOrFaults([&] { again = User::fromJson(read->toObject()); }, QString::fromUtf8(written)),
               QString::fromUtf8(written));
    FUZZ_CHECK(again == user, QString::fromUtf8(written));
}

void checkReplyRules(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    QList<QJsonObject> list;
    if (!readsOrFaults([&] { list = replyObjectList(object, key); }, key))
        return;
    if (value.isUndefined() || value.isNull()) {
        FUZZ_CHECK(list.isEmpty(), key);
        return;
    }
    FUZZ_CHECK(value.isArray() && list.size() == value.toArray().size(), key);
    for (qsizetype i = 0; i < list.size(); ++i)
        FUZZ_CHECK(list.at(i) == value.toArray().at(i).toObject(), key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QJsonValue> input = fuzz::json(fuzz::bytes(data, size));
    if (!input)
        return 0;
    QJsonObject object;
    try {
        object = requireReplyObject(*input);
    } catch (const ApiError &error) {
        FUZZ_CHECK(!input->isObject() && error.kind() == ApiError::Kind::Fault, error.description());
        return 0;
    }
    QStringList keys = object.keys();
    keys << QStringLiteral("id") << QStringLiteral("username") << QStringLiteral("missing");
    for (const QString &key : std::as_const(keys)) {
        checkStrictReaders(object, key);
        checkValueText(object.value(key));
        checkLenientId(object.value(key));
        checkReplyRules(object, key);
    }
    checkUser(object);
    return 0;
}
