#include "platform/SerialExecutor.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QThread>

#include <exception>

namespace {

// The executors alive now, for the application's end to stop. One being stopped there is not destroyed
// meanwhile: its destructor waits.
struct LiveExecutors {
    QMutex mutex;
    QWaitCondition stopped;
    QList<SerialExecutor*> executors;
    const SerialExecutor* stopping = nullptr;
    // Post routines run once, when an application ends; a later application needs its own.
    const QCoreApplication* routineFor = nullptr;
};

LiveExecutors& liveExecutors()
{
    static auto* const live = new LiveExecutors; // never destroyed: executors in statics go after it
    return *live;
}

void runJob(const QString& name, SerialExecutor::Job& job, void (*logFailed)(const QString&, std::exception_ptr))
{
    try {
        job();
    } catch (...) {
        logFailed(name, std::current_exception());
    }
}

} // namespace

SerialExecutor::SerialExecutor(const QString& name)
    : m_name(name)
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(name);
    m_thread->start();
    {
        LiveExecutors& live = liveExecutors();
        const QMutexLocker lock(&live.mutex);
        live.executors.append(this);
    }
    followApplication();
}

SerialExecutor::~SerialExecutor()
{
    {
        LiveExecutors& live = liveExecutors();
        QMutexLocker lock(&live.mutex);
        while (live.stopping == this)
            live.stopped.wait(&live.mutex);
        live.executors.removeOne(this);
    }
    stop();
}

void SerialExecutor::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_jobAvailable.wakeAll();
    }
    m_thread->wait();
}

void SerialExecutor::followApplication()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    LiveExecutors& live = liveExecutors();
    const QMutexLocker lock(&live.mutex);
    if (live.routineFor == app)
        return;
    live.routineFor = app;
    qAddPostRoutine(&SerialExecutor::stopAll);
}

// Runs as the application object is destroyed, while everything the jobs use still exists.
void SerialExecutor::stopAll()
{
    LiveExecutors& live = liveExecutors();
    QMutexLocker lock(&live.mutex);
    live.routineFor = nullptr;
    QSet<const SerialExecutor*> done;
    for (;;) {
        SerialExecutor* next = nullptr;
        for (SerialExecutor* executor : std::as_const(live.executors)) {
            if (!done.contains(executor)) {
                next = executor;
                break;
            }
        }
        if (!next)
            return;
        done.insert(next);
        live.stopping = next;
        lock.unlock();
        // A job may make or destroy other executors meanwhile; the list is read again afterwards.
        next->stop();
        lock.relock();
        live.stopping = nullptr;
        live.stopped.wakeAll();
    }
}

void SerialExecutor::post(Job job)
{
    followApplication();
    {
        QMutexLocker lock(&m_mutex);
        if (!m_ended) {
            m_jobs.push_back(std::move(job));
            ++m_posted;
            m_jobAvailable.wakeOne();
            return;
        }
    }
    // The worker has ended with the application: the job still runs, in order for this caller.
    runJob(m_name, job, &SerialExecutor::logFailedJob);
}

void SerialExecutor::flush()
{
    if (isCurrent()) {
        qCWarning(lcPlatform) << m_name << "flushed from its own job; not waiting";
        return;
    }
    QMutexLocker lock(&m_mutex);
    const quint64 ticket = m_posted;
    while (m_done < ticket)
        m_jobDone.wait(&m_mutex);
}

bool SerialExecutor::isCurrent() const
{
    return QThread::currentThread() == m_thread.get();
}

void SerialExecutor::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (m_jobs.empty() && !m_stopping)
            m_jobAvailable.wait(&m_mutex);
        if (m_jobs.empty()) {
            m_ended = true; // stopping, and drained
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        runJob(m_name, job, &SerialExecutor::logFailedJob);
        job = nullptr; // release what the job held before counting it done
        lock.relock();
        ++m_done;
        m_jobDone.wakeAll();
    }
}

void SerialExecutor::logFailedJob(const QString& name, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        qCWarning(lcPlatform) << name << "job failed:" << exception.what();
    } catch (...) {
        qCWarning(lcPlatform) << name << "job failed";
    }
}
