#pragma once

#include "core/api_error.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Drives a task to its end in a test and hands back its result, rethrowing
// what it threw. QCoro::waitFor of 0.8 waits forever on a task that throws;
// this one also gives up after `timeoutMs` so a hang fails the test. The
// shared state outlives a timed-out wait, so a late finish touches nothing freed.
namespace testing_detail {

template<typename T> struct WaitState
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};

struct Nothing
{};

template<typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<WaitState<T>> state)
{
    try {
        state->result.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::shared_ptr<WaitState<Nothing>> state)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

template<typename T> void run(WaitState<T> &state, int timeoutMs)
{
    if (!state.done) {
        QTimer::singleShot(timeoutMs, &state.loop, &QEventLoop::quit);
        state.loop.exec();
    }
    if (!state.done)
        throw std::runtime_error("task did not finish in time");
    if (state.error)
        std::rethrow_exception(state.error);
}

} // namespace testing_detail

template<typename T> T awaitTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto state = std::make_shared<testing_detail::WaitState<T>>();
    testing_detail::capture(std::move(task), state);
    testing_detail::run(*state, timeoutMs);
    return std::move(*state->result);
}

inline void awaitTask(QCoro::Task<> task, int timeoutMs = 30000)
{
    auto state = std::make_shared<testing_detail::WaitState<testing_detail::Nothing>>();
    testing_detail::captureVoid(std::move(task), state);
    testing_detail::run(*state, timeoutMs);
}

// Awaits `task` and gives the description of the ApiError it failed with, or
// "<no failure>" when it succeeded, so a check on the text reads as one line.
template<typename T> QString failureOf(QCoro::Task<T> task, int timeoutMs = 30000)
{
    try {
        awaitTask(std::move(task), timeoutMs);
    } catch (const ApiError &error) {
        return error.description();
    }
    return QStringLiteral("<no failure>");
}
