/*
 * Builds typed records from the JSON of a chat reply. ChatResponse::fromJson reads the plain
 * fields through jsonread and the nested lists through optRecordList, which calls fromJson of the
 * record type for each element. An exception from any of these leaves no partial response.
 */
#include "chat_records.h"

#include "api_error.h"
#include "json_read.h"

#include <QJsonArray>

namespace {

// A present, non-null list whose elements must all be objects, read in order.
template<typename Record> std::optional<QList<Record>> optRecordList(const QJsonObject &object, const QString &key)
{
    // A missing key reads as undefined and is treated like null: no list at all, which stays
    // distinct from an empty one.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray())
        throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>?' (key \"%2\")")
                                  .arg(jsonread::kindName(value), key));
    QList<Record> records;
    const QJsonArray array = value.toArray();
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isObject())
            throw ApiError::fault(
                QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>' (key \"%2\", element %3)")
                    .arg(jsonread::kindName(element), key)
                    .arg(i));
        records.append(Record::fromJson(element.toObject()));
    }
    return records;
}

// True only for the JSON value true: 1, "true" and null are not.
bool strictTrue(const QJsonObject &object, const QString &key)
{
    return object.value(key) == QJsonValue(true);
}

} // namespace

// The values read are dropped and an empty record is returned, so a list of plans tells only how
// many there were. The reads matter just for any error optString raises on a field.
DetectedPlan DetectedPlan::fromJson(const QJsonObject &object)
{
    for (const char *key : {"title", "content", "priority", "due_date"})
        jsonread::optString(object, QString::fromLatin1(key));
    return {};
}

DetectedReminder DetectedReminder::fromJson(const QJsonObject &object)
{
    using namespace jsonread;
    // Absent content or time becomes an empty string, while recurrence stays optional so that its
    // absence remains visible.
    DetectedReminder reminder;
    reminder.content = optString(object, QStringLiteral("content")).value_or(QString());
    reminder.remindTime = optString(object, QStringLiteral("remind_time")).value_or(QString());
    reminder.recurrence = optString(object, QStringLiteral("recurrence"));
    reminder.id = lenientInt(object.value(QStringLiteral("id")));
    return reminder;
}

ChatResponse ChatResponse::fromJson(const QJsonObject &object)
{
    using namespace jsonread;
    ChatResponse reply;
    reply.response = optString(object, QStringLiteral("response")).value_or(QString());
    reply.detectedPlans = optRecordList<DetectedPlan>(object, QStringLiteral("detected_plans"));
    reply.detectedReminders = optRecordList<DetectedReminder>(object, QStringLiteral("detected_reminders"));
    // Kept optional, unlike needsVerification and resetAvailable below, where everything but a
    // literal true becomes false.
    reply.emptyList = optBool(object, QStringLiteral("empty_list"));
    reply.subcategoryName = optString(object, QStringLiteral("subcategory_name"));
    reply.addAction = optBool(object, QStringLiteral("add_action"));
    reply.needsVerification = strictTrue(object, QStringLiteral("needs_verification"));
    reply.securityAction = optString(object, QStringLiteral("security_action"));
    reply.resetAvailable = strictTrue(object, QStringLiteral("reset_available"));
    return reply;
}
