#pragma once

#include "automerge/AutomergeDocument.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/model/SharedModelError.h"

// The "membership" map of a shared script's root: reading it, and the low-level writes the membership
// record makes. Only the shape is checked here; who may do what is the record's business.
namespace NativeSharedScriptModel {

// Nothing when the document holds no membership map.
SharedResult<std::optional<NativeSharedMembership>> membership(const AutomergeDocument& doc);
// The "members" or "invites" map, made (with the membership map) when missing; MembershipNotAMap when
// "membership" holds something else than a map or null.
SharedResult<AutomergeObjectId> membershipMap(AutomergeDocument& doc, const QString& key);
SharedResult<std::optional<AutomergeObjectId>> existingMap(const AutomergeDocument& doc, const QString& key);
// Writes the role of an existing member, only when it differs.
SharedResult<void> setMemberRole(AutomergeDocument& doc, const QString& userId, NativeSharedMembership::Role role);
SharedResult<void> forgetMember(AutomergeDocument& doc, const QString& userId);
SharedResult<void> forgetInvite(AutomergeDocument& doc, const QString& email);

} // namespace NativeSharedScriptModel
