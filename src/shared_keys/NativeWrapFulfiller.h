#pragma once

#include "crypto/E2EEError.h"
#include "shared_keys/NativeWrapDecision.h"
#include "shared_keys/NativeWrapMembership.h"
#include "shared_keys/NativeWrapRun.h"
#include "service/NativeCollaborationAPI.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeIdentityKeyPair;
class NativeKeyDirectory;
class NativeMemberKeyring;
class NativeSharedLocalStore;
class NativeWrapHoldLog;

// Serves the members who wait for a shared script's key: fetches what the service lists as waiting,
// decides for each member whether the current key may be sealed to the identity key listed for them
// (checked against the script's membership record and the key directory) or must be held back, seals
// the key into a member key box for each approved member, and uploads one request per script. Keeps
// nothing between runs; a run never fails, its counts say what went wrong.
namespace NativeWrapFulfiller {

// The script's key ring; null when the caller holds none for it or could not make one.
using KeyringFor = std::function<QCoro::Task<std::shared_ptr<NativeMemberKeyring>>(QString documentId)>;
using MembershipFor = std::function<QCoro::Task<NativeCollaborationResult<NativeWrapMembership>>(QString documentId)>;
using TokenProvider = std::function<QCoro::Task<NativeCollaborationResult<QString>>()>;

// One run over every script the service lists; its held wraps go to `holdLog` while it lives (none, or
// gone by the run's end: not reported).
QCoro::Task<NativeWrapRun> run(QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                               std::shared_ptr<NativeKeyDirectory> directory, KeyringFor keyringFor,
                               MembershipFor membershipFor, std::shared_ptr<NativeSharedLocalStore> inviteSeals,
                               std::shared_ptr<const NativeCollaborationAPI> api, TokenProvider token,
                               std::weak_ptr<NativeWrapHoldLog> holdLog);

// The verdict on one script's waiting members; a membership of none means the script holds no record.
// Key rotation asks the same question of the members it wraps a new key to.
QCoro::Task<NativeWrapDecision> decideWraps(QList<NativePendingWrap> pending,
                                            std::optional<NativeSharedMembership> membership, QString documentId,
                                            QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                                            std::shared_ptr<NativeKeyDirectory> directory,
                                            std::shared_ptr<NativeSharedLocalStore> inviteSeals);

// One member key box of the script's 48-byte key (id, then key) for a recipient, sealed by `sender` for
// the document and generation: 160 bytes.
std::expected<QByteArray, E2EEError> box(QByteArrayView keyBytes, QByteArrayView recipient,
                                         const QString& recipientUserId, const NativeIdentityKeyPair& sender,
                                         const QString& senderUserId, const QString& documentId, qint64 generation);

} // namespace NativeWrapFulfiller
