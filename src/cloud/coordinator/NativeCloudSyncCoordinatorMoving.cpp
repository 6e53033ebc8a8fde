// Moving an open script file into the cloud, in place, in the same window.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudNewScriptKey.h"
#include "cloud/coordinator/NativeMoveFreeze.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "model/NativeDocumentIdentity.h"
#include "document/ScreenplayDocument.h"
#include "platform/Async.h"

#include <QFile>

namespace {

QString noReasonText()
{
    return QStringLiteral("Quirewell Cloud isn't available on this computer right now.");
}

} // namespace

QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::moveToCloud(ScreenplayDocument* target)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const QPointer<ScreenplayDocument> document(target);
    if (!document || document->storage() != NativeScriptStorage::ThisComputer || document->sharedWindow())
        co_return {};
    const auto unavailable = [this] {
        return NativeAnyError(NativeCloudScriptSyncError::unavailable(unavailableReason().value_or(noReasonText())));
    };
    if (!canUseCloud())
        co_return std::unexpected(unavailable());
    const std::optional<CloudLibraryDecryption::Key> key = m_deps.key ? m_deps.key() : std::nullopt;
    const std::optional<NativeCloudAccountContext> stores = account();
    if (!key || !stores)
        co_return std::unexpected(unavailable());

    if (!NativeDocumentIdentity::isRandom(document->model().id))
        document->identity().adoptNewIdentity(NativeDocumentIdentity::freshID());
    const QString documentId = document->model().id;

    const std::shared_ptr<NativeCloudScriptStore> store = stores->store;
    auto read = [store, documentId] { return store->record(documentId); };
    auto reading = runInBackground(std::move(read));
    const std::optional<NativeCloudScriptRecord> existing = co_await reading;
    if (!self || !document)
        co_return {};
    if (!existing) {
        // The script was never in the cloud under this id: a key of its own. A script that was keeps its
        // record, its key and its folder.
        const auto wrapped = newWrappedDocumentKey(*key, documentId);
        if (!wrapped)
            co_return std::unexpected(wrapped.error());
        NativeCloudScriptRecord record;
        record.documentId = documentId;
        record.wrappedDek = *wrapped;
        auto save = [store, record]() -> std::expected<void, NativeAnyError> {
            if (auto saved = store->save(record); !saved)
                return std::unexpected(NativeAnyError(saved.error()));
            return {};
        };
        auto saving = runInBackground(std::move(save));
        const auto saved = co_await saving;
        if (!self || !document)
            co_return {};
        if (!saved)
            co_return std::unexpected(saved.error());
    }

    const std::shared_ptr<NativeCloudScriptSync> scriptSync = sync(documentId);
    if (!scriptSync)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::locked()));
    const std::shared_ptr<NativeCloudSyncEngine> engine = scriptSync->engine();

    // From here until the window shows the cloud script, the writer's edits would fall between the copy
    // queued and the storage the script lands in: the script holds still.
    const NativeMoveFreeze freeze(document);
    QuirewellDocumentModel queued = document->model();
    for (;;) {
        auto enqueue = engine->enqueue(queued);
        auto result = co_await enqueue;
        if (!self || !document)
            co_return {};
        if (!result) {
            scriptSync->apply(result.error());
            co_return std::unexpected(result.error());
        }
        if (scriptSync->isPumping())
            co_await scriptSync->drained();
        auto pass = engine->sync();
        co_await pass;
        if (!self || !document)
            co_return {};
        // A change that reached the document by another way than the editor goes with it, so the
        // script counts as unchanged below only when it is.
        if (document->model() == queued)
            break;
        queued = document->model();
    }

    const QString oldFile = document->filePath();
    CloudScriptStorage::moveIn(*document, scriptSync);
    updateLive();
    if (!oldFile.isEmpty()) {
        // A file that cannot go stays where it is, beside the cloud script.
        if (m_deps.trash)
            (void)m_deps.trash(oldFile);
        else
            (void)QFile::moveToTrash(oldFile);
        Q_EMIT localLibraryNeedsRefresh(oldFile);
    } else {
        Q_EMIT localLibraryNeedsRefresh(QString());
    }
    refreshQueueDepth();
    Q_EMIT cloudLibraryNeedsRefresh();
    co_return {};
}
