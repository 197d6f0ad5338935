/*
 * Converts the schedule's two stored values to and from JSON text. Tracked notifications go
 * through OrderedJson because their order matters and a QJsonObject would sort the keys. Both
 * readers are all or nothing: one bad key or item rejects the whole text and the reason goes to
 * `error`.
 */
#include "scheduler_store.h"

#include "core/ordered_json_reader.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace schedulerstore {

namespace {

// A null `error` just drops the reason. Callers must name T, as it cannot be deduced from the
// arguments.
template<typename T> std::optional<T> failed(QString *error, QString why)
{
    if (error)
        *error = std::move(why);
    return std::nullopt;
}

} // namespace

std::optional<std::vector<TrackedNotification>> readTracked(const QString &text, QString *error)
{
    using Tracked = std::vector<TrackedNotification>;
    QString parseError;
    const std::optional<OrderedJson::Object> members = OrderedJsonReader::parseObject(text.toUtf8(), &parseError);
    if (!members)
        return failed<Tracked>(error, parseError);
    Tracked tracked;
    tracked.reserve(members->size());
    // Maps each id to its index in `tracked`, so a repeated id is found without a scan.
    QHash<qint32, std::size_t> places;
    for (const OrderedJson::Member &member : *members) {
        // Only 32-bit ids can be notifications; anything else was never ours to cancel.
        bool isId = false;
        // "2147483648" overflows 32 bits and "0x1F" is not base 10; either one clears isId and
        // fails the whole read.
        const qint32 id = member.first.toInt(&isId, 10);
        if (!isId)
            return failed<Tracked>(error, QStringLiteral("key \"%1\" is not a notification id").arg(member.first));
        if (!member.second.isObject())
            return failed<Tracked>(error, QStringLiteral("value of \"%1\" is not an object").arg(member.first));
        // Keys that differ only in their writing (" 7", "+7") name one notification.
        const auto place = places.constFind(id);
        // Keys "7", "9", "+7" with payloads a, b, c give 7 with c, then 9 with b.
        if (place != places.constEnd()) {
            tracked[*place].payload = member.second;
            continue;
        }
        // The size before the push is the index the new entry will get, so this must come first.
        places.insert(id, tracked.size());
        tracked.push_back(TrackedNotification{id, member.second});
    }
    return tracked;
}

QString writeTracked(const std::vector<TrackedNotification> &tracked)
{
    OrderedJson::Object members;
    members.reserve(tracked.size());
    for (const TrackedNotification &entry : tracked)
        members.emplace_back(QString::number(entry.notificationId), entry.payload);
    return QString::fromUtf8(OrderedJson(std::move(members)).toJson());
}

std::optional<QList<QJsonObject>> readCachedReminders(const QString &text, QString *error)
{
    using Reminders = QList<QJsonObject>;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (document.isNull())
        return failed<Reminders>(error,
                                 QStringLiteral("%1 (offset %2)").arg(parseError.errorString()).arg(parseError.offset));
    // A top-level object also parses as a document, so it has to be turned away here; "[]" passes
    // and gives an empty list.
    if (!document.isArray())
        return failed<Reminders>(error, QStringLiteral("not a JSON list"));
    const QJsonArray items = document.array();
    Reminders reminders;
    reminders.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject())
            return failed<Reminders>(error, QStringLiteral("item %1 is not an object").arg(i));
        reminders.append(items.at(i).toObject());
    }
    return reminders;
}

QString writeCachedReminders(const QList<QJsonObject> &reminders)
{
    OrderedJson::Array items;
    items.reserve(std::size_t(reminders.size()));
    for (const QJsonObject &reminder : reminders)
        items.push_back(OrderedJson::fromQJson(reminder));
    return QString::fromUtf8(OrderedJson(std::move(items)).toJson());
}

} // namespace schedulerstore
