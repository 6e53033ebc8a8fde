// Pulling the numbered change rows and taking in pushed ones, strictly in order, each once.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "shared/engine/NativeSharedLogOrder.h"
#include "service/NativeSharedTransport.h"

namespace {

// Brings the document up to the service's log, from a pull that asks for pages or from a row
// pushed to receive. Both run as turns on the engine and share seq, the last row taken in.
// pullPages asks for the rows after seq, applies them in order and loads a snapshot when the rows
// alone will not do. A failure goes through holdAfterPullFailure; if pullHold is set afterwards
// the turn ends with a status refresh, otherwise it goes on to reachedServer and the compaction
// check.
bool pullRefusedWith(const NativeAnyError& error, NativeCollaborationCode code)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() == code;
}

// A failure that an answer later may mend: no answer, a cut or garbled one, the service's own trouble, a
// rate limit. Refusals and a session or collaboration that ended are left to those who handle them.
bool passing(const NativeAnyError& error)
{
    if (error.as<NativeURLError>())
        return true;
    const auto* sync = error.as<NativeSharedSyncError>();
    if (!sync)
        return false;
    using Kind = NativeSharedSyncError::Kind;
    return sync->kind() == Kind::rateLimited || sync->kind() == Kind::server || sync->kind() == Kind::offline
        || sync->kind() == Kind::invalidResponse;
}

} // namespace

QCoro::Task<void> NativeSharedDocumentEngine::pull()
{
    auto body = [this]() -> QCoro::Task<void> {
        auto turn = serial([this]() -> QCoro::Task<void> {
            // A script not readable yet is opened instead of pulled, since openNow ends with
            // pullPages itself.
            if (readable) {
                co_await pullNow();
                co_return;
            }
            if (auto opened = co_await openNow(); !opened) {
                log({NativeSharedProblem::Kind::uploadFailed});
                pullHold = NativeSharedSyncStatus::offline;
            }
        });
        co_await turn;
    };
    auto task = onEngine<void>(body);
    co_await task;
}

QCoro::Task<void> NativeSharedDocumentEngine::receive(NativeSharedChangeRow row)
{
    // The row is taken by reference: it lives in this call's frame until the turn ends.
    auto body = [this, &row]() -> QCoro::Task<void> {
        auto turn = serial(
            [this, &row]() -> QCoro::Task<void> {
                if (!readable || closed || isRemoved)
                    co_return;
                // Judged against seq inside the turn, not when the row came in, because turns
                // before this one may have moved seq on.
                const auto arrival = NativeSharedLogOrder::arrival(seq, row.seq);
                if (arrival == NativeSharedLogOrder::Arrival::ignore)
                    co_return;
                serverSeq = std::max(serverSeq, row.seq);
                if (arrival == NativeSharedLogOrder::Arrival::fillGap) {
                    // The row comes again with the rows missing before it.
                    co_await pullNow();
                    co_return;
                }
                auto applying = applyRow(row);
                Fallible<void> done = co_await applying;
                // A row can leave changes in pending that the document does not hold; the pages
                // are then pulled at once, as they may call for a snapshot that brings them.
                if (done && wantsSnapshot())
                    done = co_await pullPages();
                if (done) {
                    pullHold.reset();
                } else {
                    auto holding = holdAfterPullFailure(done.error());
                    co_await holding;
                }
                if (pullHold) {
                    refreshStatus();
                    co_return;
                }
                co_await reachedServer();
                scheduleCompactionCheck();
                refreshStatus();
            },
            NativeEngineTurns::Kind::takesRow);
        co_await turn;
    };
    auto task = onEngine<void>(body);
    co_await task;
}

QCoro::Task<void> NativeSharedDocumentEngine::pullNow()
{
    if (closed || isRemoved)
        co_return;
    if (auto pulled = co_await pullPages(); pulled) {
        pullHold.reset();
        // The back-off starts again at 1 s unless uploads still wait on it.
        if (std::exchange(pullRetryWanted, false) && !uploadHold)
            retryDelay = 0;
        // Set once, at the first pull that succeeds with a document loaded; openNow does the same,
        // and whichever comes first decides the heads.
        if (!openedAt && doc) {
            if (auto now = doc->heads())
                openedAt = *now;
        }
    } else {
        auto holding = holdAfterPullFailure(pulled.error());
        co_await holding;
    }
    if (pullHold) {
        refreshStatus();
        co_return;
    }
    co_await reachedServer();
    clearSelfCheckWhenDrained();
    scheduleCompactionCheck();
    refreshStatus();
}

