/*
 * Turns the text of a tapped notification into a page or a reminder sheet. route() parses the
 * payload and sends it on by its type: to a chat, to the social centre, or to the reminder path,
 * which fills gaps from the server before it opens a sheet. The sheet's callbacks start detached
 * tasks that confirm or snooze the reminder. Payloads that arrive while there is no page or sheet
 * to show them on are handed to the holdPayload hook. The router can be destroyed while a task
 * waits, so tasks that use it after a wait test a QPointer first, and others work on local copies.
 */
#include "notification_router.h"

#include "chat_route.h"
#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "core/ordered_json.h"
#include "page_routes.h"
#include "reminders/reminder_action_sheet.h"
#include "reminders/reminder_record.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <stdexcept>

namespace {

const QString kType = QStringLiteral("type");
const QString kId = QStringLiteral("id");
const QString kContent = QStringLiteral("content");
const QString kRemindTime = QStringLiteral("remind_time");
const QString kFriend = QStringLiteral("is_friend_reminder");
const QString kCreator = QStringLiteral("creator_name");
const QString kDefaultContent = QStringLiteral("您有一个提醒");

// An absent key reads as undefined and an explicit null as null; both count as missing. 0, false
// and an empty string count as present.
bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// Undefined becomes null first, so an absent key and an explicit null give the same text.
QString valueText(const QJsonValue &value)
{
    return jsonread::valueText(value.isUndefined() ? QJsonValue() : value);
}

bool isBlank(const QJsonValue &value)
{
    return !isPresent(value) || jsonread::valueText(value).trimmed().isEmpty();
}

// Used for payloads without a type. One key is enough and its value is not looked at, so
// {"id":null} passes.
bool looksLikeReminder(const QJsonObject &payload)
{
    for (const char *key : {"id", "reminder_id", "remind_time", "content"})
        if (payload.contains(QLatin1String(key)))
            return true;
    return false;
}

// Searches one list by id, then by content, and takes the first record only when neither was
// given. With id 7, records 3 and 5 and the hint "water", the id finds nothing and the first
// record whose content is "water" is used; if none has it, the result is empty rather than an
// unrelated reminder.
std::optional<ReminderPresentation> pick(const QList<QJsonObject> &records, bool fromFriendList,
                                         std::optional<qint64> reminderId, const QString &hint)
{
    const QJsonObject *picked = nullptr;
    if (reminderId) {
        for (const QJsonObject &record : records)
            if (ReminderRecord(record).idOrReminderId() == reminderId) {
                picked = &record;
                break;
            }
    }
    // The caller has trimmed the hint, so the record's content is trimmed as well before the exact
    // comparison. The first of several equal contents wins.
    if (!picked && !hint.isEmpty()) {
        for (const QJsonObject &record : records)
            if (ReminderRecord(record).contentOr(QString()).trimmed() == hint) {
                picked = &record;
                break;
            }
    }
    if (!picked && !reminderId && hint.isEmpty() && !records.isEmpty())
        picked = &records.constFirst();
    if (!picked)
        return std::nullopt;
    return ReminderPresentation::fromServerRecord(*picked, fromFriendList);
}

// Stands in for a syncFromServer hook that was not set, so snoozeReminder has a step to run either
// way.
QCoro::Task<> doNothing()
{
    co_return;
}

} // namespace

// Needs api, navigator and sheets, which only the assertion checks, and so only in builds that
// keep assertions. The optional parts get their defaults here and are used without a test later;
// holdPayload alone may stay empty, and hold() allows for that.
NotificationRouter::NotificationRouter(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    Q_ASSERT(m_setup.api && m_setup.navigator && m_setup.sheets);
    if (!m_setup.registry)
        m_setup.registry = &ReminderPresentationRegistry::instance();
    if (!m_setup.socialCenterRoute)
        m_setup.socialCenterRoute = [] { return PageRoutes::socialCenterPage(); };
    if (!m_setup.schedule.syncFromServer)
        m_setup.schedule.syncFromServer = doNothing;
}

// Both a page on the stack and an opener that can show a sheet are required, even for payloads
// that lead to a chat.
bool NotificationRouter::hasContext() const
{
    return m_setup.navigator->depth() > 0 && m_setup.sheets->canOpen();
}

void NotificationRouter::hold(const QString &payload)
{
    if (m_setup.holdPayload)
        m_setup.holdPayload(payload);
}

