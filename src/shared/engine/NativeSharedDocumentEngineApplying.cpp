// One numbered change row into the document, and every set of change bytes the engine takes in.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/authorship/NativeCollisions.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedLogOrder.h"
#include "shared/engine/PatchTouch.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeLoading.h"

namespace {

using Reason = E2EEError::Reason;

bool holds(AutomergeDocument& doc, const AutomergeChangeHash& hash)
{
    auto held = doc.holdsChange(hash);
    return held && *held;
}

AutomergeHeads headsOf(AutomergeDocument& doc)
{
    auto now = doc.heads();
    return now ? *now : AutomergeHeads();
}

// Whether a line map carries a chosen collision version; a read that fails counts as none.
bool hasChosen(AutomergeDocument& doc, const AutomergeObjectId& line)
{
    auto chosen = doc.get(line, QStringLiteral("chosen"));
    return chosen && *chosen;
}

// Change chunks, or a saved document (maybe followed by changes). The package passes over bytes it cannot
// read without a word, so they are checked here: what is not Automerge data is refused, not taken as nothing.
bool isAutomergeData(const QByteArray& bytes)
{
    const auto changes = SharedAutomerge::chunks(bytes);
    return (changes && !changes->isEmpty()) || SharedAutomerge::snapshotActors(bytes).has_value();
}

// Whether taking bytes in failed because the library did: it panicked or answered nothing it should.
// A refusal is the library's word on the bytes (another client's change it will not take), and such a
// row is refused as it always was.
bool faulted(const SharedAutomergeError& error)
{
    if (error.kind != SharedAutomergeError::Kind::library || !error.library)
        return false;
    using Kind = AutomergeError::Kind;
    return error.library->kind == Kind::Panic || error.library->kind == Kind::Terminated
        || error.library->kind == Kind::UnexpectedAnswer;
}

} // namespace

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::applyRow(NativeSharedChangeRow row)
{
    auto key = co_await options.keyring->forGeneration(row.generation);
    if (!key)
        co_return std::unexpected(key.error());
    if (!*key)
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::waitingForKey}));

    // A row that cannot be opened is passed over for good, so that one bad row never blocks the log.
    std::optional<QByteArray> plain;
    bool unopenableRow = false;
    if (const auto bytes = E2EEBytes::data(row.ct)) {
        auto opened = openRow(*bytes, **key, row.authorId, row.generation);
        if (!opened && opened.error().reason == Reason::key) {
            auto confirmed = co_await options.keyring->confirm(row.generation);
            if (!confirmed)
                co_return std::unexpected(confirmed.error());
            if (!*confirmed)
                co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::waitingForKey}));
            const auto header = E2EEEnvelope::header(*bytes);
            if (!header)
                opened = std::unexpected(header.error());
            else if (!E2EEBytes::equal(header->keyId, (*confirmed)->keyId))
                unopenableRow = true;
            else
                opened = openRow(*bytes, **confirmed, row.authorId, row.generation);
        }
        if (opened)
            plain = std::move(*opened);
        else if (!unopenableRow && !isUnopenable(opened.error()) && opened.error().reason != Reason::key)
            co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::needsUpdate}));
        else
            unopenableRow = true;
    } else {
        unopenableRow = true;
    }

    // A host that trapped since the last call answers nothing: the document is built again first.
    if (!recoverIfEnded())
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::offline}));

    std::optional<QList<NativeRowChange>> changes;
    if (plain)
        changes = NativeAttribution::rowChanges(*plain);
    const auto skip = [&](bool refused) {
        advance(row);
        dirty = true;
        scheduleSave();
        if (refused) {
            refusedRows.append(row.seq);
            log({NativeSharedProblem::Kind::batchRefused});
        }
        log(NativeSharedProblem::batchSkipped(row.seq, row.generation));
    };
    if (!changes) {
        skip(false);
        co_return Fallible<void>();
    }

    // This writer's own batch coming back, or a row a snapshot already brought.
    if (std::all_of(changes->cbegin(), changes->cend(),
                    [&](const NativeRowChange& change) { return holds(*doc, change.hash); })) {
        noteHeld(*changes, row.authorId);
        advance(row);
        co_return Fallible<void>();
    }

    const AutomergeHeads before = headsOf(*doc);
    bool taken = integrate(*plain);
    // A row the library failed on is taken again by the rebuilt document; one that fails there is refused.
    if (!taken && integrateFaulted && rebuild())
        taken = integrate(*plain);
    // The session ended under it: the row stays for the next opening, neither taken nor refused.
    if (faultEnded)
        co_return std::unexpected(NativeAnyError(Halt{NativeSharedSyncStatus::offline}));
    if (taken)
        rebuildsInARow = 0;
    if (taken && (headsOf(*doc) != before || !refusedByAutomerge(*plain))) {
        noteHeld(*changes, row.authorId);
        advance(row);
        notePending(*plain, row.seq);
        co_return Fallible<void>();
    }
    skip(true);
    co_return Fallible<void>();
}

