/*
 * Feeds one worker thread from a queue guarded by a mutex: post() appends and wakes the worker,
 * run() takes jobs from the front and counts them done, and flush() waits on that count. stop()
 * lets the worker drain the queue, after which post() runs jobs on the calling thread. Jobs run
 * with the mutex released, so they can post more.
 */
#include "platform/SerialExecutor.h"

#include "platform/EndsWithApplication.h"
#include "platform/PlatformLog.h"

#include <QThread>

#include <exception>

SerialExecutor::SerialExecutor(const QString& name)
    : m_name(name)
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(name);
    m_thread->start();
    m_end = std::make_unique<EndsWithApplication>([this] { stop(); });
}

SerialExecutor::~SerialExecutor()
{
    m_end.reset();
    stop();
}

void SerialExecutor::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_jobAvailable.wakeAll();
    }
    // When a second stop() finds the thread already finished, this returns at once.
    m_thread->wait();
}

void SerialExecutor::post(Job job)
{
    EndsWithApplication::follow();
    {
        QMutexLocker lock(&m_mutex);
        // Tests m_ended, not m_stopping: a job posted while the worker drains is still queued, and
        // the worker finds it before ending, since it sets m_ended under this same mutex.
        if (!m_ended) {
            m_jobs.push_back(std::move(job));
            ++m_posted;
            m_jobAvailable.wakeOne();
            return;
        }
    }
    // The worker ended with the application: the job still runs, in order for this caller.
    runJob(m_name, job);
}

void SerialExecutor::flush()
{
    if (isCurrent()) {
        qCWarning(lcPlatform) << m_name << "flushed from its own job; not waiting";
        return;
    }
    QMutexLocker lock(&m_mutex);
    // With 5 jobs posted and 3 done the ticket is 5, so two more jobs end the wait, however many
    // are posted meanwhile.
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
        runJob(m_name, job);
        job = nullptr; // release what the job held before counting it done
        lock.relock();
        ++m_done;
        m_jobDone.wakeAll();
    }
}

void SerialExecutor::runJob(const QString& name, Job& job)
{
    try {
        job();
    } catch (...) {
        logFailedJob(name, std::current_exception());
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
