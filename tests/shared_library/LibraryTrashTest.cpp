/*
 * Checks when the local copy of a script is dropped and when it stays. Each purge test puts
 * records in the memory store, sets what the service lists and reports as removed, runs pass() and
 * settle(), and then looks in the store again. Both waits are needed: pass() watches only
 * isRunning(), while purges have a wait of their own.
 */
#include "LibraryTestSupport.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

void hold(NativeSharedMemoryStore& store, const QString& documentId)
{
    NativeSharedLocalRecord record;
    record.documentId = documentId;
    ASSERT_TRUE(waitForTask(store.save(record)));
}

bool holds(NativeSharedMemoryStore& store, const QString& documentId)
{
    // A load that fails is turned into an empty record, so it counts as not held.
    return waitForTask(store.load(documentId)).value_or(std::nullopt).has_value();
}

// Replaces the whole listing, and it stays in force for every later pass until it is set again.
void listing(LibraryWorld& world, QList<NativeSharedLibraryRow> rows, QStringList removed)
{
    world.api->listing = NativeSharedLibraryListing{std::move(rows), {true}, std::move(removed)};
}

void settle(NativeSharedLibrary& library)
{
    waitForTask(library.purgesSettled());
}

} // namespace

TEST(LibraryTrash, ARemovedScriptIsPurgedOnceAndAnOpenOneWaitsUntilClosed)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    hold(*world.store, QStringLiteral("gone"));
    hold(*world.store, QStringLiteral("open"));
    world.open.insert(QStringLiteral("open"));
    listing(world, {}, {QStringLiteral("gone"), QStringLiteral("open")});

    world.pass();
    settle(library);

    EXPECT_FALSE(holds(*world.store, QStringLiteral("gone")));
    EXPECT_TRUE(holds(*world.store, QStringLiteral("open")));
    EXPECT_TRUE(library.purged().contains(QStringLiteral("gone")));

    // Emptied so that the loop at the end sees only the second pass's questions, not the first
    // one's about "gone".
    world.openChecks.clear();
    world.open.clear();
    world.pass();
    settle(library);
    EXPECT_FALSE(holds(*world.store, QStringLiteral("open")));
    // "gone" was dealt with: the same report asks nothing more of it.
    for (const auto& [user, id] : world.openChecks)
        EXPECT_NE(id, QStringLiteral("gone"));
}

TEST(LibraryTrash, AScriptListedAgainIsPurgedAnewWhenRemovedAgain)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    hold(*world.store, QStringLiteral("x"));
    listing(world, {}, {QStringLiteral("x")});
    world.pass();
    settle(library);
    ASSERT_TRUE(library.purged().contains(QStringLiteral("x")));

    listing(world, {libraryRow("x")}, {});
    world.pass();
    settle(library);
    // Being listed takes "x" out of purged(); while it stayed there, a new removal report would be
    // taken as already dealt with.
    EXPECT_FALSE(library.purged().contains(QStringLiteral("x")));
    // Put back by hand, since the first purge emptied the store and the last check would otherwise
    // hold without a second purge.
    hold(*world.store, QStringLiteral("x"));
    listing(world, {}, {QStringLiteral("x")});
    world.pass();
    settle(library);

    EXPECT_FALSE(holds(*world.store, QStringLiteral("x")));
}

TEST(LibraryTrash, AnUnlistedScriptGoesOnlyWhenTheServiceSaysNotAMember)
{
    struct Case {
        const char* name;
        NativeCollaborationResult<NativeSharedLibraryRow> answer;
        bool isOpen;
        bool kept;
    };
    // The copy goes only in the first case: the service denies membership and no window has the
    // script open. An error leaves membership unknown, so offline and 503 both keep it, as does a
    // row that still comes back.
    const std::vector<Case> cases{
        {"not a member", FakeLibraryAPI::notAMember(), false, false},
        {"not a member but open", FakeLibraryAPI::notAMember(), true, true},
        {"offline", std::unexpected(NativeAnyError(NativeSharedSyncError::offline())), false, true},
        {"server error", std::unexpected(NativeAnyError(NativeSharedSyncError::server(503))), false, true},
        {"still reachable", libraryRow("lost"), false, true},
    };
    for (const Case& c : cases) {
        LibraryWorld world;
        NativeSharedLibrary& library = world.make();
        hold(*world.store, QStringLiteral("lost"));
        hold(*world.store, QStringLiteral("listed"));
        // "lost" is held here but neither listed nor reported removed, which is what makes the
        // library ask for its row.
        world.api->rows.insert(QStringLiteral("lost"), c.answer);
        if (c.isOpen)
            world.open.insert(QStringLiteral("lost"));
        listing(world, {libraryRow("listed")}, {});

        world.pass();
        settle(library);

        EXPECT_EQ(holds(*world.store, QStringLiteral("lost")), c.kept) << c.name;
        EXPECT_TRUE(holds(*world.store, QStringLiteral("listed"))) << c.name;
        // One question in each case, open or not, and none about "listed", whose place in the
        // listing already answers it.
        EXPECT_EQ(world.api->rowCalls, QStringList{QStringLiteral("lost")}) << c.name;
    }
}

TEST(LibraryTrash, RestoreRefreshesOnlyWhenTheServiceTookIt)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();

    world.tokenFails = true;
    EXPECT_FALSE(waitForTask(library.restore(QStringLiteral("t"))));
    EXPECT_EQ(world.api->listings, 0);
    EXPECT_TRUE(world.api->trashCalls.isEmpty());

    world.tokenFails = false;
    EXPECT_TRUE(waitForTask(library.restore(QStringLiteral("t"))));
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));
    EXPECT_EQ(world.api->listings, 1);
    // A single entry: the attempt without a token never reached the service, and the second one
    // sent false for "t".
    EXPECT_EQ(world.api->trashCalls, (QList<std::pair<QString, bool>>{{QStringLiteral("t"), false}}));
}
