/*
 * Keeps the membership record inside a shared document in step with the member list of the
 * service. plan() compares the two without writing and returns a draft; claimed() then drops the
 * new members whose claim to an invite is refused; apply() writes the resulting plan, or another
 * single edit, into the document. Since time may pass between planning and writing, reconcile()
 * reads the record again and repeats the checks on new members. leaving() must run before a leave
 * is applied, because it copies the entries that a restore would put back.
 */
#include "shared/membership/NativeMembershipRecord.h"

#include "platform/TextNormalization.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/SharedAutomergeValues.h"

#include <QSet>

#include <algorithm>

namespace NativeMembershipRecord {

namespace {

using Role = NativeSharedMembership::Role;
using Entry = NativeSharedMembership::Entry;
using SharedAutomergeValues::lift;

// Addresses are compared and used as keys in this form only. An empty result means the text is no
// usable address, and callers test for that.
QString N(const QString& text)
{
    return NativeSharedMembership::normalizedEmail(text);
}

SharedModelError modelError(NativeSharedScriptModelError::Kind kind)
{
    return SharedModelError(NativeSharedScriptModelError{kind, {}});
}

// The record knows no root, so every invite role other than editor is recorded as owner.
Role roleOf(NativeInviteRole role)
{
    return role == NativeInviteRole::editor ? Role::Editor : Role::Owner;
}

void addOnce(QStringList& list, const QString& value)
{
    if (!list.contains(value))
        list.append(value);
}

// An entry written whole: a new map at the key, then its fields in order.
SharedResult<void> writeEntry(AutomergeDocument& doc, const QString& sub, const QString& key,
                              const QList<std::pair<QString, QString>>& fields)
{
    auto map = NativeSharedScriptModel::membershipMap(doc, sub);
    if (!map)
        return std::unexpected(map.error());
    // Puts a fresh map at the key, so an entry already there is replaced and fields the caller
    // does not list do not carry over.
    auto entry = doc.putObject(*map, key, AutomergeObjectType::Map);
    if (!entry)
        return std::unexpected(SharedModelError(entry.error()));
    for (const auto& [name, value] : fields)
        if (auto put = doc.put(*entry, name, value); !put)
            return std::unexpected(SharedModelError(put.error()));
    return {};
}

SharedResult<void> inviteWrite(AutomergeDocument& doc, const QString& address, const QString& by, const QString& role)
{
    const QString key = N(address);
    if (key.isEmpty())
        return std::unexpected(modelError(NativeSharedScriptModelError::Kind::NotAnEmail));
    return writeEntry(doc, QStringLiteral("invites"), key,
                      {{QStringLiteral("by"), by}, {QStringLiteral("role"), role}});
}

// The address is optional, but one that is given must normalise, otherwise nothing is written. The
// recorder's id is stored as it comes.
SharedResult<void> memberWrite(AutomergeDocument& doc, const QString& userId, const std::optional<QString>& address,
                               const QString& by, const QString& role)
{
    if (userId.isEmpty())
        return std::unexpected(modelError(NativeSharedScriptModelError::Kind::NoUserId));
    QList<std::pair<QString, QString>> fields{{QStringLiteral("by"), by}};
    if (address) {
        const QString email = N(*address);
        if (email.isEmpty())
            return std::unexpected(modelError(NativeSharedScriptModelError::Kind::NotAnEmail));
        fields.append({QStringLiteral("email"), email});
    }
    fields.append({QStringLiteral("role"), role});
    return writeEntry(doc, QStringLiteral("members"), userId, fields);
}

// Deleting an invite of an address that does not normalise does nothing.
SharedResult<void> deleteInvite(AutomergeDocument& doc, const QString& address)
{
    if (N(address).isEmpty())
        return {};
    return NativeSharedScriptModel::forgetInvite(doc, address);
}

// The keys of a record's map in ascending code-point order.
QStringList sortedKeys(const QMap<QString, Entry>& map)
{
    QStringList keys = map.keys();
    NativeSharedMembership::sort(keys);
    return keys;
}

// Invites are written first and deletions come last. Each step stops at the first error and leaves
// earlier writes in the document.
SharedResult<void> reconcile(const NativeMembershipPlan& plan, AutomergeDocument& doc)
{
    auto read = NativeSharedScriptModel::membership(doc);
    if (!read)
        return std::unexpected(read.error());
    // This copy predates every write below, so the checks on new members do not see the invites
    // just written or one another's entries.
    const std::optional<NativeSharedMembership>& R = *read;
    for (const NativeUnrecordedInvite& invite : plan.invites)
        if (auto written = inviteWrite(doc, invite.email, plan.by, Vocabulary::text(roleOf(invite.role))); !written)
            return written;
    for (const NativeMembershipPlan::Conversion& conversion : plan.members) {
        // Each new member is checked against the record as this edit found it.
        if (!R || R->members.contains(conversion.userId) || R->memberHoldsEmail(conversion.email))
            continue;
        // The invite may have changed since the plan was made: it must still be recorded, by
        // someone the record still names as a member. If its recorder has been removed meanwhile,
        // the new member is passed over.
        if (conversion.fromRecordedInvite) {
            const auto by = R->inviteRecordedBy(conversion.email);
            if (!by || !R->namesMember(*by))
                continue;
        }
        if (auto written =
                memberWrite(doc, conversion.userId, conversion.email, plan.by, Vocabulary::text(conversion.role));
            !written)
            return written;
    }
    for (const NativeMembershipPlan::RoleChange& change : plan.roles)
        if (auto written = NativeSharedScriptModel::setMemberRole(doc, change.userId, change.role); !written)
            return written;
    for (const QString& userId : plan.forgetMembers)
        if (auto written = NativeSharedScriptModel::forgetMember(doc, userId); !written)
            return written;
    for (const QString& address : plan.forgetInvites)
        if (auto written = deleteInvite(doc, address); !written)
            return written;
    return {};
}

// Puts back only what is still absent: an entry written since the leave wins over the saved one.
SharedResult<void> restore(const NativeMembershipRestore& value, AutomergeDocument& doc)
{
    auto read = NativeSharedScriptModel::membership(doc);
    if (!read)
        return std::unexpected(read.error());
    const std::optional<NativeSharedMembership>& R = *read;
    // Looser than well-formed: a recorder in another form still comes back as it was.
    const auto restorable = [](const Entry& entry) { return entry.role != Role::Other && !entry.by.isEmpty(); };
    if (value.member && !(R && R->members.contains(value.userId)) && restorable(*value.member))
        if (auto written =
                memberWrite(doc, value.userId, value.member->email, value.member->by, value.member->role.text());
            !written)
            return written;
    // Sorted keys make the order of writes the same for the same saved invites.
    for (const QString& key : sortedKeys(value.invites)) {
        const Entry& entry = value.invites[key];
        if ((R && R->invites.contains(key)) || !restorable(entry))
            continue;
        if (auto written = inviteWrite(doc, key, entry.by, entry.role.text()); !written)
            return written;
    }
    return {};
}

} // namespace

// Makes the draft in stages: corrected roles, candidate invites, a verdict for each candidate,
// then entries the service no longer lists. The document is not touched.
NativeMembershipDraft plan(const std::optional<NativeSharedMembership>& record,
                           const QList<NativeSharedMember>& members, const QString& writer,
                           const QList<NativeUnrecordedInvite>& unrecorded)
{
    NativeMembershipDraft draft;
    draft.by = writer;
    QList<const NativeJoinedMember*> joined;
    for (const NativeSharedMember& member : members)
        if (const NativeJoinedMember* one = member.joined())
            joined.append(one);
    const auto self =
        std::find_if(joined.cbegin(), joined.cend(), [&](const NativeJoinedMember* m) { return m->userId == writer; });
    // Only a joined member above editor may reconcile; for anybody else the draft stays empty
    // apart from its writer.
    if (self == joined.cend() || (*self)->role == NativeSharedRole::editor)
        return draft;

    // Joined members and open invites both count as listed addresses, while pending holds the open
    // invites alone. The first decides which recorded invites may stay, the second which sent
    // invites are still worth recording.
    QSet<QString> listedIds, listedAddresses, pending;
    for (const NativeSharedMember& member : members) {
        if (const NativeJoinedMember* one = member.joined()) {
            listedIds.insert(one->userId);
            if (const QString a = N(one->email); !a.isEmpty())
                listedAddresses.insert(a);
        } else if (const NativePendingInvite* invite = member.invited()) {
            if (const QString a = N(invite->email); !a.isEmpty()) {
                listedAddresses.insert(a);
                pending.insert(a);
            }
        }
    }
    const NativeSharedMembership none;
    const NativeSharedMembership& R = record ? *record : none;

    if (record) {
        for (const NativeJoinedMember* member : std::as_const(joined)) {
            if (!R.namesMember(member->userId))
                continue;
            // Root and owner both map to Owner, so handing over the root role between two owners
            // changes nothing here.
            const Role wanted = member->role == NativeSharedRole::editor ? Role::Editor : Role::Owner;
            if (R.members.value(member->userId).role != wanted)
                draft.roles.append({member->userId, wanted});
        }
    }

    struct Candidate {
        QString address;
        Role role;
        // Set for an invite the writer sent but the record lacks, empty for a recorded one. It
        // decides whether the candidate may be written as an invite or has an entry to delete.
        std::optional<NativeInviteRole> sent;
    };
    QList<Candidate> candidates;
    QSet<QString> taken;
    if (record) {
        for (const QString& key : sortedKeys(R.invites)) {
            const Entry& entry = R.invites[key];
            if (!entry.isWellFormed())
                continue;
            const auto by = R.inviteRecordedBy(key);
            // An invite counts only while its recorder is a member by the record's own account;
            // others are left to the clean-up further down.
            if (!by || !R.namesMember(*by))
                continue;
            candidates.append({key, entry.role.value(), std::nullopt});
            taken.insert(key);
        }
    }
    for (const NativeUnrecordedInvite& invite : unrecorded) {
        const QString a = N(invite.email);
        // A recorded, well-formed invite takes precedence over a sent one for the same address,
        // even if its recorder is no longer a member. Of two sent invites for one address the
        // first is used.
        if (a.isEmpty() || taken.contains(a) || (R.invites.contains(a) && R.invites.value(a).isWellFormed()))
            continue;
        candidates.append({a, roleOf(invite.role), invite.role});
        taken.insert(a);
    }

    // Claimants are joined members with this address whom the record does not name yet. The
    // address is held when a recorded member has it, either in the record or in the service's
    // list.
    const auto claimantsAndHeld = [&](const QString& address) {
        QList<const NativeJoinedMember*> claimants;
        bool held = record && R.memberHoldsEmail(address);
        for (const NativeJoinedMember* member : std::as_const(joined)) {
            if (N(member->email) != address)
                continue;
            if (record && R.namesMember(member->userId))
                held = true;
            else
                claimants.append(member);
        }
        return std::pair{claimants, held};
    };

    bool claimedTwice = false;
    for (const Candidate& candidate : std::as_const(candidates)) {
        const auto [claimants, held] = claimantsAndHeld(candidate.address);
        // One invite can admit one person. Two new members with the same address, or one new
        // member beside a recorded holder, are a conflict: nobody is added and the invite stays
        // for now.
        if (claimants.size() >= 2 || (held && claimants.size() == 1)) {
            claimedTwice = true;
        } else if (held) {
            // The address belongs to a recorded member already.
            if (!candidate.sent)
                addOnce(draft.forgetInvites, candidate.address);
        } else if (claimants.isEmpty()) {
            // Nobody has joined with this address yet. A sent invite is recorded only while the
            // service still lists it as pending, so a withdrawn one is not written.
            if (candidate.sent && pending.contains(candidate.address))
                draft.invites.append({candidate.address, *candidate.sent});
        } else {
            const NativeJoinedMember* claimant = claimants.first();
            // The lower of the two roles is given: an owner invite taken up by a listed editor
            // gives Editor, and an editor invite gives Editor even if the service lists an owner.
            const Role given = claimant->role == NativeSharedRole::editor && candidate.role == Role::Owner
                ? Role::Editor
                : candidate.role;
            draft.members.append({claimant->userId, given, candidate.address, !candidate.sent});
            if (!candidate.sent)
                addOnce(draft.forgetInvites, candidate.address);
        }
    }

    if (record) {
        const QStringList inviteKeys = sortedKeys(R.invites);
        for (const QString& key : inviteKeys) {
            // What remains are well-formed invites whose recorder is not a recognised member. They
            // admit nobody, but can go once a recorded member holds the address and no new member
            // claims it.
            if (taken.contains(key) || !R.invites[key].isWellFormed())
                continue;
            const auto [claimants, held] = claimantsAndHeld(key);
            if (held && claimants.isEmpty())
                addOnce(draft.forgetInvites, key);
        }
        // With a root in the list, every recorded member missing from it is forgotten. Without
        // one, an entry whose `by` equals its own key is kept: if A recorded A and A recorded B,
        // and neither is listed, only B goes.
        const bool rootListed = std::any_of(joined.cbegin(), joined.cend(), [](const NativeJoinedMember* m) {
            return m->role == NativeSharedRole::root;
        });
        for (const QString& key : sortedKeys(R.members)) {
            if (listedIds.contains(key))
                continue;
            // While no root is listed, an entry a member recorded for itself stays.
            if (rootListed || R.members[key].by != key)
                draft.forgetMembers.append(key);
        }
        // Malformed invites are covered here too: any key that matches neither a joined member nor
        // an open invite is removed.
        for (const QString& key : inviteKeys)
            if (!listedAddresses.contains(key))
                addOnce(draft.forgetInvites, key);
    }

    if (claimedTwice || (record && R.emailRecordedTwice()))
        draft.problem = NativeMembershipProblem::inviteClaimedTwice;
    return draft;
}

NativeMembershipRestore leaving(const std::optional<NativeSharedMembership>& record, const QString& userId,
                                const std::optional<QString>& listedEmail)
{
    NativeMembershipRestore value;
    value.userId = userId;
    // Copied now, since the leave deletes this entry and a restore needs its recorder, address and
    // role.
    if (record && record->members.contains(userId))
        value.member = record->members.value(userId);
    // The record and the service may hold different addresses for one person, so invites under
    // both are collected; equal ones are kept once.
    for (const std::optional<QString>& source : {value.member ? value.member->email : std::nullopt, listedEmail}) {
        if (!source)
            continue;
        if (const QString address = N(*source); !address.isEmpty())
            addOnce(value.addresses, address);
    }
    for (const QString& address : std::as_const(value.addresses))
        if (record && record->invites.contains(address))
            value.invites.insert(address, record->invites.value(address));
    NativeSharedMembership::sort(value.addresses);
    return value;
}

// Handles one kind of edit per call and stops at the first failing write.
SharedResult<void> apply(const NativeMembershipEdit& edit, AutomergeDocument& doc)
{
    using Edit = NativeMembershipEdit;
    if (const auto* invites = std::get_if<Edit::RecordInvites>(&edit.value)) {
        const QString roleText = Vocabulary::text(roleOf(invites->role));
        for (const QString& email : invites->emails) {
            // Skipped here because inviteWrite() would answer with an error, and one unusable
            // address would then keep the rest from being recorded.
            if (N(email).isEmpty())
                continue;
            if (auto written = inviteWrite(doc, email, invites->by, roleText); !written)
                return written;
        }
        return {};
    }
    if (const auto* change = std::get_if<Edit::RecordRole>(&edit.value))
        return NativeSharedScriptModel::setMemberRole(doc, change->userId, roleOf(change->role));
    if (const auto* transfer = std::get_if<Edit::RootTransfer>(&edit.value)) {
        // The record has no root: both end as owners, nobody's role lowered.
        if (auto from = NativeSharedScriptModel::setMemberRole(doc, transfer->from, Role::Owner); !from)
            return from;
        return NativeSharedScriptModel::setMemberRole(doc, transfer->to, Role::Owner);
    }
    if (const auto* forget = std::get_if<Edit::ForgetMember>(&edit.value)) {
        if (auto removed = NativeSharedScriptModel::forgetMember(doc, forget->userId); !removed)
            return removed;
        // The invite goes along with the member; if it stayed, a later plan could use it to admit
        // somebody with that address again.
        return forget->email ? deleteInvite(doc, *forget->email) : SharedResult<void>();
    }
    if (const auto* forget = std::get_if<Edit::ForgetInvite>(&edit.value))
        return deleteInvite(doc, forget->email);
    if (const auto* plan = std::get_if<Edit::Reconcile>(&edit.value))
        return reconcile(plan->plan, doc);
    if (const auto* leave = std::get_if<Edit::Leave>(&edit.value)) {
        if (auto removed = NativeSharedScriptModel::forgetMember(doc, leave->restore.userId); !removed)
            return removed;
        for (const QString& address : leave->restore.addresses)
            if (auto removed = deleteInvite(doc, address); !removed)
                return removed;
        return {};
    }
    // Restore is the only kind left, and std::get throws for any other. A new kind of edit needs
    // its own branch above this line.
    return restore(std::get<Edit::Restore>(edit.value).restore, doc);
}

} // namespace NativeMembershipRecord

// Refusals are collected by address, not by user, because the invite's deletion must be cancelled
// along with the conversion. If the claim of B to a recorded invite is refused, B is not added and
// the invite stays recorded. Without a test, every conversion is refused.
NativeMembershipPlan NativeMembershipDraft::claimed(const ClaimTest& test) const
{
    QSet<QString> refused;
    for (const Conversion& conversion : members) {
        if (!test || !test(conversion.email, conversion.userId))
            refused.insert(conversion.email);
    }
    // Works on a copy, so the draft can be tested again; roles, sent invites and forgotten members
    // pass through unchanged.
    NativeMembershipPlan plan = *this;
    plan.members.removeIf([&](const Conversion& conversion) { return refused.contains(conversion.email); });
    plan.forgetInvites.removeIf([&](const QString& address) { return refused.contains(address); });
    // A problem that plan() already found is kept as it is.
    if (!plan.problem && !refused.isEmpty())
        plan.problem = NativeMembershipProblem::inviteClaimedTwice;
    return plan;
}
