/*
 * Passes editing calls on to one engine and spreads the engine's single event stream over any
 * number of subscribers. Handlers are kept under rising numbers, and deliver() walks a copy of
 * those numbers so that the list may change while handlers run.
 */
#include "shared_adapters/binding/NativeSharedEngineEditing.h"

#include "shared/engine/NativeSharedDocumentEngine.h"

NativeSharedEngineEditing::NativeSharedEngineEditing(std::shared_ptr<NativeSharedDocumentEngine> engine,
                                                     QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
    m_engine->events().listen(this, [this](const NativeSharedEngineEvent& event) { deliver(event); });
}

NativeSharedEngineEditing::~NativeSharedEngineEditing() = default;

QCoro::Task<NativeSharedEditing::Outcome> NativeSharedEngineEditing::edit(NativeSharedEdit edit)
{
    // This copy lives in the coroutine's frame and keeps the engine alive until the call ends,
    // even if this object is destroyed meanwhile. The other calls do the same.
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    co_return co_await engine->edit(std::move(edit));
}

QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> NativeSharedEngineEditing::documentFields()
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    co_return co_await engine->documentFields();
}

QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>>
NativeSharedEngineEditing::boardCards(QSet<QString> keys)
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    co_return co_await engine->boardCards(std::move(keys));
}

QCoro::Task<NativeSharedEditing::Shown> NativeSharedEngineEditing::shown()
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    // The engine's shown lines with their heads, from one turn on its thread.
    auto reading = engine->shown();
    NativeSharedDocumentEngine::Shown read = co_await reading;
    Shown shown{std::move(read.heads), std::move(read.elements)};
    co_return shown;
}

std::function<void()> NativeSharedEngineEditing::subscribe(Handler handler)
{
    // Numbers are not reused, so calling the returned function twice cannot remove someone else's
    // handler. The map sorts by number, which makes delivery follow the order of subscription.
    const qint64 number = ++m_nextListener;
    m_listeners.emplace(number, std::move(handler));
    const QPointer<NativeSharedEngineEditing> self(this);
    return [self, number] {
        if (self)
            self->m_listeners.erase(number);
    };
}

void NativeSharedEngineEditing::deliver(const NativeSharedEngineEvent& event)
{
    // A handler may unsubscribe any listener, itself included, while it runs.
    const QPointer<NativeSharedEngineEditing> self(this);
    // A handler added during delivery is not among these numbers and first hears the next event;
    // one removed before its turn is skipped by the lookup below.
    QList<qint64> numbers;
    for (const auto& [number, handler] : m_listeners)
        numbers.append(number);
    for (const qint64 number : std::as_const(numbers)) {
        if (!self)
            return;
        const auto found = m_listeners.find(number);
        if (found == m_listeners.end())
            continue;
        // Called through a copy, since a handler that unsubscribes itself destroys the stored one
        // while it is still running.
        const Handler handler = found->second;
        handler(event);
    }
}
