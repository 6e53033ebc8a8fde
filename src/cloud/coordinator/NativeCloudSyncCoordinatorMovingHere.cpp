// Moving a cloud script to a file on this computer, in place, in the same window.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeMoveFreeze.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "model/AtomicFileWrite.h"
#include "model/NativeDocumentIdentity.h"
#include "document/ScreenplayDocument.h"
#include "document/ScriptMove.h"
#include "model/ScreenplayDocumentError.h"
#include "platform/Async.h"

#include <QFileInfo>

#include <limits>

QCoro::Task<std::expected<QString, NativeAnyError>>
NativeCloudSyncCoordinator::moveToThisComputer(ScreenplayDocument* target, std::optional<QString> destination,
                                               std::optional<QString> directory)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const QPointer<ScreenplayDocument> document(target);
    const QPointer<NativeCloudScriptSync> bound(document && document->storage() == NativeScriptStorage::Cloud
                                                    ? CloudScriptStorage::syncOf(*document)
                                                    : nullptr);
    if (!bound)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
    const QString documentId = document->model().id;
    const std::shared_ptr<NativeCloudSyncEngine> engine = bound->engine();

    // Edits made while the script settles and its file is written would reach neither: it holds still.
    const NativeMoveFreeze freeze(document);
    auto flush = document->scriptStorage().flush();
    co_await flush;
    if (!self || !document)
        co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
    if (bound && bound->isPumping())
        co_await bound->drained();
    auto settle = engine->settle();
    co_await settle;
    if (!self || !document)
        co_return std::unexpected(NativeAnyError(NativeCancellationError{}));

    const QString title = document->model().meta.title;
    QString path;
    if (destination) {
        path = *destination;
    } else {
        const std::optional<QString> free = m_deps.newFilePath ? m_deps.newFilePath(title, directory) : std::nullopt;
        if (!free)
            co_return std::unexpected(NativeAnyError(ScreenplayDocumentError::writeFailed(
                directory.value_or(QString()), QStringLiteral("no free file name for the script"))));
        path = *free;
    }
    // The file is a script of its own from now on: the service keeps the archived script under the old
    // id, and a file that moved back into the cloud under it would be saved into that archived script,
    // out of every library.
    const QString fileId = NativeDocumentIdentity::freshID();
    QuirewellDocumentModel model = document->model();
    model.id = fileId;
    auto write = [model, path]() -> std::expected<void, NativeAnyError> {
        const auto bytes = model.encoded({});
        if (!bytes)
            return std::unexpected(NativeAnyError(ScreenplayDocumentError::notAScript(bytes.error())));
        if (auto written = writeFileAtomically(path, *bytes); !written)
            return std::unexpected(NativeAnyError(written.error()));
        return {};
    };
    auto writing = runInBackground(std::move(write));
    const auto written = co_await writing;
    if (!self)
        co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
    if (!written)
        co_return std::unexpected(written.error());
    // A window closed meanwhile leaves the script in the cloud, and the file beside it.
    if (!document || document->storage() != NativeScriptStorage::Cloud)
        co_return path;

    // No wait from here on: the document stops being a cloud script, its waiting saves go and its sync
    // is forgotten at one instant, so no later edit can reach the forgotten sync.
    document->moveStorage(ScriptMove::toFile(path, m_recordsRecentFiles));
    document->identity().adoptNewIdentity(fileId);
    if (const std::optional<NativeCloudAccountContext> stores = account()) {
        if (std::optional<NativeCloudScriptRecord> record = stores->store->record(documentId)) {
            stores->store->removeQueued(documentId, std::numeric_limits<qint64>::max());
            record->archivePending = true;
            (void)stores->store->save(*record);
        }
        if (stores->copies)
            stores->copies->remove(documentId);
    }
    m_syncs.remove(documentId);
    refreshQueueDepth();
    Q_EMIT localLibraryNeedsRefresh(path);

    auto archive = archiveMovedScripts();
    co_await archive;
    if (self)
        Q_EMIT self->cloudLibraryNeedsRefresh();
    co_return path;
}
