// The reminder calls: the list (the one retried request), the two unconfirmed
// lists, adding, changing and deleting a reminder, a reminder for a friend,
// and confirming, acknowledging and snoozing a due one.

#include "api_service.h"
#include "json_read.h"
#include "log_service.h"
#include "reminders/reminder_record.h"

#include <QJsonArray>
#include <QStringConverter>
#include <QStringDecoder>

namespace {

// What these rows say beyond CallRow.
struct ReminderRow
{
    CallRow row;
    bool readsBody = true;  // false: status 200 alone is the success
    bool byCharset = false; // decode the reply by its declared character set, not as UTF-8
};

ReminderRow reminderRow(const char *method, const char *path)
{
    ReminderRow spec;
    spec.row.method = method;
    spec.row.path = QString::fromLatin1(path);
    spec.row.auth = true;
    return spec;
}

QJsonObject requireObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'")
                                  .arg(value.isArray() ? QStringLiteral("List") : QStringLiteral("scalar")));
    return value.toObject();
}

bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// The reply's value under key when present and not null, as text; else the fallback.
QString replyText(const QJsonValue &reply, const QString &key, const QString &fallback)
{
    if (key.isEmpty())
        return fallback;
    const QJsonValue value = requireObject(reply).value(key);
    return isPresent(value) ? reminderValueText(value) : fallback;
}

// A list of objects under key; absent or null is the empty list.
QList<QJsonObject> objectList(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (!isPresent(value))
        return {};
    if (!value.isArray())
        throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>' (key \"%2\")")
                                  .arg(value.isObject() ? QStringLiteral("Map") : QStringLiteral("scalar"), key));
    QList<QJsonObject> list;
    const QJsonArray items = value.toArray();
    list.reserve(items.size());
    for (const QJsonValue &item : items)
        list.append(requireObject(item));
    return list;
}

// A reply body as text by its Content-Type: the named charset; without one,
// UTF-8 for application/json and Latin-1 for any other type. A charset we
// cannot decode, or bytes that are not valid in it, fail the call rather
// than give garbled text.
QString decodeByCharset(const HttpResponse &response)
{
    const QList<QByteArray> parts = response.contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        charset = part.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        break;
    }
    if (charset.isEmpty()) {
        if (mediaType == "application/json")
            charset = "UTF-8";
        else
            return QString::fromLatin1(response.body);
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw ApiError::decoding(QStringLiteral("Unsupported encoding \"%1\".").arg(QString::fromLatin1(charset)));
    QString text = decoder.decode(response.body);
    if (decoder.hasError())
        throw ApiError::decoding(QStringLiteral("Invalid %1 data").arg(QString::fromLatin1(charset)));
    return text;
}

// Status, parse and flag as the row says. A refusal is thrown as
// ApiError::raised with its text; everything else is a caught failure.
QCoro::Task<QJsonValue> checkedCall(ApiService *api, ReminderRow spec, std::optional<OrderedJson> body)
{
    const CallRow &row = spec.row;
    std::optional<QByteArray> bytes;
    if (body)
        bytes = body->toJson();
    const HttpResponse response = co_await api->send(row.method, row.path, row.auth, std::move(bytes));
    const auto parse = [&spec, &response] {
        return ApiService::parseBody(spec.byCharset ? decodeByCharset(response).toUtf8() : response.body);
    };
    if (response.status != 200) {
        // Rows with a refusal key read the body first.
        const QJsonValue reply = row.statusFailureKey.isEmpty() ? QJsonValue() : parse();
        throw ApiError::raised(replyText(reply, row.statusFailureKey, row.statusFailureText))
            .withStatus(response.status);
    }
    if (!spec.readsBody)
        co_return QJsonValue();
    const QJsonValue reply = parse();
    if (row.successFlag != SuccessFlag::Ignored) {
        const QJsonValue flag = requireObject(reply).value(QStringLiteral("success"));
        const bool refused = row.successFlag == SuccessFlag::MustBeTrue ? flag != QJsonValue(true)
                                                                        : flag == QJsonValue(false);
        if (refused)
            throw ApiError::raised(replyText(reply, row.flagFailureKey, row.flagFailureText));
    }
    co_return reply;
}

QJsonObject failureMap(const QString &message)
{
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

QString previewOf(const QList<QJsonObject> &reminders)
{
    QStringList items;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, reminders.size()); ++i) {
        const QJsonObject &reminder = reminders.at(i);
        items << QLatin1Char('#') + reminderValueText(reminder.value(QStringLiteral("id"))) + QLatin1Char('@')
                     + reminderValueText(reminder.value(QStringLiteral("remind_time")));
    }
    return items.join(QStringLiteral(", "));
}

} // namespace

