#pragma once

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <memory>
#include <variant>

class E2EEAccountKey;
class NativeCollaborationAPI;
class NativeSharedLocalStore;
struct NativeIdentityKeyRecord;

// One complete attempt to obtain the writer's identity key pair: fetch the published record and open it,
// or make and publish a new key when there is none or it was sealed under another account key; the local
// copy in the shared store stands in only while the service can't be reached. No state of its own; only
// NativeIdentityRequests calls identity().
namespace NativeIdentitySession {

using Pair = NativeIdentityKeyPair;

// Failures are NativeIdentitySessionError values or a cancellation, unchanged.
QCoro::Task<std::expected<Pair, NativeAnyError>> identity(QString userId, std::shared_ptr<const E2EEAccountKey> account,
                                                          std::shared_ptr<const NativeCollaborationAPI> api,
                                                          QString token, std::shared_ptr<NativeSharedLocalStore> store);

// What opening a record gives besides a failure: the pair, or word that the record belongs to this writer
// but was sealed under an account key this device doesn't hold.
struct SealedElsewhere {
    friend bool operator==(SealedElsewhere, SealedElsewhere) { return true; }
};
using Opened = std::variant<Pair, SealedElsewhere>;

// Opens a record read from the service or the local copy; every failure is `unreadable`. Safe on any
// thread; reads outside input.
std::expected<Opened, NativeIdentitySessionError> open(const NativeIdentityKeyRecord& record, const QString& userId,
                                                       const E2EEAccountKey& account);

// A collaboration call's failure as the session reports it: cancellations unchanged, `writing` telling a
// publish from a fetch.
NativeAnyError mapped(const NativeAnyError& error, bool writing);

// The local copy of the shared store, opened; `offline` when there is none for this user or it was
// sealed elsewhere, `unreadable` when it doesn't open.
QCoro::Task<std::expected<Pair, NativeIdentitySessionError>> openCached(QString userId,
                                                                        std::shared_ptr<const E2EEAccountKey> account,
                                                                        std::shared_ptr<NativeSharedLocalStore> store);

} // namespace NativeIdentitySession
