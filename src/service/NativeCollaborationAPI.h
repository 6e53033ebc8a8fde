#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeCollaborationAnswers.h"
#include "service/NativeSharedUploads.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// What a collaboration call gives: its result, or the error its caller sees. Service failures are
// NativeSharedSyncError values; a cancellation, a body that can't be written, or a failed token provider
// arrive unchanged.
template<typename T> using NativeCollaborationResult = std::expected<T, NativeAnyError>;

// The collaboration calls, as the shared-script features hold them: the service client implements them,
// tests substitute their own. Each call is sent with the writer's session token, its last argument.
class NativeCollaborationAPI {
public:
    template<typename T> using Task = QCoro::Task<NativeCollaborationResult<T>>;

    virtual ~NativeCollaborationAPI() = default;

    // A shared script's row, its first share, the identity key and the member list.
    virtual Task<NativeSharedLibraryRow> sharedRow(QString documentId, QString token) const = 0;
    virtual Task<NativeSharedLibraryRow> share(NativeFirstShareUpload upload, QString token) const = 0;
    virtual Task<std::optional<NativeIdentityKeyRecord>> identityKey(QString token) const = 0;
    virtual Task<NativeIdentityKeyRecord> writeIdentityKey(NativeIdentityKeyUpload upload, QByteArray method,
                                                           QString token) const = 0;
    virtual Task<QList<NativeSharedMember>> members(QString documentId, QString token) const = 0;
    virtual Task<std::optional<QList<NativeSharedMember>>> invite(QString documentId, QStringList emails,
                                                                  NativeInviteRole role, QString token) const = 0;
    virtual Task<void> cancelInvite(QString documentId, QString email, QString token) const = 0;
    virtual Task<void> changeRole(QString documentId, QString userId, NativeInviteRole role, QString token) const = 0;
    virtual Task<void> removeMember(QString documentId, QString userId, QString token) const = 0;
    virtual Task<void> transferRoot(QString documentId, QString userId, QString token) const = 0;

    // Key wraps, the snapshot and change log, the sealed title record and key rotation.
    virtual Task<QList<NativePendingWraps>> pendingWraps(QString token) const = 0;
    virtual Task<void> putWraps(QString documentId, qint64 generation, QList<NativeWrapUpload> wraps,
                                QString token) const = 0;
    virtual Task<void> reportUnopenableWrap(QString documentId, QString wrappedKey, QString token) const = 0;
    virtual Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString documentId, QString token) const = 0;
    virtual Task<NativeSharedChangesPage> changes(QString documentId, qint64 after, QString token) const = 0;
    virtual Task<NativePostedChange> postChange(QString documentId, NativeSharedChangeUpload upload,
                                                QString token) const = 0;
    virtual Task<void> putSnapshot(QString documentId, NativeSharedSnapshotUpload upload, QString token) const = 0;
    virtual Task<void> putMeta(QString documentId, qint64 generation, QString metaCt, QString token) const = 0;
    virtual Task<void> rotate(QString documentId, NativeRotationUpload upload, QString token) const = 0;
    virtual Task<NativeRotationHistory> rotationHistory(QString documentId, QString token) const = 0;

    // Notices, the shared-with-you list, access requests and the trash.
    virtual Task<QList<NativeSharedNotice>> notices(QString token) const = 0;
    virtual Task<qint64> markNoticesRead(QStringList ids, QString token) const = 0;
    virtual Task<NativeSharedLibraryListing> sharedLibraryWithRemovals(QString token) const = 0;
    virtual Task<QList<NativeAccessRequest>> accessRequests(QString documentId, QString token) const = 0;
    virtual Task<void> resolveAccessRequest(QString documentId, QString requestId, bool approve,
                                            QString token) const = 0;
    virtual Task<void> setTrashed(QString documentId, bool trashed, QString token) const = 0;
};
