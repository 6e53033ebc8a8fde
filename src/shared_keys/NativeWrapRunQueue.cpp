/*
 * Chains one user's runs through futures: a call stores its own future as the user's tail, waits
 * for the one it replaced, runs the body, then finishes its promise to release the next.
 */
#include "shared_keys/NativeWrapRunQueue.h"

#include <QCoro/QCoroFuture>

#include <QPromise>

QCoro::Task<NativeWrapRun> NativeWrapRunQueue::run(QString userId, Body body)
{
    const std::weak_ptr<NativeWrapRunQueue> weak = weak_from_this();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    std::optional<QFuture<void>> previous;
    qint64 id = 0;
    {
        QMutexLocker locker(&m_lock);
        if (const auto tail = m_tails.constFind(userId); tail != m_tails.cend())
            previous = tail->done;
        id = ++m_count;
        m_tails.insert(userId, Tail{id, done->future()});
    }
    if (previous)
        co_await *previous;
    auto running = body();
    NativeWrapRun result = co_await running;
    done->finish();
    if (const auto self = weak.lock())
        self->finished(userId, id);
    co_return result;
}

bool NativeWrapRunQueue::holds(const QString& userId) const
{
    QMutexLocker locker(&m_lock);
    return m_tails.contains(userId);
}

// If run 1 ends while run 2 is already the tail, the ids differ and the entry stays, so a third
// run still waits for run 2.
void NativeWrapRunQueue::finished(const QString& userId, qint64 id)
{
    QMutexLocker locker(&m_lock);
    // A newer run joined the chain meanwhile: it is the tail now.
    if (const auto tail = m_tails.constFind(userId); tail != m_tails.cend() && tail->id == id)
        m_tails.erase(tail);
}
