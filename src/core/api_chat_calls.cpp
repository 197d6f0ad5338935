// The calls of the assistant chat: sending a message, the security code that
// holds back sensitive replies, the user's categories and the quick buttons.

#include "api_service.h"
#include "chat_records.h"
#include "json_read.h"
#include "log_service.h"

#include <QJsonArray>

namespace {

// The kind of a JSON value as fault texts name it.
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return jsonread::isInteger(value) ? QStringLiteral("int") : QStringLiteral("double");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::Object: return QStringLiteral("Map");
    default: return QStringLiteral("Null");
    }
}

CallRow postRow(const char *path)
{
    CallRow row;
    row.method = "POST";
    row.path = QString::fromLatin1(path);
    return row;
}

OrderedJson emptyObject()
{
    return OrderedJson(OrderedJson::Object{});
}

// The reply's text under key when it is present and not null, else nothing.
std::optional<QString> replyKey(const QJsonValue &reply, const QString &key)
{
    if (!reply.isObject())
        throw ApiError::fault(
            QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'").arg(kindName(reply)));
    const QJsonValue value = reply.toObject().value(key);
    // A value that is not text cannot be shown: the fallback stands in for it.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QString messageElseError(const QJsonValue &reply, const QString &fallback)
{
    if (auto message = replyKey(reply, QStringLiteral("message")))
        return *message;
    return replyKey(reply, QStringLiteral("error")).value_or(fallback);
}

QJsonObject asObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw ApiError::fault(
            QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'").arg(kindName(value)));
    return value.toObject();
}

// A list key of the reply: absent or null gives an empty list.
QJsonArray listKey(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>' (key \"%2\")")
                                  .arg(kindName(value), key));
    return value.toArray();
}

QList<QJsonObject> objectList(const QJsonObject &reply, const QString &key)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &element : listKey(reply, key))
        objects.append(asObject(element));
    return objects;
}

ChatResponse chatResponseOf(const QJsonValue &reply, const QString &wrapPrefix)
{
    try {
        return ChatResponse::fromJson(asObject(reply));
    } catch (const ApiError &error) {
        throw ApiError::raised(wrapPrefix + error.description());
    }
}

// The security-code calls read the body before the status, so a body that is
// not JSON fails them whatever the status; their refusal text is the reply's
// "message", else its "error", else the row's text.
QCoro::Task<QJsonValue> runSecurityRow(ApiService *api, CallRow row, OrderedJson body)
{
    try {
        const HttpResponse response = co_await api->send(row.method, row.path, row.auth, body.toJson());
        const QJsonValue reply = ApiService::parseBody(response.body);
        if (response.status != 200)
            throw ApiError::raised(messageElseError(reply, row.statusFailureText)).withStatus(response.status);
        if (asObject(reply).value(QStringLiteral("success")) == QJsonValue(false))
            throw ApiError::raised(messageElseError(reply, row.flagFailureText));
        co_return reply;
    } catch (const ApiError &error) {
        throw ApiError::raised(row.wrapPrefix + error.description()).withStatus(error.httpStatus());
    }
}

// Calls whose reply body is never read: status 200 is the whole success.
QCoro::Task<> runBodilessRow(ApiService *api, CallRow row, OrderedJson body)
{
    try {
        const HttpResponse response = co_await api->send(row.method, row.path, row.auth, body.toJson());
        if (response.status != 200)
            throw ApiError::raised(row.statusFailureText).withStatus(response.status);
    } catch (const ApiError &error) {
        throw ApiError::raised(row.wrapPrefix + error.description()).withStatus(error.httpStatus());
    }
}

CallRow securityRow(const char *path, const QString &failure)
{
    CallRow row = postRow(path);
    row.successFlag = SuccessFlag::MustNotBeFalse;
    row.statusFailureText = failure;
    row.flagFailureText = failure;
    return row;
}

