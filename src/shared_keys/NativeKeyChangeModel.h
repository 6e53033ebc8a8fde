#pragma once

#include "shared_keys/NativeMemberKeyStates.h"
#include "shared_keys/NativeVerifyTarget.h"
#include "service/NativeSharedMember.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class NativeKeyDirectory;

// Which members of a script have joined, whose key was reset and whose key the writer verified, and
// which member a verification page is for. User ids compare code unit by code unit.
namespace NativeKeyChangeModel {

// Every joined member's user id, the writer's own included; invitations are not members yet.
QSet<QString> joinedMembers(const QList<NativeSharedMember>& members);

// The first joined entry of that user, when it lists an identity key; a later entry of the same user is
// never looked at.
std::optional<NativeVerifyTarget> verifyTarget(const QList<NativeSharedMember>& members, const QString& userId);

// Never fails: any failed read of the directory gives NativeMemberKeyStates::none(), never part of an answer.
// Reads the directory one member after the other.
QCoro::Task<NativeMemberKeyStates> memberKeyStates(QList<NativeSharedMember> members, QString userId,
                                                   std::shared_ptr<NativeKeyDirectory> directory);

} // namespace NativeKeyChangeModel
