#pragma once

#include <QCoroTask>
#include <functional>

// The local notification schedule as the reminder flows reach it: a resync
// from the server after a snooze, and the background/foreground switch. Each
// hook left empty does nothing, so the flows run before a schedule is wired.
struct ReminderScheduleHooks
{
    using Step = std::function<QCoro::Task<>()>;

    Step syncFromServer;
    Step restoreForBackground;
    Step suspendForForeground;

    // Runs a hook, or nothing when it is empty.
    static QCoro::Task<> run(Step step);
};
