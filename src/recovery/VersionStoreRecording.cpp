/*
 * Adapts the recording interface of a document to the version store, translating between two sets
 * of enums on the way. The request's kind is mapped going in, and the store's outcome is mapped
 * back before the caller's completion sees it. The store does the work on its own queue, so the
 * object holds just a shared pointer to it.
 */
#include "recovery/VersionStoreRecording.h"

#include "recovery/ScreenplayVersionStore.h"

namespace {

ScreenplayVersion::Kind versionKind(ScreenplayVersionKind kind)
{
    switch (kind) {
    case ScreenplayVersionKind::Saved:
        return ScreenplayVersion::Kind::Saved;
    case ScreenplayVersionKind::Autosaved:
        return ScreenplayVersion::Kind::Autosaved;
    case ScreenplayVersionKind::Opened:
        return ScreenplayVersion::Kind::Opened;
    case ScreenplayVersionKind::WhileWriting:
        return ScreenplayVersion::Kind::WhileWriting;
    case ScreenplayVersionKind::BeforeRestoring:
        return ScreenplayVersion::Kind::BeforeRestoring;
    case ScreenplayVersionKind::ClosedWithoutSaving:
        return ScreenplayVersion::Kind::ClosedWithoutSaving;
    case ScreenplayVersionKind::NotRestored:
        return ScreenplayVersion::Kind::NotRestored;
    case ScreenplayVersionKind::OtherDevice:
        break;
    }
    // The last kind leaves the switch by break, so every path returns without a default case, and
    // a kind added later can still draw a compiler warning here.
    return ScreenplayVersion::Kind::OtherDevice;
}

ScreenplayVersionOutcome outcomeOf(const ScreenplayVersionStore::RecordOutcome& outcome)
{
    switch (outcome.kind) {
    case ScreenplayVersionStore::RecordOutcome::Kind::Recorded:
        return {ScreenplayVersionOutcome::Kind::Recorded, {}};
    case ScreenplayVersionStore::RecordOutcome::Kind::Skipped:
        return {ScreenplayVersionOutcome::Kind::Skipped, {}};
    case ScreenplayVersionStore::RecordOutcome::Kind::Failed:
        break;
    }
    return {ScreenplayVersionOutcome::Kind::Failed, outcome.failure};
}

} // namespace

VersionStoreRecording::VersionStoreRecording(std::shared_ptr<ScreenplayVersionStore> store)
    : m_store(std::move(store))
{}

void VersionStoreRecording::record(Request request, Completion done)
{
    ScreenplayVersionStore::RecordCompletion completion;
    // An empty `done` must stay an empty completion: wrapped in the lambda it would look callable
    // and throw std::bad_function_call when run. The lambda runs on the store's queue, not on the
    // caller's thread.
    if (done)
        completion = [done = std::move(done)](const ScreenplayVersionStore::RecordOutcome& outcome) {
            done(outcomeOf(outcome));
        };
    m_store->record(request.model, versionKind(request.kind), request.title, request.filePath, request.at,
                    request.unlessWithin, std::move(completion), request.sealed);
}

void VersionStoreRecording::moveVersions(const QString& from, const QString& to)
{
    m_store->moveVersions(from, to);
}

void VersionStoreRecording::flush()
{
    m_store->flush();
}
