/*
 * Opens the sealed titles of a batch of rows and returns the results by row id. openRows() moves
 * to the worker thread if there is one and back again at the end; openHere() sets aside rows
 * without a wrapped key and obtains the identity key pair. A shared Group then runs openOne() for
 * the remaining rows, a few at a time: each child stores its result and calls pump(), which starts
 * the next row or, after the last, finishes the promise openHere() awaits. The group's counters
 * have no lock, so its children have to resume on one thread.
 */
#include "shared_library/NativeSharedRows.h"

#include "crypto/E2EEBytes.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "shared_library/NativeLibraryMemberList.h"
#include "shared_library/NativeLibraryMemberLists.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroThread>
#include <QPromise>
#include <QThread>

#include <algorithm>

namespace NativeSharedRows {

namespace {

QCoro::Task<NativeOpenedShared> openOne(NativeSharedLibraryRow row, OpenParts parts,
                                        std::shared_ptr<const NativeIdentityKeyPair> identity)
{
    // Sealed meta that is absent or does not decode, or that has no author id, cannot be opened
    // with any key, so the row is locked before a key ring is made.
    const std::optional<QByteArray> envelope = row.metaCt ? E2EEBytes::data(*row.metaCt) : std::nullopt;
    if (!envelope || !row.metaAuthorId)
        co_return NativeOpenedShared::locked();

    const std::shared_ptr<NativeLibraryMemberList> list =
        parts.memberLists->list(row.id, parts.userId, parts.api, parts.token, parts.directory);
    // A wrapper this computer does not trust yet may be among the members: their listed keys reach the
    // directory with a fresh list. A failed refresh changes nothing; the ring decides.
    if (row.wrappedBy && *row.wrappedBy != parts.userId && row.wrappedByKeyId) {
        // A failed look-up counts like a key that is not trusted. Rows the user wrapped for
        // themselves skip this, and so avoid a refresh.
        auto asking = parts.directory->trustedKey(*row.wrappedBy, *row.wrappedByKeyId);
        const auto trusted = co_await asking;
        if (!trusted || !*trusted) {
            auto refreshing = list->refresh();
            co_await refreshing;
        }
    }

    const std::shared_ptr<NativeMemberKeyring> ring =
        keyring(row, parts.userId, identity, parts.store, parts.directory, list, parts.api, parts.token);
    NativeOpenedShared value = NativeOpenedShared::locked();
    // A key the ring already holds saves the refresh. If the refresh fails or brings no key, the
    // value stays locked.
    std::optional<NativeSharedDocumentKey> key = ring->heldCurrent();
    if (!key) {
        auto refreshing = ring->refresh();
        const auto refreshed = co_await refreshing;
        if (refreshed && *refreshed)
            key = **refreshed;
    }
    if (key) {
        const auto meta = SharedEnvelopes::openMeta(*envelope, key->key, *row.metaAuthorId, row.id, key->generation);
        if (meta)
            value = NativeOpenedShared::opened(*meta);
    }
    // The ring lives only for this row; the identity key pair goes with it.
    ring->letGoOfIdentity();
    co_return value;
}

// A fixed-width pool of row openings: the first rows start at once, each ending one starts the next.
struct Group {
    QList<NativeSharedLibraryRow> rows;
    OpenParts parts;
    std::shared_ptr<const NativeIdentityKeyPair> identity;
    int width = 1;
    // Index of the first row not yet started; those before it have been handed to a child.
    int next = 0;
    // Children started and not yet ended; pump() keeps it at or below width.
    int running = 0;
    bool pumping = false;
    QHash<QString, NativeOpenedShared> results;
    QPromise<void> done;
};

void pump(const std::shared_ptr<Group>& group);

// pump() drops the returned task, so the group is taken by value: this copy keeps it alive while
// the row is being opened.
QCoro::Task<void> child(std::shared_ptr<Group> group, NativeSharedLibraryRow row)
{
    auto opening = openOne(row, group->parts, group->identity);
    NativeOpenedShared value = co_await opening;
    // The result must be stored before the count drops, because pump() may then finish the promise
    // and let openHere() read the results.
    group->results.insert(row.id, std::move(value));
    --group->running;
    pump(group);
}

void pump(const std::shared_ptr<Group>& group)
{
    // A child that ends without waiting comes back here while the loop below runs: the loop goes on.
    if (group->pumping)
        return;
    group->pumping = true;
    while (group->running < group->width && group->next < group->rows.size()) {
        // Counted before the call, since a child that does not wait lowers the count before it
        // returns. With 6 rows and a width of 4, rows 0 to 3 start here, and the first to end
        // starts row 4.
        ++group->running;
        child(group, group->rows[group->next++]);
    }
    group->pumping = false;
    // Reached with nothing running and nothing left only once: by the outermost call if no child
    // waited, otherwise by the child that ends last.
    if (group->running == 0 && group->next >= group->rows.size()) {
        group->done.finish();
    }
}

QCoro::Task<QHash<QString, NativeOpenedShared>> openHere(QList<NativeSharedLibraryRow> rows, OpenParts parts)
{
    QHash<QString, NativeOpenedShared> results;
    QList<NativeSharedLibraryRow> openable;
    for (const NativeSharedLibraryRow& row : rows) {
        if (row.wrappedKey)
            openable.append(row);
        else
            results.insert(row.id, NativeOpenedShared::waiting());
    }
    // Leaving here spares a request for an identity key pair that no row would use.
    if (openable.isEmpty())
        co_return results;

    std::shared_ptr<const NativeIdentityKeyPair> identity = parts.identity;
    if (!identity) {
        // With neither a key pair nor the requests to ask for one, nothing opens.
        NativeIdentityRequests::Result pair = std::unexpected(NativeAnyError(NativeIdentitySessionError::unavailable));
        if (parts.identities) {
            auto asking = parts.identities->identity(parts.userId, parts.account, parts.api, parts.token, parts.store);
            pair = co_await asking;
        }
        // Without the pair every openable row is locked, while the waiting results gathered above
        // are kept.
        if (!pair) {
            for (const NativeSharedLibraryRow& row : std::as_const(openable))
                results.insert(row.id, NativeOpenedShared::locked());
            co_return results;
        }
        identity = std::make_shared<const NativeIdentityKeyPair>(*pair);
    }

    const auto group = std::make_shared<Group>();
    group->rows = openable;
    group->parts = parts;
    group->identity = identity;
    // Ten rows with a concurrency of 4 give 4, two rows give 2. A concurrency of 0 gives 1,
    // because a width of 0 would start no row and the wait below would not end.
    group->width = std::max(1, int(std::min<qsizetype>(openable.size(), parts.concurrency)));
    // The future is taken and the promise started before pump(), which may already finish it when
    // no child has to wait.
    QFuture<void> finished = group->done.future();
    group->done.start();
    pump(group);
    co_await finished;
    for (auto it = group->results.cbegin(); it != group->results.cend(); ++it)
        results.insert(it.key(), it.value());
    co_return results;
}

} // namespace

QCoro::Task<QHash<QString, NativeOpenedShared>> openRows(QList<NativeSharedLibraryRow> rows, OpenParts parts)
{
    QThread* const caller = QThread::currentThread();
    // Read before parts is moved into openHere().
    QThread* const worker = parts.worker;
    const bool hop = worker && worker != caller;
    if (hop)
        co_await QCoro::moveToThread(worker);
    auto opening = openHere(std::move(rows), std::move(parts));
    QHash<QString, NativeOpenedShared> results = co_await opening;
    if (hop)
        co_await QCoro::moveToThread(caller);
    co_return results;
}

} // namespace NativeSharedRows
