/*
 * Checks on a record built in memory that looking up members, invite recorders and held addresses
 * takes account of well-formed entries only. Both address lookups normalise their argument first.
 */
#include "shared/membership/NativeSharedMembership.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Entry = NativeSharedMembership::Entry;

// Ada and Ben are valid. Each other member breaks one rule: Cy has an unknown role, Dee has no
// recorder, the next has a decomposed key, and Fay has a decomposed recorder. Of the invites,
// Hal's has an unknown role.
NativeSharedMembership record()
{
    NativeSharedMembership membership;
    membership.members = {
        {u"ada"_s, Entry{NativeMembershipRole::Owner, u"ada"_s, u"ada@example.com"_s}},
        {u"ben"_s, Entry{NativeMembershipRole::Reader, u"ada"_s, std::nullopt}},
        {u"cy"_s, Entry{NativeSharedMembership::RoleWord::fromText(u"admin"_s), u"ada"_s, std::nullopt}},
        {u"dee"_s, Entry{NativeMembershipRole::Editor, QString(), std::nullopt}},
        {u"e\u0301"_s, Entry{NativeMembershipRole::Editor, u"ada"_s, std::nullopt}},
        {u"fay"_s, Entry{NativeMembershipRole::Editor, u"e\u0301"_s, std::nullopt}}};
    membership.invites = {
        {u"gus@example.com"_s, Entry{NativeMembershipRole::Editor, u"ada"_s, std::nullopt}},
        {u"hal@example.com"_s, Entry{NativeSharedMembership::RoleWord::fromText(u"guest"_s), u"ada"_s, std::nullopt}}};
    return membership;
}

TEST(MembershipChecks, OnlyWellFormedEntriesCount)
{
    const NativeSharedMembership membership = record();
    const std::vector<std::pair<QString, bool>> members{
        {u"ada"_s, true},      {u"ben"_s, true},  {u"cy"_s, false},  {u"dee"_s, false},
        {u"e\u0301"_s, false}, {u"fay"_s, false}, {u"zed"_s, false}, {QString(), false},
    };
    for (const auto& [userId, named] : members)
        EXPECT_EQ(membership.namesMember(userId), named) << userId.toStdString();

    EXPECT_EQ(membership.inviteRecordedBy(u"  GUS@example.com "_s), u"ada"_s);
    EXPECT_EQ(membership.inviteRecordedBy(u"hal@example.com"_s), std::nullopt) << "not a role";
    EXPECT_EQ(membership.inviteRecordedBy(u"ivy@example.com"_s), std::nullopt);
    EXPECT_TRUE(membership.memberHoldsEmail(u"Ada@Example.com"_s));
    // Gus's address is recorded only as an invite, which does not make a member hold it.
    EXPECT_FALSE(membership.memberHoldsEmail(u"gus@example.com"_s));
    EXPECT_FALSE(membership.memberHoldsEmail(u"not an address"_s));
}

} // namespace
