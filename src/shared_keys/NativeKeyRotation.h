#pragma once

#include "crypto/shared/SharedEnvelopes.h"
#include "errors/NativeAnyError.h"
#include "service/NativeSharedMember.h"
#include "shared/engine/NativePreparedRotation.h"
#include "shared/engine/NativeRotationResult.h"
#include "shared/membership/NativeSharedMembership.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeIdentityKeyPair;
class NativeKeyDirectory;
class NativeSharedDocumentEngine;
class NativeSharedLocalStore;
struct NativePendingWrap;
struct QuirewellStats;
class ScreenplayElement;

// What a key rotation needs from the keys side: a fresh key of the next generation, that key sealed to
// the rotating member and every member the wrap decision allows, the members left waiting, the rotation
// note sealed under the old key, and the sealing of the script's shared meta under the new key. Keeps no
// state.
namespace NativeKeyRotation {

template<typename T> using Result = std::expected<T, NativeAnyError>;

using MembersFetch = std::function<QCoro::Task<Result<QList<NativeSharedMember>>>()>;
// The new key's 48 bytes: 16 of id, then 32 of key.
using KeyMaker = std::function<QByteArray()>;
// The page and word counts of a script's elements (the layout's measure in the application).
using Counting = std::function<QuirewellStats(const QList<ScreenplayElement>&)>;

// The engine's side of a preparation, each read made on the engine's thread.
struct Script {
    // The membership record; none when the engine can't read its document now or it holds none.
    std::function<QCoro::Task<Result<std::optional<NativeSharedMembership>>>()> membership;
    // The shared meta (title, pages at least 1, words); none when the script can't be read.
    std::function<QCoro::Task<Result<std::optional<SharedMeta>>>()> meta;
};

// 48 fresh random bytes on each call.
QByteArray freshKey();

// The engine's reads for a preparation.
Script scriptOf(std::shared_ptr<NativeSharedDocumentEngine> engine, Counting count);

// Has the engine rotate with the preparation below; its outcome.
QCoro::Task<NativeRotationResult> rotate(std::shared_ptr<NativeSharedDocumentEngine> engine, QString documentId,
                                         QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                                         std::shared_ptr<NativeKeyDirectory> directory, MembersFetch members,
                                         std::shared_ptr<NativeSharedLocalStore> inviteSeals, Counting count,
                                         KeyMaker createKey = freshKey);

// The preparation step the engine calls with the next generation and its current key.
NativeRotationPreparing preparing(Script script, QString documentId, QString userId,
                                  std::shared_ptr<const NativeIdentityKeyPair> identity,
                                  std::shared_ptr<NativeKeyDirectory> directory, MembersFetch members,
                                  std::shared_ptr<NativeSharedLocalStore> inviteSeals, KeyMaker createKey = freshKey);

// The wrap candidates: joined members other than the rotating user who list an identity key.
QList<NativePendingWrap> pending(const QList<NativeSharedMember>& members, const QString& userId);

// The recorded members a rotation note names: well-formed user ids with a known role and recorder.
QStringList namedMembers(const std::optional<NativeSharedMembership>& membership);

} // namespace NativeKeyRotation
