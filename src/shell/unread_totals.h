#pragma once

#include "main_page_parts.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class ApiService;
class NotificationService;

// The main page's total of unread guestbook notes and private messages: it
// updates the badges and, when the total rose, announces the first
// conversation with unread messages (or a general notice). Updates run one at
// a time; one asked for meanwhile runs once after it. A count that could not
// be read changes nothing, so a failure is never taken for "all read".
class MainPageUnreadTotals final : public UnreadTotals
{
    Q_OBJECT
public:
    MainPageUnreadTotals(ApiService *api, NotificationService *notifications, QObject *page);

    int total() const override { return m_total; }
    QCoro::Task<> checkNewGuestbookMessages() override;
    QCoro::Task<> updateTotalUnreadCount() override;

    // The body of a single message's notice: at most 50 UTF-16 units, then
    // "..."; a cut never splits a surrogate pair.
    static QString noticeBody(const QString &message);

private:
    QCoro::Task<> updateOnce();
    QCoro::Task<> announce(int rise);
    QCoro::Task<> show(QString title, QString body, QString payload);

    QPointer<ApiService> m_api;
    QPointer<NotificationService> m_notifications;
    QPointer<QObject> m_page;
    int m_total = 0;
    bool m_running = false;
    bool m_again = false;
};
