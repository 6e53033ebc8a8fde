// Replaying the outbox, archiving scripts that moved to this computer, the recovery wraps, the queue
// count, conflicted copies and orphaned scripts.

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/service/NativeCloudSyncAPI.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "model/AtomicFileWrite.h"
#include "platform/Async.h"
#include "platform/NativeSharedClock.h"
#include "service/encryption/NativeCloudCopyKeys.h"

#include <QUuid>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The largest qint64, passed to removeQueued as its bound so that no queued save of the script can
// lie above it.
constexpr qint64 allSaves = std::numeric_limits<qint64>::max();

// Offline, signed out and locked end the replay's walk over the outbox. After any other status the
// walk goes on to the next script.
bool stopsTheWalk(const NativeCloudScriptSyncStatus& status)
{
    using Kind = NativeCloudScriptSyncStatus::Kind;
    return status.kind == Kind::Offline || status.kind == Kind::SignedOut || status.kind == Kind::Locked;
}

// Takes the shared pointer by value: callers start this without awaiting it, so the coroutine has
// to own the sync across its waits.
QCoro::Task<void> settle(std::shared_ptr<NativeCloudScriptSync> sync)
{
    if (sync->isPumping())
        co_await sync->drained();
    co_await sync->engine()->sync();
}

} // namespace

// ---- Replay

void NativeCloudSyncCoordinator::replay()
{
    // The flag keeps two replays started here from overlapping. It does not cover direct calls of
    // replayNow, which neither read nor set it.
    if (m_replayRunning)
        return;
    m_replayRunning = true;
    // The lambda captures nothing and takes the pointer as a parameter. Parameters are kept in the
    // coroutine's frame, while captures would be destroyed with this temporary lambda at the first
    // suspension.
    [](QPointer<NativeCloudSyncCoordinator> self) -> QCoro::Task<void> {
        co_await self->replayNow();
        if (self)
            self->m_replayRunning = false;
    }(QPointer(this));
}

// Sends the outbox script by script, then runs the archive pass and the recovery wraps. A null
// flag means the replay cannot be cancelled; a set one is noticed between scripts and before the
// archive pass, not in the middle of a script's upload.
QCoro::Task<void> NativeCloudSyncCoordinator::replayNow(std::shared_ptr<bool> cancelled)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const auto current = account();
    if (!current || !sessionToken())
        co_return;

    // Comes before the outbox is listed, since a script whose id is missing from that list gets no
    // pass in this replay.
    for (ScreenplayDocument* document : documents()) {
        if (document->storage() == NativeScriptStorage::Cloud && document->isEdited())
            document->scriptStorage().keepNow();
    }

    struct Outbox {
        QStringList ids;
        bool hasRecords = false;
    };
    // Captures the store rather than the coordinator, because this runs in the background and the
    // coordinator may be destroyed meanwhile.
    auto read = [store = current->store] {
        return Outbox{store->documentsInQueueOrder(), !store->records().isEmpty()};
    };
    const Outbox outbox = co_await runInBackground(std::move(read));
    if (!self)
        co_return;
    if (outbox.hasRecords)
        setHadCloudScripts();

    for (const QString& id : outbox.ids) {
        if (cancelled && *cancelled)
            break;
        const std::shared_ptr<NativeCloudScriptSync> sync = this->sync(id);
        // A script without a sync ends the walk, not just its own turn; the ids after it are left
        // for another replay.
        if (!sync)
            break;
        if (sync->isPumping())
            co_await sync->drained();
        co_await sync->engine()->sync();
        // At quit a pass already under way (the pump's own) is waited for too, within the quit's limit:
        // the replay's pass only asked it for another round.
        if (cancelled && !*cancelled)
            co_await sync->engine()->waitUntilIdle();
        if (!self)
            co_return;
        // With A, B and C queued and B ending offline, C is not tried. This break leaves only the
        // loop, so the archive pass, the wraps and the recount below still run.
        if (stopsTheWalk(sync->status()))
            break;
    }

    if (!cancelled || !*cancelled) {
        co_await archiveMovedScripts();
        if (!self)
            co_return;
        co_await cacheRecoveryWraps();
        if (!self)
            co_return;
    }
    // Reached after a cancelled walk too, so the shown count reflects what was sent before the
    // stop.
    refreshQueueDepth();
    forgetIdleSyncs();
}

// ---- Archive pass

