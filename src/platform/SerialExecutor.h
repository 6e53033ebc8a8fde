#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class EndsWithApplication;
class QThread;

// Runs jobs one at a time, in the order they were posted, on a worker thread of its own; no job ever
// runs on the main thread. Results come back to the caller's thread through the event loop, either
// as a QFuture (co_await-able with QCoro, see runOn in platform/Async.h) or as a callback on a
// context object.
//
// The worker has no event loop: a job is a plain function that runs to its end. Objects that need an
// event loop belong on the main thread, with the job doing only the blocking part.
//
// A job that throws ends with its exception: a future from submit() rethrows it where it is read, and
// a plain job's is logged; the worker goes on with the next job.
//
// Destruction drains: every job posted before or during destruction runs before the destructor
// returns. Destroying the executor from one of its own jobs is a programming error.
//
// The application's end drains too: as the application object is destroyed, every executor still alive
// runs its queued jobs and stops its worker, as Qt's global thread pool is waited for, so that no job of
// an executor kept until the process ends still runs while the process exits. A job posted to an
// executor after that runs at once on the posting thread.
class SerialExecutor {
public:
    using Job = std::move_only_function<void()>;

    explicit SerialExecutor(const QString& name = QStringLiteral("serial executor"));
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues `job`; safe from any thread, including from a running job (it then runs after the
    // jobs already queued).
    void post(Job job);

    // Queues `job` and answers with a future of its result, finished once the job has run.
    template<typename F, typename R = std::invoke_result_t<F&>> QFuture<R> submit(F job);

    // Queues `job`; then calls `done` with its result on the thread of `context`, through the event
    // loop. Nothing is called when `context` is destroyed first, or when the job threw (that is logged).
    template<typename F, typename Done> void post(F job, QObject* context, Done done);

    // Blocks until every job posted before this call has run. Meant for quitting; called from one of
    // this executor's own jobs it cannot wait (the calling job is still running), so it logs and
    // returns at once.
    void flush();

    // Whether the calling thread is this executor's worker.
    bool isCurrent() const;

    QString name() const { return m_name; }

private:
    void run();
    // Runs the queued jobs and ends the worker; the executor then runs later jobs where they are posted.
    void stop();
    static void runJob(const QString& name, Job& job);
    static void logFailedJob(const QString& name, std::exception_ptr error);

    const QString m_name;
    mutable QMutex m_mutex;
    QWaitCondition m_jobAvailable;
    QWaitCondition m_jobDone;
    std::deque<Job> m_jobs;
    quint64 m_posted = 0;
    quint64 m_done = 0;
    bool m_stopping = false;
    bool m_ended = false; // the worker has returned
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<EndsWithApplication> m_end;
};

template<typename F, typename R> QFuture<R> SerialExecutor::submit(F job)
{
    QPromise<R> promise;
    QFuture<R> future = promise.future();
    promise.start();
    post([promise = std::move(promise), job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                promise.addResult(job());
        } catch (...) {
            // Rethrown where the future is read, on the caller's thread; never out of the worker.
            promise.setException(std::current_exception());
        }
        promise.finish();
    });
    return future;
}

template<typename F, typename Done> void SerialExecutor::post(F job, QObject* context, Done done)
{
    using R = std::invoke_result_t<F&>;
    // The watcher lives on the context's thread, so its finished signal arrives there; it goes
    // away with the context, which cuts the callback off.
    auto* watcher = new QFutureWatcher<R>();
    if (watcher->thread() != context->thread())
        watcher->moveToThread(context->thread());
    QObject::connect(context, &QObject::destroyed, watcher, &QObject::deleteLater);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done), name = m_name]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<R>) {
                             try {
                                 watcher->future().waitForFinished(); // rethrows the job's exception
                             } catch (...) {
                                 logFailedJob(name, std::current_exception());
                                 return;
                             }
                             done();
                         } else {
                             std::optional<R> result;
                             try {
                                 result.emplace(watcher->result());
                             } catch (...) {
                                 logFailedJob(name, std::current_exception());
                                 return;
                             }
                             done(std::move(*result));
                         }
                     });
    watcher->setFuture(submit(std::move(job)));
}
