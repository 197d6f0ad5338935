// The calls of the assistant chat: sending a message, the security code that
// holds back sensitive replies, the user's categories and the quick buttons.

#include "api_call_group.h"
#include "api_service.h"
#include "chat_records.h"
#include "json_read.h"
#include "log_service.h"

#include <QJsonArray>

namespace {

OrderedJson emptyObject()
{
    return OrderedJson(OrderedJson::Object{});
}

// Conversion runs inside readRaising too, so an ApiError from ChatResponse::fromJson reaches the
// caller as a raised one behind the call's prefix, just as a reply that is no object does.
ChatResponse chatResponseOf(const QJsonValue &reply, const QString &wrapPrefix)
{
    return readRaising(wrapPrefix, [&reply] { return ChatResponse::fromJson(requireReplyObject(reply)); });
}

// Category calls: status 200 and "success" true, refusals name the reply's
// "message"; the lists' refusals by status are not read.
CallRow categoryRow(const char *path, const QString &failure, bool readsBodyOnStatusFailure)
{
    // An empty status key leaves a refusal by status with the fixed text alone; a refusal by the
    // flag still takes the reply's "message" in both cases.
    return flagRow(path, failure, SuccessFlag::MustBeTrue,
                   readsBodyOnStatusFailure ? QStringLiteral("message") : QString());
}

OrderedJson buttonBody(const QString &buttonName)
{
    return OrderedJson::object({{QStringLiteral("button_name"), buttonName}});
}

} // namespace

// Raises on a status other than 200, then reads the reply as a ChatResponse. The arguments are
// taken by value because the coroutine's frame must own them across the co_await, where a caller's
// reference could dangle.
QCoro::Task<ChatResponse> ApiService::sendMessage(QString message, std::optional<qint64> fileId)
{
    CallRow row = postRow("/api/ai/chat", QStringLiteral("发送失败"), QStringLiteral("error"));
    // An expired sign-in has its own text; that reply's body is not read.
    row.statusTexts = {{401, QStringLiteral("未登录或登录已过期")}};
    OrderedJson body = OrderedJson::object({{QStringLiteral("message"), message}});
    // Without a file the key is left out, not sent as null: "hi" alone gives {"message":"hi"}, and
    // with file 7 the object also holds "file_id":7.
    if (fileId)
        body.insert(QStringLiteral("file_id"), *fileId);
    // Copied first, since the next line moves row away and the reply still has to be read behind
    // this prefix.
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(body));
    co_return chatResponseOf(reply, prefix);
}

// Both entries are sent as given; they are not compared here, so checking that they match is left
// to the caller or the server.
QCoro::Task<> ApiService::setSecurityCode(QString code, QString confirmation)
{
    // Bodies are built before the co_await: g++ 12 miscompiles braced lists inside one.
    const OrderedJson body = OrderedJson::object(
        {{QStringLiteral("security_code"), code}, {QStringLiteral("confirm_security_code"), confirmation}});
    CallRow row = judgedRow("/api/security/set-code", QStringLiteral("设置安全验证码失败"));
    // The reply's value is dropped, but a status 200 with "success" false still raises, as
    // judgedRow asks for the flag.
    co_await callRaising(std::move(row), body);
}

// The reply goes through chatResponseOf as in sendMessage, so callers get the resumed answer in
// the same form as an ordinary one.
QCoro::Task<ChatResponse> ApiService::verifySecurityCodeAndResume(QString code)
{
    CallRow row = judgedRow("/api/security/verify-and-resume", QStringLiteral("验证码校验失败"));
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("security_code"), code}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    co_return chatResponseOf(reply, prefix);
}

QCoro::Task<> ApiService::requestSecurityResetCode()
{
    CallRow row = judgedRow("/api/security/request-reset-code", QStringLiteral("发送重置验证码失败"));
    co_await callRaising(std::move(row), emptyObject());
}

QCoro::Task<ChatResponse> ApiService::resetSecurityCode(QString verificationCode, QString newCode, QString confirmation)
{
    CallRow row = judgedRow("/api/security/reset-code", QStringLiteral("重置安全验证码失败"));
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("verification_code"), verificationCode},
                                                  {QStringLiteral("new_security_code"), newCode},
                                                  {QStringLiteral("confirm_security_code"), confirmation}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    co_return chatResponseOf(reply, prefix);
}

// A refusal by status has the fixed text, since the row is made without a status key; a reply
// whose list cannot be read raises behind the prefix.
QCoro::Task<QList<QJsonObject>> ApiService::getCustomCategories()
{
    CallRow row = categoryRow("/api/custom-category/list", QStringLiteral("获取自定义类别失败"), false);
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row), emptyObject());
    co_return replyObjectListOf(reply, QStringLiteral("categories"), prefix);
}

QCoro::Task<QJsonObject> ApiService::addCustomCategory(QString name)
{
    CallRow row = categoryRow("/api/custom-category/add", QStringLiteral("添加自定义类别失败"), true);
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("name"), name}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    // A success without the new category is not one the caller can use.
    co_return replyObjectOf(replyObjectOf(reply, prefix).value(QStringLiteral("category")), prefix);
}

