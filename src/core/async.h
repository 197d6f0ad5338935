#pragma once

#include "api_error.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Runs a started task to its end without anyone awaiting it. Whatever it
// throws is logged under the fixed error tag instead of being lost or
// reaching the event loop. `what` names the work in that line.
void runDetached(QCoro::Task<> task, QString what);

// Awaits `task` for its outcome alone: the text of what it threw, as a page
// shows it after its prefix, or none when it succeeded. Hand it a named task
// (`auto call = api->...; co_await failureOf(std::move(call))`): a task made
// as a temporary inside the awaiting expression crashed under GCC 12.
template<typename T> QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return describeFailure(error);
    }
    co_return std::nullopt;
}

// Waits until `done` holds, waking at each `signal` of `sender`, which the
// caller keeps alive. QCoro 0.8's signal wait with a timeout queues the
// signal's call on the object it watches and only disconnects when the
// timeout wins, so a call queued just as a wait runs out would reach that
// wait once it is gone (a use after free). Each wait watches a relay of its
// own instead, and what is queued for the relay goes with it. The timeout
// only bounds each single wait: a destroyed sender never resumes one.
template<typename Sender>
QCoro::Task<> awaitSignalledUntil(Sender *sender, void (Sender::*signal)(), std::function<bool()> done)
{
    while (!done()) {
        Sender relay;
        QObject::connect(sender, signal, &relay, signal);
        co_await qCoro(&relay, signal, std::chrono::seconds(1));
    }
}
