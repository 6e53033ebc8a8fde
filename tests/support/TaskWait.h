#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Blocks on a task as QCoro::waitFor does (a nested event loop while it is suspended), but an exception
// the task ends with is thrown here. QCoro's own waitFor drops it and then runs its loop for ever, so a
// test whose helper throws (a `take` of a failed result, an engine fault under load) hangs until killed
// instead of failing with the message.
namespace TaskWait {

namespace detail {

template<typename T> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr thrown;
    bool finished = false;
};

template<typename T> QCoro::Task<void> settle(QCoro::Task<T>& task, Outcome<T>& outcome, QEventLoop& loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value.emplace(true);
        } else {
            outcome.value.emplace(co_await task);
        }
    } catch (...) {
        outcome.thrown = std::current_exception();
    }
    outcome.finished = true;
    loop.quit();
}

} // namespace detail

// The task stays the caller's (one already finished answers at once); its value is moved out.
template<typename T> T waitForTask(QCoro::Task<T>& task)
{
    detail::Outcome<T> outcome;
    QEventLoop loop;
    QCoro::Task<void> settling = detail::settle(task, outcome, loop);
    if (!outcome.finished)
        loop.exec();
    if (outcome.thrown)
        std::rethrow_exception(outcome.thrown);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

template<typename T> T waitForTask(QCoro::Task<T>&& task)
{
    QCoro::Task<T> held = std::move(task);
    return waitForTask(held);
}

} // namespace TaskWait

using TaskWait::waitForTask;
