/*
 * Checks the functions that read and change the membership map inside an Automerge document.
 * Entries are shaped through raw document calls, then read with membership() or changed with the
 * set and forget functions. To prove that a call wrote nothing, a test takes the heads first and
 * expects the changes encoded since then to be empty.
 */
#include "SharedModelTestSupport.h"

#include "shared/model/NativeSharedMembershipMap.h"

namespace {

using namespace NativeSharedScriptModel;
using Role = NativeSharedMembership::Role;

class MembershipMapTest : public SharedModelFixture {
protected:
    // The document still starts with one member, "u", which is why that key appears in the last
    // test's lists.
    AutomergeDocument bare() { return take(create(script({}), u"u"_qs, {}, actor('a'), fixedTime(), false)); }
    // Overwrites whatever is at "membership". A failed ASSERT leaves only this helper, not the
    // test that called it.
    static void setRoot(AutomergeDocument& doc, const AutomergeScalar& value)
    {
        ASSERT_TRUE(doc.put(AutomergeObjectId::root(), u"membership"_qs, value).has_value());
    }
    // The size in bytes of the changes since the given heads; 0 means that no operation was
    // written.
    static qsizetype changeSize(AutomergeDocument& doc, const AutomergeHeads& since)
    {
        return take(doc.encodeChangesSince(since)).size();
    }
};

TEST_F(MembershipMapTest, CreatedScriptsHoldTheirOwner)
{
    AutomergeDocument doc = shared({});
    const auto read = take(membership(doc));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->members.value(u"user-1"_qs),
              (NativeSharedMembership::Entry{NativeMembershipRole::Owner, u"user-1"_qs, u"owner@example.com"_qs}));
    EXPECT_TRUE(read->invites.isEmpty());
}

TEST_F(MembershipMapTest, ShapesThatAreNotMaps)
{
    AutomergeDocument doc = bare();
    ASSERT_TRUE(doc.remove(AutomergeObjectId::root(), u"membership"_qs).has_value());
    EXPECT_FALSE(take(membership(doc)).has_value());
    // Taken after the map is removed, so the size check below shows that setting a role and
    // forgetting entries neither fail without a record nor create one.
    const AutomergeHeads before = take(doc.heads());
    ASSERT_TRUE(succeeded(setMemberRole(doc, u"x"_qs, Role::Editor)));
    ASSERT_TRUE(succeeded(forgetMember(doc, u"x"_qs)));
    ASSERT_TRUE(succeeded(forgetInvite(doc, u"a@b.co"_qs)));
    EXPECT_EQ(changeSize(doc, before), 0);
    // Made on demand: the membership map with both sub-maps.
    ASSERT_TRUE(succeeded(membershipMap(doc, u"members"_qs)));
    // An empty record is present here, unlike the missing one above: asking for "members" alone
    // was enough to make the record readable.
    EXPECT_EQ(take(membership(doc)), NativeSharedMembership{});

    setRoot(doc, nullptr); // null counts as absent
    EXPECT_TRUE(succeeded(membershipMap(doc, u"invites"_qs)));
    // A value that is neither null nor a map is not replaced: asking for a sub-map gives an error,
    // while reading just finds no record.
    setRoot(doc, u"text"_qs);
    auto refused = membershipMap(doc, u"members"_qs);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(std::get<NativeSharedScriptModelError>(refused.error()).kind,
              NativeSharedScriptModelError::Kind::MembershipNotAMap);
    EXPECT_FALSE(take(membership(doc)).has_value());
}

TEST_F(MembershipMapTest, RolesEntriesAndForgetting)
{
    AutomergeDocument doc = bare();
    auto members = take(membershipMap(doc, u"members"_qs));
    auto editor = take(doc.putObject(members, u"ed"_qs, AutomergeObjectType::Map));
    auto role = take(doc.putObject(editor, u"role"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(doc.splice(role, 0, 0, u"editor"_qs).has_value());
    // A scalar where a map belongs is kept by the reader as a default entry, so its key still
    // shows among the members.
    ASSERT_TRUE(doc.put(members, u"odd"_qs, u"scalar"_qs).has_value());
    ASSERT_TRUE(doc.putObject(members, u"cafe\u0301"_qs, AutomergeObjectType::Map).has_value());
    auto invites = take(membershipMap(doc, u"invites"_qs));
    ASSERT_TRUE(doc.putObject(invites, u"guest@example.com"_qs, AutomergeObjectType::Map).has_value());

    const auto read = *take(membership(doc));
    EXPECT_EQ(read.members.keys(), (QStringList{u"ed"_qs, u"odd"_qs, u"u"_qs}));
    EXPECT_EQ(read.members.value(u"ed"_qs).role, NativeMembershipRole::Editor);
    EXPECT_EQ(read.members.value(u"odd"_qs), NativeSharedMembership::Entry{});

    // A text role is replaced by the scalar; the scalar again writes nothing.
    ASSERT_TRUE(succeeded(setMemberRole(doc, u"ed"_qs, Role::Editor)));
    // Equality with a string value shows that the Text object is gone, even though both forms read
    // as the same role.
    EXPECT_EQ(*take(doc.get(editor, u"role"_qs)), AutomergeValue(u"editor"_qs));
    const AutomergeHeads settled = take(doc.heads());
    ASSERT_TRUE(succeeded(setMemberRole(doc, u"ed"_qs, Role::Editor)));
    // Setting a role changes existing entries only; an unknown user id is no error and creates
    // nothing.
    ASSERT_TRUE(succeeded(setMemberRole(doc, u"nobody"_qs, Role::Reader)));
    EXPECT_EQ(changeSize(doc, settled), 0);

    ASSERT_TRUE(succeeded(forgetMember(doc, u"cafe\u0301"_qs)));
    ASSERT_TRUE(succeeded(forgetInvite(doc, u"  GUEST@Example.com"_qs)));
    // The keys are taken from the document itself, because membership() would leave out the
    // decomposed key whether or not it was removed.
    EXPECT_EQ(take(doc.keys(members)), (QStringList{u"ed"_qs, u"odd"_qs, u"u"_qs}));
    EXPECT_TRUE(take(doc.keys(invites)).isEmpty());
}

} // namespace
