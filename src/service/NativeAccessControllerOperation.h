#pragma once

#include "service/NativeAccessController.h"

#include <QFuture>
#include <QMutex>
#include <QPromise>

#include <memory>
#include <optional>

class NativeScheduled;

// Private to the account controller.

// A sign-out happened while an operation waited; never shown to the writer.
struct NativeAccessSignedOutMeanwhile {};

// The user-facing text of a failure of sign-in, refresh or restore.
QString accessFailureText(const NativeAnyError& error);

// The end of one wait: the clock's timer or a cancellation, whichever comes first, from any thread.
class NativeAccessWake {
public:
    NativeAccessWake()
    {
        QPromise<bool> promise;
        m_future = promise.future();
        promise.start();
        m_promise.emplace(std::move(promise));
    }

    // True when the wait ran its full time.
    void fire(bool elapsed)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_promise)
            return;
        m_promise->addResult(elapsed);
        m_promise->finish();
        m_promise.reset();
    }

    QFuture<bool> future() const { return m_future; }

private:
    QMutex m_mutex;
    std::optional<QPromise<bool>> m_promise;
    QFuture<bool> m_future;
};

// One browser sign-in attempt, as the controller's running operation.
struct NativeAccessController::Operation {
    bool cancelled = false;
    std::shared_ptr<NativeScheduled> timer;
    std::shared_ptr<NativeAccessWake> wake;

    // Main thread. Ends a wait under way at once.
    void cancel();
};
