// The text frames of the server's WebSocket. Input: one frame. Promises: a
// frame costs at most itself (the service never throws); a "new_message"
// event gives one notification whose title and body are the event's, and
// whose payload reads back to the event's sender id and name, keys in order;
// a "reminder" event hands on its data unchanged, and nothing else does.

#include "core/ordered_json.h"
#include "core/ordered_json_reader.h"
#include "core/websocket_service.h"
#include "fuzz_support.h"

#include <QJsonObject>

namespace {

struct Shown
{
    QString title;
    QString body;
    QString payload;
};

// The event's text under key: its string, or the fallback when absent or null;
// none for any other kind, which fails the frame.
std::optional<QString> textOr(const QJsonObject &data, const char *key, const QString &fallback)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::application();
    static QList<Shown> shown;
    static QList<QJsonObject> reminders;
    static WebSocketService *service = [] {
        WebSocketService::Setup setup;
        setup.notifyNewMessage = [](const QString &title, const QString &body, const QString &payload) {
            shown.append({title, body, payload});
        };
        auto *made = new WebSocketService(std::move(setup));
        QObject::connect(made, &WebSocketService::reminderReceived,
                         [](const QJsonObject &reminder) { reminders.append(reminder); });
        return made;
    }();
    shown.clear();
    reminders.clear();

    const QByteArray bytes = fuzz::bytes(data, size);
    const QString frame = QString::fromUtf8(bytes);
    service->receiveFrame(frame);
    QCoreApplication::sendPostedEvents(service);

    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8());
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(u"type");
    const QJsonValue eventData = message.value(u"data");
    const bool readable = document.isObject() && (type.isString() || type.isNull() || type.isUndefined());

    const bool isReminder = readable && type == QJsonValue(QStringLiteral("reminder")) && eventData.isObject();
    FUZZ_CHECK(reminders.size() == (isReminder ? 1 : 0), frame);
    if (isReminder)
        FUZZ_CHECK(reminders.constFirst() == eventData.toObject(), frame);

    const QJsonObject event = eventData.toObject();
    const std::optional<QString> name = textOr(event, "sender_name", QStringLiteral("好友"));
    const std::optional<QString> body = textOr(event, "content", QStringLiteral("发来一条新消息"));
    const bool isNewMessage =
        readable && type == QJsonValue(QStringLiteral("new_message")) && eventData.isObject() && name && body;
    FUZZ_CHECK(shown.size() == (isNewMessage ? 1 : 0), frame);
    if (!isNewMessage)
        return 0;
    FUZZ_CHECK(shown.constFirst().title == QStringLiteral("💬 ") + *name, shown.constFirst().title);
    FUZZ_CHECK(shown.constFirst().body == *body, shown.constFirst().body);
    const std::optional<OrderedJson::Object> payload =
        OrderedJsonReader::parseObject(shown.constFirst().payload.toUtf8());
    const QJsonValue senderId = event.value(u"sender_id");
    const OrderedJson::Object expected{
        {QStringLiteral("type"), QStringLiteral("new_message")},
        {QStringLiteral("sender_id"), OrderedJson::fromQJson(senderId.isUndefined() ? QJsonValue() : senderId)},
        {QStringLiteral("sender_name"), *name}};
    FUZZ_CHECK(payload && OrderedJson(*payload) == OrderedJson(expected),
               QStringLiteral("payload %1 for %2").arg(shown.constFirst().payload, frame));
    return 0;
}