// The type "reminder" makes route() take the text back through presentCompleted later. A map with
// only id 7 and content "x" is kept with a null remind_time, a friend flag of 0 and an empty
// creator name.
QByteArray NotificationRouter::heldForm(const ReminderPresentation &reminder)
{
    const QJsonObject &map = reminder.json();
    // The fallback is for absent keys only; a key that holds an explicit null keeps its null.
    const auto valueOr = [&map](const QString &key, OrderedJson fallback) {
        return map.contains(key) ? OrderedJson::fromQJson(map.value(key)) : fallback;
    };
    return OrderedJson::object({{kType, "reminder"},
                                {kId, valueOr(kId, nullptr)},
                                {kContent, valueOr(kContent, nullptr)},
                                {kRemindTime, valueOr(kRemindTime, nullptr)},
                                {kFriend, valueOr(kFriend, 0)},
                                {kCreator, valueOr(kCreator, QString())}})
        .toJson();
}

// The payload is taken by value because the coroutine outlives the caller's expression once it
// suspends. A type that matches no branch ends without any effect.
QCoro::Task<> NotificationRouter::route(QString payload)
{
    QPointer<NotificationRouter> self(this);
    if (payload.isEmpty())
        payload = QStringLiteral(R"({"type":"notification_fallback"})");
    // Carries the error text out of the handler, since C++ does not allow co_await inside a catch
    // block and the fallback has to wait for the server.
    QString failure;
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &parseError);
        // Valid JSON that is not an object, such as [1], fails here too; the parse error only
        // decides which message is logged.
        if (!document.isObject())
            throw std::runtime_error(parseError.error != QJsonParseError::NoError
                                         ? "payload is not JSON: " + parseError.errorString().toStdString()
                                         : std::string("payload is not a JSON object"));
        const QJsonObject data = document.object();
        const QJsonValue typeValue = data.value(kType);
        const QString type = isPresent(typeValue) ? jsonread::valueText(typeValue) : QString();

        // Tested before the type is acted on, so the original text is held whole and can be routed
        // again later.
        if (!hasContext()) {
            hold(payload);
            co_return;
        }
        if (type == QLatin1String("new_message")) {
            openPrivateChat(data);
        } else if (type == QLatin1String("new_messages")) {
            openSocialCenter();
        } else if (type == QLatin1String("notification_fallback")) {
            const std::optional<ReminderPresentation> record = co_await loadReminderFromServer();
            if (!self)
                co_return;
            if (!record)
                print(QStringLiteral("⚠️ 未找到可恢复显示的提醒内容"));
            else
                co_await presentReminderNotification(*record);
        } else if (type == QLatin1String("reminder") || (!isPresent(typeValue) && looksLikeReminder(data))) {
            // Reached for the type "reminder", or for a missing or null type with a reminder's
            // key. {"id":5} comes here, while {"type":"other","id":5} does not.
            co_await presentCompleted(data);
        }
        co_return;
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    print(QStringLiteral("❌ 解析通知数据失败: ") + failure);
    // No id or content is passed, so this takes the first personal reminder, or the first friend
    // reminder if there is no personal one.
    const std::optional<ReminderPresentation> record = co_await loadReminderFromServer();
    if (self && record)
        co_await presentReminderNotification(*record);
}

// Asks the server only when the id or the content is missing. If nothing is found, the payload
// goes on with what it has and the default text.
QCoro::Task<> NotificationRouter::presentCompleted(QJsonObject payload)
{
    QPointer<NotificationRouter> self(this);
    ReminderPresentation presentation = ReminderPresentation::fromTappedPayload(payload);
    QJsonObject &own = presentation.json();
    if (presentation.content().trimmed().isEmpty() || !presentation.id()) {
        const std::optional<ReminderPresentation> record =
            co_await loadReminderFromServer(presentation.id(), presentation.content(), presentation.friendFlag());
        if (!self)
            co_return;
        if (record) {
            // The server's record is the base and the payload's keys are laid over it. The inserts
            // that follow undo the overlay where the payload's value is blank: with content "" in
            // the payload and "Drink" in the record, the loop writes "" and the later step puts
            // "Drink" back.
            QJsonObject merged = record->json();
            for (auto it = own.constBegin(); it != own.constEnd(); ++it)
                merged.insert(it.key(), it.value());
            const QJsonObject &found = record->json();
            merged.insert(kId, presentation.id() ? own.value(kId) : found.value(kId));
            for (const QString &key : {kContent, kRemindTime, kCreator})
                merged.insert(key, isBlank(own.value(key)) ? found.value(key) : own.value(key));
            // A payload flag of 1 wins; otherwise the record's flag counts, and 0 is used when it
            // has none. A payload flag of 0 therefore gives way to a record's 1.
            const QJsonValue foundFlag = found.value(kFriend);
            merged.insert(kFriend, presentation.friendFlag() == 1 ? QJsonValue(1)
                                   : isPresent(foundFlag)         ? foundFlag
                                                                  : QJsonValue(0));
            presentation = ReminderPresentation(merged);
        }
    }
    if (presentation.content().trimmed().isEmpty())
        presentation.json().insert(kContent, kDefaultContent);
    print(QStringLiteral("📱 显示提醒对话框: ") + presentation.content() + QStringLiteral(", ID: ")
          + valueText(presentation.json().value(kId)));
    co_await presentReminderNotification(presentation);
}

