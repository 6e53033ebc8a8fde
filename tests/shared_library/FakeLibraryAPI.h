/*
 * Stands in for the collaboration service in tests: a call is recorded, may wait at a gate, and
 * then answers with whatever the test has put in the matching field. The fields are mutable
 * because the interface's methods are const, while the tests change answers and read counts
 * through the same object. Calls outside the library's needs answer with refuse(). Since recording
 * comes before the gate, a test can wait for a counter to move, act while the call is held, and
 * then open the gate.
 */
#pragma once

#include "service/NativeCollaborationAPI.h"
#include "service/NativeSharedSyncError.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

// A gate a fake call waits at until the test opens it.
struct TestGate {
    // Shared ownership lets a gate be copied, which a bare QPromise does not allow; copies open
    // together.
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    TestGate() { promise->start(); }
    // The futures handed out share one state, so a single open() releases the calls waiting at
    // this gate, and a call that reaches it later passes straight through.
    QFuture<void> future() const { return promise->future(); }
    void open() { promise->finish(); }
};

// The calls of the shared-with-you library with answers a test sets and counts; every other call is
// refused. An answer may wait at a gate, so a test can act while the call is in flight.
class FakeLibraryAPI final : public NativeCollaborationAPI {
public:
    template<typename T> using Result = NativeCollaborationResult<T>;

    mutable Result<NativeSharedLibraryListing> listing = NativeSharedLibraryListing{{}, {true}, {}};
    mutable Result<QList<NativeSharedNotice>> noticeList = QList<NativeSharedNotice>{};
    // Keyed by document id. A document with no entry is refused, so a test has to insert even an
    // empty list to get a successful answer.
    mutable QHash<QString, Result<QList<NativeAccessRequest>>> requests;
    mutable Result<void> resolveAnswer = {};
    mutable Result<void> trashAnswer = {};
    mutable QHash<QString, Result<NativeSharedLibraryRow>> rows;
    // An unset gate lets the call answer without waiting. Resetting it affects later calls, not
    // one that is already held.
    mutable std::optional<QFuture<void>> listingGate;
    mutable std::optional<QFuture<void>> noticesGate;
    mutable std::optional<QFuture<void>> requestsGate;

    // Calls this fake does not answer go here when set.
    std::shared_ptr<const NativeCollaborationAPI> real;
    mutable QHash<QString, Result<QList<NativeSharedMember>>> memberLists;
    mutable std::optional<QFuture<void>> membersGate;
    mutable int memberCalls = 0;
    mutable int membersInFlight = 0;
    // The highest number of member calls held at the same moment. It does not fall when they end,
    // so a test can check a limit on parallel fetches after the work is done.
    mutable int maxMembersInFlight = 0;

    mutable int listings = 0;
    mutable int noticeCalls = 0;
    mutable QList<QStringList> marked;
    mutable QStringList requestCalls;
    mutable QList<std::tuple<QString, QString, bool>> resolved;
    mutable QList<std::pair<QString, bool>> trashCalls;
    mutable QStringList rowCalls;

    // The answer is read after the gate, so a held call returns what listing holds when it
    // resumes, not what it held when the call began.
    Task<NativeSharedLibraryListing> sharedLibraryWithRemovals(QString) const override
    {
        ++listings;
        if (listingGate) {
            // The future is copied into the coroutine, so the test may reset listingGate while
            // this call is suspended at it.
            QFuture<void> gate = *listingGate;
            co_await gate;
        }
        auto answer = listing; // a copy: the member stays for the next call
        co_return answer;
    }
    Task<QList<NativeSharedNotice>> notices(QString) const override
    {
        ++noticeCalls;
        if (noticesGate) {
            QFuture<void> gate = *noticesGate;
            co_await gate;
        }
        auto answer = noticeList;
        co_return answer;
    }
    // Counts the call, waits and then reads the answer, in the same order as the listing call.
    Task<qint64> markNoticesRead(QStringList ids, QString) const override
    {
        marked.append(ids);
        // Reports as many notices marked as ids were passed, repeated ids included, without
        // looking at noticeList.
        co_return qint64(ids.size());
    }
    Task<QList<NativeAccessRequest>> accessRequests(QString documentId, QString) const override
    {
        requestCalls.append(documentId);
        if (requestsGate) {
            QFuture<void> gate = *requestsGate;
            co_await gate;
        }
        // The lookup happens after the gate too, so a test can replace the entry for a document
        // while its request is held.
        auto answer = requests.value(documentId, refuse());
        co_return answer;
    }
    Task<void> resolveAccessRequest(QString documentId, QString requestId, bool approve, QString) const override
    {
        // The answer is recorded even when resolveAnswer is a failure, so an entry here means the
        // call was made, not that it succeeded.
        resolved.append({documentId, requestId, approve});
        auto answer = resolveAnswer;
        co_return answer;
    }
    Task<void> setTrashed(QString documentId, bool trashed, QString) const override
    {
        // Recorded before the answer is chosen, so failed calls appear here as well.
        trashCalls.append({documentId, trashed});
        auto answer = trashAnswer;
        co_return answer;
    }
    Task<NativeSharedLibraryRow> sharedRow(QString documentId, QString) const override
    {
        rowCalls.append(documentId);
        auto answer = rows.value(documentId, refuse());
        co_return answer;
    }

