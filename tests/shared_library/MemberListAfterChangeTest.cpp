// News that a script's members changed (a "members" frame, an own removal or role change) needs a list the
// service answered after it: a fetch already running may carry the list from before, which would keep a
// member who just joined shown as invited.
#include "LibraryTestSupport.h"

#include "shared_session/KeptMemberList.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

NativeSharedMember invited(const QString& email)
{
    NativePendingInvite invite;
    invite.email = email;
    invite.role = NativeInviteRole::editor;
    return {invite};
}

NativeSharedMember member(const QString& userId)
{
    NativeJoinedMember joined;
    joined.userId = userId;
    joined.email = userId + QStringLiteral("@example.com");
    joined.role = NativeSharedRole::editor;
    return {joined};
}

QCoro::Task<void> into(QCoro::Task<KeptMemberList::Members> task, std::optional<KeptMemberList::Members>& answer)
{
    answer = co_await task;
}

} // namespace

TEST(MemberListAfterChange, NewsDuringAFetchWaitsForTheNextFetch)
{
    const auto api = std::make_shared<FakeLibraryAPI>();
    const QList<NativeSharedMember> before{member(QStringLiteral("ada")), invited(QStringLiteral("ben@example.com"))};
    const QList<NativeSharedMember> after{member(QStringLiteral("ada")), member(QStringLiteral("ben"))};
    api->memberLists.insert(QStringLiteral("doc"), before);
    KeptMemberList list(
        QStringLiteral("doc"), QStringLiteral("ada"), api,
        []() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return QStringLiteral("t"); }, nullptr,
        KeptMemberList::Resume::whereFetchEnds);

    for (const bool afterChange : {false, true}) {
        SCOPED_TRACE(afterChange ? "after a change" : "plain refresh");
        api->memberLists.insert(QStringLiteral("doc"), before);
        api->memberCalls = 0;
        TestGate first;
        api->membersGate = first.future();
        std::optional<KeptMemberList::Members> running;
        std::optional<KeptMemberList::Members> news;
        auto a = into(list.refresh(), running);
        ASSERT_TRUE(waitUntil([&] { return api->memberCalls == 1; }));
        auto b = into(afterChange ? list.refreshAfterChange() : list.refresh(), news);

        // The running fetch is answered with the list from before; Ben joins after that answer.
        TestGate second;
        api->membersGate = second.future();
        first.open();
        ASSERT_TRUE(waitUntil([&] { return running.has_value(); }));
        api->memberLists.insert(QStringLiteral("doc"), after);
        api->membersGate.reset();
        second.open();
        ASSERT_TRUE(waitUntil([&] { return news.has_value(); }));

        ASSERT_TRUE(*running && *news);
        EXPECT_EQ(**running, before);
        if (afterChange) {
            EXPECT_EQ(**news, after);
            EXPECT_EQ(list.current(), after);
            EXPECT_EQ(api->memberCalls, 2);
        } else {
            // A plain refresh shares the running fetch: one call, its answer.
            EXPECT_EQ(**news, before);
            EXPECT_EQ(api->memberCalls, 1);
        }
    }
}

TEST(MemberListAfterChange, AnAnswerOlderThanTheKeptListDoesNotReplaceIt)
{
    const auto api = std::make_shared<FakeLibraryAPI>();
    const QList<NativeSharedMember> invitedBen{member(QStringLiteral("ada")),
                                               invited(QStringLiteral("ben@example.com"))};
    const QList<NativeSharedMember> joinedBen{member(QStringLiteral("ada")), member(QStringLiteral("ben"))};
    KeptMemberList list(
        QStringLiteral("doc"), QStringLiteral("ada"), api,
        []() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return QStringLiteral("t"); }, nullptr,
        KeptMemberList::Resume::whereFetchEnds);

    // Ada's invite goes out; Ben joins and a fetch made after the invite answers first.
    const quint64 invite = list.mark();
    api->memberLists.insert(QStringLiteral("doc"), joinedBen);
    ASSERT_TRUE(waitForTask(list.refresh()));
    list.keep(invitedBen, invite); // the invite's own answer, from before Ben joined
    EXPECT_EQ(list.current(), joinedBen);

    // A fetch that went out before a list was kept ends after it: the kept list stays.
    api->memberLists.insert(QStringLiteral("doc"), invitedBen);
    TestGate gate;
    api->membersGate = gate.future();
    std::optional<KeptMemberList::Members> late;
    auto fetching = into(list.refresh(), late);
    ASSERT_TRUE(waitUntil([&] { return api->membersInFlight == 1; }));
    list.keep(joinedBen);
    api->membersGate.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_EQ(list.current(), joinedBen);
}