QCoro::Task<void> NativeSharedDocumentEngine::holdAfterPullFailure(NativeAnyError error)
{
    // Whether to try again depends on the error itself, while the hold depends on what failed
    // makes of it. Both must agree below: a passing error that left another hold than offline
    // starts no retry here.
    const bool again = passing(error);
    const auto* sync = error.as<NativeSharedSyncError>();
    const double atLeast = sync ? sync->retryAfter().value_or(0) : 0;
    auto handling = failed(error);
    if (auto handled = co_await handling; !handled) {
        log({NativeSharedProblem::Kind::uploadFailed});
        pullHold = NativeSharedSyncStatus::offline;
    }
    // Nothing else may pull soon (a relay that stays live sends no news, the safety pull is minutes
    // away): the pull is tried again on the engine's back-off, 1 s doubling.
    if (again && pullHold == NativeSharedSyncStatus::offline && !closed && !isRemoved) {
        pullRetryWanted = true;
        backOff(atLeast);
    }
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::pullPages(bool besideRows)
{
    // Counts the reloads of this one call. When another is not allowed the pull ends as an invalid
    // response, so a service that keeps asking for a snapshot cannot keep the loop going.
    NativeSharedLogOrder::SnapshotReloads reloads;
    const auto reload = [&]() -> QCoro::Task<Fallible<void>> {
        if (!reloads.another())
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
        co_return co_await reloadSnapshot();
    };
    for (;;) {
        if (isRemoved || closed)
            co_return Fallible<void>();
        auto asking = options.transport->changes(options.documentId, seq);
        if (besideRows)
            asking = turns.aside(std::move(asking));
        auto answer = co_await std::move(asking);
        if (!answer) {
            // This one refusal is mended here, by loading the snapshot and asking again from the
            // seq it leaves; every other error goes to the caller.
            if (!pullRefusedWith(answer.error(), NativeCollaborationCode::snapshotRequired))
                co_return std::unexpected(answer.error());
            if (auto reloaded = co_await reload(); !reloaded)
                co_return reloaded;
            continue;
        }
        const NativeSharedChangesPage page = std::move(*answer);
        // These marks only rise, so an answer with older numbers cannot take back what a pushed
        // row or another page has already shown.
        serverSeq = std::max(serverSeq, page.lastSeq);
        snapshotThrough = std::max(snapshotThrough, page.snapshotThroughSeq);
        serverGeneration = std::max(serverGeneration, page.generation);
        revisionKnown = std::max(revisionKnown, page.snapshotRevision);

        NativeSharedLogOrder::PageView view{page.snapshotThroughSeq, page.unloggedRevision, std::nullopt};
        if (!page.changes.isEmpty())
            view.firstSeq = page.changes.first().seq;
        const NativeSharedLogOrder::Position at{seq, revisionSeen, snapshotSeen, wantsSnapshot()};
        if (NativeSharedLogOrder::pageNeedsSnapshot(view, at)) {
            if (auto reloaded = co_await reload(); !reloaded)
                co_return reloaded;
            continue;
        }

        for (const NativeSharedChangeRow& row : page.changes) {
            // Relies on applyRow moving seq on. With seq at 40 and rows 41, 42 and 44, the first
            // two are applied and 44 stops the page; if lastSeq is 44, the next request asks from
            // 42.
            if (row.seq != seq + 1)
                break;
            auto applying = applyRow(row);
            if (auto applied = co_await applying; !applied)
                co_return applied;
        }
        // Local changes that have come due are sealed between pages, so a long pull does not hold
        // them up until its end.
        co_await sealIfDue();
        // Goes round again only while the page names a snapshot later than the one last loaded.
        // Otherwise loading it again would bring nothing new, and what is pending stays there.
        if (wantsSnapshot() && snapshotSeen < page.snapshotThroughSeq)
            continue;
        // A page without rows ends the pull even when lastSeq is ahead, since asking again from
        // the same seq has nothing to build on.
        if (!page.changes.isEmpty() && seq < page.lastSeq)
            continue;
        co_return Fallible<void>();
    }
}

// Not a plain query: each call also drops from pending the changes the document has come to hold.
// A lookup that fails keeps its entry, and without a document anything pending counts as wanted.
bool NativeSharedDocumentEngine::wantsSnapshot()
{
    if (!doc)
        return !pending.isEmpty();
    for (auto it = pending.begin(); it != pending.end();) {
        auto held = doc->holdsChange(it.key());
        if (held && *held)
            it = pending.erase(it);
        else
            ++it;
    }
    return !pending.isEmpty();
}

void NativeSharedDocumentEngine::clearSelfCheckWhenDrained()
{
    // The failed check is lifted only when nothing local is left to seal, store or send and every
    // row known from the service is in. pullNow calls this after reachedServer.
    if (selfCheckFailed && unsent.isEmpty() && held.isEmpty() && seq >= serverSeq && !anySendable())
        selfCheckFailed = false;
}
