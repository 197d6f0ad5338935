// The assistant chat's reply records: the reply with its plans, reminders,
// category-list flags and security-code flags. Input: a JSON object as the
// server replies. Promises: a reply is read or refused with a fault, never
// otherwise; what is read is what the reply holds (a flag is true only for
// JSON true, every reminder of the list in order, an id only one it holds).

#include "core/chat_records.h"
#include "core/api_error.h"
#include "core/json_read.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

std::optional<QString> textUnder(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

void checkReminder(const DetectedReminder &reminder, const QJsonObject &object)
{
    FUZZ_CHECK(reminder.content == textUnder(object, "content").value_or(QString()), reminder.content);
    FUZZ_CHECK(reminder.remindTime == textUnder(object, "remind_time").value_or(QString()), reminder.remindTime);
    FUZZ_CHECK(reminder.recurrence == textUnder(object, "recurrence"), reminder.content);
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (reminder.id) {
        bool ok = false;
        const bool held = (jsonread::isInteger(id) && id.toInteger() == *reminder.id)
                          || (id.isString() && id.toString().trimmed().toLongLong(&ok) == *reminder.id && ok)
                          || (id.isDouble() && id.toDouble() == double(*reminder.id));
        FUZZ_CHECK(held, fuzz::shown(id));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QJsonValue> input = fuzz::json(fuzz::bytes(data, size));
    if (!input || !input->isObject())
        return 0;
    const QJsonObject object = input->toObject();
    ChatResponse reply;
    try {
        reply = ChatResponse::fromJson(object);
    } catch (const ApiError &error) {
        FUZZ_CHECK(error.kind() == ApiError::Kind::Fault, error.description());
        return 0;
    }
    FUZZ_CHECK(reply.response == textUnder(object, "response").value_or(QString()), reply.response);
    FUZZ_CHECK(reply.subcategoryName == textUnder(object, "subcategory_name"), reply.response);
    FUZZ_CHECK(reply.securityAction == textUnder(object, "security_action"), reply.response);
    FUZZ_CHECK(reply.needsVerification == (object.value(u"needs_verification") == QJsonValue(true)), reply.response);
    FUZZ_CHECK(reply.resetAvailable == (object.value(u"reset_available") == QJsonValue(true)), reply.response);
    for (const auto &[flag, key] :
         {std::pair{reply.emptyList, "empty_list"}, std::pair{reply.addAction, "add_action"}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        FUZZ_CHECK(flag == (value.isBool() ? std::optional(value.toBool()) : std::nullopt), QLatin1String(key));
    }
    const QJsonValue plans = object.value(QStringLiteral("detected_plans"));
    FUZZ_CHECK(reply.detectedPlans.has_value() == plans.isArray()
                   && (!plans.isArray() || reply.detectedPlans->size() == plans.toArray().size()),
               fuzz::shown(plans));
    const QJsonValue reminders = object.value(QStringLiteral("detected_reminders"));
    FUZZ_CHECK(reply.detectedReminders.has_value() == reminders.isArray(), fuzz::shown(reminders));
    if (reply.detectedReminders) {
        const QJsonArray list = reminders.toArray();
        FUZZ_CHECK(reply.detectedReminders->size() == list.size(), fuzz::shown(reminders));
        for (qsizetype i = 0; i < list.size(); ++i)
            checkReminder(reply.detectedReminders->at(i), list.at(i).toObject());
    }
    return 0;
}
