#include "unread_totals.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "core/ordered_json.h"

MainPageUnreadTotals::MainPageUnreadTotals(ApiService *api, NotificationService *notifications, QObject *page)
    : m_api(api)
    , m_notifications(notifications)
    , m_page(page)
{}

QString MainPageUnreadTotals::noticeBody(const QString &message)
{
    constexpr qsizetype kCut = 50;
    if (message.size() <= kCut)
        return message;
    const qsizetype cut = message.at(kCut - 1).isHighSurrogate() ? kCut - 1 : kCut;
    return message.left(cut) + QStringLiteral("...");
}

QCoro::Task<> MainPageUnreadTotals::checkNewGuestbookMessages()
{
    QPointer<MainPageUnreadTotals> self(this);
    if (!m_api)
        co_return;
    try {
        ApiService *api = m_api;
        const QJsonObject reply = co_await api->checkNewGuestbookMessages();
        if (!self || !m_page)
            co_return;
        if (reply.value(QStringLiteral("success")) == QJsonValue(true))
            runDetached(updateTotalUnreadCount(), QStringLiteral("MainPage.updateTotalUnreadCount"));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 检查新留言失败: ") + describeFailure(error));
    }
}

QCoro::Task<> MainPageUnreadTotals::updateTotalUnreadCount()
{
    QPointer<MainPageUnreadTotals> self(this);
    if (m_running) {
        m_again = true;
        co_return;
    }
    m_running = true;
    do {
        m_again = false;
        co_await updateOnce();
        if (!self)
            co_return;
    } while (m_again);
    m_running = false;
}

QCoro::Task<> MainPageUnreadTotals::updateOnce()
{
    QPointer<MainPageUnreadTotals> self(this);
    if (!m_api)
        co_return;
    ApiService *api = m_api;
    const int old = m_total;
    const std::optional<qint64> notes = co_await api->guestbookUnreadCountIfKnown();
    if (!self || !m_api)
        co_return;
    const std::optional<qint64> privateCount = co_await api->unreadMessagesCountIfKnown();
    if (!self)
        co_return;
    if (!notes || !privateCount) {
        print(QStringLiteral("❌ [MainPage] 更新总未读数失败: ") + QStringLiteral("未读数不可用"));
        co_return;
    }
    const int total = int(*notes + *privateCount);
    if (!m_page)
        co_return;
    m_total = total;
    emit totalChanged(total);
    if (old < total && total >= 0)
        co_await announce(total - old);
}

QCoro::Task<> MainPageUnreadTotals::announce(int rise)
{
    QPointer<MainPageUnreadTotals> self(this);
    try {
        ApiService *api = m_api;
        if (!api)
            co_return;
        const QList<QJsonObject> conversations = co_await api->getConversationList();
        if (!self)
            co_return;
        for (const QJsonObject &conversation : conversations) {
            const qint64 unread = jsonread::lenientInt(conversation.value(QStringLiteral("unread_count"))).value_or(0);
            if (unread <= 0)
                continue;
            const QJsonValue nameValue = conversation.value(QStringLiteral("friend_username"));
            const QString name = nameValue.isString() ? nameValue.toString() : QStringLiteral("好友");
            const QJsonValue last = conversation.value(QStringLiteral("last_message"));
            const QString body = unread > 1
                                     ? QStringLiteral("发来了 ") + QString::number(unread) + QStringLiteral(" 条新消息")
                                     : noticeBody(last.isString() ? last.toString() : QString());
            const OrderedJson payload = OrderedJson::object(
                {{QStringLiteral("type"), QStringLiteral("new_message")},
                 {QStringLiteral("sender_id"), OrderedJson::fromQJson(conversation.value(QStringLiteral("friend_id")))},
                 {QStringLiteral("sender_name"), name}});
            co_await show(QStringLiteral("💬 ") + name, body, QString::fromUtf8(payload.toJson()));
            co_return;
        }
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 显示新消息通知失败: ") + describeFailure(error));
    }
    if (!self)
        co_return;
    const OrderedJson payload = OrderedJson::object(
        {{QStringLiteral("type"), QStringLiteral("new_messages")}, {QStringLiteral("count"), rise}});
    try {
        co_await show(QStringLiteral("💬 新消息"),
                      QStringLiteral("您有 ") + QString::number(rise) + QStringLiteral(" 条新消息"),
                      QString::fromUtf8(payload.toJson()));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 显示新消息通知失败: ") + describeFailure(error));
    }
}

QCoro::Task<> MainPageUnreadTotals::show(QString title, QString body, QString payload)
{
    NotificationService *notifications = m_notifications;
    if (!notifications)
        co_return;
    co_await notifications->showNotification(std::move(title), std::move(body), std::move(payload));
}
