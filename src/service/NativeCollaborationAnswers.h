#pragma once

#include "service/NativeAccessRequest.h"
#include "service/NativePendingWraps.h"
#include "service/NativeSharedChangesPage.h"
#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedMember.h"
#include "service/NativeSharedNotice.h"
#include "service/NativeSharedSyncError.h"

#include "platform/JSONValue.h"

#include <QList>
#include <QStringList>

#include <expected>
#include <optional>

// What posting one change batch gives: its sequence number, and whether the service had it already.
struct NativePostedChange {
    qint64 seq = 1;
    bool duplicate = false;

    friend bool operator==(const NativePostedChange&, const NativePostedChange&) = default;
};

// The scripts shared with the writer, the account's collaboration status and the ids listed as removed.
struct NativeSharedLibraryListing {
    QList<NativeSharedLibraryRow> rows;
    NativeCollaborationStatus status;
    QStringList removed;

    friend bool operator==(const NativeSharedLibraryListing&, const NativeSharedLibraryListing&) = default;
};

// How each collaboration call reads the JSON object of a successful answer. Every reading failure is
// invalidResponse and nothing partial comes back; only the notice list, the shared-library list and its
// removals leave single unreadable entries out.
namespace NativeCollaborationAnswers {

template<typename T> using Read = std::expected<T, NativeSharedSyncError>;

// {"ok": true}, the JSON boolean only.
Read<void> confirmation(const JSONObject& answer);

Read<QList<NativePendingWraps>> pendingWraps(const JSONObject& answer);
Read<std::optional<NativeSharedSnapshotRow>> snapshot(const JSONObject& answer);
Read<NativeSharedChangesPage> changes(const JSONObject& answer);
Read<NativePostedChange> postedChange(const JSONObject& answer);
Read<NativeRotationHistory> rotationHistory(const JSONObject& answer);

Read<NativeSharedLibraryRow> sharedRow(const JSONObject& answer);
// The row of the script just shared; another id than the one sent is no answer to this share.
Read<NativeSharedLibraryRow> sharedScript(const JSONObject& answer, const QString& documentId);
Read<std::optional<NativeIdentityKeyRecord>> identityKey(const JSONObject& answer);
// The answer itself as a record, else its "identityKey".
Read<NativeIdentityKeyRecord> writtenIdentityKey(const JSONObject& answer);
Read<QList<NativeSharedMember>> members(const JSONObject& answer);
// An invite succeeds with any object; the member list comes back only when it reads.
std::optional<QList<NativeSharedMember>> invitedMembers(const JSONObject& answer);

Read<NativeSharedLibraryListing> sharedLibrary(const JSONObject& answer);
Read<QList<NativeSharedNotice>> notices(const JSONObject& answer);
Read<qint64> marked(const JSONObject& answer);
Read<QList<NativeAccessRequest>> accessRequests(const JSONObject& answer);

} // namespace NativeCollaborationAnswers
