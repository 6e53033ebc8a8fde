/*
 * Adapts the shared document engine to the relay's interface: receive and pull await the engine's
 * own tasks, while the two queries finish at once with values it already holds.
 */
#include "shared_relay/NativeRelayEngine.h"

#include "shared/engine/NativeSharedDocumentEngine.h"

namespace {

class SharedEngine final : public NativeRelayEngine {
public:
    explicit SharedEngine(std::shared_ptr<NativeSharedDocumentEngine> engine)
        : m_engine(std::move(engine))
    {}

    QCoro::Task<void> receive(NativeSharedChangeRow row) override
    {
        auto receiving = m_engine->receive(std::move(row));
        co_await receiving;
    }
    QCoro::Task<void> pull() override
    {
        auto pulling = m_engine->pull();
        co_await pulling;
    }
    // The engine mirrors both after every operation, so no hop is needed to read them.
    QCoro::Task<qint64> seq() override { co_return m_engine->lastSeq(); }
    QCoro::Task<bool> isRemoved() override { co_return m_engine->removed(); }

private:
    // Shared, so the engine lives at least as long as this adapter. It must not be null, as each
    // method dereferences it unchecked.
    std::shared_ptr<NativeSharedDocumentEngine> m_engine;
};

} // namespace

std::shared_ptr<NativeRelayEngine> NativeRelayEngine::of(std::shared_ptr<NativeSharedDocumentEngine> engine)
{
    return std::make_shared<SharedEngine>(std::move(engine));
}
