// Opening a private cloud script in its window, one window per script.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "platform/NativeAnalytics.h"

namespace {

// Settles a script just opened: after the pump, one upload pass (which runs a check that was put off).
// Its outcome shows only in the sync's status.
QCoro::Task<void> settleOpened(std::shared_ptr<NativeCloudScriptSync> sync)
{
    if (sync->isPumping())
        co_await sync->drained();
    const std::shared_ptr<NativeCloudSyncEngine> engine = sync->engine();
    co_await engine->sync();
}

} // namespace

// Looks for an open window twice, before and after the wait for the model, because another call
// can open the same script while this one is suspended. Success means no error was met: it is also
// returned when the coordinator is destroyed during the wait or when there is no document
// controller to make a window.
QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::open(QString documentId)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    if (ScreenplayDocument* shown = openDocument(documentId)) {
        if (m_deps.presenter)
            m_deps.presenter->bringForward(*shown);
        co_return {};
    }
    const std::shared_ptr<NativeCloudScriptSync> scriptSync = sync(documentId);
    // No sync for this script is reported to the caller as the locked error.
    if (!scriptSync)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::locked()));
    const std::shared_ptr<NativeCloudSyncEngine> engine = scriptSync->engine();
    auto latest = co_await engine->latestModel();
    if (!self)
        co_return {};
    if (!latest)
        co_return std::unexpected(latest.error());
    // Opened meanwhile by another call: that window stands.
    if (ScreenplayDocument* shown = openDocument(documentId)) {
        if (m_deps.presenter)
            m_deps.presenter->bringForward(*shown);
        co_return {};
    }
    if (!openWindow(*latest, scriptSync))
        co_return {};
    if (m_deps.analytics)
        m_deps.analytics->capture(QStringLiteral("editor_opened"),
                                  {{QStringLiteral("source"), NativeAnalyticsValue::member(QStringLiteral("cloud"))}});
    // Not awaited, so the caller gets its answer without waiting for the upload. The task holds
    // its own reference to the sync, which keeps it alive until the pass ends.
    settleOpened(scriptSync);
    co_return {};
}

// Returns null only without a document controller. Without a presenter the document is still made,
// filled and tied to its sync, but no window is prepared and updateLive is not called.
ScreenplayDocument* NativeCloudSyncCoordinator::openWindow(const QuirewellDocumentModel& model,
                                                           const std::shared_ptr<NativeCloudScriptSync>& sync)
{
    if (!m_deps.documents)
        return nullptr;
    ScreenplayDocument* document = m_deps.documents->makeDocument();
    document->setInitialModel(model);
    document->setFileType(ScreenplayDocument::nativeTypeName());
    CloudScriptStorage::moveIn(*document, sync);
    if (m_deps.presenter) {
        m_deps.presenter->prepareWindows(*document);
        m_deps.presenter->bringForward(*document);
        updateLive();
    }
    return document;
}
