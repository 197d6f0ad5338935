#include "timer_factory.h"

#include <QTimer>

namespace {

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