QCoro::Task<void> NativeCloudSyncCoordinator::archiveMovedScripts()
{
    // Works through the records marked archivePending one at a time. The first failed request
    // schedules a retry and ends the pass; the records not yet handled keep their mark, so a later
    // pass finds them again.
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const auto current = account();
    const std::optional<QString> token = sessionToken();
    if (!current || !token)
        co_return;
    const std::shared_ptr<NativeCloudScriptStore> store = current->store;

    auto read = [store] {
        QList<NativeCloudScriptRecord> pending;
        for (const NativeCloudScriptRecord& record : store->records()) {
            if (record.archivePending)
                pending.append(record);
        }
        return pending;
    };
    const QList<NativeCloudScriptRecord> pending = co_await runInBackground(std::move(read));
    if (!self)
        co_return;

    const std::shared_ptr<const NativeCloudSyncAPI> api = m_deps.api;
    for (const NativeCloudScriptRecord& record : pending) {
        const QString id = record.documentId;
        const auto revision = co_await api->cloudRevision(id, *token);
        if (!self)
            co_return;
        if (!revision) {
            scheduleRetry();
            co_return;
        }
        // Archives only if the service holds nothing newer than this computer's record. With a
        // recorded revision of 7, a service revision of 7 is archived, while 8 is left alone there
        // and only the local record is dropped. A record without a revision counts as 0.
        if (*revision && **revision <= record.revision.value_or(0)) {
            const auto archived = co_await api->archive(id, *token);
            if (!self)
                co_return;
            if (!archived) {
                scheduleRetry();
                co_return;
            }
        }
        // Gone at the service, archived there, or changed since by another device: either way this
        // computer is done with it.
        auto forget = [store, id] {
            // Queued saves go first and the record last. If work stops between the two, the record
            // still carries its pending mark and the next pass repeats the removal.
            store->removeQueued(id, allSaves);
            store->removeRecord(id);
        };
        co_await runInBackground(std::move(forget));
        if (!self)
            co_return;
    }
}

// ---- Recovery wraps

QCoro::Task<void> NativeCloudSyncCoordinator::cacheRecoveryWraps()
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const auto current = account();
    // Done once per user: after the wraps have been fetched for an id, further calls for that id
    // return here.
    if (!current || m_wrapsCachedFor == current->userId || !m_deps.recoveryWraps)
        co_return;
    const std::optional<NativeCloudCopyKeys> wraps = co_await m_deps.recoveryWraps();
    // The wraps are fetched across a wait, so they are stored only if they belong to the user
    // whose copy store was picked at the start.
    if (!self || !wraps || wraps->userId != current->userId)
        co_return;
    // Set before the write suspends, so a call arriving during the write returns early.
    m_wrapsCachedFor = current->userId;
    auto write = [copies = current->copies, keys = *wraps] { (void)copies->saveKeys(keys); };
    co_await runInBackground(std::move(write));
}

// ---- Queue count

void NativeCloudSyncCoordinator::refreshQueueDepth()
{
    if (!account()) {
        setQueueDepth(0);
        return;
    }
    recountQueueDepth();
}

// Counts in the background and publishes the number if the coordinator still exists. The count is
// returned even if it does not, so callers check their own pointer before going on.
QCoro::Task<int> NativeCloudSyncCoordinator::recountQueueDepth()
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const auto current = account();
    if (!current) {
        setQueueDepth(0);
        co_return 0;
    }
    auto count = [store = current->store] { return int(store->allQueued().size()); };
    const int depth = co_await runInBackground(std::move(count));
    if (self)
        setQueueDepth(depth);
    co_return depth;
}

// ---- Conflicted copies

QuirewellDocumentModel NativeCloudSyncCoordinator::conflictedCopy(const QuirewellDocumentModel& model,
                                                                  const QDateTime& now)
{
    // Works on a copy and leaves the given model untouched. The fresh id and cleared lineage make
    // it a script of its own: “Harbour” yields a second script titled “Harbour (conflicted copy)”.
    QuirewellDocumentModel copy = model;
    const QString title = model.meta.title + u" (conflicted copy)"_s;
    copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    copy.lineage.reset();
    copy.updateTitlePageField(u"title"_s, title);
    // The title page's field trims; the script's title keeps the suffix exactly.
    copy.meta.title = title;
    copy.createdAt = now.toUTC().toString(Qt::ISODate);
    return copy;
}

