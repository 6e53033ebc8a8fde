#pragma once

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>

// Suspends the calling main-thread coroutine for `seconds` on `clock`, resuming on the main thread
// whichever thread the clock fires on.
inline QCoro::Task<> sleepFor(std::shared_ptr<NativeSharedClock> clock, double seconds)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> woken = promise->future();
    auto wake = [promise] { promise->finish(); };
    const std::shared_ptr<NativeScheduled> scheduled = clock->after(seconds, [wake] { MainThread::run(wake); });
    co_await woken;
}
