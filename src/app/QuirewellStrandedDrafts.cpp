/*
 * Carries a stranded draft into an open shared script, or tells whether it still holds changes the
 * script lacks. Both calls first find the application's own engine behind the cloud interface and
 * fail with `notOpen` when there is none. The import is then given the engine itself, while the
 * check runs a body on the engine's document and brings its answer back through a shared slot.
 */
#include "app/QuirewellStrandedDrafts.h"

#include "app/QuirewellSharedEngine.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeStrandedDrafts.h"

namespace {

NativeAnyError anyError(const NativeStrandedFailure& failure)
{
    // Whichever error the variant holds is wrapped with its own type kept.
    return std::visit([](const auto& error) { return NativeAnyError(error); }, failure);
}

std::shared_ptr<NativeSharedDocumentEngine> documentEngine(const std::shared_ptr<CloudSharedEngine>& engine)
{
    // The cast gives null for a null engine as well as for one of another class.
    const auto own = std::dynamic_pointer_cast<QuirewellSharedEngine>(engine);
    return own ? own->engine() : nullptr;
}

} // namespace

QCoro::Task<std::expected<CloudStrandedImport, NativeAnyError>>
QuirewellStrandedDrafts::importDraft(QuirewellDocumentModel draft, std::optional<QuirewellDocumentModel> base,
                                     std::shared_ptr<CloudSharedEngine> engine)
{
    const std::shared_ptr<NativeSharedDocumentEngine> shared = documentEngine(engine);
    if (!shared)
        co_return std::unexpected(NativeAnyError(NativeSharedEngineError(NativeSharedEngineError::Kind::notOpen)));
    // The import takes the engine by reference; `shared` stays in this task's frame and keeps it
    // alive until the await ends.
    auto importing = NativeStrandedDrafts::importDraft(std::move(draft), std::move(base), *shared);
    const NativeStrandedResult<NativeStrandedImport> imported = co_await importing;
    if (!imported)
        co_return std::unexpected(anyError(imported.error()));
    co_return CloudStrandedImport{imported->changed, int(imported->collided)};
}

QCoro::Task<std::expected<bool, NativeAnyError>>
QuirewellStrandedDrafts::unimportedChanges(std::shared_ptr<CloudSharedEngine> engine, QuirewellDocumentModel draft,
                                           std::optional<QuirewellDocumentModel> base)
{
    const std::shared_ptr<NativeSharedDocumentEngine> shared = documentEngine(engine);
    if (!shared)
        co_return std::unexpected(NativeAnyError(NativeSharedEngineError(NativeSharedEngineError::Kind::notOpen)));
    // The body runs on the engine's thread while this task waits.
    auto result = std::make_shared<std::optional<NativeStrandedResult<bool>>>();
    // The body holds its own copies and a share of the slot, so it refers to nothing in this
    // task's frame.
    auto reading = shared->reading([result, draft, base](AutomergeDocument& doc) {
        *result = NativeStrandedDrafts::unimportedChanges(doc, draft, base);
    });
    const auto read = co_await reading;
    if (!read)
        co_return std::unexpected(NativeAnyError(read.error()));
    // The slot is still empty if the body never ran, and must not be read then.
    if (!*result)
        co_return std::unexpected(NativeAnyError(NativeSharedEngineError(NativeSharedEngineError::Kind::notOpen)));
    // This tests for an error, not the answer: a draft with nothing left to import holds `false`
    // as its value, passes here and is returned below as `false`.
    if (!**result)
        co_return std::unexpected(anyError((*result)->error()));
    co_return ***result;
}
