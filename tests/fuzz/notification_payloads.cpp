// The payload of a tapped notification, as the root's router and the
// reminder sheet read it, and the form a reminder is held in until a main
// page can show it. Input: a payload text. Promises: a reminder's id is one
// the payload holds ("id", else "reminder_id"); its texts are the payload's;
// the held form reads back to the same reminder; the registry presents one
// reminder once.

#include "fakes.h"
#include "fuzz_support.h"
#include "reminders/reminder_presentation.h"
#include "reminders/reminder_record.h"
#include "shell/notification_router.h"

#include <QJsonObject>

namespace {

// An id the value holds: an integer, a text of one, or a whole number.
bool holds(const QJsonValue &value, qint64 id)
{
    bool ok = false;
    if (value.isString())
        return value.toString().trimmed().toLongLong(&ok) == id && ok;
    return value.isDouble() && value.toDouble() == double(id);
}

QString describe(const ReminderPresentation &reminder)
{
    return QString::fromUtf8(NotificationRouter::heldForm(reminder));
}

void checkRecordRules(const QJsonObject &payload)
{
    const ReminderRecord record(payload);
    if (const std::optional<qint64> id = record.id())
        FUZZ_CHECK(holds(payload.value(u"id"), *id), fuzz::shown(payload));
    if (record.isMarkedFriendReminder())
        FUZZ_CHECK(record.friendFlag() == 1, fuzz::shown(payload));
    const QString repeat = record.repeatType();
    FUZZ_CHECK(repeat == repeat.trimmed().toLower(), repeat);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray text = fuzz::bytes(data, size);
    if (text.isEmpty())
        text = R"({"type":"notification_fallback"})";
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return 0;
    const QJsonObject payload = document.object();
    checkRecordRules(payload);

    const ReminderPresentation reminder = ReminderPresentation::fromTappedPayload(payload);
    if (const std::optional<qint64> id = reminder.id()) {
        const QJsonValue own = payload.value(u"id");
        const bool fromId = !own.isUndefined() && !own.isNull();
        FUZZ_CHECK(holds(fromId ? own : payload.value(u"reminder_id"), *id), describe(reminder));
    }
    FUZZ_CHECK(reminder.isFriendReminder() == ReminderRecord(payload).isMarkedFriendReminder(), describe(reminder));
    FUZZ_CHECK(reminder.remindTime() == ReminderRecord(payload).remindTimeText().value_or(QString()),
               describe(reminder));
    FUZZ_CHECK(reminder.content() == ReminderRecord(payload).contentOr(QString()), describe(reminder));
    FUZZ_CHECK(reminder.creatorName() == ReminderRecord(payload).creatorName(), describe(reminder));

    // Held until a main page shows it, it comes back as the same reminder.
    const QByteArray held = NotificationRouter::heldForm(reminder);
    const QJsonDocument heldDocument = QJsonDocument::fromJson(held);
    FUZZ_CHECK(heldDocument.isObject(), QString::fromUtf8(held));
    const ReminderPresentation again = ReminderPresentation::fromTappedPayload(heldDocument.object());
    FUZZ_CHECK(again.id() == reminder.id() && again.content() == reminder.content()
                   && again.remindTime() == reminder.remindTime()
                   && again.isFriendReminder() == reminder.isFriendReminder()
                   && again.creatorName() == reminder.creatorName(),
               QStringLiteral("%1 held as %2").arg(describe(reminder), QString::fromUtf8(held)));

    // One reminder is presented once within the registry's lifetime.
    const FakeClock clock;
    ReminderPresentationRegistry registry(&clock);
    FUZZ_CHECK(registry.registerPresentation(reminder), describe(reminder));
    const bool anonymous = !reminder.id() && reminder.content().trimmed().isEmpty();
    FUZZ_CHECK(registry.registerPresentation(again) == anonymous, describe(reminder));
    return 0;
}
