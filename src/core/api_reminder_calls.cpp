// The reminder calls: the list (the one retried request), the two unconfirmed
// lists, adding, changing and deleting a reminder, a reminder for a friend,
// and confirming, acknowledging and snoozing a due one.

#include "api_call_group.h"
#include "api_service.h"
#include "json_read.h"
#include "log_service.h"

#include <QJsonArray>

namespace {

// Looking up a missing key gives Undefined and a written null gives Null; both count as absent. 0,
// false and an empty text count as present.
bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// The same two keys that callForResult builds, so callers can read either failure alike.
QJsonObject failureMap(const QString &message)
{
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

// The result map of a failed call: a refusal gives its own text; any other
// failure is printed after consoleLine and gives the row's prefix + its description.
QJsonObject failureResult(const ApiError &error, const QString &prefix, const QString &consoleLine)
{
    // A Raised error already carries a text meant for the user, so it gets no prefix and no
    // console line. A time-out, by contrast, is printed and returned as prefix + description.
    if (error.kind() == ApiError::Kind::Raised)
        return failureMap(error.message());
    print(consoleLine + error.description());
    return failureMap(prefix + error.description());
}

// The rows that create or confirm a friend's reminder read the body first
// and need "success" true; a refusal names the reply's "message".
CallRow friendRow(const char *path, const QString &failure)
{
    return flagRow(path, failure, SuccessFlag::MustBeTrue, QStringLiteral("message"));
}

QString previewOf(const QList<QJsonObject> &reminders)
{
    // At most three reminders are shown: ids 7 and 8 due at a and b give "#7@a, #8@b". An empty
    // list gives an empty text, and getReminders then leaves the preview out.
    QStringList items;
    // The type is spelled out because the literal 3 is an int and size() a qsizetype, which
    // std::min could not match by itself.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, reminders.size()); ++i) {
        const QJsonObject &reminder = reminders.at(i);
        items << QLatin1Char('#') + jsonread::valueText(reminder.value(QStringLiteral("id"))) + QLatin1Char('@')
                     + jsonread::valueText(reminder.value(QStringLiteral("remind_time")));
    }
    return items.join(QStringLiteral(", "));
}

} // namespace

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<QList<QJsonObject>> ApiService::getReminders()
{
    // The one call with a retry: it sends through getWithRetry and tests the status itself.
    CallRow row = readRow("/api/reminders", QStringLiteral("获取提醒失败"));
    // Filled in the handler and used after it, as the caught error does not outlive the catch
    // block.
    QString failure;
    int status = 0;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    try {
        // A second attempt is made only after a passing connection error, following a pause. A
        // response with a bad status is not retried; it comes back here and fails below.
        const HttpResponse response = co_await getWithRetry(row.path, row.auth);
        print(QStringLiteral("📋 [ApiService.getReminders] 响应状态码: ") + QString::number(response.status));
        // This throw lands in the handler below, which prints it and puts the prefix in front of
        // it.
        if (response.status != 200)
            throw ApiError::raised(row.statusFailureText).withStatus(response.status);
        // A missing or null "reminders" gives an empty list; a value of another type, or an item
        // that is no object, throws and fails the call.
        const QList<QJsonObject> reminders =
            replyObjectList(requireReplyObject(parseBody(response.body)), QStringLiteral("reminders"));
        QString line =
            QStringLiteral("📋 [ApiService.getReminders] 获取成功: 数量=") + QString::number(reminders.size());
        if (!reminders.isEmpty())
            line += QStringLiteral(", 预览=") + previewOf(reminders);
        print(line);
        co_return reminders;
    } catch (const ApiError &error) {
        failure = error.description();
        status = error.httpStatus();
        networkError = error.networkError();
    }
    print(QStringLiteral("❌ [ApiService.getReminders] 捕获异常: ") + failure);
    // The status and network code are set again because this is a new error, and callers would
    // otherwise see only its text.
    throw ApiError::raised(row.wrapPrefix + failure).withStatus(status).withNetworkError(networkError);
}

