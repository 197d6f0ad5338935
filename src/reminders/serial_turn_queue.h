#pragma once

#include <QtGlobal>
#include <coroutine>
#include <deque>
#include <memory>

// Lets coroutines on the one event loop take turns: `co_await queue.next()`
// gives a Turn once every earlier holder has let go of its own, first come
// first served. No threads; a waiting coroutine is resumed from the event
// loop, never from inside the releasing one.
//
// A queue destroyed while coroutines wait wakes them with an empty Turn; a
// coroutine that gets one must not touch the object that owned the queue.
class SerialTurnQueue
{
    struct State
    {
        bool busy = false;
        bool closed = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    // Held while its coroutine runs; letting go (destruction) passes the turn on.
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept
            : m_state(std::move(other.m_state))
        {}
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }

        // False when the queue went away while this coroutine waited.
        explicit operator bool() const { return m_state != nullptr; }
        void release();

    private:
        friend class SerialTurnQueue;
        explicit Turn(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {}

        std::shared_ptr<State> m_state;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {}
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiting);
        Turn await_resume();

    private:
        std::shared_ptr<State> m_state;
    };

    SerialTurnQueue() = default;
    SerialTurnQueue(const SerialTurnQueue &) = delete;
    SerialTurnQueue &operator=(const SerialTurnQueue &) = delete;
    ~SerialTurnQueue();

    Awaiter next() { return Awaiter(m_state); }
    bool isBusy() const { return m_state->busy; }
    qsizetype waitingCount() const { return qsizetype(m_state->waiting.size()); }

private:
    // Resumes a waiting coroutine from the event loop.
    static void resumeLater(std::coroutine_handle<> waiting);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
