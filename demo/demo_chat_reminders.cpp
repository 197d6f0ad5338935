// The demo's answers to the chat's own reminder calls: changing and deleting
// one of the user's reminders, and setting the same reminder for a friend
// (only for a friend; others are refused as the server does).

#include "demo_server.h"

namespace {

// The text goes under both "message" and "error", so a caller reading either key finds it.
QJsonObject refusal(const QString &text)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), text}, {QStringLiteral("error"), text}};
}

// Accepts whole JSON numbers only: 12 passes, while 1.5, the text "12" or a missing key give
// nothing, which the handlers below turn into a refusal.
std::optional<qint64> integerIn(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// A missing key and a value of another type both read as an empty string, so the handlers need no
// separate type check.
QString textOf(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// The handlers run later, once per request, and capture `this`, so the server object must outlive
// their registration.
void DemoServer::addChatReminderRoutes()
{
    serve("POST", QStringLiteral("/api/reminder/update"), true, [this](const Call &call) {
        const std::optional<qint64> id = integerIn(call.body, QStringLiteral("id"));
        const QString content = textOf(call.body, QStringLiteral("content")).trimmed();
        const QString timeText = textOf(call.body, QStringLiteral("remind_time"));
        const std::optional<QDateTime> time = DemoReminderBook::parseTime(timeText);
        if (content.isEmpty())
            return Reply{400, refusal(QStringLiteral("提醒内容不能为空"))};
        if (!time)
            return Reply{400, refusal(QStringLiteral("提醒时间格式错误"))};
        // By now the content and time have passed their checks, so a bad one leaves the reminder
        // unchanged. The id is tested first because an empty optional must not be dereferenced.
        if (!id
            || !m_reminders.update(call.userId, *id, content, *time, timeText,
                                   textOf(call.body, QStringLiteral("repeat_type")), now()))
            return Reply{404, refusal(QStringLiteral("提醒不存在"))};
        return Reply{200,
                     {{QStringLiteral("success"), true}, {QStringLiteral("message"), QStringLiteral("提醒已更新")}}};
    });
    serve("POST", QStringLiteral("/api/reminder/delete"), true, [this](const Call &call) {
        const std::optional<qint64> id = integerIn(call.body, QStringLiteral("id"));
        // Without a usable id, remove() is not called at all.
        if (!id || !m_reminders.remove(call.userId, *id))
            return Reply{404, refusal(QStringLiteral("提醒不存在"))};
        return Reply{200,
                     {{QStringLiteral("success"), true}, {QStringLiteral("message"), QStringLiteral("提醒已删除")}}};
    });
    serve("POST", QStringLiteral("/api/social/reminders/create"), true, [this](const Call &call) {
        const std::optional<qint64> friendId = integerIn(call.body, QStringLiteral("friend_id"));
        const QString content = textOf(call.body, QStringLiteral("content")).trimmed();
        if (content.isEmpty())
            return Reply{400, refusal(QStringLiteral("提醒内容不能为空"))};
        // The time is checked for its form only; the parsed value is dropped.
        if (!DemoReminderBook::parseTime(textOf(call.body, QStringLiteral("remind_time"))))
            return Reply{400, refusal(QStringLiteral("提醒时间格式错误"))};
        if (!friendId || !m_social.isFriendOf(call.userId, *friendId))
            return Reply{403, refusal(QStringLiteral("只能给好友设置提醒"))};
        // This handler moves only a counter, whose new value becomes the reply's id; the content
        // and time are not stored here.
        return Reply{200,
                     {{QStringLiteral("success"), true},
                      {QStringLiteral("message"), QStringLiteral("好友提醒已创建")},
                      {QStringLiteral("reminder_id"), ++m_friendReminders}}};
    });
}