// Category calls: status 200 and "success" true, refusals name the reply's "message".
CallRow categoryRow(const char *path, const QString &failure, bool readsBodyOnStatusFailure)
{
    CallRow row = postRow(path);
    row.successFlag = SuccessFlag::MustBeTrue;
    if (readsBodyOnStatusFailure)
        row.statusFailureKey = QStringLiteral("message");
    row.statusFailureText = failure;
    row.flagFailureText = failure;
    return row;
}

CallRow buttonRow(const char *path, const QString &failure)
{
    CallRow row = postRow(path);
    row.statusFailureText = failure;
    return row;
}

OrderedJson buttonBody(const QString &buttonName)
{
    return OrderedJson::object({{QStringLiteral("button_name"), buttonName}});
}

} // namespace

QCoro::Task<ChatResponse> ApiService::sendMessage(QString message, std::optional<qint64> fileId)
{
    CallRow row = postRow("/api/ai/chat");
    row.statusFailureKey = QStringLiteral("error");
    row.statusFailureText = QStringLiteral("发送失败");
    OrderedJson body = OrderedJson::object({{QStringLiteral("message"), message}});
    if (fileId)
        body.insert(QStringLiteral("file_id"), *fileId);
    const QString prefix = row.wrapPrefix;
    QJsonValue reply;
    try {
        const HttpResponse response = co_await send(row.method, row.path, row.auth, body.toJson());
        // An expired sign-in has its own text; that reply's body is not read.
        if (response.status == 401)
            throw ApiError::raised(QStringLiteral("未登录或登录已过期")).withStatus(401);
        if (response.status != 200)
            throw ApiError::raised(replyKey(parseBody(response.body), row.statusFailureKey)
                                       .value_or(row.statusFailureText))
                .withStatus(response.status);
        reply = parseBody(response.body);
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description()).withStatus(error.httpStatus());
    }
    co_return chatResponseOf(reply, prefix);
}

QCoro::Task<> ApiService::setSecurityCode(QString code, QString confirmation)
{
    // Bodies are built before the co_await: g++ 12 miscompiles braced lists inside one.
    const OrderedJson body = OrderedJson::object(
        {{QStringLiteral("security_code"), code}, {QStringLiteral("confirm_security_code"), confirmation}});
    co_await runSecurityRow(this, securityRow("/api/security/set-code", QStringLiteral("设置安全验证码失败")), body);
}

QCoro::Task<ChatResponse> ApiService::verifySecurityCodeAndResume(QString code)
{
    const CallRow row = securityRow("/api/security/verify-and-resume", QStringLiteral("验证码校验失败"));
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("security_code"), code}});
    const QJsonValue reply = co_await runSecurityRow(this, row, body);
    co_return chatResponseOf(reply, prefix);
}

QCoro::Task<> ApiService::requestSecurityResetCode()
{
    co_await runSecurityRow(
        this, securityRow("/api/security/request-reset-code", QStringLiteral("发送重置验证码失败")), emptyObject());
}

QCoro::Task<ChatResponse> ApiService::resetSecurityCode(QString verificationCode, QString newCode,
                                                        QString confirmation)
{
    const CallRow row = securityRow("/api/security/reset-code", QStringLiteral("重置安全验证码失败"));
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("verification_code"), verificationCode},
                                                  {QStringLiteral("new_security_code"), newCode},
                                                  {QStringLiteral("confirm_security_code"), confirmation}});
    const QJsonValue reply = co_await runSecurityRow(this, row, body);
    co_return chatResponseOf(reply, prefix);
}

