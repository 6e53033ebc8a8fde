/*
 * Checks how access requests become lines in the shared library and how those lines are approved
 * or declined. askTwice sets up three requests over two scripts, and a pass reads them into lines.
 * An approval runs in two steps, opening a session through an Opener and then calling the
 * session's answer, and a test can make either step fail. A decline goes straight to the fake
 * service instead. Answers are set before the pass or call that is to see them.
 */
#include "LibraryTestSupport.h"

#include "service/NativeSharedSyncError.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// The name is Ben whoever the requester is, so the tests tell lines apart by request id and not by
// text.
NativeAccessRequest request(const QString& id, const QString& requester)
{
    return {id, requester, QStringLiteral("Ben"), QStringLiteral("ben@example.com"), std::nullopt, QStringLiteral("t")};
}

// Ada's two scripts, "d" with an opened title, "e" without; Ben asked to join both, Cy asked for "d".
void askTwice(LibraryWorld& world)
{
    world.api->listing = NativeSharedLibraryListing{
        {libraryRow("d", NativeSharedRole::root), libraryRow("e", NativeSharedRole::root)}, {true}, {}};
    // The times run downwards, so the lines come out as r1, r2, r3, and index 0 is Ben's request
    // for "d".
    world.api->noticeList = QList<NativeSharedNotice>{
        notice("n1", NativeSharedNoticeKind::accessRequested, "d", "ben", "2025-01-03T00:00:00Z"),
        notice("n2", NativeSharedNoticeKind::accessRequested, "e", "ben", "2025-01-02T00:00:00Z"),
        notice("n3", NativeSharedNoticeKind::accessRequested, "d", "cy", "2025-01-01T00:00:00Z"),
    };
    world.api->requests.insert(QStringLiteral("d"),
                               QList<NativeAccessRequest>{request("r1", "ben"), request("r3", "cy")});
    world.api->requests.insert(QStringLiteral("e"), QList<NativeAccessRequest>{request("r2", "ben")});
}

// Approval needs a title, and the lines read in these tests come without one, so this copy
// supplies it.
NativeAccessRequestLine titled(const NativeAccessRequestLine& line)
{
    NativeAccessRequestLine made = line;
    made.title = QStringLiteral("Pilot");
    return made;
}

// Stands in for the part that opens a script: it counts openings, records the answers given and
// fails where told to. The functions it makes point back at this object, so it has to outlive the
// approval; the tests wait for the task while it is in scope.
struct Opener {
    int calls = 0;
    std::optional<NativeAnyError> failure;
    // When false, the opening succeeds but the session carries no answer function, so there is
    // nothing to approve through.
    bool session = true;
    std::optional<NativeAnyError> answerFailure;
    QList<std::pair<QString, bool>> answers;

    NativeSharedLibrary::SessionOpener make()
    {
        return [this](NativeSharedLibraryRow)
                   -> QCoro::Task<std::expected<NativeSharedLibrary::OpenedSession, NativeAnyError>> {
            ++calls;
            if (failure)
                co_return std::unexpected(*failure);
            NativeSharedLibrary::OpenedSession opened;
            if (session) {
                opened.answer = [this](NativeAccessRequest request,
                                       bool approve) -> QCoro::Task<std::expected<void, NativeAnyError>> {
                    // Recorded before the failure check, so a failed answer is still listed in
                    // answers.
                    answers.append({request.id, approve});
                    if (answerFailure)
                        co_return std::unexpected(*answerFailure);
                    co_return std::expected<void, NativeAnyError>();
                };
            }
            co_return opened;
        };
    }
};

} // namespace

TEST(LibraryAccess, EachScriptIsReadOnceAndAFailedReadShowsNoLine)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    askTwice(world);
    // Replaces the list askTwice stored for "e", so the read of that script now fails while the
    // one of "d" succeeds.
    world.api->requests.insert(QStringLiteral("e"), FakeLibraryAPI::refuse());

    world.pass();

    // Three notices over two scripts make two reads, as both requests for "d" come with one call.
    EXPECT_EQ(world.api->requestCalls.size(), 2);
    ASSERT_EQ(library.accessLines().size(), 2);
    EXPECT_EQ(library.accessLines()[0].requestId, QStringLiteral("r1"));
    EXPECT_EQ(library.accessLines()[1].requestId, QStringLiteral("r3"));
    EXPECT_EQ(library.accessLines()[0].text, QStringLiteral("Ben asked for access to a script you share."));
}

TEST(LibraryAccess, AReadThatEndsAfterSignOutChangesNothing)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    askTwice(world);
    TestGate gate;
    world.api->requestsGate = gate.future();

    library.refresh();
    // The call must have reached the gate before the sign-out; otherwise the test would not cover
    // a read that ends after it.
    ASSERT_TRUE(waitUntil([&] { return !world.api->requestCalls.isEmpty(); }));
    waitForTask(library.signedOut());
    // Reset before opening, so that a later read would not use this gate. The held call has its
    // own copy of the future.
    world.api->requestsGate.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));

    EXPECT_TRUE(library.accessLines().isEmpty());
}

