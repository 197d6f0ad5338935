#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

// A running timer. Destroying the handle cancels it; that is allowed from
// inside its own callback.
class TimerHandle
{
public:
    virtual ~TimerHandle() = default;
};

// Where code that waits seconds gets its one-shot and periodic timers, so a
// test can move time forward by hand instead of sleeping.
class TimerFactory
{
public:
    using Callback = std::function<void()>;

    virtual ~TimerFactory() = default;
    // Calls `callback` once, `delay` from now, unless the handle goes first.
    virtual std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay, Callback callback) = 0;
    // Calls `callback` every `interval` until the handle goes.
    virtual std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval, Callback callback) = 0;

    // Qt timers on the event loop of the calling thread, shared by the process.
    static std::shared_ptr<TimerFactory> system();

    // A coroutine's pause: completes `delay` from now on a one-shot timer of
    // `timers`. The wait holds the factory and the timer's handle, so neither
    // can go while a coroutine waits on them; dropping the task cancels nothing,
    // the pause still runs out. No signal is awaited, so no sender can vanish.
    static QCoro::Task<> sleep(std::shared_ptr<TimerFactory> timers, std::chrono::milliseconds delay);
};

// Timers of the Qt event loop.
class QtTimerFactory final : public TimerFactory
{
public:
    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay, Callback callback) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval, Callback callback) override;
};
