// Bookkeeping beside the document: local changes waiting to be sealed and the local work that decides
// whether remote changes are searched for collisions, and the authorship evidence of who delivered
// which actor's changes, with the removal of claims that evidence contradicts.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "platform/NativeScheduled.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/engine/PatchTouch.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeChunks.h"

#include <QSet>

namespace {

// Keeps the records that stand beside the document as changes come and go. A local change goes
// into unsent for sealing and into localWork with the time it was made; searchesForCollisions
// reads those times, and forgetSeenWork cuts the list once later changes build on an entry.
// noteHeld and noteSnapshot gather evidence of which author delivered which actor's changes.
// forgetContradictedClaims turns contradictions in that evidence into a change to the document,
// which then passes through localChange like any edit.
QString actorText(const AutomergeDocument& document)
{
    return document.actor().hex().toLower();
}

} // namespace

void NativeSharedDocumentEngine::localChange(const QByteArray& change)
{
    if (change.isEmpty())
        return;
    noteReplay(change, false);
    evidence.add(actorText(*doc), options.userId, false);
    const qint64 now = nowMs();
    // Only the first waiting change sets the time, so unsentSince stays the age of the oldest one
    // in unsent.
    if (unsent.isEmpty())
        unsentSince = now;
    unsent.append(change);

    LocalWork work;
    // A change whose chunks cannot be read is still kept by its time, but without a hash
    // forgetSeenWork can drop it only together with a later entry.
    if (auto found = SharedAutomerge::chunks(change); found && !found->isEmpty())
        work.hash = found->last().hash;
    work.at = now;
    localWork.append(work);

    if (!sealTimer && !closed && !isRemoved)
        sealTimer = after(options.uploadDelay, [](NativeSharedDocumentEngine& engine) { return engine.sendDue(); });
    dirty = true;
    scheduleSave();
    refreshStatus();
}

void NativeSharedDocumentEngine::noteHeld(const QList<NativeRowChange>& changes, const QString& authorId)
{
    for (const NativeRowChange& change : changes) {
        auto held = doc->holdsChange(change.hash);
        if (held && *held)
            evidence.add(change.actor, authorId, false);
    }
}

void NativeSharedDocumentEngine::noteSnapshot(const QByteArray& snapshot, const AutomergeHeads& before,
                                              const QString& authorId)
{
    // Must be read before snapshotTaken is set below: only a first snapshot, with no local record
    // opened, has its actors read from its bytes.
    const bool first = !snapshotTaken && !recordOpened;
    snapshotTaken = true;
    const std::optional<QStringList> actors = first ? NativeAttribution::snapshotActors(snapshot) : std::nullopt;
    const auto found = NativeAttribution::snapshotEvidence(*doc, actors, authorId, before, first, actorText(*doc));
    for (const NativeAttributionEvidence& item : found)
        evidence.add(item.actor, item.authorId, item.snapshot);
}

void NativeSharedDocumentEngine::forgetSeenWork(const AutomergeHeads& before)
{
    if (localWork.isEmpty())
        return;
    // Unless the document is known to hold every one of these heads, nothing is forgotten; the
    // work kept then goes on counting in searchesForCollisions.
    for (const AutomergeChangeHash& hash : before) {
        auto held = doc->holdsChange(hash);
        if (!held || !*held)
            return;
    }
    auto since = doc->encodeChangesSince(before);
    if (!since)
        return;
    auto later = SharedAutomerge::changes(*since);
    if (!later)
        return;
    QSet<AutomergeChangeHash> dependencies;
    for (auto it = later->cbegin(); it != later->cend(); ++it)
        for (const AutomergeChangeHash& dependency : it.value())
            dependencies.insert(dependency);
    // Remote writers built on this work, and so on all that came before it.
    for (qsizetype i = localWork.size() - 1; i >= 0; --i) {
        // Searched from the newest entry back, so one match clears the most: of three entries with
        // the second depended on, remove(0, 2) leaves the third.
        if (localWork.at(i).hash && dependencies.contains(*localWork.at(i).hash)) {
            localWork.remove(0, i + 1);
            return;
        }
    }
}

bool NativeSharedDocumentEngine::searchesForCollisions() const
{
    if (uploadHold == NativeSharedSyncStatus::readOnlyPending)
        return false;
    const qint64 window = qint64(options.uploadDelay * 1000.0) + 1000;
    const qint64 now = nowMs();
    for (const LocalWork& work : localWork) {
        // Unsent work is measured up to now and sent work up to its sending, so work sent in time
        // never counts, however old. With a delay of 2 s the window is 3000 ms.
        if (work.sentAt.value_or(now) - work.at > window)
            return true;
    }
    return false;
}

QCoro::Task<bool> NativeSharedDocumentEngine::forgetContradictedClaims()
{
    const QStringList actors = NativeAttribution::contradicted(*doc, evidence.entries);
    if (actors.isEmpty())
        co_return false;
    auto heads = doc->heads();
    if (!heads)
        co_return false;
    auto made = SharedAutomerge::change(*doc, *heads, nullptr,
                                        [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
                                            return NativeAttribution::forgetClaims(working, actors);
                                        });
    if (!made || made->bytes.isEmpty())
        co_return false;
    if (attribution)
        attribution->apply(made->patches);
    localChange(made->bytes);
    // The first opening runs quiet and makes the shown lines at its end, so no event is sent for
    // this change then.
    if (!quiet) {
        const PatchTouch touch(made->patches, options.identity);
        NativeSharedRemoteChange change = updateLines(touch);
        keepRendered();
        send(NativeSharedEngineEvent{NativeSharedEngineEvent::Local{std::move(change)}});
    }
    co_return true;
}
