// Opening a shared script: the local record, else the service's snapshot, then this writer's stored
// batches, then the change rows since.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/engine/NativeSharedLogOrder.h"
#include "shared/engine/ShownLinesRecord.h"
#include "platform/Async.h"
#include "platform/ProcessMemory.h"
#include "service/NativeSharedTransport.h"

namespace {

using Reason = E2EEError::Reason;

std::expected<QByteArray, E2EEError> snapshotBytes(QByteArrayView envelope, const NativeSharedDocumentKey& key,
                                                   const QString& authorId, const QString& documentId,
                                                   qint64 generation)
{
    return SharedEnvelopes::openSnapshot(envelope, key.key, authorId, documentId, generation);
}

// 1 to 128 lower-case hexadecimal digits, an even number of them.
bool isActorText(const QString& actor)
{
    if (actor.isEmpty() || actor.size() > 128 || actor.size() % 2 != 0)
        return false;
    return std::all_of(actor.cbegin(), actor.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

std::optional<AutomergeHeads> headsOf(const QList<QString>& hashes)
{
    if (hashes.isEmpty())
        return std::nullopt;
    QList<AutomergeChangeHash> read;
    for (const QString& text : hashes) {
        const auto hash = AutomergeChangeHash::fromHex(text);
        if (!hash)
            return std::nullopt;
        read.append(*hash);
    }
    return AutomergeHeads(read);
}

// The shown lines a record keeps, opened and read; nothing when they do not open or read, and the
// document is then read instead. Touches nothing of the engine: it runs while the document loads.
std::optional<ShownLinesRecord::Kept> openedShown(const QString& shownCt, const NativeSharedDocumentKey& key,
                                                  const QString& userId, const QString& documentId)
{
    if (shownCt.isEmpty())
        return std::nullopt;
    const auto bytes = E2EEBytes::data(shownCt);
    if (!bytes)
        return std::nullopt;
    const auto plain = snapshotBytes(*bytes, key, userId, documentId, key.generation);
    if (!plain)
        return std::nullopt;
    return ShownLinesRecord::read(*plain);
}

} // namespace

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::open()
{
    auto body = [this]() -> QCoro::Task<Fallible<void>> {
        const bool wasReadable = readable;
        auto turn = serialized<Fallible<void>>([this] { return openNow(); });
        Fallible<void> done = co_await turn;
        // Reading the whole script in (and, on its first share, writing it) leaves tens of MiB free between
        // live blocks on this thread and the main one, which stay resident while the script stands open:
        // they go back once, as the script becomes readable.
        if (readable && !wasReadable)
            ProcessMemory::giveBackFreePages();
        co_return done;
    };
    auto task = onEngine<Fallible<void>>(body);
    co_return co_await task;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::openNow()
{
    if (closed || isRemoved)
        co_return Fallible<void>();
    opening = true;
    if (currentStatus != NativeSharedSyncStatus::opening) {
        currentStatus = NativeSharedSyncStatus::opening;
        send({NativeSharedEngineEvent::Status{NativeSharedSyncStatus::opening}});
    }
    const bool wasReadable = readable;
    quiet = !wasReadable;

    auto steps = [this]() -> QCoro::Task<Fallible<void>> {
        if (!options.keyring->heldCurrent()) {
            auto refreshed = co_await options.keyring->refresh();
            if (!refreshed)
                co_return std::unexpected(refreshed.error());
            if (!*refreshed)
                co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::waitingForKey}));
        }
        if (!readable) {
            if (auto record = co_await openRecord(); !record)
                co_return record;
            if (!readable) {
                if (auto snapshot = co_await reloadSnapshot(); !snapshot)
                    co_return snapshot;
                // The rows since the snapshot and the whole read are still to come: the window shows
                // this much meanwhile.
                sendFirstPage();
            }
            if (auto outbox = co_await applyOutbox(); !outbox)
                co_return outbox;
            readable = true;
        }
        if (auto pulled = co_await pullPages(); !pulled)
            co_return pulled;
        pullHold.reset();
        if (!openedAt && doc) {
            if (auto now = doc->heads())
                openedAt = *now;
        }
        co_return Fallible<void>();
    };
    std::optional<NativeAnyError> kept;
    if (auto done = co_await steps(); !done) {
        auto handling = failed(done.error());
        if (auto handled = co_await handling; !handled)
            kept = handled.error();
    }