// Returns the copy's title once it is queued, or nothing if any step failed. The order is wrapped
// key, record, then queued save.
QCoro::Task<std::optional<QString>> NativeCloudSyncCoordinator::saveConflictedCopy(QuirewellDocumentModel model)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const std::optional<CloudLibraryDecryption::Key> key = m_deps.key ? m_deps.key() : std::nullopt;
    if (!key)
        co_return std::nullopt;
    const auto current = account();
    if (!current)
        co_return std::nullopt;

    const QuirewellDocumentModel copy = conflictedCopy(model, m_deps.clock->now());
    const std::shared_ptr<NativeCloudScriptSync> sync = this->sync(copy.id);
    if (!sync)
        co_return std::nullopt;
    const std::shared_ptr<NativeCloudSyncEngine> engine = sync->engine();
    const std::shared_ptr<NativeCloudScriptStore> store = current->store;

    // Takes back both the queued saves and the record, so a failure halfway leaves no partial copy
    // in the store. It holds the store and id by value because it runs in the background.
    auto undo = [store, id = copy.id] {
        store->removeQueued(id, allSaves);
        store->removeRecord(id);
    };

    const auto wrapped = co_await engine->newWrappedDek(*key);
    if (!self)
        co_return std::nullopt;
    // Nothing has been stored at this point, so there is nothing to undo; the sync is just given
    // the error.
    if (!wrapped) {
        sync->apply(wrapped.error());
        co_return std::nullopt;
    }
    NativeCloudScriptRecord record;
    record.documentId = copy.id;
    record.wrappedDek = *wrapped;
    auto save = [store, record] { return store->save(record).has_value(); };
    const bool saved = co_await runInBackground(std::move(save));
    if (!self)
        co_return std::nullopt;
    if (!saved) {
        co_await runInBackground(undo);
        co_return std::nullopt;
    }

    const auto queued = co_await engine->enqueue(copy);
    if (!self)
        co_return std::nullopt;
    if (!queued) {
        sync->apply(queued.error());
        co_await runInBackground(undo);
        co_return std::nullopt;
    }
    // Not awaited: the returned title means the copy is in the outbox, not that it has been
    // uploaded.
    settle(sync);
    Q_EMIT cloudLibraryNeedsRefresh();
    co_return copy.meta.title;
}

// ---- Orphaned scripts

std::expected<QString, QString> NativeCloudSyncCoordinator::writeOrphan(
    const QuirewellDocumentModel& model, const std::optional<QString>& directory,
    const std::function<std::optional<QString>(const QString&, const std::optional<QString>&)>& newFilePath)
{
    // Works from its arguments alone, which lets keepOrphanAsFile run it in the background without
    // touching the coordinator. Each failure comes back as a short text, and the path is returned
    // only after the write succeeded.
    if (!newFilePath)
        return std::unexpected(u"no folder for scripts"_s);
    const std::optional<QString> path = newFilePath(model.meta.title, directory);
    if (!path)
        return std::unexpected(u"no free file name"_s);
    const auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats);
    if (!bytes)
        return std::unexpected(u"the script could not be written"_s);
    if (auto written = writeFileAtomically(*path, *bytes); !written)
        return std::unexpected(written.error().detail);
    return *path;
}

QCoro::Task<bool> NativeCloudSyncCoordinator::keepOrphanAsFile(QuirewellDocumentModel model,
                                                               std::optional<QString> directory)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    auto write = [model, directory, newFilePath = m_deps.newFilePath] {
        return writeOrphan(model, directory, newFilePath);
    };
    const std::expected<QString, QString> written = co_await runInBackground(std::move(write));
    // The file may already be written when the coordinator is gone, so the true outcome is still
    // returned; the recent list and the library refresh are skipped.
    if (!self)
        co_return written.has_value();
    if (!written) {
        // The script's saves stay in the outbox (the engine keeps them until a copy is written), so the
        // writer is told rather than left to find the script gone.
        if (m_deps.presenter && !m_orphansTold.contains(model.id)) {
            m_orphansTold.insert(model.id);
            m_deps.presenter->presentError(nullptr, orphanNotKeptMessage(model.meta.title));
        }
        co_return false;
    }
    if (m_deps.documents)
        m_deps.documents->noteNewRecentDocument(*written);
    Q_EMIT localLibraryNeedsRefresh(*written);
    co_return true;
}

QString NativeCloudSyncCoordinator::orphanNotKeptMessage(const QString& title)
{
    return u"“%1” is no longer in Quirewell Cloud, and it couldn’t be saved on this computer. Its changes are kept here and will be saved again later."_s
        .arg(title);
}