std::expected<QByteArray, E2EEError> NativeSharedDocumentEngine::openRow(const QByteArray& envelope,
                                                                         const NativeSharedDocumentKey& key,
                                                                         const QString& authorId,
                                                                         qint64 generation) const
{
    if (!SharedEnvelopes::isSharedKind(E2EEEnvelopeKind::sharedChange))
        return std::unexpected(
            E2EEError{Reason::kind, QStringLiteral("A shared-change envelope isn't one of a shared script's.")});
    return SharedEnvelopes::openChange(envelope, key.key, authorId, options.documentId, generation);
}

void NativeSharedDocumentEngine::advance(const NativeSharedChangeRow& row)
{
    if (row.seq == seq + 1)
        ++appliedCount;
    seq = row.seq;
    const qint64 characters = row.ct.toUtf8().size();
    logCharacters.append({row.seq, characters});
    logCharacterTotal += characters;
}

bool NativeSharedDocumentEngine::refusedByAutomerge(const QByteArray& changes)
{
    const auto parsed = SharedAutomerge::changes(changes);
    if (!parsed || parsed->isEmpty())
        return !SharedAutomerge::holdsEverything(changes, *doc);
    for (auto it = parsed->cbegin(); it != parsed->cend(); ++it) {
        if (holds(*doc, it.key()))
            continue;
        const auto& deps = it.value();
        if (std::all_of(deps.cbegin(), deps.cend(), [&](const AutomergeChangeHash& dep) { return holds(*doc, dep); }))
            return true;
    }
    return false;
}

void NativeSharedDocumentEngine::notePending(const QByteArray& changes, qint64 rowSeq)
{
    const auto chunks = SharedAutomerge::chunks(changes);
    if (!chunks || chunks->isEmpty() || holds(*doc, chunks->last().hash))
        return;
    const auto parsed = SharedAutomerge::changes(changes);
    if (!parsed)
        return;
    for (auto it = parsed->cbegin(); it != parsed->cend(); ++it) {
        if (holds(*doc, it.key()))
            continue;
        const auto found = pending.constFind(it.key());
        pending.insert(it.key(), found == pending.cend() ? rowSeq : std::min(*found, rowSeq));
    }
}

void NativeSharedDocumentEngine::noteWaiting(const QByteArray& saved, qint64 fromSeq)
{
    for (const AutomergeChangeHash& hash : SharedAutomerge::waitingChanges(saved)) {
        if (holds(*doc, hash))
            continue;
        const auto found = pending.constFind(hash);
        pending.insert(hash, found == pending.cend() ? fromSeq : std::min(*found, fromSeq));
    }
}

qint64 NativeSharedDocumentEngine::recordSeq()
{
    wantsSnapshot();
    return NativeSharedLogOrder::recordSeq(seq, pending);
}

