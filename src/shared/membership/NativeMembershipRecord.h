#pragma once

#include "automerge/AutomergeDocument.h"
#include "service/NativeSharedMember.h"
#include "shared/engine/NativeMembershipEdit.h"
#include "shared/membership/NativeMembershipPlan.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/model/SharedModelError.h"

#include <QList>
#include <QString>

#include <optional>

// The membership record inside a shared script: planning a reconciliation with the service's member list,
// what leaving removes, and writing an edit. The service decides who is in; the record says who was
// invited by whom, and only the edits below write it. Pure, any thread, except apply (the engine's).
namespace NativeMembershipRecord {

// What brings the record in line with the service's list and the writer's unrecorded invites. Empty unless
// the list holds the writer as a joined root or owner; inviteClaimedTwice when an address is taken twice.
NativeMembershipDraft plan(const std::optional<NativeSharedMembership>& record,
                           const QList<NativeSharedMember>& members, const QString& writer,
                           const QList<NativeUnrecordedInvite>& unrecorded);

// The member's own entry and the invites at its addresses (the recorded one and the listed one).
NativeMembershipRestore leaving(const std::optional<NativeSharedMembership>& record, const QString& userId,
                                const std::optional<QString>& listedEmail);

// Writes the edit into the document's "membership" map. NotAnEmail, NoUserId, MembershipNotAMap, or the
// document's own failure; the caller discards what a failed edit wrote.
SharedResult<void> apply(const NativeMembershipEdit& edit, AutomergeDocument& doc);

} // namespace NativeMembershipRecord