// Opens the chat unless it is already on top, and falls back to the social centre when the sender
// does not resolve to a chat route.
void NotificationRouter::openPrivateChat(const QJsonObject &payload)
{
    const QJsonValue name = payload.value(QStringLiteral("sender_name"));
    const QVariantMap arguments{
        {QStringLiteral("friendId"), payload.value(QStringLiteral("sender_id")).toVariant()},
        {QStringLiteral("friendName"), isPresent(name) ? jsonread::valueText(name) : QStringLiteral("好友")},
    };
    // A sender the chat cannot be opened for still has its message in the
    // social centre; the reminder fallback would show an unrelated reminder.
    if (!resolveChatRoute(QString::fromLatin1(kChatRouteName), arguments)) {
        print(QStringLiteral("⚠️ 新消息通知的发送者ID不可用，打开社交中心"));
        openSocialCenter();
        return;
    }
    // The chat with that friend already on top stays: a click on each of
    // the friend's notifications would stack copies of it to go back through.
    const std::optional<Route> chat =
        m_setup.navigator->resolveNamed(QString::fromLatin1(kChatRouteName), QVariant(arguments));
    const std::optional<Route> top = m_setup.navigator->top();
    // Both ids are compared as numbers, so a friendId held as the text "12" equals the number 12.
    const auto friendOf = [](const Route &route) {
        return route.properties.value(QStringLiteral("friendId")).toLongLong();
    };
    if (chat && top && top->source == chat->source && friendOf(*top) == friendOf(*chat))
        return;
    // Caught here because an exception that reached route() would be taken for a bad payload and
    // bring up a reminder.
    try {
        m_setup.navigator->pushNamed(QString::fromLatin1(kChatRouteName), arguments);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 打开私聊失败: ") + describeFailure(error));
    }
}

void NotificationRouter::openSocialCenter()
{
    try {
        m_setup.navigator->push(m_setup.socialCenterRoute());
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 打开社交中心失败: ") + describeFailure(error));
    }
}

// The second list is requested only if the first has no match: for flag 0 and an id found only
// among friend reminders, two requests are made. An exception from either request ends the search
// with an empty result, which callers treat like no match.
QCoro::Task<std::optional<ReminderPresentation>>
NotificationRouter::loadReminderFromServer(std::optional<qint64> reminderId, QString content, qint64 isFriendReminder)
{
    // Copied before the first wait, so the later requests do not read a member of a router that
    // may be gone.
    ApiService *api = m_setup.api;
    const QString hint = content.trimmed();
    std::optional<ReminderPresentation> found;
    try {
        if (isFriendReminder == 1)
            found = pick(co_await api->getUnconfirmedFriendReminders(), true, reminderId, hint);
        if (!found)
            found = pick(co_await api->getUnconfirmedPersonalReminders(), false, reminderId, hint);
        // With flag 1 the friend list was already searched above, so it is not requested twice.
        if (!found && isFriendReminder != 1)
            found = pick(co_await api->getUnconfirmedFriendReminders(), true, reminderId, hint);
    } catch (const std::exception &error) {
        print(QStringLiteral("⚠️ 从服务器补拉提醒失败: ") + describeFailure(error));
        found.reset();
    }
    co_return found;
}

