/*
 * Keeps timers in a list and fires them from advance(), on the caller's stack and without an event
 * loop. The list shares each entry with advance() while it fires, and the handle given to the
 * caller only watches it. Destroying the handle therefore cancels the timer by marking its entry
 * dead, and dead entries are removed on the next pass of advance().
 */
#pragma once

#include "fakes.h"
#include "platform/timer_factory.h"

#include <QList>
#include <algorithm>
#include <memory>

// Timers that fire only when the test moves time forward with advance().
// Given a clock, it moves that clock along, so each callback reads the
// moment its timer fell due.
class FakeTimerFactory final : public TimerFactory
{
public:
    // The clock is not owned and must outlive the factory's use of it; null leaves the factory
    // with its own time only.
    explicit FakeTimerFactory(FakeClock *clock = nullptr)
        : m_clock(clock)
    {}

    struct Entry
    {
        qint64 due = 0;
        qint64 interval = 0; // 0: one-shot
        Callback callback;
        bool alive = true;
    };

    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay, Callback callback) override
    {
        return add(delay.count(), 0, std::move(callback));
    }

    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval, Callback callback) override
    {
        return add(interval.count(), interval.count(), std::move(callback));
    }

    // Moves time on by `ms`, firing every timer that falls due on the way, in time order.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            // Runs on every pass, because the callback just fired may have cancelled other timers.
            prune();
            // Among equal due times the first in the list wins, so timers due together fire in the
            // order they were started.
            auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const auto &a, const auto &b) { return a->due < b->due; });
            if (next == m_entries.end() || (*next)->due > target)
                break;
            // Holds the entry itself, since a callback that starts a timer changes the list and
            // would invalidate the iterator.
            const std::shared_ptr<Entry> entry = *next;
            moveTo(entry->due);
            // Settled before the callback runs. A period of 100 under advance(250) fires at 100
            // and 200, and stays due at 300.
            if (entry->interval > 0)
                entry->due += entry->interval;
            else
                entry->alive = false;
            const Callback callback = entry->callback;
            callback();
        }
        moveTo(target);
    }

    qint64 now() const { return m_now; }

    // Running timers of each kind, and the periods of the periodic ones.
    int singleShotCount() const { return count(false); }
    int periodicCount() const { return count(true); }
    QList<qint64> periodicIntervals() const
    {
        QList<qint64> intervals;
        for (const auto &entry : m_entries)
            if (entry->alive && entry->interval > 0)
                intervals << entry->interval;
        return intervals;
    }

private:
    class Handle final : public TimerHandle
    {
    public:
        explicit Handle(std::weak_ptr<Entry> entry)
            : m_entry(std::move(entry))
        {}
        ~Handle() override
        {
            // The entry may already be gone after a one-shot has fired; then there is nothing to
            // cancel.
            if (const auto entry = m_entry.lock())
                entry->alive = false;
        }

    private:
        std::weak_ptr<Entry> m_entry;
    };

    std::unique_ptr<TimerHandle> add(qint64 delay, qint64 interval, Callback callback)
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + delay, interval, std::move(callback), true});
        m_entries.append(entry);
        return std::make_unique<Handle>(entry);
    }

    void moveTo(qint64 moment)
    {
        // Passes on the difference, so the clock keeps its own starting point.
        if (m_clock)
            m_clock->advance(moment - m_now);
        m_now = moment;
    }

    void prune()
    {
        m_entries.removeIf([](const auto &entry) { return !entry->alive; });
    }

    int count(bool periodic) const
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [periodic](const auto &entry) {
            // Cancelled entries stay listed until the next advance(), so they must be left out
            // here.
            return entry->alive && (entry->interval > 0) == periodic;
        }));
    }

    FakeClock *m_clock;
    qint64 m_now = 0;
    QList<std::shared_ptr<Entry>> m_entries;
};
