#include "timer_factory.h"

#include <QTimer>
#include <coroutine>

namespace {

// Resumes the awaiting coroutine from a one-shot timer's callback. The
// handle is kept by the awaiting frame, so it goes when that frame does.
class SingleShotAwaiter
{
public:
    SingleShotAwaiter(TimerFactory &timers, std::chrono::milliseconds delay, std::unique_ptr<TimerHandle> &handle)
        : m_timers(&timers)
        , m_delay(delay)
        , m_handle(&handle)
    {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        *m_handle = m_timers->startSingleShot(m_delay, [awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    TimerFactory *m_timers;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<TimerHandle> *m_handle;
};

class QtTimerHandle final : public TimerHandle
{
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool singleShot, TimerFactory::Callback callback)
        : m_timer(new QTimer)
        , m_callback(std::move(callback))
    {
        m_timer->setSingleShot(singleShot);
        m_timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [this] { fire(); });
        m_timer->start(interval);
    }

    ~QtTimerHandle() override
    {
        m_timer->stop();
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        // A timer may not be deleted while it is emitting its own timeout.
        if (m_firing)
            m_timer->deleteLater();
        else
            delete m_timer;
        if (m_alive)
            *m_alive = false;
    }

private:
    void fire()
    {
        // The callback may destroy this handle: keep what runs on the stack.
        bool alive = true;
        m_alive = &alive;
        m_firing = true;
        const TimerFactory::Callback callback = m_callback;
        callback();
        if (!alive)
            return;
        m_firing = false;
        m_alive = nullptr;
    }

    QTimer *m_timer;
    TimerFactory::Callback m_callback;
    bool m_firing = false;
    bool *m_alive = nullptr;
};

} // namespace

std::unique_ptr<TimerHandle> QtTimerFactory::startSingleShot(std::chrono::milliseconds delay, Callback callback)
{
    return std::make_unique<QtTimerHandle>(delay, true, std::move(callback));
}

std::unique_ptr<TimerHandle> QtTimerFactory::startPeriodic(std::chrono::milliseconds interval, Callback callback)
{
    return std::make_unique<QtTimerHandle>(interval, false, std::move(callback));
}

std::shared_ptr<TimerFactory> TimerFactory::system()
{
    static const auto factory = std::make_shared<QtTimerFactory>();
    return factory;
}

QCoro::Task<> TimerFactory::sleep(std::shared_ptr<TimerFactory> timers, std::chrono::milliseconds delay)
{
    std::unique_ptr<TimerHandle> handle;
    // Named, not a temporary inside co_await: g++ 12 may destroy those twice.
    SingleShotAwaiter awaiter(*timers, delay, handle);
    co_await awaiter;
}
