/*
 * Buffers engine events until a consumer listens, then posts each one to the thread of the
 * consumer's context object. One mutex covers the buffer, the consumer and the end flags, and
 * posting happens while it is held, which fixes the order. The end is posted once, by finish if
 * someone is listening, otherwise by the first listen after it.
 */
#include "shared/engine/NativeSharedEngineEvents.h"

#include <QMetaObject>

void NativeSharedEngineEvents::listen(QObject* context, Handler onEvent, std::function<void()> finished)
{
    std::deque<NativeSharedEngineEvent> waiting;
    bool ended = false;
    {
        std::lock_guard lock(m_lock);
        m_context = context;
        m_onEvent = std::move(onEvent);
        m_finished = std::move(finished);
        m_listening = true;
        waiting.swap(m_waiting);
        // A consumer that replaces another after the end was posted gets no second `finished`.
        ended = m_ended && !m_finishedSent;
        // Posted under the lock, so events sent meanwhile queue behind the waiting ones.
        for (auto& event : waiting)
            deliver(std::move(event));
        if (ended) {
            m_finishedSent = true;
            deliverEnd();
        }
    }
}

void NativeSharedEngineEvents::send(NativeSharedEngineEvent event)
{
    std::lock_guard lock(m_lock);
    if (m_ended)
        return;
    if (!m_listening) {
        m_waiting.push_back(std::move(event));
        return;
    }
    deliver(std::move(event));
}

void NativeSharedEngineEvents::finish()
{
    std::lock_guard lock(m_lock);
    if (m_ended)
        return;
    m_ended = true;
    if (m_listening) {
        m_finishedSent = true;
        deliverEnd();
    }
}

bool NativeSharedEngineEvents::isFinished() const
{
    std::lock_guard lock(m_lock);
    return m_ended;
}

// Both run under m_lock: queued invocations on one receiver keep the order they were posted in.
void NativeSharedEngineEvents::deliver(NativeSharedEngineEvent event)
{
    if (!m_context || !m_onEvent)
        return;
    // The handler is copied into the queued call, so events posted before a later listen still go
    // to the earlier handler. Queuing also means no handler runs while m_lock is held.
    QMetaObject::invokeMethod(
        m_context.data(), [handler = m_onEvent, event = std::move(event)] { handler(event); }, Qt::QueuedConnection);
}

void NativeSharedEngineEvents::deliverEnd()
{
    if (!m_context || !m_finished)
        return;
    QMetaObject::invokeMethod(
        m_context.data(), [finished = m_finished] { finished(); }, Qt::QueuedConnection);
}