namespace {

// The two unconfirmed lists share their shape: default style, "success" must be true.
QCoro::Task<QList<QJsonObject>> unconfirmedList(ApiService *api, const char *path, QString consoleLine)
{
    // The path is used before the first suspension, but consoleLine is needed after it too, hence
    // a QString held by value.
    CallRow row = callRow("GET", path);
    // Without "success": true the reply is a refusal, which callOrDefault turns into nullopt
    // without printing.
    row.successFlag = SuccessFlag::MustBeTrue;
    const std::optional<QJsonValue> reply = co_await api->callOrDefault(std::move(row), consoleLine);
    // Failure and "nothing to confirm" both come out as an empty list, so a caller cannot tell
    // them apart; the console line is the only trace of a network failure.
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) {
        return replyObjectList(requireReplyObject(value), QStringLiteral("reminders"));
    }).value_or(QList<QJsonObject>());
}

} // namespace

QCoro::Task<QList<QJsonObject>> ApiService::getUnconfirmedPersonalReminders()
{
    // The task is handed on without a co_await, so this function is no coroutine itself. The path
    // is a string literal and stays valid however long the task runs.
    return unconfirmedList(this, "/api/reminders/unconfirmed", QStringLiteral("获取未确认个人提醒失败: "));
}

QCoro::Task<QList<QJsonObject>> ApiService::getUnconfirmedFriendReminders()
{
    return unconfirmedList(this, "/api/social/reminders/unconfirmed", QStringLiteral("获取未确认好友提醒失败: "));
}

QCoro::Task<std::optional<qint64>> ApiService::addReminder(QString message, QString remindTime, QString repeatType)
{
    CallRow row = postRow("/api/reminder/add", QStringLiteral("添加提醒失败"));
    const QString prefix = row.wrapPrefix;
    // A new reminder's text is sent as "message", whereas updateReminder sends it as "content".
    // recurrence is an explicit null; the repetition is given by repeat_type.
    const OrderedJson body = OrderedJson::object({{QStringLiteral("message"), message},
                                                  {QStringLiteral("remind_time"), remindTime},
                                                  {QStringLiteral("recurrence"), nullptr},
                                                  {QStringLiteral("repeat_type"), repeatType}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    // An empty result means that no integer could be read from the reply's "id", not that adding
    // failed: a failed call throws instead.
    co_return jsonread::lenientInt(replyObjectOf(reply, prefix).value(QStringLiteral("id")));
}

QCoro::Task<> ApiService::updateReminder(QString content, qint64 id, QString remindTime, QString repeatType)
{
    CallRow row = changeRow("/api/reminder/update", QStringLiteral("更新提醒失败"));
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id},
                                                  {QStringLiteral("content"), content},
                                                  {QStringLiteral("remind_time"), remindTime},
                                                  {QStringLiteral("repeat_type"), repeatType}});
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::deleteReminder(qint64 id)
{
    CallRow row = changeRow("/api/reminder/delete", QStringLiteral("删除提醒失败"));
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}});
    co_await callRaising(std::move(row), body);
}

// Does not throw ApiError: success and failure both come back as a map with "success" and
// "message". The success map is built anew, so any other key of the reply is dropped.
QCoro::Task<QJsonObject> ApiService::createFriendReminder(QString content, qint64 friendId, QString remindTime,
                                                          QString repeatType)
{
    CallRow row = friendRow("/api/social/reminders/create", QStringLiteral("创建失败"));
    // The row is moved into runChecked, so the prefix for the failure map has to be saved first.
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("friend_id"), friendId},
                                                  {QStringLiteral("content"), content},
                                                  {QStringLiteral("remind_time"), remindTime},
                                                  {QStringLiteral("repeat_type"), repeatType}});
    QJsonObject failure;
    try {
        // Run unwrapped: this call prints its caught failures before shaping them.
        const QJsonObject reply = requireReplyObject(co_await runChecked(std::move(row), body));
        const QJsonValue message = reply.value(QStringLiteral("message"));
        const QJsonValue reminderId = reply.value(QStringLiteral("reminder_id"));
        // A missing reminder_id is Undefined, which QJsonObject does not store. QJsonValue() is
        // null instead, so the key is there for the caller either way.
        co_return QJsonObject{
            {QStringLiteral("success"), true},
            {QStringLiteral("message"), isPresent(message) ? message : QJsonValue(QStringLiteral("好友提醒已创建"))},
            {QStringLiteral("reminder_id"), isPresent(reminderId) ? reminderId : QJsonValue()},
        };
    } catch (const ApiError &error) {
        // Stored here and returned after the handler, so the function leaves by one path once the
        // error has been shaped.
        failure = failureResult(error, prefix, QStringLiteral("创建好友提醒失败: "));
    }
    co_return failure;
}

