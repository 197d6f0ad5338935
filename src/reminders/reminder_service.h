#pragma once

#include "bridge/reminders/reminders.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// Puts reminders into the system's Reminders store through the bridge.
// Made on first use over the desktop's channel, which has no store.
class ReminderService
{
public:
    static constexpr int kPriority = 5;
    static constexpr auto kNotes = "AI 助理自动创建";

    static ReminderService &instance();
    explicit ReminderService(std::shared_ptr<RemindersPlatform> platform);

    Reminders &reminders() { return m_reminders; }

    // Saves one reminder (the repeat rule is only printed: the store's
    // reminder does not repeat); true once saved, false on no access, no
    // list or any failure. Never throws.
    QCoro::Task<bool> addSystemReminder(QDateTime dueDate, std::optional<QString> repeatType, QString title);

private:
    Reminders m_reminders;
};
