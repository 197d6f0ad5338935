/*
 * Saves a reminder to the system store in three dependent steps: get access, pick a list, save. A
 * refusal or the lack of a list ends the coroutine early with false, and a std::exception thrown
 * in any step is printed and also becomes false. Progress is printed along the way.
 */
#include "reminder_service.h"

#include "core/api_error.h"
#include "core/log_service.h"
#include "platform/desktop_reminders_channel.h"

ReminderService &ReminderService::instance()
{
    // Lives for the whole run.
    static auto *const service =
        new ReminderService(std::make_shared<MethodChannelReminders>(std::make_shared<DesktopRemindersChannel>()));
    return *service;
}

ReminderService::ReminderService(std::shared_ptr<RemindersPlatform> platform)
    : m_reminders(std::move(platform))
{}

QCoro::Task<bool> ReminderService::addSystemReminder(QDateTime dueDate, std::optional<QString> repeatType,
                                                     QString title)
{
    print(QStringLiteral("🚀 开始添加系统提醒: ") + title);
    print(QStringLiteral("👉 检查提醒权限..."));
    try {
        bool access = co_await m_reminders.hasAccess();
        print(QStringLiteral("权限状态: ") + (access ? QStringLiteral("true") : QStringLiteral("false")));
        if (!access) {
            // Permission is requested just when it is not yet granted. The answer overwrites
            // `access`, so the single check below serves both cases.
            access = co_await m_reminders.requestPermission();
            print(QStringLiteral("请求权限结果: ") + (access ? QStringLiteral("true") : QStringLiteral("false")));
        }
        if (!access) {
            print(QStringLiteral("❌ 用户拒绝了权限"));
            co_return false;
        }
        print(QStringLiteral("👉 获取提醒列表..."));
        std::optional<RemList> list = co_await m_reminders.getDefaultList();
        // Without a default list the first of all lists is used; constFirst needs a non-empty
        // list, hence the isEmpty check before it.
        if (!list) {
            const QList<RemList> lists = co_await m_reminders.getAllLists();
            print(QStringLiteral("找到 %1 个列表").arg(lists.size()));
            if (lists.isEmpty()) {
                print(QStringLiteral("❌ 没有找到任何提醒列表!"));
                co_return false;
            }
            list = lists.constFirst();
        }
        print(QStringLiteral("使用列表: ") + list->id + QStringLiteral(" - ") + list->title);
        Reminder reminder;
        reminder.list = *list;
        reminder.title = title;
        reminder.dueDate = dueDate;
        reminder.priority = kPriority;
        reminder.isCompleted = false;
        reminder.notes = QString::fromUtf8(kNotes);
        print(QStringLiteral("👉 保存提醒，循环类型: ") + repeatType.value_or(QStringLiteral("null")));
        print(QStringLiteral("📍 提醒时间: ") + dueDate.toString(Qt::ISODateWithMs));
        co_await m_reminders.saveReminder(std::move(reminder));
        print(QStringLiteral("✅ 提醒保存成功!"));
        co_return true;
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 添加提醒出错: ") + describeFailure(error));
    }
    // Reached only through the catch, since each path through the try block ends in its own
    // co_return.
    co_return false;
}
