/*
 * Opens the titles of listed rows, reusing kept metadata where a row's signature is unchanged and
 * asking for the identity key only when some row is left. The key is held in m_identity once
 * obtained, and callers that arrive while it is being fetched share one request through m_opening.
 * Both coroutines hold the library by QPointer, because it can be destroyed or change user during
 * a wait, and check before they touch it again. Obtaining the key can also start the wrap
 * scheduler.
 */
#include "shared_library/NativeSharedLibrary.h"

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library/NativeSharedRows.h"

#include <QCoro/QCoroFuture>

// A kept title counts as current while all of these are equal. A generation going from 3 to 4
// makes the row open again; a change of updatedAt alone does not.
QList<std::optional<QString>> NativeSharedLibrary::signature(const NativeSharedLibraryRow& row)
{
    return {QString::number(row.generation),
            row.wrappedKey,
            row.wrappedBy,
            row.wrappedByKeyId,
            row.metaCt,
            row.metaAuthorId};
}

// `self` is used at once without a test, so the library must be alive when this is called.
QCoro::Task<void> NativeSharedLibrary::openTitles(QPointer<NativeSharedLibrary> self,
                                                  QList<NativeSharedLibraryRow> rows, QString userId)
{
    Opened result;
    QList<NativeSharedLibraryRow> pending;
    for (const NativeSharedLibraryRow& row : std::as_const(rows)) {
        const auto kept = self->m_kept.constFind(row.id);
        // A row without a wrapped key is pending even when a title is kept for it.
        if (row.wrappedKey && kept != self->m_kept.constEnd() && kept->signature == signature(row))
            result.insert(row.id, NativeOpenedShared::opened(kept->meta));
        else
            pending.append(row);
    }

    // With nothing pending there is no wait, and the kept titles are shown at once.
    if (!pending.isEmpty()) {
        auto asking = identityKey(self, userId);
        const std::shared_ptr<const NativeIdentityKeyPair> identity = co_await asking;
        if (!self)
            co_return;
        const std::shared_ptr<const E2EEAccountKey> account =
            self->m_dependencies.account ? self->m_dependencies.account() : nullptr;
        // The rows still get a result, so the list can be shown, but m_kept is left alone because
        // nothing was learned about them.
        if (!identity || !account) {
            for (const NativeSharedLibraryRow& row : std::as_const(pending))
                result.insert(row.id, row.wrappedKey ? NativeOpenedShared::locked() : NativeOpenedShared::waiting());
        } else {
            const Dependencies& deps = self->m_dependencies;
            NativeSharedRows::OpenParts parts;
            parts.userId = userId;
            parts.account = account;
            const NativeLibraryStore store = deps.store(userId);
            parts.store = store.local;
            parts.directory = deps.directory(userId, store);
            parts.api = deps.api;
            parts.token = deps.token;
            parts.concurrency = deps.concurrency;
            parts.identity = identity;
            parts.identities = deps.identities;
            parts.memberLists = self->m_memberLists;
            parts.worker = worker();
            auto opening = NativeSharedRows::openRows(pending, std::move(parts));
            const Opened batch = co_await opening;
            // The user may have changed while the rows opened, and these titles must not enter
            // another user's m_kept.
            if (!self || !self->runsFor(userId))
                co_return;
            for (const NativeSharedLibraryRow& row : std::as_const(pending)) {
                const auto found = batch.constFind(row.id);
                const NativeOpenedShared value = found != batch.constEnd()
                    ? *found
                    : (row.wrappedKey ? NativeOpenedShared::locked() : NativeOpenedShared::waiting());
                result.insert(row.id, value);
                // Only opened results are kept. Forgetting the others makes the next pass try
                // those rows again.
                if (value.isOpened())
                    self->m_kept.insert(row.id, {signature(row), value.meta});
                else
                    self->m_kept.remove(row.id);
            }
        }
    }

    // The path without an identity or account has also waited, and has not yet checked the user.
    if (!self->runsFor(userId))
        co_return;
    self->m_opened = NativeSharedLibraryModel::settled(rows, result);
    self->recompute();
}

// Returns the held key, joins a running request, or starts one. A null result means there was no
// account, the request failed, or the library went away or changed user meanwhile.
QCoro::Task<std::shared_ptr<const NativeIdentityKeyPair>>
NativeSharedLibrary::identityKey(QPointer<NativeSharedLibrary> self, QString userId)
{
    using Pair = std::shared_ptr<const NativeIdentityKeyPair>;
    if (self->m_identity) {
        Pair held = self->m_identity; // a copy: the library keeps its own
        co_return held;
    }
    if (self->m_opening) {
        // A copy of the future, so the wait goes on even if m_opening is reset. Storing the key
        // and starting the wraps are left to the caller that began the request.
        QFuture<Pair> joined = *self->m_opening;
        co_return co_await joined;
    }
    const Dependencies& deps = self->m_dependencies;
    const std::shared_ptr<const E2EEAccountKey> account = deps.account ? deps.account() : nullptr;
    if (!account)
        co_return Pair();
    const NativeLibraryStore store = deps.store(userId);

    // One request at a time: callers that come while it runs share it.
    auto promise = std::make_shared<QPromise<Pair>>();
    QFuture<Pair> future = promise->future();
    promise->start();
    // Set before the request begins, so a caller arriving from then on joins it.
    self->m_opening = future;
    // The library always holds requests: its own when none were given.
    NativeIdentityRequests* requests = deps.identities;
    // Takes everything as parameters and captures nothing: a coroutine copies its parameters into
    // its own frame, while captures live in the closure, which can be gone before the request
    // ends.
    auto request = [](std::shared_ptr<QPromise<Pair>> promise, NativeIdentityRequests* requests, QString userId,
                      std::shared_ptr<const E2EEAccountKey> account, std::shared_ptr<const NativeCollaborationAPI> api,
                      NativeLibraryToken token, std::shared_ptr<NativeSharedLocalStore> store) -> QCoro::Task<void> {
        auto asking = requests->identity(userId, account, api, token, store);
        const NativeIdentityRequests::Result pair = co_await asking;
        // A failure is passed on as a null pair, so those who wait are always answered.
        promise->addResult(pair ? std::make_shared<const NativeIdentityKeyPair>(*pair) : Pair());
        promise->finish();
    };
    request(promise, requests, userId, account, deps.api, deps.token, store.local);
    const Pair pair = co_await future;
    if (!self)
        co_return Pair();
    // Cleared after failure as well as success, so the next call can start a new request.
    self->m_opening.reset();
    if (!pair || !self->runsFor(userId))
        co_return Pair();
    self->m_identity = pair;
    // The missing scheduler is part of the test so that a second one is not started beside the
    // first.
    if (self->m_showing && self->m_status.enabled && !self->m_scheduler)
        self->startWraps(pair);
    co_return pair;
}