    quiet = false;
    opening = false;
    if (readable && !wasReadable) {
        if (!takeRecordShown())
            rebuildLines();
        keepRendered();
    }
    recordShown.reset();
    co_await uploadIfDue();
    co_await saveRecord();
    if (!pullHold)
        scheduleCompactionCheck();
    refreshStatus();
    if (kept)
        co_return std::unexpected(*kept);
    co_return Fallible<void>();
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::openRecord()
{
    auto loading = options.store->load(options.documentId);
    auto loaded = co_await loading;
    // A record cut short, changed or another script's never holds its script back: it is set aside and
    // the script read again from the service, as with one that does not open.
    // Until it is out of the way it is never written over.
    if (!loaded && loaded.error().kind == NativeSharedStoreError::Kind::unreadable) {
        recordUnmerged = true;
        co_return co_await setRecordAside();
    }
    // The store's own error says nothing the writer can act on: the script waits as offline.
    if (!loaded)
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::offline}));
    if (!*loaded)
        co_return Fallible<void>();
    const NativeSharedLocalRecord record = std::move(**loaded);
    recordUnmerged = true;

    auto key = co_await options.keyring->forGeneration(record.generation);
    if (!key)
        co_return std::unexpected(key.error());
    // The writer holds the current key (the opening checked), so a generation whose key cannot be had
    // never will be: the record would hold the script out for good.
    if (!*key)
        co_return co_await setRecordAside();

    // The kept lines are opened and read on another thread while the document loads here, and the steps
    // after the record are read meanwhile.
    auto readingShown =
        runInBackground([shownCt = record.shownCt, key = **key, userId = options.userId,
                         documentId = options.documentId] { return openedShown(shownCt, key, userId, documentId); });
    auto readingSteps = options.store->steps(options.documentId);
    const auto bytes = E2EEBytes::data(record.snapshotCt);
    const auto plain = bytes ? snapshotBytes(*bytes, **key, options.userId, options.documentId, record.generation)
                             : std::unexpected(E2EEError{Reason::malformed, QStringLiteral("A record is base64url.")});
    const bool dirtyBefore = dirty;
    const bool integrated = plain && integrate(*plain);
    std::optional<ShownLinesRecord::Kept> shown = co_await readingShown;
    const auto steps = co_await readingSteps;
    const QString recordHash = bytes ? recordHashOf(*bytes) : QString();
    if (!plain) {
        // A record this writer cannot open any more is passed over for the service's snapshot.
        if (isUnopenable(plain.error()) || plain.error().reason == Reason::key)
            co_return co_await setRecordAside();
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::needsUpdate}));
    }
    if (!integrated)
        co_return co_await setRecordAside();
    keepRecordBase(*plain);
    keepRecordShown(std::move(shown));
    recordUnmerged = false;
    recordOpened = true;
    // What saves added after the record goes in after it; a store that cannot tell leaves the record's place
    // (rows since it are pulled again) and the next save writes the record.
    const TakenSteps taken = steps ? takeSteps(record, recordHash, *steps, **key) : TakenSteps{std::nullopt, true};

    const auto takeAttribution = [&](const std::optional<NativeAttributionRecord>& attribution) {
        if (!attribution)
            return;
        for (const NativeAttributionEvidence& entry : attribution->evidence) {
            if (!isActorText(entry.actor) || (!entry.snapshot && entry.authorId.isEmpty()))
                continue;
            if (evidence.seen.contains(entry))
                continue;
            evidence.seen.insert(entry);
            evidence.entries.append(entry);
            ++evidence.version;
        }
        seenBefore = headsOf(attribution->seenHeads);
    };
    takeAttribution(record.attribution);
    revisionSeen = record.revisionSeen;
    seq = record.lastSeq;
    refusedRows = NativeSharedLogOrder::restoredRefusedRows(record.refusedSeqs, record.lastSeq);
    if (const auto& last = taken.last) {
        takeAttribution(last->attribution);
        revisionSeen = last->revisionSeen;
        seq = last->lastSeq;
        refusedRows = NativeSharedLogOrder::restoredRefusedRows(last->refusedSeqs, last->lastSeq);
    }
    appliedBase = seq;
    appliedCount = 0;
    readable = true;
    noteWaiting(*plain, seq + 1);
    // Taking the record in changes nothing it holds: unless it lacks what a save would write now, it is
    // not written again (anything that comes in after it, rows or the outbox, marks the record dirty).
    if (!dirtyBefore && holdsAllASaveWrites(record.generation))
        dirty = false;
    co_return Fallible<void>();
}

