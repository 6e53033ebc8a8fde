/*
 * Adapts one script's document engine and local store to the interface the coordinator's share
 * operations call. Each coroutine first copies the shared pointers it needs out of the adapter,
 * then awaits the engine or the store. A missing engine is an ordinary case and gives an empty
 * result, not an error.
 */
#include "app/QuirewellSharedEngine.h"

#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/engine/NativeSharedSyncStatus.h"

QuirewellSharedEngine::QuirewellSharedEngine(std::shared_ptr<NativeSharedDocumentEngine> engine,
                                             std::shared_ptr<NativeSharedLocalStore> store, QString documentId)
    : m_engine(std::move(engine))
    , m_store(std::move(store))
    , m_documentId(std::move(documentId))
{}

QCoro::Task<std::expected<std::optional<CloudSharedEngine::Opened>, NativeAnyError>> QuirewellSharedEngine::opened()
{
    // The local copy keeps the engine alive while the coroutine is suspended, even if this adapter
    // is destroyed meanwhile.
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    if (!engine)
        co_return std::optional<Opened>();
    auto reading = engine->opened();
    auto read = co_await reading;
    if (!read)
        co_return std::unexpected(NativeAnyError(std::move(read.error())));
    // Nothing opened yet is a success holding nullopt, distinct from the error above.
    if (!*read)
        co_return std::optional<Opened>();
    Opened opened{std::move((*read)->model), {}};
    for (const AutomergeChangeHash& hash : (*read)->heads.hashes())
        opened.heads.append(hash.bytes());
    co_return std::optional<Opened>(std::move(opened));
}

QCoro::Task<void> QuirewellSharedEngine::flush()
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    if (!engine)
        co_return;
    auto flushing = engine->flush();
    co_await flushing;
}

QCoro::Task<CloudSharedEngine::Health> QuirewellSharedEngine::health()
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    const std::shared_ptr<NativeSharedLocalStore> store = m_store;
    if (!engine)
        co_return Health{};
    // Stays 1 when there is no store or the read fails; only a successful read replaces it,
    // possibly with 0.
    qint64 waiting = 1;
    if (store) {
        auto reading = store->outbox(m_documentId);
        const auto outbox = co_await reading;
        if (outbox)
            waiting = outbox->size();
    }
    Health health;
    health.durable = engine->durable();
    health.waitingForKey = engine->status() == NativeSharedSyncStatus::waitingForKey;
    health.tooLarge = engine->status() == NativeSharedSyncStatus::tooLarge;
    // Summed in 64 bits and capped before narrowing: 3 in the outbox and 2 in memory give 5.
    health.unsentOrHeld = int(qMin<qint64>(waiting + engine->memoryOnly(), std::numeric_limits<int>::max()));
    co_return health;
}
