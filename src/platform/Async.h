#pragma once

#include "platform/SerialExecutor.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

// Bridges from coroutines on the main thread to work that must not run there. Both helpers run
// `job` elsewhere and resume the awaiting coroutine on its own thread, through that thread's event
// loop (so the caller's thread must run one, as the main thread does). State read before the
// co_await may have changed by the time it resumes: check it again.
//
// GCC 12 destroys a temporary passed by value into a coroutine call twice when the call is written
// inside the co_await expression, so name the job and the task first:
//
//     auto read = [path] { return readWholeFile(path); };
//     auto task = runOn(m_diskQueue, std::move(read));
//     const QByteArray bytes = co_await task;

// Runs `job` on `executor`, after the jobs already queued there.
template<typename F, typename R = std::invoke_result_t<F&>> QCoro::Task<R> runOn(SerialExecutor& executor, F job)
{
    co_return co_await executor.submit(std::move(job));
}

// A job's exception is rethrown at the co_await, on the awaiting thread.

// Runs `job` on a thread of the global pool, for heavy work that needs no ordering.
template<typename F, typename R = std::invoke_result_t<F&>> QCoro::Task<R> runInBackground(F job)
{
    // The pool takes copyable functions; the promise is move-only, so it is shared.
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, job = std::make_shared<F>(std::move(job))] {
        try {
            if constexpr (std::is_void_v<R>)
                (*job)();
            else
                promise->addResult((*job)());
        } catch (...) {
            // An exception leaving a pool thread would end the process: it is rethrown at the co_await.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}
