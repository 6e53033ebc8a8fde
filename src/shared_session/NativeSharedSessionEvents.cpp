#include "shared_session/NativeSharedSession.h"

#include "platform/NativeAnalytics.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_relay/presence/NativePresenceChannel.h"

#include <QMetaObject>

#include <deque>

// The engine's events as they arrive on the main thread, read one at a time by the session's reader.
struct NativeSharedSession::EventQueue {
    std::deque<NativeSharedEngineEvent> waiting;
    std::optional<std::coroutine_handle<>> reader;
    bool ended = false;
    bool wakeAsked = false;

    struct Next {
        EventQueue& queue;
        bool await_ready() const noexcept { return queue.ended || !queue.waiting.empty(); }
        void await_suspend(std::coroutine_handle<> handle) { queue.reader = handle; }
        void await_resume() const noexcept {}
    };
    Next next() { return Next{*this}; }

    void wake()
    {
        wakeAsked = false;
        if (auto handle = std::exchange(reader, std::nullopt))
            handle->resume();
    }

    // Wakes the reader once the events already posted to the main thread are in the queue too: events that
    // piled up while the main thread was busy are then read as one run, so a reader can tell that another
    // waits behind the one it reads.
    static void wakeSoon(const std::shared_ptr<EventQueue>& queue, QObject* context)
    {
        if (queue->wakeAsked)
            return;
        queue->wakeAsked = true;
        QMetaObject::invokeMethod(
            context, [queue] { queue->wake(); }, Qt::QueuedConnection);
    }
};

std::function<void()> NativeSharedSession::subscribe(Handler handler)
{
    const qint64 number = ++m_nextListener;
    m_listeners.emplace(number, std::move(handler));
    const std::weak_ptr<NativeSharedSession> weak = weak_from_this();
    return [weak, number] {
        if (const std::shared_ptr<NativeSharedSession> session = weak.lock())
            session->m_listeners.erase(number);
    };
}

void NativeSharedSession::watchEngine()
{
    // A new reader replaces the old queue; the old reader ends when it next looks.
    if (m_events) {
        m_events->ended = true;
        m_events->wake();
    }
    m_events = std::make_shared<EventQueue>();
    const std::shared_ptr<EventQueue> queue = m_events;
    m_engine->events().listen(
        this,
        [queue, context = static_cast<QObject*>(this)](const NativeSharedEngineEvent& event) {
            if (queue->ended)
                return;
            queue->waiting.push_back(event);
            EventQueue::wakeSoon(queue, context);
        },
        [queue] {
            queue->ended = true;
            queue->wake();
        });
    readEvents(weak_from_this(), queue);
}

void NativeSharedSession::stopReadingEvents()
{
    if (!m_events)
        return;
    m_events->ended = true;
    m_events->waiting.clear();
    m_events->wake();
}

QCoro::Task<void> NativeSharedSession::readEvents(std::weak_ptr<NativeSharedSession> weak,
                                                  std::shared_ptr<EventQueue> queue)
{
    while (true) {
        co_await queue->next();
        if (queue->ended || queue->waiting.empty())
            co_return;
        NativeSharedEngineEvent event = std::move(queue->waiting.front());
        queue->waiting.pop_front();
        if (auto* remote = std::get_if<NativeSharedEngineEvent::Remote>(&event.value))
            remote->anotherWaits = !queue->waiting.empty()
                && std::holds_alternative<NativeSharedEngineEvent::Remote>(queue->waiting.front().value);
        const std::shared_ptr<NativeSharedSession> session = weak.lock();
        if (!session)
            co_return;
        auto handling = session->heard(std::move(event));
        co_await handling;
    }
}

QCoro::Task<void> NativeSharedSession::heard(NativeSharedEngineEvent event)
{
    // Listeners first, in subscription order, from a copy: one removed meanwhile still hears this event.
    const std::map<qint64, Handler> listeners = m_listeners;
    for (const auto& [number, listener] : listeners)
        listener(event);

    if (std::holds_alternative<NativeSharedEngineEvent::Remote>(event.value)) {
        if (m_lastPresence && !m_closed && !m_state.stopped) {
            m_lastPresence->typing = false;
            if (m_presence)
                m_presence->update(*m_lastPresence);
        }
    } else if (std::holds_alternative<NativeSharedEngineEvent::Local>(event.value)
               || std::holds_alternative<NativeSharedEngineEvent::Status>(event.value)
               || std::holds_alternative<NativeSharedEngineEvent::Storage>(event.value)) {
        auto showing = show();
        co_await showing;
    } else if (const auto* collisions = std::get_if<NativeSharedEngineEvent::Collisions>(&event.value)) {
        countCollisions(collisions->collisions);
    } else if (const auto* first = std::get_if<NativeSharedEngineEvent::FirstPage>(&event.value)) {
        if (m_firstPage)
            m_firstPage(*this, first->lines);
    } else if (std::holds_alternative<NativeSharedEngineEvent::Removed>(event.value)) {
        stop(NativeSharedStop::removed);
    }
}

void NativeSharedSession::countCollisions(const QList<NativeRewriteCollision>& collisions)
{
    const std::shared_ptr<NativeAnalytics> analytics = m_analytics.lock();
    if (!analytics)
        return;
    QList<qint64> ids;
    ids.reserve(collisions.size());
    for (const NativeRewriteCollision& collision : collisions)
        ids.append(collision.elementId);
    // The first report of a session sets the baseline; a collision that goes and comes back counts again.
    const qint64 fresh = m_collisionsShown.record(ids);
    if (fresh > 0)
        analytics->capture(
            QStringLiteral("shared_collision_shown"),
            {{QStringLiteral("count"), NativeAnalyticsValue::count(std::min<qint64>(fresh, 1'000'000))}});
}

void NativeSharedSession::updatePresence(const NativePresence& presence)
{
    if (m_closed || m_state.stopped)
        return;
    // The channel already holds the last value handed and sends it again on its own heartbeat; a caret
    // move and the letter that made it report one place, which would otherwise be sealed and sent twice.
    if (m_lastPresence == presence)
        return;
    m_lastPresence = presence;
    if (m_presence)
        m_presence->update(presence);
}

QCoro::Task<NativeSharedEditing::Outcome> NativeSharedSession::edit(NativeSharedEdit edit)
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto editing = engine->edit(std::move(edit));
    co_return co_await editing;
}

QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> NativeSharedSession::documentFields()
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto reading = engine->documentFields();
    co_return co_await reading;
}

QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> NativeSharedSession::boardCards(QSet<QString> keys)
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto reading = engine->boardCards(std::move(keys));
    co_return co_await reading;
}

QCoro::Task<NativeSharedEditing::Shown> NativeSharedSession::shown()
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    // The engine's shown lines with their heads, from one turn on its thread.
    auto reading = engine->shown();
    NativeSharedDocumentEngine::Shown read = co_await reading;
    Shown shown{std::move(read.heads), std::move(read.elements)};
    co_return shown;
}
