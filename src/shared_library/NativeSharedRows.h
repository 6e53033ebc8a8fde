#pragma once

#include "shared_keys/NativeWrapMembership.h"
#include "service/NativeSharedLibraryRow.h"
#include "shared/engine/NativeSharedDocumentKey.h"
#include "shared/engine/NativeSharedLocalRecord.h"
#include "shared_library/NativeLibraryTypes.h"
#include "shared_library/NativeOpenedShared.h"
#include "shared/membership/NativeSharedMembership.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeCollaborationAPI;
class NativeIdentityKeyPair;
class NativeIdentityRequests;
class NativeKeyDirectory;
class NativeLibraryMemberList;
class NativeLibraryMemberLists;
class NativeMemberKeyring;
class NativeSharedKeyring;
class NativeSharedLocalStore;
class QThread;

// The library's side of shared rows: opening a batch of rows' sealed titles, each with a short-lived member
// key ring, and the questions such a key ring asks (roles from the member list, the membership the script's
// kept snapshot records, the row, unopenable-wrap reports and rotations from the service).
namespace NativeSharedRows {

// The membership question's answer: a record; an inner none when it is there but cannot be read; an
// outer none when nothing can be said yet.
using MembershipAnswer = std::optional<std::optional<NativeSharedMembership>>;
using MembershipQuestion = std::function<QCoro::Task<std::expected<MembershipAnswer, NativeAnyError>>()>;

// What a batch of rows is opened with.
struct OpenParts {
    QString userId;
    std::shared_ptr<const E2EEAccountKey> account; // only to ask for the identity key pair when it is absent
    std::shared_ptr<NativeSharedLocalStore> store;
    std::shared_ptr<NativeKeyDirectory> directory;
    std::shared_ptr<const NativeCollaborationAPI> api;
    NativeLibraryToken token;
    int concurrency = 4;
    std::shared_ptr<const NativeIdentityKeyPair> identity;
    NativeIdentityRequests* identities = nullptr; // asked when `identity` is absent; none: the rows stay locked
    std::shared_ptr<NativeLibraryMemberLists> memberLists;
    // The thread the rows' work runs on (its event loop must run); none: the caller's.
    QThread* worker = nullptr;
};

// One result per row, never failing: waiting without a wrapped key, locked when the meta does not open.
// At most max(1, concurrency) rows are opened at a time; the caller resumes on its own thread.
QCoro::Task<QHash<QString, NativeOpenedShared>> openRows(QList<NativeSharedLibraryRow> rows, OpenParts parts);

// A new member key ring for the row, holding the identity key pair.
std::shared_ptr<NativeMemberKeyring>
keyring(const NativeSharedLibraryRow& row, const QString& userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
        std::shared_ptr<NativeSharedLocalStore> store, std::shared_ptr<NativeKeyDirectory> directory,
        std::shared_ptr<NativeLibraryMemberList> list, std::shared_ptr<const NativeCollaborationAPI> api,
        NativeLibraryToken token);

// The key ring's membership question over the script's kept snapshot; never fails.
MembershipQuestion recordMembership(std::shared_ptr<NativeSharedLocalStore> store, QString documentId, QString userId,
                                    std::function<std::shared_ptr<NativeMemberKeyring>()> keyring);

// The membership the record's snapshot holds, opened with `key`; none when any check fails.
std::optional<NativeSharedMembership> membership(const NativeSharedLocalRecord& record,
                                                 const NativeSharedDocumentKey& key, const QString& documentId,
                                                 const QString& userId);

// The same membership for the key-wrap runs: the record, or unreadable (nothing can be said now).
QCoro::Task<NativeWrapMembership> wrapMembership(std::shared_ptr<NativeSharedLocalStore> store, QString documentId,
                                                 QString userId, std::shared_ptr<NativeSharedKeyring> keyring);

} // namespace NativeSharedRows