TEST(LibraryAccess, ApprovingNeedsATitleARequestAndNoOtherOpening)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    askTwice(world);
    world.pass();
    const NativeAccessRequestLine line = library.accessLines()[0];
    Opener opener;

    waitForTask(library.approveRequest(line, opener.make())); // no title: its key is not here either
    NativeAccessRequestLine unasked = titled(line);
    // The line has a title again but no request, so this call fails on that one condition alone.
    unasked.request.reset();
    waitForTask(library.approveRequest(unasked, opener.make()));
    // Another script is being opened at this point; the line itself is complete and would pass
    // otherwise.
    library.setOpening(QStringLiteral("other"));
    waitForTask(library.approveRequest(titled(line), opener.make()));
    library.setOpening(std::nullopt);
    NativeAccessRequestLine unlisted = titled(line);
    // No row in the listing has this id, so there is no script to open.
    unlisted.documentId = QStringLiteral("gone");
    waitForTask(library.approveRequest(unlisted, opener.make()));

    // None of the four attempts may reach the opener, and the three lines stay as they were.
    EXPECT_EQ(opener.calls, 0);
    EXPECT_EQ(library.accessLines().size(), 3);
}

TEST(LibraryAccess, ApprovalOutcomes)
{
    // One approval with its two possible failures, and the message and number of lines expected
    // afterwards. Of three lines, 2 means the answered one is hidden and 3 means it is kept.
    struct Case {
        const char* name;
        std::optional<NativeAnyError> failure;
        bool session;
        std::optional<NativeAnyError> answerFailure;
        std::optional<QString> message;
        int lines;
    };
    const QString offline = QStringLiteral("Quirewell can't be reached right now. Try again when you're back online.");
    const std::vector<Case> cases{
        {"approved", std::nullopt, true, std::nullopt, std::nullopt, 2},
        {"no window", std::nullopt, false, std::nullopt, std::nullopt, 3},
        {"opening fails", NativeAnyError(NativeSharedSyncError::offline()), true, std::nullopt, offline, 3},
        {"answer fails", std::nullopt, true, NativeAnyError(NativeSharedSyncError::invalidRequest()),
         QStringLiteral("This script couldn't be opened here. Try opening it again."), 3},
    };
    for (const Case& c : cases) {
        LibraryWorld world;
        NativeSharedLibrary& library = world.make();
        askTwice(world);
        world.pass();
        // Set first to show that an approval clears an earlier message: the two cases without a
        // failure expect none afterwards.
        library.setOpenMessage(QStringLiteral("an old message"));
        Opener opener{0, c.failure, c.session, c.answerFailure, {}};

        waitForTask(library.approveRequest(titled(library.accessLines()[0]), opener.make()));

        EXPECT_EQ(opener.calls, 1) << c.name;
        // The opening mark must be gone whatever the outcome, since a mark left behind would block
        // the next approval.
        EXPECT_FALSE(library.openingId()) << c.name;
        EXPECT_EQ(library.openMessage(), c.message) << c.name;
        EXPECT_EQ(library.accessLines().size(), c.lines) << c.name;
    }
}

TEST(LibraryAccess, AnsweredRequestsStayHiddenUntilTheNextCompletedRead)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    askTwice(world);
    world.pass();
    Opener opener;

    waitForTask(library.approveRequest(titled(library.accessLines()[0]), opener.make()));
    // Approving r1 hides it, so index 0 is now r2, and declining that leaves r3.
    waitForTask(library.declineRequest(library.accessLines()[0]));
    // Only the approval is in the opener's answers; the decline shows up in the service's resolved
    // list with false.
    ASSERT_EQ(opener.answers, (QList<std::pair<QString, bool>>{{QStringLiteral("r1"), true}}));
    ASSERT_EQ(world.api->resolved.size(), 1);
    EXPECT_FALSE(std::get<2>(world.api->resolved[0]));
    ASSERT_EQ(library.accessLines().size(), 1);
    EXPECT_EQ(library.accessLines()[0].requestId, QStringLiteral("r3"));

    // The service still lists both: a completed read shows them again.
    world.pass();
    EXPECT_EQ(library.accessLines().size(), 3);
}

TEST(LibraryAccess, AFailedDeclineKeepsTheLine)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    askTwice(world);
    world.pass();
    // Set after the pass, so the lines are read normally and the decline alone fails.
    world.api->resolveAnswer = FakeLibraryAPI::refuse();

    waitForTask(library.declineRequest(library.accessLines()[0]));

    EXPECT_EQ(library.accessLines().size(), 3);
    // Unlike a failed approval, a failed decline leaves no message.
    EXPECT_FALSE(library.openMessage());
}
