#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"

NativeCloudSyncCoordinator::NativeCloudSyncCoordinator(Dependencies dependencies, QObject* parent)
    : NativeAutoSaveCoordinating(parent), m_deps(std::move(dependencies))
{
}

NativeCloudSyncCoordinator::~NativeCloudSyncCoordinator() = default;

void NativeCloudSyncCoordinator::start() {}
std::optional<NativeCloudAccountContext> NativeCloudSyncCoordinator::account() { return std::nullopt; }
NativeCloudSyncContext NativeCloudSyncCoordinator::context(const std::shared_ptr<NativeCloudScriptStore>& store)
{
    NativeCloudSyncContext context;
    context.store = store;
    return context;
}
std::shared_ptr<NativeCloudScriptSync> NativeCloudSyncCoordinator::sync(const QString&) { return {}; }
void NativeCloudSyncCoordinator::setLibraryShowsShared(bool shows) { m_libraryShowsShared = shows; }
NativeAutoSaveAvailability NativeCloudSyncCoordinator::autoSaveAvailability(NativeScriptStorage) const
{
    return NativeAutoSaveAvailability::hidden();
}
ScreenplayDocument* NativeCloudSyncCoordinator::openDocument(const QString&) const { return nullptr; }
ScreenplayDocument* NativeCloudSyncCoordinator::openSharedDocument(const QString&, const QString&) const { return nullptr; }
void NativeCloudSyncCoordinator::bringSharedForward(ScreenplayDocument&) {}
QList<DocumentSharedWindow*> NativeCloudSyncCoordinator::sharedWindows() const { return {}; }
bool NativeCloudSyncCoordinator::wantsLiveUpdates() const { return false; }
void NativeCloudSyncCoordinator::updateLive() {}
NativeCloudLiveUpdates& NativeCloudSyncCoordinator::live() { return *m_live; }
void NativeCloudSyncCoordinator::receive(const NativeRevisionSignal&) {}
void NativeCloudSyncCoordinator::checkOpenScripts() {}
void NativeCloudSyncCoordinator::checkFrontmostScript() {}
void NativeCloudSyncCoordinator::scheduleRetry() {}
void NativeCloudSyncCoordinator::windowBecameKey() {}
void NativeCloudSyncCoordinator::applicationBecameActive() {}
void NativeCloudSyncCoordinator::libraryChanged() {}
void NativeCloudSyncCoordinator::collaborationHeard(const NativeCollaborationStatus&) {}
void NativeCloudSyncCoordinator::replay() {}
QCoro::Task<void> NativeCloudSyncCoordinator::replayNow(std::shared_ptr<bool>) { co_return; }
QCoro::Task<void> NativeCloudSyncCoordinator::archiveMovedScripts() { co_return; }
QCoro::Task<void> NativeCloudSyncCoordinator::cacheRecoveryWraps() { co_return; }
void NativeCloudSyncCoordinator::refreshQueueDepth() {}
QCoro::Task<int> NativeCloudSyncCoordinator::recountQueueDepth() { co_return 0; }
QuirewellDocumentModel NativeCloudSyncCoordinator::conflictedCopy(const QuirewellDocumentModel& model, const QDateTime&)
{
    return model;
}
QCoro::Task<std::optional<QString>> NativeCloudSyncCoordinator::saveConflictedCopy(QuirewellDocumentModel) { co_return std::nullopt; }
QCoro::Task<bool> NativeCloudSyncCoordinator::keepOnThisMac(QuirewellDocumentModel, std::optional<QString>) { co_return false; }
QCoro::Task<bool> NativeCloudSyncCoordinator::sharedWindowsAskBeforeQuitting() { co_return false; }
QCoro::Task<void> NativeCloudSyncCoordinator::flushBeforeQuitting(double) { co_return; }
QCoro::Task<bool> NativeCloudSyncCoordinator::mustFlushBeforeQuitting() { co_return false; }
void NativeCloudSyncCoordinator::connectionChanged(bool) {}
void NativeCloudSyncCoordinator::forgetIdleSyncs() {}
void NativeCloudSyncCoordinator::scheduleTimedCheck() {}
void NativeCloudSyncCoordinator::timedCheck() {}
std::optional<QString> NativeCloudSyncCoordinator::sessionToken() const { return std::nullopt; }
QList<ScreenplayDocument*> NativeCloudSyncCoordinator::documents() const { return {}; }
void NativeCloudSyncCoordinator::setQueueDepth(int depth) { m_queueDepth = depth; }
void NativeCloudSyncCoordinator::setHadCloudScripts() { m_hadCloudScripts = true; }
