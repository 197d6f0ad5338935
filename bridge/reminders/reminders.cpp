/*
 * Turns typed calls into channel invocations and checks the form of each reply before using it.
 * Lists come back as JSON text, which parsedText() parses and RemList::fromJson() reads; the
 * yes-or-no calls share askBool(); a reminder goes out as a map and comes back as its id alone. A
 * reply of the wrong form throws RemindersReplyError, which reaches the caller when it awaits the
 * task.
 */
#include "reminders.h"

#include "platform/host_channel.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonDocument parsedText(const QVariant &reply, const char *what)
{
    // The exact type is checked first because toString() would quietly turn a number or a null
    // into text.
    if (reply.metaType() != QMetaType::fromType<QString>())
        throw RemindersReplyError(std::string(what) + ": 回复不是文本");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw RemindersReplyError(std::string(what) + ": 回复不是 JSON");
    return document;
}

} // namespace

RemList RemList::fromJson(const QJsonObject &object)
{
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue id = object.value(QStringLiteral("id"));
    // A numeric id fails here instead of becoming an empty text through toString().
    if (!title.isString() || !id.isString())
        throw RemindersReplyError("提醒列表需要文本的 title 和 id");
    return RemList{title.toString(), id.toString()};
}

QList<QPair<QString, QVariant>> Reminder::toFields() const
{
    const QDate day = dueDate.date();
    const QTime time = dueDate.time();
    const QVariantMap due{{QStringLiteral("year"), day.year()},      {QStringLiteral("month"), day.month()},
                          {QStringLiteral("day"), day.day()},        {QStringLiteral("hour"), time.hour()},
                          {QStringLiteral("minute"), time.minute()}, {QStringLiteral("second"), time.second()}};
    // An unset id or notes goes out as an explicit null, so its key is still present. Of the list
    // only the id is sent, not the title.
    return {
        {QStringLiteral("list"), list.id},
        {QStringLiteral("id"), id ? QVariant(*id) : QVariant::fromValue(nullptr)},
        {QStringLiteral("title"), title},
        {QStringLiteral("dueDate"), due},
        {QStringLiteral("priority"), priority},
        {QStringLiteral("isCompleted"), isCompleted},
        {QStringLiteral("notes"), notes ? QVariant(*notes) : QVariant::fromValue(nullptr)},
    };
}

QVariantMap Reminder::toChannelMap() const
{
    QVariantMap map;
    // QVariantMap sorts by key, so the order of toFields() is lost here; code that depends on the
    // order must use toFields() itself.
    for (const auto &[key, value] : toFields())
        map.insert(key, value);
    return map;
}

MethodChannelReminders::MethodChannelReminders(std::shared_ptr<HostChannel> channel)
    : m_channel(std::move(channel))
{}

QCoro::Task<bool> MethodChannelReminders::askBool(QString method)
{
    // The local copy lives in the coroutine frame and keeps the channel alive while the call is
    // suspended, even if this object is destroyed meanwhile. For the same reason `method` is taken
    // by value: the error text needs it after the wait.
    const std::shared_ptr<HostChannel> channel = m_channel;
    const QVariant reply = co_await channel->invoke(method, {});
    if (reply.metaType() != QMetaType::fromType<bool>())
        throw RemindersReplyError(method.toStdString() + ": 回复不是布尔值");
    co_return reply.toBool();
}

QCoro::Task<bool> MethodChannelReminders::hasAccess()
{
    return askBool(QStringLiteral("hasAccess"));
}

QCoro::Task<bool> MethodChannelReminders::requestPermission()
{
    return askBool(QStringLiteral("requestPermission"));
}

QCoro::Task<std::optional<RemList>> MethodChannelReminders::getDefaultList()
{
    const std::shared_ptr<HostChannel> channel = m_channel;
    const QVariant reply = co_await channel->invoke(QStringLiteral("getDefaultList"), {});
    // A null reply means that there is no default list. It has to be caught before parsedText(),
    // which throws on anything but text.
    if (!reply.isValid() || reply.isNull())
        co_return std::nullopt;
    const QJsonDocument document = parsedText(reply, "getDefaultList");
    if (!document.isObject())
        throw RemindersReplyError("getDefaultList: 回复不是列表对象");
    co_return RemList::fromJson(document.object());
}

QCoro::Task<QList<RemList>> MethodChannelReminders::getAllLists()
{
    const std::shared_ptr<HostChannel> channel = m_channel;
    const QVariant reply = co_await channel->invoke(QStringLiteral("getAllLists"), {});
    const QJsonDocument document = parsedText(reply, "getAllLists");
    if (!document.isArray())
        throw RemindersReplyError("getAllLists: 回复不是数组");
    QList<RemList> lists;
    for (const QJsonValue &value : document.array()) {
        // One malformed entry fails the whole call, so a caller does not get a partial list. An
        // empty array gives an empty list.
        if (!value.isObject())
            throw RemindersReplyError("getAllLists: 列表不是对象");
        lists << RemList::fromJson(value.toObject());
    }
    co_return lists;
}

QCoro::Task<Reminder> MethodChannelReminders::saveReminder(Reminder reminder)
{
    const std::shared_ptr<HostChannel> channel = m_channel;
    const QVariantMap arguments{{QStringLiteral("reminder"), reminder.toChannelMap()}};
    const QVariant reply = co_await channel->invoke(QStringLiteral("saveReminder"), arguments);
    if (reply.metaType() != QMetaType::fromType<QString>())
        throw RemindersReplyError("saveReminder: 回复不是文本");
    // The parameter is the coroutine's own copy, so the caller's reminder stays as it was; an id
    // it already had is replaced in the returned one.
    reminder.id = reply.toString();
    co_return reminder;
}
