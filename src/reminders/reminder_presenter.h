#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

// A main page's own presentation of due reminders: the dialog queue and the
// banners. The reminder work implements it; each main page holds one.
class ReminderPresenter
{
public:
    virtual ~ReminderPresenter() = default;
    virtual void enqueueReminderDialog(QVariantMap reminder) = 0;
    virtual QCoro::Task<> suspendForegroundReminderNotifications(QString reason) = 0;
    virtual QCoro::Task<> restoreBackgroundReminderNotifications() = 0;
    virtual QCoro::Task<> replayPendingRemindersAsTopBanners(QString reason) = 0;
    virtual void removeResumeReminderBannerOverlay() = 0;
};
