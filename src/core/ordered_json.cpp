#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace {

void writeString(QByteArray &out, const QString &s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += QByteArray::number(u, 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

OrderedJson OrderedJson::fromQJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return OrderedJson(value.toBool());
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return OrderedJson(v.toLongLong());
        return OrderedJson(value.toDouble());
    }
    case QJsonValue::String: return OrderedJson(value.toString());
    case QJsonValue::Array: {
        Array items;
        for (const QJsonValue &item : value.toArray())
            items.push_back(fromQJson(item));
        return OrderedJson(std::move(items));
    }
    case QJsonValue::Object: {
        Object members;
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            members.emplace_back(it.key(), fromQJson(it.value()));
        return OrderedJson(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return OrderedJson();
}

OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    if (!isObject())
        m_value = Object{};
    auto &members = std::get<Object>(m_value);
    for (auto &member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    members.emplace_back(key, std::move(value));
    return *this;
}

const OrderedJson *OrderedJson::find(const QString &key) const
{
    if (!isObject())
        return nullptr;
    for (const auto &member : std::get<Object>(m_value)) {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

namespace {

// An integer and a double are one number when the double is that integer exactly.
bool sameNumber(qint64 integer, double number)
{
    return number >= -0x1p63 && number < 0x1p63 && number == double(qint64(number)) && qint64(number) == integer;
}

} // namespace

bool OrderedJson::operator==(const OrderedJson &other) const
{
    if (const auto *integer = std::get_if<qint64>(&m_value)) {
        if (const auto *number = std::get_if<double>(&other.m_value))
            return sameNumber(*integer, *number);
    }
    if (const auto *number = std::get_if<double>(&m_value)) {
        if (const auto *integer = std::get_if<qint64>(&other.m_value))
            return sameNumber(*integer, *number);
    }
    return m_value == other.m_value;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJson::write(QByteArray &out) const
{
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, qint64>) {
                out += QByteArray::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // Qt's own number form, so doubles read back as they were written.
                const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
                out += wrapped.mid(1, wrapped.size() - 2);
            } else if constexpr (std::is_same_v<T, QString>) {
                writeString(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out += '[';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out += ',';
                    v[i].write(out);
                }
                out += ']';
            } else {
                out += '{';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out += ',';
                    writeString(out, v[i].first);
                    out += ':';
                    v[i].second.write(out);
                }
                out += '}';
            }
        },
        m_value);
}

QJsonValue OrderedJson::toQJson() const
{
    const QByteArray wrapped = '[' + toJson() + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0);
}
