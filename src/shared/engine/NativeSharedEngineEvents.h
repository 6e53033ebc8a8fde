#pragma once

#include "shared/engine/NativeSharedEngineEvent.h"

#include <QPointer>
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// The engine's event stream: one consumer receives every event on the thread of the context object it
// listens with, in the order sent, none dropped. Events sent before the consumer listens wait for it
// (the buffer has no bound). Finishing ends the stream: the consumer's `finished` runs once, after every
// event sent before; later events are dropped. Safe from any thread.
class NativeSharedEngineEvents {
public:
    using Handler = std::function<void(const NativeSharedEngineEvent&)>;

    // Only one consumer: a second call replaces the first. Nothing is delivered once `context` is gone.
    void listen(QObject* context, Handler onEvent, std::function<void()> finished = {});

    void send(NativeSharedEngineEvent event);
    void finish();
    bool isFinished() const;

private:
    void deliver(NativeSharedEngineEvent event);
    void deliverEnd();

    mutable std::mutex m_lock;
    QPointer<QObject> m_context;
    bool m_listening = false;
    Handler m_onEvent;
    std::function<void()> m_finished;
    std::deque<NativeSharedEngineEvent> m_waiting;
    bool m_finishedSent = false;
    bool m_ended = false;
};
