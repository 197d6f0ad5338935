#include "message_bar_queue.h"

MessageBarQueue::MessageBarQueue(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessageBarQueue::dismiss);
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
    m_timer.stop();
    m_current.reset();
    if (m_pending.isEmpty())
        emit currentChanged();
    else
        showNext();
}

void MessageBarQueue::showNext()
{
    m_current = m_pending.takeFirst();
    m_timer.start(m_current->duration);
    emit currentChanged();
}
