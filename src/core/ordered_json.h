#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

// A JSON value whose objects keep their keys in insertion order. QJsonObject
// sorts keys, but request bodies, socket frames, payloads and cached lists
// must go out in the order the server and stored files expect.
class OrderedJson
{
public:
    using Array = std::vector<OrderedJson>;
    using Member = std::pair<QString, OrderedJson>;
    using Object = std::vector<Member>;

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool b)
        : m_value(b)
    {}
    OrderedJson(int i)
        : m_value(qint64(i))
    {}
    OrderedJson(qint64 i)
        : m_value(i)
    {}
    OrderedJson(double d)
        : m_value(d)
    {}
    OrderedJson(const QString &s)
        : m_value(s)
    {}
    OrderedJson(const char *s)
        : m_value(QString::fromUtf8(s))
    {}
    OrderedJson(Array a)
        : m_value(std::move(a))
    {}
    OrderedJson(Object o)
        : m_value(std::move(o))
    {}

    static OrderedJson object(std::initializer_list<Member> members) { return OrderedJson(Object(members)); }
    static OrderedJson array(std::initializer_list<OrderedJson> items) { return OrderedJson(Array(items)); }
    // Keeps the (sorted) order Qt gives an object it parsed.
    static OrderedJson fromQJson(const QJsonValue &value);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }
    // The members or items, or null when this is not an object or an array.
    const Object *object() const { return std::get_if<Object>(&m_value); }
    const Array *array() const { return std::get_if<Array>(&m_value); }

    // Appends a key (objects only); a key already present is replaced in place.
    OrderedJson &insert(const QString &key, OrderedJson value);
    const OrderedJson *find(const QString &key) const;

    QByteArray toJson() const; // compact
    QJsonValue toQJson() const;

    // The same JSON value: numbers by value (1 and 1.0 are one number),
    // texts unit by unit, object keys in the same order.
    bool operator==(const OrderedJson &other) const;

private:
    void write(QByteArray &out) const;

    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> m_value;
};