QCoro::Task<QList<QJsonObject>> ApiService::getReminders()
{
    ReminderRow spec = reminderRow("GET", "/api/reminders");
    spec.row.statusFailureText = QStringLiteral("获取提醒失败");
    const QString prefix = spec.row.wrapPrefix;
    QString failure;
    int status = 0;
    try {
        const HttpResponse response = co_await getWithRetry(spec.row.path, spec.row.auth);
        print(QStringLiteral("📋 [ApiService.getReminders] 响应状态码: ") + QString::number(response.status));
        if (response.status != 200)
            throw ApiError::raised(spec.row.statusFailureText).withStatus(response.status);
        const QList<QJsonObject> reminders =
            objectList(requireObject(parseBody(response.body)), QStringLiteral("reminders"));
        QString line = QStringLiteral("📋 [ApiService.getReminders] 获取成功: 数量=") + QString::number(reminders.size());
        if (!reminders.isEmpty())
            line += QStringLiteral(", 预览=") + previewOf(reminders);
        print(line);
        co_return reminders;
    } catch (const ApiError &error) {
        failure = error.description();
        status = error.httpStatus();
    }
    print(QStringLiteral("❌ [ApiService.getReminders] 捕获异常: ") + failure);
    throw ApiError::raised(prefix + failure).withStatus(status);
}

namespace {

// The two unconfirmed lists share their shape: default style, "success" must be true.
QCoro::Task<QList<QJsonObject>> unconfirmedList(ApiService *api, const char *path, QString consoleLine)
{
    CallRow row = reminderRow("GET", path).row;
    row.successFlag = SuccessFlag::MustBeTrue;
    const std::optional<QJsonValue> reply = co_await api->callOrDefault(row, consoleLine);
    if (!reply)
        co_return QList<QJsonObject>();
    QString failure;
    try {
        co_return objectList(requireObject(*reply), QStringLiteral("reminders"));
    } catch (const ApiError &error) {
        failure = error.description();
    }
    print(consoleLine + failure);
    co_return QList<QJsonObject>();
}

} // namespace

QCoro::Task<QList<QJsonObject>> ApiService::getUnconfirmedPersonalReminders()
{
    return unconfirmedList(this, "/api/reminders/unconfirmed", QStringLiteral("获取未确认个人提醒失败: "));
}

QCoro::Task<QList<QJsonObject>> ApiService::getUnconfirmedFriendReminders()
{
    return unconfirmedList(this, "/api/social/reminders/unconfirmed", QStringLiteral("获取未确认好友提醒失败: "));
}

QCoro::Task<std::optional<qint64>> ApiService::addReminder(QString message, QString remindTime, QString repeatType)
{
    CallRow row = reminderRow("POST", "/api/reminder/add").row;
    row.statusFailureText = QStringLiteral("添加提醒失败");
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("message"), message},
                                                  {QStringLiteral("remind_time"), remindTime},
                                                  {QStringLiteral("recurrence"), nullptr},
                                                  {QStringLiteral("repeat_type"), repeatType}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    std::optional<qint64> id;
    try {
        id = jsonread::lenientInt(requireObject(reply).value(QStringLiteral("id")));
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
    co_return id;
}

namespace {

// Raise style for the rows whose success is status 200 alone.
QCoro::Task<> sendUnread(ApiService *api, ReminderRow spec, OrderedJson body)
{
    spec.readsBody = false;
    const QString prefix = spec.row.wrapPrefix;
    QString failure;
    int status = 0;
    try {
        co_await checkedCall(api, std::move(spec), std::move(body));
        co_return;
    } catch (const ApiError &error) {
        failure = error.description();
        status = error.httpStatus();
    }
    throw ApiError::raised(prefix + failure).withStatus(status);
}

} // namespace

QCoro::Task<> ApiService::updateReminder(QString content, qint64 id, QString remindTime, QString repeatType)
{
    ReminderRow spec = reminderRow("POST", "/api/reminder/update");
    spec.row.statusFailureText = QStringLiteral("更新提醒失败");
    // Built before the await: g++ 12 miscompiles brace lists inside co_await.
    OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id},
                                            {QStringLiteral("content"), content},
                                            {QStringLiteral("remind_time"), remindTime},
                                            {QStringLiteral("repeat_type"), repeatType}});
    co_await sendUnread(this, std::move(spec), std::move(body));
}

QCoro::Task<> ApiService::deleteReminder(qint64 id)
{
    ReminderRow spec = reminderRow("POST", "/api/reminder/delete");
    spec.row.statusFailureText = QStringLiteral("删除提醒失败");
    OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}});
    co_await sendUnread(this, std::move(spec), std::move(body));
}

