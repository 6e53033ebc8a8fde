#include "shared_session/NativeUnrecordedInvites.h"

#include <gtest/gtest.h>

namespace {

using Invite = NativeUnrecordedInvite;

TEST(UnrecordedInvites, KeepsNormalisedAddressesDropsThemAndLeavesNoEmptyMap)
{
    NativeUnrecordedInvites invites;
    for (const char* account : {"u-a", "u-b"})
        invites.forget(QString::fromLatin1(account));

    // Blank and empty texts are no addresses; two writings of one address are one entry; a second keep
    // replaces the role.
    invites.keep(u"u-a"_qs, u"doc"_qs,
                 {u""_qs, u"  "_qs, u"Zed@Example.com"_qs, u" zed@example.com"_qs, u"amy@example.com"_qs},
                 NativeInviteRole::editor);
    invites.keep(u"u-a"_qs, u"doc"_qs, {u"ZED@example.com"_qs}, NativeInviteRole::owner);
    invites.keep(u"u-b"_qs, u"doc"_qs, {u"zed@example.com"_qs}, NativeInviteRole::editor);
    invites.keep(u"u-b"_qs, u"other"_qs, {u"zed@example.com"_qs}, NativeInviteRole::editor);
    EXPECT_EQ(invites.list(u"u-a"_qs, u"doc"_qs),
              (QList<Invite>{{u"amy@example.com"_qs, NativeInviteRole::editor},
                             {u"zed@example.com"_qs, NativeInviteRole::owner}}));

    // No account: every account's map of that script.
    invites.drop(std::nullopt, u"doc"_qs, {u" Zed@example.com"_qs});
    EXPECT_EQ(invites.list(u"u-a"_qs, u"doc"_qs), (QList<Invite>{{u"amy@example.com"_qs, NativeInviteRole::editor}}));
    EXPECT_TRUE(invites.list(u"u-b"_qs, u"doc"_qs).isEmpty());
    EXPECT_EQ(invites.list(u"u-b"_qs, u"other"_qs).size(), 1) << "another script keeps its invite";

    // One account only; then forgetting an account forgets all its scripts.
    invites.drop(u"u-b"_qs, u"doc"_qs, {u"amy@example.com"_qs});
    EXPECT_EQ(invites.list(u"u-a"_qs, u"doc"_qs).size(), 1);
    invites.forget(u"u-b"_qs);
    EXPECT_TRUE(invites.list(u"u-b"_qs, u"other"_qs).isEmpty());
    invites.forget(u"u-a"_qs);
    EXPECT_TRUE(invites.list(u"u-a"_qs, u"doc"_qs).isEmpty());
}

} // namespace
