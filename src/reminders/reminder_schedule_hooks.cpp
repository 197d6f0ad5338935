/*
 * Awaits one schedule hook; calling an empty std::function would throw.
 */
#include "reminder_schedule_hooks.h"

QCoro::Task<> ReminderScheduleHooks::run(Step step)
{
    if (step)
        co_await step();
}