    // The unexpected value converts to a result of whatever type a method returns, so one helper
    // serves them all and can also be stored as a test's answer.
    static std::unexpected<NativeAnyError> refuse()
    {
        return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }
    static std::unexpected<NativeAnyError> notAMember()
    {
        return std::unexpected(NativeAnyError(NativeSharedSyncError::refused(NativeCollaborationCode::notAMember, {})));
    }

    // Refused.
    Task<NativeSharedLibraryRow> share(NativeFirstShareUpload, QString) const override { co_return refuse(); }
    // Passed on to the real API when one is set, and refused otherwise. It keeps no count of its
    // own.
    Task<std::optional<NativeIdentityKeyRecord>> identityKey(QString token) const override
    {
        if (!real)
            co_return refuse();
        auto asking = real->identityKey(token);
        co_return co_await asking;
    }
    Task<NativeIdentityKeyRecord> writeIdentityKey(NativeIdentityKeyUpload, QByteArray, QString) const override
    {
        co_return refuse();
    }
    Task<QList<NativeSharedMember>> members(QString documentId, QString) const override
    {
        ++memberCalls;
        // Counts this call in before comparing: with one call already held, membersInFlight goes
        // from 1 to 2 and the maximum becomes 2. Both steps must come before the gate, or calls
        // waiting there would not be seen as overlapping.
        maxMembersInFlight = std::max(maxMembersInFlight, ++membersInFlight);
        if (membersGate) {
            QFuture<void> gate = *membersGate;
            co_await gate;
        }
        // Leaves the count once the gate has let the call through, so calls held together are
        // counted together.
        --membersInFlight;
        auto answer = memberLists.value(documentId, refuse());
        co_return answer;
    }
    Task<std::optional<QList<NativeSharedMember>>> invite(QString, QStringList, NativeInviteRole,
                                                          QString) const override
    {
        co_return refuse();
    }
    Task<void> cancelInvite(QString, QString, QString) const override { co_return refuse(); }
    Task<void> changeRole(QString, QString, NativeInviteRole, QString) const override { co_return refuse(); }
    Task<void> removeMember(QString, QString, QString) const override { co_return refuse(); }
    Task<void> transferRoot(QString, QString, QString) const override { co_return refuse(); }
    Task<QList<NativePendingWraps>> pendingWraps(QString) const override { co_return refuse(); }
    Task<void> putWraps(QString, qint64, QList<NativeWrapUpload>, QString) const override { co_return refuse(); }
    Task<void> reportUnopenableWrap(QString, QString, QString) const override { co_return refuse(); }
    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString, QString) const override { co_return refuse(); }
    Task<NativeSharedChangesPage> changes(QString, qint64, QString) const override { co_return refuse(); }
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload, QString) const override
    {
        co_return refuse();
    }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload, QString) const override { co_return refuse(); }
    Task<void> putMeta(QString, qint64, QString, QString) const override { co_return refuse(); }
    Task<void> rotate(QString, NativeRotationUpload, QString) const override { co_return refuse(); }
    Task<NativeRotationHistory> rotationHistory(QString, QString) const override { co_return refuse(); }
};
