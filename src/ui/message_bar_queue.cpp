#include "message_bar_queue.h"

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
