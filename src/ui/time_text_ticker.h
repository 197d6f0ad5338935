#pragma once

#include <QDateTime>
#include <functional>
#include <memory>

class Clock;
class TimerFactory;
class TimerHandle;

// Keeps the time texts of a list current without polling: one single-shot
// timer, armed for the next moment one of the texts can read otherwise (the
// next midnight, say), tells the list to redraw them and arms itself again.
// A timer that fires early (coarse timers round) only arms itself for the rest.
class TimeTextTicker
{
public:
    // The first moment after `now` at which a text may change.
    using NextChange = std::function<QDateTime(const QDateTime &now)>;

    explicit TimeTextTicker(std::function<void()> changed);
    ~TimeTextTicker();
    TimeTextTicker(const TimeTextTicker &) = delete;
    TimeTextTicker &operator=(const TimeTextTicker &) = delete;

    // Starts ticking on `timers`, reading `clock`; without timers it stops.
    void start(const Clock *clock, std::shared_ptr<TimerFactory> timers, NextChange next);
    // What the texts are made of changed: the next moment is worked out again.
    void rearm();

private:
    void fire();

    std::function<void()> m_changed;
    const Clock *m_clock = nullptr;
    std::shared_ptr<TimerFactory> m_timers;
    NextChange m_next;
    QDateTime m_due;
    std::unique_ptr<TimerHandle> m_timer;
};
