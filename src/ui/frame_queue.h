#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

// Steps that wait for the view's next frame. The owning state exposes
// waiting() as a property; its view reports each swapped frame while it is set.
class FrameQueue
{
public:
    // `owner` guards the run: a step that destroys it ends the run.
    // `waitingChanged` is called whenever waiting() flips.
    FrameQueue(QObject *owner, std::function<void()> waitingChanged);

    bool waiting() const { return !m_steps.isEmpty(); }
    void afterNextFrame(std::function<void()> step);
    // Runs what was queued before this frame, in order.
    void frameSwapped();

private:
    QObject *m_owner;
    std::function<void()> m_waitingChanged;
    QList<std::function<void()>> m_steps;
};
