// Operations whose bodies are still being written elsewhere: whoever defines one in its own file deletes
// its line here.
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudRow.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"

namespace {
// Supplies the error for the operations below that must return a Result. A failure rather than an
// empty success makes callers stop: resolveConflict, for one, removes a queued save after adopt
// has succeeded, so here the save stays queued.
NativeAnyError unwritten() { return NativeCloudScriptSyncError::notInCloud(); }
} // namespace

QCoro::Task<> NativeCloudSyncEngine::showPendingNotice() { co_return; }
QCoro::Task<> NativeCloudSyncEngine::uploadWaitingSaves() { co_return; }
QCoro::Task<NativeCloudSyncEngine::Result<void>> NativeCloudSyncEngine::adopt(NativeCloudRow, Key) { co_return std::unexpected(unwritten()); }
// A failure here sends landed and resolveConflict into overDamaged, which hands this error back if
// the row is not replaced.
QCoro::Task<NativeCloudSyncEngine::Result<QuirewellDocumentModel>> NativeCloudSyncEngine::open(NativeCloudRow, Key) { co_return std::unexpected(unwritten()); }
QCoro::Task<NativeCloudSyncEngine::Result<void>> NativeCloudSyncEngine::integrate(NativeCloudRow, QuirewellDocumentModel, std::optional<QuirewellDocumentModel>, Key) { co_return std::unexpected(unwritten()); }
QCoro::Task<> NativeCloudSyncEngine::handle(NativeAnyError) { co_return; }
QCoro::Task<> NativeCloudSyncEngine::cloudCopyGone(Key) { co_return; }
QCoro::Task<> NativeCloudSyncEngine::keepCopy(NativeCloudRow, Key) { co_return; }