QCoro::Task<QJsonObject> ApiService::confirmPersonalReminder(qint64 reminderId)
{
    CallRow row = postRow("/api/reminders/confirm", QStringLiteral("确认失败"));
    // Replaces the prefix postRow set, and must come before the copy below, which is what the
    // failure map uses.
    row.wrapPrefix = QStringLiteral("确认失败: ");
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("reminder_id"), reminderId}});
    QJsonObject failure;
    try {
        // A reply with "success" false goes to the caller as it comes.
        co_return requireReplyObject(co_await runChecked(std::move(row), body));
    } catch (const ApiError &error) {
        failure = failureResult(error, prefix, QStringLiteral("确认个人提醒失败: "));
    }
    co_return failure;
}

// Stricter than confirmPersonalReminder: "success" must be true, and the caller gets a fresh map
// of two keys instead of the server's reply.
QCoro::Task<QJsonObject> ApiService::confirmFriendReminder(qint64 reminderId)
{
    CallRow row = friendRow("/api/social/reminders/confirm", QStringLiteral("确认失败"));
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("reminder_id"), reminderId}});
    QJsonObject failure;
    try {
        const QJsonObject reply = requireReplyObject(co_await runChecked(std::move(row), body));
        // A missing or null message is replaced by a fixed text, so the caller has something to
        // show.
        const QJsonValue message = reply.value(QStringLiteral("message"));
        co_return QJsonObject{
            {QStringLiteral("success"), true},
            {QStringLiteral("message"), isPresent(message) ? message : QJsonValue(QStringLiteral("提醒已确认"))},
        };
    } catch (const ApiError &error) {
        failure = failureResult(error, prefix, QStringLiteral("确认好友提醒失败: "));
    }
    co_return failure;
}

QCoro::Task<QJsonObject> ApiService::recordReminderAck(qint64 reminderId)
{
    CallRow row = callRow("POST", "/api/reminder/ack");
    // The body is decoded by the charset its Content-Type names; without one, application/json is
    // read as UTF-8 and other types as Latin-1. Undecodable bytes then fail the call and reach the
    // handler below.
    row.decodesByCharset = true;
    const QString prefix = row.wrapPrefix;
    // The action is fixed, so each acknowledgement sent from here reports a snooze.
    const OrderedJson body = OrderedJson::object({{QStringLiteral("reminder_id"), reminderId},
                                                  {QStringLiteral("device_token"), QString()},
                                                  {QStringLiteral("action"), "snoozed"}});
    // Unlike the confirm calls, this one prints nothing on failure; the returned map is the only
    // sign.
    QJsonObject failure;
    try {
        co_return requireReplyObject(co_await runChecked(std::move(row), body));
    } catch (const ApiError &error) {
        // A refused acknowledgement says nothing more than that.
        failure = error.kind() == ApiError::Kind::Raised ? QJsonObject{{QStringLiteral("success"), false}}
                                                         : failureMap(prefix + error.description());
    }
    co_return failure;
}

QCoro::Task<QJsonObject> ApiService::snoozeReminderV2(qint64 id, QString snoozeType)
{
    CallRow row = postRow("/api/reminder/snooze", QStringLiteral("延迟提醒失败"));
    row.decodesByCharset = true;
    // minutes is 60 whatever snooze_type the caller gives; both are sent, and nothing here checks
    // one against the other.
    const OrderedJson body = OrderedJson::object(
        {{QStringLiteral("id"), id}, {QStringLiteral("snooze_type"), snoozeType}, {QStringLiteral("minutes"), 60}});
    // callForResult catches each ApiError itself: a refusal comes back with its own text, any
    // other failure behind the row's prefix, both under "success" false.
    co_return co_await callForResult(std::move(row), body);
}
