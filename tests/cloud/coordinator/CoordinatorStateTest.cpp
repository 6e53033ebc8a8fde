// The coordinator's account, its syncs and their contexts, AutoSave's availability and the lookups.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/stores/NativeCloudCopyStore.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

using StateTest = CoordinatorFixture;

TEST_F(StateTest, AutoSaveAvailabilityFollowsSignInTokenAndKey)
{
    make();
    struct Case {
        bool signedIn;
        std::optional<QString> token;
        bool locked;
        NativeAutoSaveAvailability expected;
    };
    // Being signed out comes first and hides AutoSave whatever the token or the lock says. Signed
    // in, an empty token counts like a missing one, and the lock alone makes the difference once
    // there is a token.
    const QList<Case> cases = {
        {false, u"t"_s, false, NativeAutoSaveAvailability::hidden()},
        {false, std::nullopt, true, NativeAutoSaveAvailability::hidden()},
        {true, std::nullopt, false, NativeAutoSaveAvailability::unavailable(u"Sign in to use AutoSave."_s)},
        {true, u""_s, false, NativeAutoSaveAvailability::unavailable(u"Sign in to use AutoSave."_s)},
        {true, u"t"_s, true,
         NativeAutoSaveAvailability::unavailable(u"Unlock your scripts on this computer to use AutoSave."_s)},
        {true, u"t"_s, false, NativeAutoSaveAvailability::available()},
    };
    // One coordinator serves all the cases, so each answer has to be worked out from the present
    // account, token and lock, not from what held when it was made.
    for (const Case& c : cases) {
        signedIn = c.signedIn;
        credentials->setToken(c.token);
        locked = c.locked;
        // Both storages must give the same answer; availability depends on the account, not on
        // where the script is kept.
        for (const auto storage : {NativeScriptStorage::Cloud, NativeScriptStorage::ThisComputer})
            EXPECT_EQ(coordinator->autoSaveAvailability(storage), c.expected) << c.signedIn << " " << c.locked;
    }
}

TEST_F(StateTest, AnotherUsersKeyDropsTheSyncsAndOpensTheirOwnStores)
{
    make();
    const auto first = coordinator->sync(u"a"_s);
    ASSERT_TRUE(first);
    EXPECT_TRUE(coordinator->hadCloudScripts());
    ScreenplayDocument* document = openCloudScript(script(u"a"_s));
    // The sync existed before the window, and the window took it over instead of getting one of
    // its own.
    EXPECT_EQ(first->hostDocument(), document);

    // The same user again keeps the stores and the sync.
    EXPECT_EQ(coordinator->sync(u"a"_s), first);
    const auto kept = coordinator->account();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->store->directory(), dir.filePath(u"Cloud/"_s + account.accountKey.userId));
    EXPECT_EQ(kept->copies->directory(), dir.filePath(u"Cloud Copies/"_s + account.accountKey.userId));

    // Locked: no new syncs, but the ones made stay.
    locked = true;
    // A locked key stops new syncs from being made, but one already made is still handed out.
    EXPECT_FALSE(coordinator->sync(u"b"_s));
    EXPECT_EQ(coordinator->sync(u"a"_s), first);

    locked = false;
    // Nothing announces the new user; the change takes effect when account() is next called, which
    // drops the old syncs and opens the other stores.
    account.accountKey.userId = u"user-2"_s;
    const auto other = coordinator->account();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->userId, u"user-2"_s);
    EXPECT_EQ(other->store->directory(), dir.filePath(u"Cloud/user-2"_s));
    EXPECT_TRUE(coordinator->syncs().isEmpty());
    // The test still holds the old sync, so the object lives on, but it must have let go of its
    // window.
    EXPECT_EQ(first->host(), nullptr);
    // The old sync is still alive, so its address cannot have been reused and different pointers
    // do mean a new sync.
    EXPECT_NE(coordinator->sync(u"a"_s), first);
}

TEST_F(StateTest, AContextOutlivingItsCoordinatorGivesNothing)
{
    make();
    // Held by value beyond the coordinator's lifetime, as an engine still at work might do, so its
    // callbacks have to cope with the coordinator being gone.
    const NativeCloudSyncContext context = coordinator->context(store());
    EXPECT_TRUE(context.key());
    EXPECT_EQ(context.token(), u"test-token"_s);
    EXPECT_TRUE(context.copies);
    context.onRetryNeeded();
    EXPECT_TRUE(coordinator->retryWaits());

    coordinator.reset();
    EXPECT_FALSE(context.key());
    EXPECT_FALSE(context.token());
    // Nothing is left to schedule a retry, so the call must simply return; reaching the next line
    // is the check.
    context.onRetryNeeded();
    EXPECT_FALSE(run(context.onConflictedCopy(script())));
    // An orphan is still kept, in the screenplay folder.
    EXPECT_TRUE(run(context.onOrphaned(script())));
    EXPECT_TRUE(QFile::exists(QDir(orphans).filePath(u"Harbour.qwg"_s)));
}

TEST_F(StateTest, OpenDocumentFindsOnlyCloudScriptsByTheirExactId)
{
    make();
    ScreenplayDocument* cloud = openCloudScript(script(u"Doc-1"_s));
    ScreenplayDocument* local = documents->makeDocument();
    // Has a script id like a cloud script but no cloud sync, so neither lookup below may find it.
    local->setInitialModel(script(u"doc-2"_s));

    EXPECT_EQ(coordinator->openDocument(u"Doc-1"_s), cloud);
    EXPECT_EQ(coordinator->openDocument(u"doc-1"_s), nullptr);
    EXPECT_EQ(coordinator->openDocument(u"doc-2"_s), nullptr);
    EXPECT_EQ(NativeCloudSyncCoordinator::cloudSyncOf(cloud), coordinator->sync(u"Doc-1"_s).get());
    EXPECT_EQ(NativeCloudSyncCoordinator::cloudSyncOf(local), nullptr);
}

// The windows ask the coordinator through the AutoSave interface; with no coordinator they ask the
// signed-out one, which hides AutoSave.
TEST_F(StateTest, TheCoordinatorAnswersTheWindowsAndTheSignedOutOneHidesAutoSave)
{
    make();
    NativeAutoSaveCoordinating& windows = *coordinator;
    const std::unique_ptr<NativeAutoSaveCoordinating> signedOut = NativeAutoSaveCoordinating::signedOut();

    EXPECT_EQ(windows.autoSaveAvailability(NativeScriptStorage::ThisComputer), NativeAutoSaveAvailability::available());
    EXPECT_EQ(signedOut->autoSaveAvailability(NativeScriptStorage::ThisComputer), NativeAutoSaveAvailability::hidden());
}

} // namespace
