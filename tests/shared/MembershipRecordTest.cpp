/*
 * Checks how a reconciliation between the recorded membership and the listed members is planned,
 * and how edits carry it out. plan() compares record, list and unrecorded invites and returns a
 * draft; claimed() then asks a callback about conversions of recorded invites and yields the final
 * plan. apply() writes a plan or a single edit to the document. The plan tests work on values
 * alone, while the fixture tests apply edits and read the record back. leaving() collects what a
 * Leave edit removes and a later Restore puts back.
 */
#include "SharedModelTestSupport.h"

#include "shared/membership/NativeMembershipRecord.h"
#include "shared/model/NativeSharedMembershipMap.h"

namespace {

using namespace NativeMembershipRecord;
using Role = NativeSharedMembership::Role;
using Entry = NativeSharedMembership::Entry;
using Edit = NativeMembershipEdit;

NativeSharedMember joined(const QString& userId, const QString& email, NativeSharedRole role)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.email = email;
    member.role = role;
    return {member};
}

NativeSharedMember invited(const QString& email)
{
    NativePendingInvite invite;
    invite.email = email;
    return {invite};
}

// Ada (root) and Cy (owner) recorded; the record as a reconciliation usually finds it.
NativeSharedMembership recorded()
{
    NativeSharedMembership record;
    record.members.insert(u"ada"_qs, {NativeMembershipRole::Owner, u"ada"_qs, u"ada@example.com"_qs});
    record.members.insert(u"cy"_qs, {NativeMembershipRole::Owner, u"ada"_qs, u"cy@example.com"_qs});
    return record;
}

