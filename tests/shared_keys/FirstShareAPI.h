/*
 * Answers the first share from a script, with no network behind it. A test fills answers, runs the
 * share, then reads uploads and tokens; share() records its arguments before it picks an answer,
 * so refused attempts are recorded as well. With nothing scripted it succeeds with a row built
 * from the upload. The remaining calls resolve to an error value and leave no trace in the
 * recorded lists, so a list size counts share() calls alone.
 */
#pragma once

#include "service/NativeCollaborationAPI.h"
#include "service/NativeSharedSyncError.h"

#include <QList>

#include <deque>

// The collaboration calls with only the first share answered: each upload is kept, and the scripted
// answers are given in order (a row made from the upload once they run out). Every other call is refused.
class FirstShareAPI final : public NativeCollaborationAPI {
public:
    // Answers are used up first in, first out: with one error queued, the first call fails with it
    // and a second call succeeds with the built row. The parameters are taken by value, so the
    // coroutine frame owns them for as long as it runs.
    Task<NativeSharedLibraryRow> share(NativeFirstShareUpload upload, QString token) const override
    {
        // Both lists grow on each call, so uploads[i] was sent with tokens[i].
        uploads.append(upload);
        tokens.append(token);
        if (!answers.empty()) {
            // Copied out before pop_front(), which destroys the element that front() refers to.
            // The copy may hold a row or an error; both go back to the caller unchanged.
            NativeCollaborationResult<NativeSharedLibraryRow> answer = answers.front();
            answers.pop_front();
            co_return answer;
        }
        // Fields not set here keep their defaults, so a test that needs others, such as wrappedBy,
        // has to script its own answer.
        NativeSharedLibraryRow row;
        row.id = upload.documentId;
        row.role = NativeSharedRole::root;
        row.generation = 1;
        row.wrappedKey = upload.wrappedKey;
        co_return row;
    }

    Task<NativeSharedLibraryRow> sharedRow(QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    // The error sits in the outer result, not in the optional: the caller sees a failed call,
    // which differs from a successful one that found no record. The same holds for the other calls
    // that yield an optional, a list or a count.
    Task<std::optional<NativeIdentityKeyRecord>> identityKey(QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<NativeIdentityKeyRecord> writeIdentityKey(NativeIdentityKeyUpload, QByteArray, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<QList<NativeSharedMember>> members(QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<std::optional<QList<NativeSharedMember>>> invite(QString, QStringList, NativeInviteRole,
                                                          QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> cancelInvite(QString, QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> changeRole(QString, QString, NativeInviteRole, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> removeMember(QString, QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> transferRoot(QString, QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<QList<NativePendingWraps>> pendingWraps(QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> putWraps(QString, qint64, QList<NativeWrapUpload>, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> reportUnopenableWrap(QString, QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<NativeSharedChangesPage> changes(QString, qint64, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> putMeta(QString, qint64, QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> rotate(QString, NativeRotationUpload, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<NativeRotationHistory> rotationHistory(QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<QList<NativeSharedNotice>> notices(QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<qint64> markNoticesRead(QStringList, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<NativeSharedLibraryListing> sharedLibraryWithRemovals(QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<QList<NativeAccessRequest>> accessRequests(QString, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> resolveAccessRequest(QString, QString, bool, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    Task<void> setTrashed(QString, bool, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }

    // Mutable because the overridden calls are const yet have to record. Nothing locks these
    // members, so share() and the test's own reads must not run at the same time on different
    // threads.
    mutable QList<NativeFirstShareUpload> uploads;
    mutable QList<QString> tokens;
    // Filled by the test before the share runs. An entry serves one share() call, whether it holds
    // a row or an error; an empty queue selects the built row.
    mutable std::deque<NativeCollaborationResult<NativeSharedLibraryRow>> answers;
};