QCoro::Task<QJsonObject> ApiService::createFriendReminder(QString content, qint64 friendId, QString remindTime,
                                                          QString repeatType)
{
    ReminderRow spec = reminderRow("POST", "/api/social/reminders/create");
    spec.row.successFlag = SuccessFlag::MustBeTrue;
    spec.row.statusFailureKey = QStringLiteral("message");
    spec.row.statusFailureText = QStringLiteral("创建失败");
    spec.row.flagFailureText = QStringLiteral("创建失败");
    const QString prefix = spec.row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("friend_id"), friendId},
                                                  {QStringLiteral("content"), content},
                                                  {QStringLiteral("remind_time"), remindTime},
                                                  {QStringLiteral("repeat_type"), repeatType}});
    QString refusal;
    QString caught;
    bool wasCaught = false;
    try {
        const QJsonObject reply = requireObject(co_await checkedCall(this, std::move(spec), body));
        const QJsonValue message = reply.value(QStringLiteral("message"));
        const QJsonValue reminderId = reply.value(QStringLiteral("reminder_id"));
        co_return QJsonObject{
            {QStringLiteral("success"), true},
            {QStringLiteral("message"), isPresent(message) ? message : QJsonValue(QStringLiteral("好友提醒已创建"))},
            {QStringLiteral("reminder_id"), isPresent(reminderId) ? reminderId : QJsonValue()},
        };
    } catch (const ApiError &error) {
        wasCaught = error.kind() != ApiError::Kind::Raised;
        if (wasCaught)
            caught = error.description();
        else
            refusal = error.message();
    }
    if (wasCaught) {
        print(QStringLiteral("创建好友提醒失败: ") + caught);
        co_return failureMap(prefix + caught);
    }
    co_return failureMap(refusal);
}

QCoro::Task<QJsonObject> ApiService::confirmPersonalReminder(qint64 reminderId)
{
    ReminderRow spec = reminderRow("POST", "/api/reminders/confirm");
    spec.row.statusFailureText = QStringLiteral("确认失败");
    const OrderedJson body = OrderedJson::object({{QStringLiteral("reminder_id"), reminderId}});
    QString refusal;
    QString caught;
    bool wasCaught = false;
    try {
        co_return requireObject(co_await checkedCall(this, std::move(spec), body));
    } catch (const ApiError &error) {
        wasCaught = error.kind() != ApiError::Kind::Raised;
        if (wasCaught)
            caught = error.description();
        else
            refusal = error.message();
    }
    if (wasCaught) {
        print(QStringLiteral("确认个人提醒失败: ") + caught);
        co_return failureMap(QStringLiteral("确认失败: ") + caught);
    }
    co_return failureMap(refusal);
}

QCoro::Task<QJsonObject> ApiService::confirmFriendReminder(qint64 reminderId)
{
    ReminderRow spec = reminderRow("POST", "/api/social/reminders/confirm");
    spec.row.successFlag = SuccessFlag::MustBeTrue;
    spec.row.statusFailureKey = QStringLiteral("message");
    spec.row.statusFailureText = QStringLiteral("确认失败");
    spec.row.flagFailureText = QStringLiteral("确认失败");
    const QString prefix = spec.row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("reminder_id"), reminderId}});
    QString refusal;
    QString caught;
    bool wasCaught = false;
    try {
        const QJsonObject reply = requireObject(co_await checkedCall(this, std::move(spec), body));
        const QJsonValue message = reply.value(QStringLiteral("message"));
        co_return QJsonObject{
            {QStringLiteral("success"), true},
            {QStringLiteral("message"), isPresent(message) ? message : QJsonValue(QStringLiteral("提醒已确认"))},
        };
    } catch (const ApiError &error) {
        wasCaught = error.kind() != ApiError::Kind::Raised;
        if (wasCaught)
            caught = error.description();
        else
            refusal = error.message();
    }
    if (wasCaught) {
        print(QStringLiteral("确认好友提醒失败: ") + caught);
        co_return failureMap(prefix + caught);
    }
    co_return failureMap(refusal);
}

QCoro::Task<QJsonObject> ApiService::recordReminderAck(qint64 reminderId)
{
    ReminderRow spec = reminderRow("POST", "/api/reminder/ack");
    spec.byCharset = true;
    const QString prefix = spec.row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("reminder_id"), reminderId},
                                                  {QStringLiteral("device_token"), QString()},
                                                  {QStringLiteral("action"), "snoozed"}});
    QString caught;
    bool wasCaught = false;
    try {
        co_return requireObject(co_await checkedCall(this, std::move(spec), body));
    } catch (const ApiError &error) {
        wasCaught = error.kind() != ApiError::Kind::Raised;
        caught = error.description();
    }
    // A refused acknowledgement says nothing more than that.
    if (!wasCaught)
        co_return QJsonObject{{QStringLiteral("success"), false}};
    co_return failureMap(prefix + caught);
}

QCoro::Task<QJsonObject> ApiService::snoozeReminderV2(qint64 id, QString snoozeType)
{
    ReminderRow spec = reminderRow("POST", "/api/reminder/snooze");
    spec.byCharset = true;
    spec.row.statusFailureText = QStringLiteral("延迟提醒失败");
    const QString prefix = spec.row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id},
                                                  {QStringLiteral("snooze_type"), snoozeType},
                                                  {QStringLiteral("minutes"), 60}});
    QString refusal;
    QString caught;
    bool wasCaught = false;
    try {
        co_return requireObject(co_await checkedCall(this, std::move(spec), body));
    } catch (const ApiError &error) {
        wasCaught = error.kind() != ApiError::Kind::Raised;
        if (wasCaught)
            caught = error.description();
        else
            refusal = error.message();
    }
    co_return failureMap(wasCaught ? prefix + caught : refusal);
}