// Checks the context again, because the pages may have changed while a caller waited for the
// server.
QCoro::Task<> NotificationRouter::presentReminderNotification(ReminderPresentation reminder)
{
    if (!hasContext()) {
        hold(QString::fromUtf8(heldForm(reminder)));
        co_return;
    }
    const QJsonObject &map = reminder.json();
    // Registration comes after the context check, so a reminder that is only held is not
    // registered and its later showing is not refused as a repeat.
    if (!m_setup.registry->registerPresentation(reminder)) {
        print(QStringLiteral("⏭️ [Reminder] 跳过重复通知点击弹窗: id=") + valueText(map.value(kId))
              + QStringLiteral(", content=") + valueText(map.value(kContent)));
        co_return;
    }
    const QString content = isPresent(map.value(kContent)) ? jsonread::valueText(map.value(kContent)) : kDefaultContent;
    const QJsonValue rawId = map.value(kId);
    const qint64 flag = reminder.friendFlag();

    QPointer<NotificationRouter> self(this);
    // The callbacks return nothing and cannot wait, so each answer runs as a detached task. The
    // id, content and flag are captured by value, and an answer given after the router is gone
    // does nothing.
    const auto start = [self, rawId, content, flag](const char *what, auto makeTask) {
        if (self)
            runDetached(makeTask(self.data(), rawId, content, flag), QString::fromLatin1(what));
    };
    ReminderSheetCallbacks callbacks;
    callbacks.onComplete = [start] {
        start("NotificationRouter.confirm", [](NotificationRouter *router, QJsonValue id, QString text, qint64 f) {
            return router->confirmReminder(id, text, f);
        });
    };
    // Dismissing the sheet confirms the reminder, exactly as completing it does.
    callbacks.onDismiss = callbacks.onComplete;
    callbacks.onSnooze1h = [start] {
        start("NotificationRouter.snooze", [](NotificationRouter *router, QJsonValue id, QString text, qint64 f) {
            return router->snoozeReminder(id, text, f, QStringLiteral("minutes"));
        });
    };
    callbacks.onSnoozeTomorrow = [start] {
        start("NotificationRouter.snooze", [](NotificationRouter *router, QJsonValue id, QString text, qint64 f) {
            return router->snoozeReminder(id, text, f, QStringLiteral("tomorrow_same_time"));
        });
    };
    emit reminderSheetOpened(map);
    // The sheet is not awaited: another tap may open a sheet above this one.
    runDetached(showReminderActionSheet(m_setup.sheets, std::move(callbacks), reminder),
                QStringLiteral("NotificationRouter.sheet"));
}

// The content is searched only when the raw id does not parse. The result is empty if no record is
// found or the record has no id.
QCoro::Task<std::optional<qint64>> NotificationRouter::resolveId(QJsonValue rawId, QString content, qint64 flag)
{
    if (const std::optional<qint64> id = parseReminderId(rawId))
        co_return id;
    const std::optional<ReminderPresentation> record = co_await loadReminderFromServer(std::nullopt, content, flag);
    co_return record ? record->id() : std::nullopt;
}

// Sends nothing without an id. Unlike in snoozeReminder, errors are not caught here and leave
// through the task.
QCoro::Task<> NotificationRouter::confirmReminder(QJsonValue rawId, QString content, qint64 flag)
{
    QPointer<NotificationRouter> self(this);
    ApiService *api = m_setup.api;
    const std::optional<qint64> id = co_await resolveId(rawId, content, flag);
    if (!self || !id)
        co_return;
    co_await confirmReminderByType(*api, flag, *id);
}

// The order matters: the resync comes last so that it reads the server after the snooze was
// accepted. A failure in one step skips the steps after it.
QCoro::Task<> NotificationRouter::snoozeReminder(QJsonValue rawId, QString content, qint64 flag, QString snoozeType)
{
    QPointer<NotificationRouter> self(this);
    ApiService *api = m_setup.api;
    // Copied with the api pointer because the router is not tested again after the id is known,
    // and it may disappear during the two requests.
    const ReminderScheduleHooks::Step sync = m_setup.schedule.syncFromServer;
    try {
        const std::optional<qint64> id = co_await resolveId(rawId, content, flag);
        if (!self || !id)
            co_return;
        co_await api->recordReminderAck(*id);
        co_await api->snoozeReminderV2(*id, snoozeType);
        co_await ReminderScheduleHooks::run(sync);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ snooze失败: ") + describeFailure(error));
    }
}