bool NativeSharedDocumentEngine::holdsAllASaveWrites(qint64 generation)
{
    // Loaded whole, with its shown lines at the loaded heads, its seen heads those heads, sealed under the
    // current key, and nothing of this writer's made while it was taken in.
    if (!doc || !recordBase || !recordShown || !unsent.isEmpty() || !seenBefore)
        return false;
    const auto current = options.keyring->heldCurrent();
    const auto heads = doc->heads();
    return current && current->generation == generation && heads && *heads == *seenBefore
        && *heads == recordShown->second;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::setRecordAside()
{
    // Kept beside for whoever looks into it, never read again; once it is out of the way this engine's
    // own record takes its place. A store that cannot move it leaves it, unmerged and never written over.
    auto moving = options.store->setAside(options.documentId);
    if (co_await moving) {
        recordUnmerged = false;
        log({NativeSharedProblem::Kind::recordSetAside});
    }
    co_return Fallible<void>();
}

void NativeSharedDocumentEngine::keepRecordShown(std::optional<ShownLinesRecord::Kept> kept)
{
    recordShown.reset();
    if (!kept || !doc)
        return;
    // Lines kept at other heads than the loaded ones are passed over: the document is read instead.
    const auto heads = doc->heads();
    if (heads && ShownLinesRecord::keptAt(*kept, *heads))
        recordShown.emplace(std::move(kept->lines), *heads);
}

bool NativeSharedDocumentEngine::takeRecordShown()
{
    if (!recordShown || !doc)
        return false;
    auto kept = std::exchange(recordShown, std::nullopt);
    // Only the document as the record held it: rows pulled since changed what the lines would read.
    const auto heads = doc->heads();
    if (!heads || *heads != kept->second)
        return false;
    lines = std::move(kept->first);
    linesTrusted = true;
    return true;
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::reloadSnapshot()
{
    auto fetching = options.transport->snapshot(options.documentId);
    auto fetched = co_await fetching;
    if (!fetched)
        co_return std::unexpected(fetched.error());
    if (!*fetched)
        co_return Fallible<void>();
    const NativeSharedSnapshotRow row = std::move(**fetched);

    auto key = co_await options.keyring->forGeneration(row.generation);
    if (!key)
        co_return std::unexpected(key.error());
    if (!*key)
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::waitingForKey}));

    std::expected<QByteArray, E2EEError> plain =
        std::unexpected(E2EEError{Reason::malformed, QStringLiteral("A snapshot is base64url.")});
    if (const auto bytes = E2EEBytes::data(row.ct)) {
        plain = snapshotBytes(*bytes, **key, row.authorId, options.documentId, row.generation);
        if (!plain && plain.error().reason == Reason::key) {
            // The held key may be stale: ask once for the generation's key again.
            const E2EEError first = plain.error();
            auto confirmed = co_await options.keyring->confirm(row.generation);
            if (!confirmed)
                co_return std::unexpected(confirmed.error());
            if (!*confirmed)
                co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::waitingForKey}));
            const auto header = E2EEEnvelope::header(*bytes);
            if (!header)
                plain = std::unexpected(header.error());
            else if (!E2EEBytes::equal(header->keyId, (*confirmed)->keyId))
                plain = std::unexpected(first);
            else
                plain = snapshotBytes(*bytes, **confirmed, row.authorId, options.documentId, row.generation);
        }
    }
    if (!plain) {
        if (!isUnopenable(plain.error()) && plain.error().reason != Reason::key)
            co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::needsUpdate}));
        if (mayRepair(row)) {
            auto repairing = repairSnapshot(row);
            auto repaired = co_await repairing;
            if (repaired && *repaired)
                co_return Fallible<void>();
        }
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::snapshotUnreadable}));
    }

    AutomergeHeads before;
    if (auto now = doc->heads())
        before = *now;
    if (!integrate(*plain))
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
    noteSnapshot(*plain, before, row.authorId);
    if (seq < row.throughSeq) {
        seq = row.throughSeq;
        appliedBase = row.throughSeq;
        appliedCount = 0;
    }
    serverSeq = std::max(serverSeq, row.throughSeq);
    snapshotThrough = std::max(snapshotThrough, row.throughSeq);
    snapshotSeen = row.throughSeq;
    revisionSeen = row.snapshotRevision;
    revisionKnown = std::max(revisionKnown, row.snapshotRevision);
    noteWaiting(*plain, snapshotThrough + 1);
    co_return Fallible<void>();
}
