/*
 * Adapts the shared document engine to the source interface by passing each question on and
 * returning the engine's own task.
 */
#include "shared_authorship/NativeAttributionSource.h"

#include "shared/engine/NativeSharedDocumentEngine.h"

namespace {

class EngineSource final : public NativeAttributionSource {
public:
    // The engine pointer is used unchecked by every question, so it must not be null.
    explicit EngineSource(std::shared_ptr<NativeSharedDocumentEngine> engine)
        : m_engine(std::move(engine))
    {}

    QCoro::Task<QList<std::optional<QString>>> lastAuthors(qint64 elementId) override
    {
        return m_engine->lastAuthors(elementId);
    }
    QCoro::Task<QList<NativeAuthorShare>> authorShares(QList<qint64> elementIds) override
    {
        return m_engine->authorShares(std::move(elementIds));
    }
    QCoro::Task<NativeChangesSince> changesSinceOpened() override { return m_engine->changesSinceOpened(); }
    QCoro::Task<QHash<qint64, QList<NativeAuthorRun>>> authorRuns(QList<NativeLineText> lines) override
    {
        return m_engine->authorRuns(std::move(lines));
    }

private:
    // Shared ownership keeps the engine alive for as long as a source is held, such as by a run
    // awaiting an answer.
    std::shared_ptr<NativeSharedDocumentEngine> m_engine;
};

} // namespace

std::shared_ptr<NativeAttributionSource> NativeAttributionSource::of(std::shared_ptr<NativeSharedDocumentEngine> engine)
{
    return std::make_shared<EngineSource>(std::move(engine));
}
