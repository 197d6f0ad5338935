#pragma once

#include "api_error.h"

#include <QCoroTask>
#include <QString>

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
