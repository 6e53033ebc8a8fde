#include "platform/SerialExecutor.h"

#include "platform/PlatformLog.h"

#include <QThread>

#include <exception>

SerialExecutor::SerialExecutor(const QString& name)
    : m_name(name)
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(name);
    m_thread->start();
}

SerialExecutor::~SerialExecutor()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_jobAvailable.wakeAll();
    }
    m_thread->wait();
}

void SerialExecutor::post(Job job)
{
    QMutexLocker lock(&m_mutex);
    m_jobs.push_back(std::move(job));
    ++m_posted;
    m_jobAvailable.wakeOne();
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
        if (m_jobs.empty())
            return; // stopping, and drained
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            logFailedJob(m_name, std::current_exception());
        }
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
