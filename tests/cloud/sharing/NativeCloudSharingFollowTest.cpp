// Following a private script that became shared while its window is open.
#include "SharingFixture.h"
#include "cloud/sync/CloudScriptStorage.h"

using namespace Qt::StringLiterals;

namespace {

// Follows the fixture's cloud script into its shared form. The tests vary the windows that are
// open, the token and the sign-in before the follow starts.
class FollowTest : public SharingFixture {
public:
    void TestBody() override {}

    // Runs one follow to its end and returns the window showing the shared script, or null if the
    // follow did not get that far. Leaving out the row models a follow that was given no library
    // row.
    ScreenplayDocument* follow(std::optional<NativeSharedLibraryRow> given = std::nullopt)
    {
        return run(sharing.followToShared(documentId, std::move(given)));
    }
};

TEST_F(FollowTest, ThePrivateWindowBecomesTheSharedScriptsWindow)
{
    ScreenplayDocument* document = openCloudScript(3);
    // Leaves one unsent save behind, so the follow has something to take into the shared script.
    strandSave(u"Typed offline."_s);

    ScreenplayDocument* shown = follow(row(documentId));
    // Letting go of the stranded saves is a task of its own that the follow does not return, so
    // the test waits for it separately.
    run(sharing.lastStrandedLetGo());

    // The same document object comes back: the window is converted in place, its cloud binding is
    // dropped and a shared one attached.
    EXPECT_EQ(shown, document);
    ASSERT_NE(document->sharedWindow(), nullptr);
    EXPECT_EQ(sessions->opens, QStringList{documentId});
    EXPECT_EQ(CloudScriptStorage::bindingOf(*document), nullptr);
    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_FALSE(document->isEdited());
    EXPECT_FALSE(document->freezes().shareFreeze().isFrozen());
    EXPECT_EQ(document->notices().storageNotice(), u"Changes from before this script was shared are in it now."_s);
    EXPECT_EQ(drafts->imported.size(), 1);
    EXPECT_EQ(host->liveUpdates, 1);
    EXPECT_TRUE(NativeSharedFollows::running().isEmpty());
}

TEST_F(FollowTest, AnOpenSharedWindowComesForwardAndThePrivateOneCloses)
{
    ScreenplayDocument* document = openCloudScript(3);
    strandSave(u"Typed offline."_s);
    ScreenplayDocument* sharedWindow = openSharedWindow(documentId);

    ScreenplayDocument* shown = follow(row(documentId));

    EXPECT_EQ(shown, sharedWindow);
    EXPECT_TRUE(document->isClosed());
    EXPECT_EQ(host->broughtForward, QList<ScreenplayDocument*>{sharedWindow});
    EXPECT_EQ(sharedWindow->notices().storageNotice(), u"Changes from before this script was shared are in it now."_s);
    // The window brought forward already has its session, so the follow opens none.
    EXPECT_TRUE(sessions->opens.isEmpty());
}

TEST_F(FollowTest, OfflineItWaitsWithANoticeAndTheNetworkBringsItBack)
{
    ScreenplayDocument* document = openCloudScript(3);
    // A failing token is how this test plays being offline.
    tokenWorks = false;

    EXPECT_EQ(follow(), nullptr);
    EXPECT_EQ(document->notices().storageNotice(),
              u"Your changes are saved on this device and go up when you're back online."_s);
    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Offline);
    EXPECT_TRUE(NativeSharedFollows::waiting().contains(documentId));
    EXPECT_FALSE(document->freezes().shareFreeze().isFrozen()) << "the writer keeps typing while it waits";
    EXPECT_EQ(document->sharedWindow(), nullptr);

    // Back online: the retry follows again and, with the row, the window becomes shared.
    tokenWorks = true;
    EXPECT_EQ(follow(row(documentId)), document);
    EXPECT_EQ(document->notices().storageNotice(), std::nullopt);
    EXPECT_FALSE(NativeSharedFollows::waiting().contains(documentId));
}

TEST_F(FollowTest, ASuccessfulFollowClearsOnlyTheExactWaitingNotice)
{
    ScreenplayDocument* document = openCloudScript(3);
    // Sets the waiting state by hand instead of through a failed follow, so that only the clearing
    // is tested.
    NativeSharedFollows::waiting().insert(documentId);
    document->notices().setStorageNotice(NativeCloudSharing::waitingNotice);

    EXPECT_EQ(follow(row(documentId)), document);
    EXPECT_EQ(document->notices().storageNotice(), std::nullopt);
    EXPECT_FALSE(NativeSharedFollows::waiting().contains(documentId));
}

TEST_F(FollowTest, ASecondFollowOfTheSameScriptReturnsAtOnce)
{
    ScreenplayDocument* document = openCloudScript(3);
    // Closed before the follow starts, so that the first follow stops while opening its session.
    sessions->openGate.close();

    auto first = sharing.followToShared(documentId, row(documentId));
    // Pumps the event loop until the first follow has reached the gate; without this the second
    // follow could start before the first one is under way.
    while (sessions->openGate.arrived == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Captured while the first follow is parked, because the freeze is lifted again by the time it
    // ends.
    const bool frozenWhileFollowing = document->freezes().shareFreeze().isFrozen();
    // Has to finish while the gate is still closed. A second follow that also went to open a
    // session would wait there and this line would not return.
    ScreenplayDocument* second = follow(row(documentId));
    sessions->openGate.open();
    ScreenplayDocument* shown = run(std::move(first));

    EXPECT_TRUE(frozenWhileFollowing);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(shown, document);
    EXPECT_EQ(sessions->opens.size(), 1);
}

TEST_F(FollowTest, NothingIsDoneWithoutAPrivateWindowOrSignedOut)
{
    // No window for the script has been opened yet, so there is nothing to convert.
    EXPECT_EQ(follow(row(documentId)), nullptr);

    ScreenplayDocument* document = openCloudScript(3);
    signedIn = false;
    EXPECT_EQ(follow(row(documentId)), nullptr);
    // Signed out differs from offline: the script is not put on the waiting list and the writer
    // sees no notice.
    EXPECT_FALSE(NativeSharedFollows::waiting().contains(documentId));
    EXPECT_EQ(document->notices().storageNotice(), std::nullopt);
    EXPECT_FALSE(document->freezes().shareFreeze().isFrozen());
}

TEST_F(FollowTest, UnfreezingLeavesAScriptFrozenWhileItsFirstShareRuns)
{
    ScreenplayDocument* document = openCloudScript(3);
    // A share in progress freezes the document by itself. The follow ends early because of the
    // sign-out, and its own unfreezing must not lift the freeze that belongs to the share.
    document->freezes().setShareProgress(NativeShareProgress::sharing());
    signedIn = false;

    EXPECT_EQ(follow(row(documentId)), nullptr);
    EXPECT_TRUE(document->freezes().shareFreeze().isFrozen());
}

} // namespace