QCoro::Task<QJsonObject> ApiService::deleteCustomCategory(qint64 id)
{
    CallRow row = categoryRow("/api/custom-category/delete", QStringLiteral("删除自定义类别失败"), true);
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), id}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    // The reply must be an object before its count is taken. Qt keeps an absent value and a null
    // one apart, so both are tested and become 0; other values pass through unchecked.
    QJsonValue affected = replyObjectOf(reply, prefix).value(QStringLiteral("affected_tasks"));
    if (affected.isUndefined() || affected.isNull())
        affected = 0;
    // "success" can be a constant here: with MustBeTrue on the row, a reply without a true flag
    // has already raised in callRaising.
    co_return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("affected_tasks"), affected}};
}

QCoro::Task<QList<QJsonObject>> ApiService::getEnabledSystemCategories()
{
    CallRow row = categoryRow("/api/system-category/enabled", QStringLiteral("获取已启用类别失败"), false);
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row), emptyObject());
    co_return replyObjectListOf(reply, QStringLiteral("enabled"), prefix);
}

// A failure is raised to the caller, in contrast to recordButtonUsage. Success is status 200
// alone, so a "success" flag in the body is not looked at.
QCoro::Task<> ApiService::hideButton(QString buttonName)
{
    CallRow row = changeRow("/api/button/hide", QStringLiteral("隐藏按键失败"));
    const OrderedJson body = buttonBody(buttonName);
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::showButton(QString buttonName)
{
    CallRow row = changeRow("/api/button/show", QStringLiteral("显示按键失败"));
    const OrderedJson body = buttonBody(buttonName);
    co_await callRaising(std::move(row), body);
}

// Default style: a failure of the call or of its reply is printed and gives an empty list, so
// callers cannot tell it from a user who has hidden nothing.
QCoro::Task<QStringList> ApiService::getHiddenButtons()
{
    CallRow row = callRow("POST", "/api/button/hidden-list");
    row.successFlag = SuccessFlag::MustBeTrue;
    // Named once because both steps print behind it: callOrDefault when the call fails,
    // readDefault when the reply has the wrong shape.
    const QString consoleLine = QStringLiteral("获取隐藏按键列表失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine, emptyObject());
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) {
        QStringList names;
        for (const QJsonValue &element : replyList(requireReplyObject(value), QStringLiteral("hidden"))) {
            // One element of another kind spoils the whole list: ["a", 3] throws at 3, readDefault
            // prints the failure, and the caller gets an empty list, not ["a"].
            if (!element.isString())
                throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'String' (key \"hidden\")")
                                          .arg(jsonread::kindName(element)));
            names.append(element.toString());
        }
        return names;
    }).value_or(QStringList());
}

// Best effort: a std::exception or a status other than 200 is printed and swallowed, so the caller
// goes on as if the use had been recorded.
QCoro::Task<> ApiService::recordButtonUsage(QString buttonName)
{
    const CallRow row = callRow("POST", "/api/button-usage/record");
    try {
        // send is used directly, without callRaising or callOrDefault, so the status is compared
        // by hand and the reply's body is ignored.
        const HttpResponse response = co_await send(row.method, row.path, row.auth, buttonBody(buttonName).toJson());
        if (response.status != 200)
            print(QStringLiteral("记录按键使用失败: ") + QString::number(response.status));
    } catch (const std::exception &error) {
        print(QStringLiteral("记录按键使用异常: ") + describeFailure(error));
    }
}

// Same default style as getHiddenButtons: an empty hash stands for no statistics as well as for a
// failed call.
QCoro::Task<QHash<QString, qint64>> ApiService::getButtonUsageStats()
{
    CallRow row = callRow("POST", "/api/button-usage/stats");
    row.successFlag = SuccessFlag::MustBeTrue;
    const QString consoleLine = QStringLiteral("获取按键统计失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine, emptyObject());
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) {
        QHash<QString, qint64> counts;
        for (const QJsonValue &element : replyList(requireReplyObject(value), QStringLiteral("stats"))) {
            const QJsonObject entry = requireReplyObject(element);
            const std::optional<QString> name = jsonread::optString(entry, QStringLiteral("button_name"));
            const std::optional<qint64> count = jsonread::optInt(entry, QStringLiteral("usage_count"));
            // Both values are required. The text names the first one missing: with no name it says
            // 'String', whatever the count; with a name but no count it says 'int'. Either way
            // readDefault drops the counts gathered so far.
            if (!name || !count)
                throw ApiError::fault(QStringLiteral("type 'Null' is not a subtype of type '%1' (key \"stats\")")
                                          .arg(name ? QStringLiteral("int") : QStringLiteral("String")));
            // A later entry of the same name wins.
            counts.insert(*name, *count);
        }
        return counts;
    }).value_or(QHash<QString, qint64>());
}