TEST(MembershipPlanTest, PlansFromTheRecordTheListAndUnrecordedInvites)
{
    const auto ada = joined(u"ada"_qs, u"ada@example.com"_qs, NativeSharedRole::root);
    const auto cy = joined(u"cy"_qs, u"cy@example.com"_qs, NativeSharedRole::owner);
    // One planning situation: the record, if there is one, the members as listed, the user who
    // would write, and the sent invites not yet recorded.
    struct Case {
        const char* name;
        std::optional<NativeSharedMembership> record;
        QList<NativeSharedMember> members;
        QString writer;
        QList<NativeUnrecordedInvite> unrecorded;
        NativeMembershipPlan expected; // by is the writer
    };
    // Cy is recorded here as a reader, so a case that lists him with another role shows whether
    // the plan updates the record.
    NativeSharedMembership reader = recorded();
    reader.members[u"cy"_qs].role = NativeMembershipRole::Reader;
    NativeSharedMembership ownerInvite = recorded();
    ownerInvite.invites.insert(u"ben@example.com"_qs, {NativeMembershipRole::Owner, u"ada"_qs, std::nullopt});
    NativeSharedMembership strayInvite = recorded();
    // The recorder "gone" is neither a recorded nor a listed member, which sets this invite apart
    // from the one Ada recorded.
    strayInvite.invites.insert(u"ben@example.com"_qs, {NativeMembershipRole::Editor, u"gone"_qs, std::nullopt});
    NativeSharedMembership departed = recorded();
    // Dee is her own recorder while Eve was recorded by Ada. The last two cases turn on this
    // difference.
    departed.members.insert(u"dee"_qs, {NativeMembershipRole::Editor, u"dee"_qs, std::nullopt});
    departed.members.insert(u"eve"_qs, {NativeMembershipRole::Editor, u"ada"_qs, std::nullopt});

    NativeMembershipPlan none;
    NativeMembershipPlan inviteToRecord;
    inviteToRecord.invites = {{u"ben@example.com"_qs, NativeInviteRole::owner}};
    NativeMembershipPlan convertSent;
    // The last field tells where the conversion comes from: false for a sent invite that was never
    // recorded, true for a recorded one. Only the second kind has an invite to forget as well.
    convertSent.members = {{u"ben"_qs, Role::Owner, u"ben@example.com"_qs, false}};
    NativeMembershipPlan toOwner;
    toOwner.roles = {{u"cy"_qs, Role::Owner}};
    NativeMembershipPlan convertRecorded;
    convertRecorded.members = {{u"ben"_qs, Role::Editor, u"ben@example.com"_qs, true}};
    convertRecorded.forgetInvites = {u"ben@example.com"_qs};
    NativeMembershipPlan twice;
    // When two members could claim one invite, the plan reports the problem and neither converts
    // anyone nor forgets the invite.
    twice.problem = NativeMembershipProblem::inviteClaimedTwice;
    NativeMembershipPlan forgetStray;
    forgetStray.forgetInvites = {u"ben@example.com"_qs};
    NativeMembershipPlan forgetBoth;
    forgetBoth.forgetMembers = {u"dee"_qs, u"eve"_qs};
    NativeMembershipPlan forgetOther;
    // Without a listed root, Dee's self-recorded entry is left alone and only Eve's goes.
    forgetOther.forgetMembers = {u"eve"_qs};

    const QList<Case> cases{
        {"an editor plans nothing",
         reader,
         {ada, joined(u"cy"_qs, u"cy@example.com"_qs, NativeSharedRole::editor)},
         u"cy"_qs,
         {},
         none},
        {"a writer not listed plans nothing", reader, {ada}, u"cy"_qs, {}, none},
        {"no record: a pending sent invite is recorded",
         std::nullopt,
         {ada, invited(u"BEN@example.com"_qs)},
         u"ada"_qs,
         {{u" Ben@Example.com"_qs, NativeInviteRole::owner}},
         inviteToRecord},
        {"no record: a joined member with a sent address converts",
         std::nullopt,
         {ada, joined(u"ben"_qs, u"ben@example.com"_qs, NativeSharedRole::owner)},
         u"ada"_qs,
         {{u"ben@example.com"_qs, NativeInviteRole::owner}},
         convertSent},
        {"a sent invite the service does not list waits",
         std::nullopt,
         {ada},
         u"ada"_qs,
         {{u"ben@example.com"_qs, NativeInviteRole::editor}},
         none},
        {"a recorded reader listed as owner becomes owner; the root stays owner",
         reader,
         {ada, cy},
         u"ada"_qs,
         {},
         toOwner},
        {"an owner invite claimed by a listed editor converts as editor",
         ownerInvite,
         {ada, cy, joined(u"ben"_qs, u"Ben@example.com"_qs, NativeSharedRole::editor)},
         u"cy"_qs,
         {},
         convertRecorded},
        {"two unrecorded members with the invite's address",
         ownerInvite,
         {ada, cy, joined(u"ben"_qs, u"ben@example.com"_qs, NativeSharedRole::editor),
          joined(u"ben2"_qs, u"BEN@example.com"_qs, NativeSharedRole::editor)},
         u"ada"_qs,
         {},
         twice},
        {"an invite recorded by a departed member is forgotten once unlisted",
         strayInvite,
         {ada, cy},
         u"ada"_qs,
         {},
         forgetStray},
        {"with a root listed every unlisted member goes", departed, {ada, cy}, u"ada"_qs, {}, forgetBoth},
        {"without a root a self-recorded entry stays",
         departed,
         {joined(u"ada"_qs, u"ada@example.com"_qs, NativeSharedRole::owner), cy},
         u"ada"_qs,
         {},
         forgetOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeMembershipPlan expected = c.expected;
        // The writer is set even in a plan that does nothing, so it is filled in here for each
        // case, "none" included.
        expected.by = c.writer;
        const NativeMembershipDraft draft = plan(c.record, c.members, c.writer, c.unrecorded);
        // The cast limits the comparison to the plan part; whatever else a draft holds is not
        // checked.
        EXPECT_EQ(static_cast<const NativeMembershipPlan&>(draft), expected);
    }
}

TEST(MembershipPlanTest, ARefusedClaimKeepsTheInviteAndReportsIt)
{
    NativeMembershipDraft draft;
    draft.by = u"ada"_qs;
    // Both conversions come from recorded invites, as their last field shows, so each has to be
    // claimed.
    draft.members = {{u"ben"_qs, Role::Editor, u"ben@example.com"_qs, true},
                     {u"cy"_qs, Role::Owner, u"cy@example.com"_qs, true}};
    // The third address belongs to no conversion. It has to pass through unasked and stay in the
    // list of invites to forget.
    draft.forgetInvites = {u"ben@example.com"_qs, u"cy@example.com"_qs, u"old@example.com"_qs};
    QList<std::pair<QString, QString>> asked;
    const NativeMembershipPlan plan = draft.claimed([&](const QString& email, const QString& userId) {
        asked.append({email, userId});
        // Returning false refuses the claim, here for Ben alone.
        return userId != u"ben"_qs;
    });
    EXPECT_EQ(
        asked,
        (QList<std::pair<QString, QString>>{{u"ben@example.com"_qs, u"ben"_qs}, {u"cy@example.com"_qs, u"cy"_qs}}));
    // The refused conversion is dropped, and so is Ben's address from the invites to forget.
    // Forgetting it anyway would lose the invite without making him a member.
    EXPECT_EQ(plan.members, (QList<NativeMembershipPlan::Conversion>{draft.members.at(1)}));
    EXPECT_EQ(plan.forgetInvites, (QStringList{u"cy@example.com"_qs, u"old@example.com"_qs}));
    EXPECT_EQ(plan.problem, NativeMembershipProblem::inviteClaimedTwice);
    // Nothing refused: no problem of its own.
    EXPECT_EQ(draft.claimed([](const QString&, const QString&) { return true; }).problem, std::nullopt);
}

TEST(MembershipPlanTest, LeavingTakesTheEntryAndTheInvitesAtEachAddress)
{
    NativeSharedMembership record = recorded();
    // The stored address and the one passed to leaving() differ in case and spaces but normalise
    // to the same text, so the addresses below hold one item and not two.
    record.members[u"cy"_qs].email = u"Cy@Example.com"_qs;
    record.invites.insert(u"cy@example.com"_qs, {NativeMembershipRole::Editor, u"ada"_qs, std::nullopt});
    const NativeMembershipRestore value = leaving(record, u"cy"_qs, u"  cy@example.com"_qs);
    // The entry is taken as recorded, with the capitals in its email, so that a restore can bring
    // back the same text.
    EXPECT_EQ(value.member, record.members.value(u"cy"_qs));
    EXPECT_EQ(value.addresses, QStringList{u"cy@example.com"_qs});
    EXPECT_EQ(value.invites.keys(), QStringList{u"cy@example.com"_qs});
    // Without a record there is no entry or invite to collect, but the given address is still
    // returned.
    const NativeMembershipRestore nobody = leaving(std::nullopt, u"cy"_qs, u"z@example.com"_qs);
    EXPECT_FALSE(nobody.member);
    EXPECT_TRUE(nobody.invites.isEmpty());
    EXPECT_EQ(nobody.addresses, QStringList{u"z@example.com"_qs});
}

class MembershipRecordTest : public SharedModelFixture {
protected:
    static std::optional<NativeSharedMembership> read(const AutomergeDocument& doc)
    {
        return take(NativeSharedScriptModel::membership(doc));
    }
};

TEST_F(MembershipRecordTest, EditsWriteTheRecord)
{
    AutomergeDocument doc = shared({});
    // When invites are recorded, an empty text and one that is no address are passed over and the
    // valid one is still written. Reconcile is stricter and refuses such an address.
    ASSERT_TRUE(succeeded(apply(
        {Edit::RecordInvites{{u"  Ben@Example.COM "_qs, u""_qs, u"nope"_qs}, NativeInviteRole::editor, u"user-1"_qs}},
        doc)));
    EXPECT_EQ(
        read(doc)->invites,
        (QMap<QString, Entry>{{u"ben@example.com"_qs, {NativeMembershipRole::Editor, u"user-1"_qs, std::nullopt}}}));

    NativeMembershipPlan plan;
    plan.by = u"user-1"_qs;
    // The plan adds Ben as a member and forgets his invite in one edit, so the record does not end
    // up with his address in both places.
    plan.members = {{u"ben"_qs, Role::Editor, u"ben@example.com"_qs, true}};
    plan.forgetInvites = {u"ben@example.com"_qs};
    ASSERT_TRUE(succeeded(apply({Edit::Reconcile{plan}}, doc)));
    // The new entry's recorder is the plan's "by", the user who reconciles, and not Ben himself.
    EXPECT_EQ(read(doc)->members.value(u"ben"_qs),
              (Entry{NativeMembershipRole::Editor, u"user-1"_qs, u"ben@example.com"_qs}));
    EXPECT_TRUE(read(doc)->invites.isEmpty());

    // The ids run from the old root to the new one. Ben was an editor, and the transfer records
    // him as owner.
    ASSERT_TRUE(succeeded(apply({Edit::RootTransfer{u"user-1"_qs, u"ben"_qs}}, doc)));
    EXPECT_EQ(read(doc)->members.value(u"ben"_qs).role, NativeMembershipRole::Owner);
    ASSERT_TRUE(succeeded(apply({Edit::RecordRole{u"ben"_qs, NativeInviteRole::editor}}, doc)));
    EXPECT_EQ(read(doc)->members.value(u"ben"_qs).role, NativeMembershipRole::Editor);

    // Leaving and putting back: the entry comes back with its own recorder.
    const NativeSharedMembership before = *read(doc);
    // The value must be taken before the Leave edit, since afterwards the record no longer holds
    // the entry that Restore needs.
    const NativeMembershipRestore value = leaving(before, u"ben"_qs, std::nullopt);
    ASSERT_TRUE(succeeded(apply({Edit::Leave{value}}, doc)));
    EXPECT_FALSE(read(doc)->members.contains(u"ben"_qs));
    ASSERT_TRUE(succeeded(apply({Edit::Restore{value}}, doc)));
    // Comparing whole records shows that nothing else changed on the way, and that Ben's recorder
    // is still "user-1".
    EXPECT_EQ(*read(doc), before);

    ASSERT_TRUE(succeeded(apply({Edit::ForgetMember{u"ben"_qs, u"ben@example.com"_qs}}, doc)));
    EXPECT_EQ(read(doc)->members.keys(), QStringList{u"user-1"_qs});
}

TEST_F(MembershipRecordTest, ShapesAndRefusals)
{
    AutomergeDocument doc = shared({});
    ASSERT_TRUE(doc.remove(AutomergeObjectId::root(), u"membership"_qs).has_value());
    // Nothing to write makes no record.
    ASSERT_TRUE(succeeded(apply({Edit::RecordInvites{{u" "_qs}, NativeInviteRole::owner, u"user-1"_qs}}, doc)));
    EXPECT_FALSE(read(doc));
    // A reconciliation on a script without a record writes invites but never members.
    NativeMembershipPlan plan;
    plan.by = u"user-1"_qs;
    plan.invites = {{u"ben@example.com"_qs, NativeInviteRole::owner}};
    // Cy is in the same plan as the invite, so his absence from the result shows that the member
    // was skipped while the edit as a whole succeeded.
    plan.members = {{u"cy"_qs, Role::Owner, u"cy@example.com"_qs, false}};
    ASSERT_TRUE(succeeded(apply({Edit::Reconcile{plan}}, doc)));
    EXPECT_EQ(read(doc),
              (NativeSharedMembership{
                  {}, {{u"ben@example.com"_qs, {NativeMembershipRole::Owner, u"user-1"_qs, std::nullopt}}}}));

    // A conversion without a user id, or an invite that is no address, refuses the whole edit.
    const auto kindOf = [](const SharedResult<void>& result) {
        // Call this on failed results only. std::get throws if the error holds another type, which
        // fails the test.
        return std::get<NativeSharedScriptModelError>(result.error()).kind;
    };
    NativeMembershipPlan badInvite = plan;
    // The copied plan is otherwise the one that was just applied successfully, so the refusal can
    // only come from this address.
    badInvite.invites = {{u"not an address"_qs, NativeInviteRole::owner}};
    EXPECT_EQ(kindOf(apply({Edit::Reconcile{badInvite}}, doc)), NativeSharedScriptModelError::Kind::NotAnEmail);
    NativeMembershipRestore noId;
    // The entry itself is valid; only the restore's user id was left empty.
    noId.member = Entry{NativeMembershipRole::Owner, u"user-1"_qs, std::nullopt};
    EXPECT_EQ(kindOf(apply({Edit::Restore{noId}}, doc)), NativeSharedScriptModelError::Kind::NoUserId);

    ASSERT_TRUE(doc.put(AutomergeObjectId::root(), u"membership"_qs, qint64(7)).has_value());
    EXPECT_EQ(kindOf(apply({Edit::RecordInvites{{u"a@b.co"_qs}, NativeInviteRole::owner, u"user-1"_qs}}, doc)),
              NativeSharedScriptModelError::Kind::MembershipNotAMap);
    // With a number in place of the map, recording an invite is refused, but forgetting one
    // succeeds because there is nothing to remove.
    EXPECT_TRUE(succeeded(apply({Edit::ForgetInvite{u"a@b.co"_qs}}, doc)));
}

} // namespace
