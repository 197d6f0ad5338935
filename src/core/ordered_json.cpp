/*
 * Turns an ordered JSON tree into compact text, converts it from and to Qt's own JSON values, and
 * edits, searches and compares it. A node holds one alternative of m_value; write() chooses the
 * output form by that alternative and recurses into arrays and objects, with all levels appending
 * to the one buffer that toJson() creates. An object is a plain vector of pairs, so a key's
 * position is its order and lookups scan from the front.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace {

// Appends one code point as UTF-8.
void writeUtf8(QByteArray &out, char32_t c)
{
    // The lead byte carries the top bits and each following byte six more. U+00E9 takes the second
    // branch: 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void writeEscape(QByteArray &out, char16_t unit)
{
    out += "\\u";
    // JSON wants exactly four hex digits, so short numbers are padded: 0x1F goes out as 001f.
    out += QByteArray::number(unit, 16).rightJustified(4, '0');
}

void writeString(QByteArray &out, const QString &s)
{
    out += '"';
    const qsizetype size = s.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = s.at(i).unicode();
        // Here continue moves on to the next unit of the string, while break only leaves the
        // switch, so units without a short escape reach the range checks below.
        switch (unit) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        default: break;
        }
        // JSON forbids raw control characters inside a string; those without a short form take the
        // numeric escape.
        if (unit < 0x20) {
            writeEscape(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
            // The units D83D DE00 join to U+1F600 and go out as F0 9F 98 80. The extra step of i
            // skips the low half, which would otherwise be written again as a lone surrogate.
            writeUtf8(out, QChar::surrogateToUcs4(unit, s.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Half of a pair has no UTF-8 form: it goes out as the escape it
            // came in as, so a text read and written again is unchanged.
            writeEscape(out, unit);
        } else {
            writeUtf8(out, unit);
        }
    }
    out += '"';
}

} // namespace

// Copies the tree recursively; null and undefined both become a null node.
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
        // Both iterators must come from the same object, so it is held in a local for the whole
        // loop.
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
    // A node of another kind, null included, loses its value and becomes an empty object. That
    // lets a default node be filled by chained inserts and keeps std::get from throwing.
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

// Gives null both for a missing key and for a node that is not an object. The pointer goes into
// the member vector, so an insert() that appends a key can invalidate it.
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
    // The range test comes first because casting a double outside qint64 is undefined; NaN fails
    // it too. 2^63 itself is excluded as it is one past the largest qint64. The last comparison is
    // made between integers, so 9007199254740993 does not equal 9007199254740992.0, as it would
    // after rounding to double.
    return number >= -0x1p63 && number < 0x1p63 && number == double(qint64(number)) && qint64(number) == integer;
}

} // namespace

bool OrderedJson::operator==(const OrderedJson &other) const
{
    // The variant's own comparison treats different alternatives as unequal, so a mix of integer
    // and double has to be settled before it, in both directions.
    if (const auto *integer = std::get_if<qint64>(&m_value)) {
        if (const auto *number = std::get_if<double>(&other.m_value))
            return sameNumber(*integer, *number);
    }
    if (const auto *number = std::get_if<double>(&m_value)) {
        if (const auto *integer = std::get_if<qint64>(&other.m_value))
            return sameNumber(*integer, *number);
    }
    // Arrays and objects compare element by element and come back to this operator, so [1] equals
    // [1.0] at any depth.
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
                // Strips the brackets of the one-item array: "[1.5]" has five bytes, and the three
                // from index 1 are "1.5".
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
                    // Keys need the same escaping as string values.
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
    // The array wrapper lets a bare number, string or null pass as a document. Key order is lost
    // here, since Qt sorts the objects it builds.
    const QByteArray wrapped = '[' + toJson() + ']';
    // If Qt refuses the text, the array is empty and at(0) gives an undefined value.
    return QJsonDocument::fromJson(wrapped).array().at(0);
}
