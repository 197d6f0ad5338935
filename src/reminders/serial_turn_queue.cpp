/*
 * Hands out one turn at a time. A free queue is taken in await_ready; otherwise the handle waits
 * in line until release() passes the turn on. Turns and awaiters share ownership of the State, so
 * it outlives the queue.
 */
#include "serial_turn_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

SerialTurnQueue::Turn &SerialTurnQueue::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        // Overwriting a held turn without releasing it would leave the queue busy for good.
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void SerialTurnQueue::Turn::release()
{
    const std::shared_ptr<State> state = std::move(m_state);
    // With the state gone, a second release() does nothing.
    m_state.reset();
    if (!state || state->closed)
        return;
    if (state->waiting.empty()) {
        state->busy = false;
        return;
    }
    // The queue stays busy: the turn goes straight to the first in line.
    const std::coroutine_handle<> next = state->waiting.front();
    state->waiting.pop_front();
    resumeLater(next);
}

bool SerialTurnQueue::Awaiter::await_ready()
{
    if (m_state->closed)
        return true;
    if (m_state->busy)
        return false;
    m_state->busy = true;
    return true;
}

void SerialTurnQueue::Awaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_state->waiting.push_back(waiting);
}

SerialTurnQueue::Turn SerialTurnQueue::Awaiter::await_resume()
{
    if (m_state->closed)
        return Turn();
    return Turn(m_state);
}

SerialTurnQueue::~SerialTurnQueue()
{
    // Set before the wake-ups, so that await_resume hands out empty Turns.
    m_state->closed = true;
    std::deque<std::coroutine_handle<>> waiting;
    waiting.swap(m_state->waiting);
    for (const std::coroutine_handle<> handle : waiting)
        resumeLater(handle);
}

void SerialTurnQueue::resumeLater(std::coroutine_handle<> waiting)
{
    QCoreApplication *const app = QCoreApplication::instance();
    if (!app) {
        waiting.resume();
        return;
    }
    QMetaObject::invokeMethod(
        app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}