QCoro::Task<QList<QJsonObject>> ApiService::getCustomCategories()
{
    CallRow row = categoryRow("/api/custom-category/list", QStringLiteral("获取自定义类别失败"), false);
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row), emptyObject());
    try {
        co_return objectList(asObject(reply), QStringLiteral("categories"));
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

QCoro::Task<QJsonObject> ApiService::addCustomCategory(QString name)
{
    CallRow row = categoryRow("/api/custom-category/add", QStringLiteral("添加自定义类别失败"), true);
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("name"), name}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    try {
        // A success without the new category is not one the caller can use.
        co_return asObject(asObject(reply).value(QStringLiteral("category")));
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

QCoro::Task<QJsonObject> ApiService::deleteCustomCategory(qint64 id)
{
    CallRow row = categoryRow("/api/custom-category/delete", QStringLiteral("删除自定义类别失败"), true);
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    try {
        QJsonValue affected = asObject(reply).value(QStringLiteral("affected_tasks"));
        if (affected.isUndefined() || affected.isNull())
            affected = 0;
        co_return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("affected_tasks"), affected}};
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

QCoro::Task<QList<QJsonObject>> ApiService::getEnabledSystemCategories()
{
    CallRow row = categoryRow("/api/system-category/enabled", QStringLiteral("获取已启用类别失败"), false);
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row), emptyObject());
    try {
        co_return objectList(asObject(reply), QStringLiteral("enabled"));
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

QCoro::Task<> ApiService::hideButton(QString buttonName)
{
    co_await runBodilessRow(this, buttonRow("/api/button/hide", QStringLiteral("隐藏按键失败")),
                            buttonBody(buttonName));
}

QCoro::Task<> ApiService::showButton(QString buttonName)
{
    co_await runBodilessRow(this, buttonRow("/api/button/show", QStringLiteral("显示按键失败")),
                            buttonBody(buttonName));
}

QCoro::Task<QStringList> ApiService::getHiddenButtons()
{
    CallRow row = postRow("/api/button/hidden-list");
    row.successFlag = SuccessFlag::MustBeTrue;
    const QString consoleLine = QStringLiteral("获取隐藏按键列表失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine, emptyObject());
    if (!reply)
        co_return QStringList();
    try {
        QStringList names;
        for (const QJsonValue &element : listKey(asObject(*reply), QStringLiteral("hidden"))) {
            if (!element.isString())
                throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'String' (key \"hidden\")")
                                          .arg(kindName(element)));
            names.append(element.toString());
        }
        co_return names;
    } catch (const ApiError &error) {
        print(consoleLine + error.description());
    }
    co_return QStringList();
}

QCoro::Task<> ApiService::recordButtonUsage(QString buttonName)
{
    const CallRow row = postRow("/api/button-usage/record");
    try {
        const HttpResponse response
            = co_await send(row.method, row.path, row.auth, buttonBody(buttonName).toJson());
        if (response.status != 200)
            print(QStringLiteral("记录按键使用失败: ") + QString::number(response.status));
    } catch (const std::exception &error) {
        print(QStringLiteral("记录按键使用异常: ") + describeFailure(error));
    }
}

QCoro::Task<QHash<QString, qint64>> ApiService::getButtonUsageStats()
{
    CallRow row = postRow("/api/button-usage/stats");
    row.successFlag = SuccessFlag::MustBeTrue;
    const QString consoleLine = QStringLiteral("获取按键统计失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine, emptyObject());
    if (!reply)
        co_return QHash<QString, qint64>();
    try {
        QHash<QString, qint64> counts;
        for (const QJsonValue &element : listKey(asObject(*reply), QStringLiteral("stats"))) {
            const QJsonObject entry = asObject(element);
            const std::optional<QString> name = jsonread::optString(entry, QStringLiteral("button_name"));
            const std::optional<qint64> count = jsonread::optInt(entry, QStringLiteral("usage_count"));
            if (!name || !count)
                throw ApiError::fault(QStringLiteral("type 'Null' is not a subtype of type '%1' (key \"stats\")")
                                          .arg(name ? QStringLiteral("int") : QStringLiteral("String")));
            // A later entry of the same name wins.
            counts.insert(*name, *count);
        }
        co_return counts;
    } catch (const ApiError &error) {
        print(consoleLine + error.description());
    }
    co_return QHash<QString, qint64>();
}
