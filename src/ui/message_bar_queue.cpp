#include "message_bar_queue.h"

#include <algorithm>

MessageBarQueue::MessageBarQueue(QObject *parent)
    : MessageBarQueue(nullptr, parent)
{}

MessageBarQueue::MessageBarQueue(std::shared_ptr<TimerFactory> timers, QObject *parent)
    : QObject(parent)
{
    setTimerFactory(std::move(timers));
}

void MessageBarQueue::setTimerFactory(std::shared_ptr<TimerFactory> timers)
{
    m_timers = timers ? std::move(timers) : TimerFactory::system();
}

void MessageBarQueue::show(const QString &text, Tone tone, std::chrono::milliseconds duration)
{
    // A message already waiting is not queued twice (ten presses of a failing
    // refresh would keep the bar up for ten times its duration).
    const auto same = [&](const Message &message) { return message.text == text && message.tone == tone; };
    if (std::any_of(m_pending.cbegin(), m_pending.cend(), same))
        return;
    m_pending.append(Message{text, duration, tone});
    if (!m_current)
        showNext();
}

void MessageBarQueue::dismiss()
{
    if (!m_current)
        return;
    // May run inside the timer's own callback; dropping the handle there is allowed.
    m_timer.reset();
    m_current.reset();
    if (m_pending.isEmpty())
        emit currentChanged();
    else
        showNext();
}

void MessageBarQueue::showNext()
{
    m_current = m_pending.takeFirst();
    m_timer = m_timers->startSingleShot(m_current->duration, [this] { dismiss(); });
    emit currentChanged();
}
