#include "time_text_ticker.h"

#include "platform/clock.h"
#include "platform/timer_factory.h"

#include <algorithm>
#include <chrono>

TimeTextTicker::TimeTextTicker(std::function<void()> changed)
    : m_changed(std::move(changed))
{}

TimeTextTicker::~TimeTextTicker() = default;

void TimeTextTicker::start(const Clock *clock, std::shared_ptr<TimerFactory> timers, NextChange next)
{
    m_clock = clock ? clock : &Clock::system();
    m_timers = std::move(timers);
    m_next = std::move(next);
    rearm();
}

void TimeTextTicker::rearm()
{
    m_timer.reset();
    m_due = QDateTime();
    if (!m_timers || !m_next)
        return;
    const QDateTime now = m_clock->now();
    m_due = m_next(now);
    if (!m_due.isValid())
        return;
    const std::chrono::milliseconds delay(std::max<qint64>(0, now.msecsTo(m_due)));
    m_timer = m_timers->startSingleShot(delay, [this] { fire(); });
}

void TimeTextTicker::fire()
{
    const bool due = m_clock->now() >= m_due;
    // Armed again first: the list may ask for its texts, or be reset, while it redraws.
    rearm();
    if (due && m_changed)
        m_changed();
}
