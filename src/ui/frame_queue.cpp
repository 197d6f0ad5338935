/*
 * Holds steps back until a frame has been swapped, then runs them in order for as long as the
 * owner lives.
 */
#include "frame_queue.h"

#include <utility>

FrameQueue::FrameQueue(QObject *owner, std::function<void()> waitingChanged)
    : m_owner(owner)
    , m_waitingChanged(std::move(waitingChanged))
{}

void FrameQueue::afterNextFrame(std::function<void()> step)
{
    const bool wasWaiting = waiting();
    m_steps.append(std::move(step));
    if (!wasWaiting)
        m_waitingChanged();
}

void FrameQueue::frameSwapped()
{
    if (m_steps.isEmpty())
        return;
    const QPointer<QObject> owner(m_owner);
    // Taken out first, so a step queued by a running step waits for the next frame.
    const QList<std::function<void()>> steps = std::exchange(m_steps, {});
    m_waitingChanged();
    for (const auto &step : steps) {
        if (!owner)
            return;
        step();
    }
}