bool NativeSharedDocumentEngine::integrate(const QByteArray& changes)
{
    integrateFaulted = false;
    if (!doc || !isAutomergeData(changes))
        return false;
    // Opening, replay and uploads take bytes in here too: a host that trapped since is replaced first.
    if (!recoverIfEnded()) {
        integrateFaulted = true;
        return false;
    }
    auto beforeRead = doc->heads();
    if (!beforeRead) {
        integrateFaulted = true;
        return false;
    }
    const AutomergeHeads before = *beforeRead;

    QList<AutomergePatch> patches;
    if (before.isEmpty()) {
        // This load may replace the document; nothing of a base describes an empty one anyway.
        recordBase.reset();
        recordSteps.reset();
        // Loading into the empty document may merge the root change before it fails: keep what was there.
        const auto kept = doc->save();
        auto loaded = SharedAutomerge::loadEmpty(changes, *doc, !quiet);
        if (!loaded) {
            integrateFaulted = hostEnded() || faulted(loaded.error());
            if (kept && !headsOf(*doc).isEmpty()) {
                if (auto again = AutomergeDocument::load(doc->host(), *kept, doc->actor()))
                    doc.emplace(std::move(*again));
            }
            return false;
        }
        patches = std::move(*loaded);
        noteReplay(changes, true);
    } else {
        auto applied = SharedAutomerge::applyWithPatches(changes, *doc);
        if (!applied) {
            integrateFaulted = hostEnded() || faulted(applied.error());
            return false;
        }
        patches = std::move(*applied);
        noteReplay(changes, false);
    }

    const AutomergeHeads after = headsOf(*doc);
    QList<AutomergeChangeHash> added;
    for (const AutomergeChangeHash& hash : after) {
        if (!before.contains(hash))
            added.append(hash);
    }
    if (added.isEmpty())
        return true;
    dirty = true;
    scheduleSave();
    if (attribution)
        attribution->apply(patches);
    PatchTouch touch(patches, options.identity);

    // Changes that build on every earlier head met nothing of this writer's: no collision is possible.
    QList<NativeRewriteCollision> collisions;
    QList<NativeCollisions::StaleVersion> stale;
    const bool concurrent =
        std::any_of(after.begin(), after.end(), [&](const AutomergeChangeHash& hash) { return before.contains(hash); });
    if (!concurrent) {
        localWork.clear();
    } else {
        forgetSeenWork(before);
        if (searchesForCollisions()) {
            auto found = options.detectCollisions(*doc, before, AutomergeHeads(added));
            if (found)
                collisions = std::move(*found);
            else
                log({NativeSharedProblem::Kind::collisionSearchFailed});
            // More of a writer's batches than a collision was found with.
            if (auto found = NativeCollisions::staleVersions(*doc, before, AutomergeHeads(added)))
                stale = std::move(*found);
            else
                log({NativeSharedProblem::Kind::collisionSearchFailed});
        }
    }

    QSet<AutomergeObjectId> settle;
    for (const AutomergeObjectId& line : std::as_const(touch.settle))
        settle.insert(line);
    for (const AutomergeObjectId& line : std::as_const(touch.text)) {
        if (!settle.contains(line) && hasChosen(*doc, line))
            settle.insert(line);
    }
    const bool settleAll = touch.settleAll
        || std::any_of(touch.unidentifiedText.cbegin(), touch.unidentifiedText.cend(),
                       [&](const AutomergeObjectId& line) { return hasChosen(*doc, line); });
    if (!collisions.isEmpty() || !stale.isEmpty() || !settle.isEmpty() || settleAll) {
        AutomergeDocument& current = *doc;
        auto made = SharedAutomerge::change(
            current, headsOf(current), nullptr,
            [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                if (!collisions.isEmpty()) {
                    if (auto recorded = NativeCollisions::record(working, collisions); !recorded)
                        return recorded;
                }
                if (!stale.isEmpty()) {
                    if (auto caught = NativeCollisions::catchUp(working, stale); !caught)
                        return caught;
                }
                if (settleAll)
                    return NativeCollisions::settle(working, std::nullopt, &current);
                if (!settle.isEmpty())
                    return NativeCollisions::settle(working, settle, &current);
                return {};
            });
        if (made) {
            touch.add(PatchTouch(made->patches, options.identity));
            if (attribution)
                attribution->apply(made->patches);
            localChange(made->bytes);
        } else {
            log({NativeSharedProblem::Kind::settleFailed});
            collisions.clear();
        }
    }

    if (!quiet && readable) {
        const NativeSharedRemoteChange change = updateLines(touch);
        keepRendered();
        send({NativeSharedEngineEvent::Remote{change}});
    }
    if (!collisions.isEmpty())
        send({NativeSharedEngineEvent::Collisions{collisions}});
    return true;
}
