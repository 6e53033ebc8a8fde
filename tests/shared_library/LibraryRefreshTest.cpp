/*
 * Exercises the library's refresh cycle against a fake service: how overlapping requests merge,
 * when a finished pass may apply what it fetched, and what sign-out, an account change,
 * collaboration being off or a failed call does to the lists. A test sets the fake's listing and
 * notices, runs a pass and compares what the library shows with how often the service was asked.
 * Gates hold a call open so that the user or the sign-in state can change in the middle of a pass.
 * The last test swaps in a file store to see what shows before any listing has arrived.
 */
#include "LibraryTestSupport.h"
#include "shared/store/NativeSharedFileStore.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Rows come first and the rest have defaults, so a call names the status only when collaboration
// is off.
NativeSharedLibraryListing listing(QList<NativeSharedLibraryRow> rows, bool enabled = true, QStringList removed = {})
{
    return {std::move(rows), {enabled}, std::move(removed)};
}

// Only the two ids vary; the display name and address stay Ben's whatever requester is passed.
NativeAccessRequest libraryRefreshRequest(const QString& id, const QString& requester)
{
    return {id, requester, QStringLiteral("Ben"), QStringLiteral("ben@example.com"), std::nullopt, QStringLiteral("t")};
}

} // namespace

// Refreshes asked for during a pass are merged, not queued. Four calls give two listings: the held
// one, and a single extra pass standing for the other three.
TEST(LibraryRefresh, RefreshesDuringAPassCostOneMorePass)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    TestGate gate;
    world.api->listingGate = gate.future();

    library.refresh();
    // The first listing must be under way before the next calls, otherwise they would not test a
    // refresh that arrives during a pass.
    ASSERT_TRUE(waitUntil([&] { return world.api->listings == 1; }));
    library.refresh();
    library.refresh();
    library.refresh();
    world.api->listingGate.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));

    EXPECT_EQ(world.api->listings, 2);
    EXPECT_EQ(library.fetches(), 2);
}

// A refreshNow() that joins a running cycle returns only after the extra pass it caused, so its
// caller sees data fetched after the call. The fetches add up to 3: the first refreshNow(), the
// held pass and the extra one.
TEST(LibraryRefresh, RefreshNowWaitsForTheCycleWithItsExtraPass)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();

    waitForTask(library.refreshNow());
    EXPECT_EQ(library.fetches(), 1);

    TestGate gate;
    world.api->listingGate = gate.future();
    library.refresh();
    ASSERT_TRUE(waitUntil([&] { return world.api->listings == 2; }));
    bool returned = false;
    // The lambda object is a temporary that is gone after this statement, while its coroutine is
    // still suspended. Captures would dangle, so the library and the flag are passed as
    // parameters, which the coroutine frame holds.
    auto waiting = [](NativeSharedLibrary& library, bool& returned) -> QCoro::Task<void> {
        co_await library.refreshNow();
        returned = true;
    }(library, returned);
    world.api->listingGate.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return returned; }));

    EXPECT_EQ(library.fetches(), 3);
}

TEST(LibraryRefresh, ComingBackAtMostOncePerFiveSeconds)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    // Each step is a relative advance and the total of listings expected after it. The clock
    // stands at 0, 4.9 and 5.0 seconds: the first return refreshes, the second is too early, and
    // exactly five seconds is enough.
    const std::vector<std::pair<double, int>> steps{{0, 1}, {4.9, 1}, {0.1, 2}};

    for (const auto& [advance, listings] : steps) {
        world.clock->advance(advance);
        library.cameBack();
        // When the return is ignored nothing is running, so this passes at once and the count
        // below shows that no listing was made.
        ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));
        EXPECT_EQ(world.api->listings, listings) << "after " << advance;
    }
}

TEST(LibraryRefresh, AfterSignOutNothingStartsUntilResumed)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = listing({libraryRow("a")});
    world.api->noticeList = QList<NativeSharedNotice>{notice("n", NativeSharedNoticeKind::shared, "a")};
    world.pass();
    ASSERT_EQ(library.notices().size(), 1);

    // Everything that could start work is tried after this: a plain refresh, showing the list, an
    // awaited refresh and marking as read. The awaited ones must still return instead of waiting
    // for a pass that never comes.
    waitForTask(library.signedOut());
    library.refresh();
    library.setShowing(true);
    waitForTask(library.refreshNow());
    waitForTask(library.markSharedWithYouRead());

    EXPECT_EQ(world.api->listings, 1);
    EXPECT_EQ(library.fetches(), 1);
    // There was an unread notice before the sign-out, so an empty list here means the marking was
    // refused, not that there was nothing to mark.
    EXPECT_TRUE(world.api->marked.isEmpty());
    EXPECT_TRUE(library.rows().isEmpty());
    EXPECT_FALSE(library.enabled());
    ASSERT_FALSE(world.told.isEmpty());
    EXPECT_FALSE(world.told.last().enabled);

    // Resuming starts a pass by itself; no refresh() is needed for the second listing and the
    // row's return.
    library.resume();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));
    EXPECT_EQ(world.api->listings, 2);
    EXPECT_EQ(library.rows().size(), 1);
}

TEST(LibraryRefresh, APassInFlightAtSignOutAppliesNothing)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = listing({libraryRow("a")});
    TestGate gate;
    world.api->listingGate = gate.future();

    library.refresh();
    ASSERT_TRUE(waitUntil([&] { return world.api->listings == 1; }));
    // Sign-out completes while the listing is still held, so it does not wait for the pass. The
    // listing with row "a" arrives afterwards and has to be discarded.
    waitForTask(library.signedOut());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));

    EXPECT_TRUE(library.rows().isEmpty());
    EXPECT_EQ(library.fetches(), 1); // the pass in flight still counts
}

// Signed out, the trashed titles and the requests to join the account's scripts go too; so the next
// account, whose notices cannot be had, never sees them.
TEST(LibraryRefresh, SignOutAndAnAccountChangeForgetTrashAndRequests)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    NativeSharedLibraryRow trashed = libraryRow("t", NativeSharedRole::root);
    // The deletion time is what moves a row out of the visible rows and into trashed().
    trashed.deletedAt = QStringLiteral("2025-02-01T00:00:00Z");
    world.api->listing = listing({trashed, libraryRow("d", NativeSharedRole::root)});
    // An access line needs both parts: the notice that points at script "d", and the request the
    // service returns when asked about that script.
    world.api->noticeList = QList<NativeSharedNotice>{notice("n", NativeSharedNoticeKind::accessRequested, "d", "ben")};
    world.api->requests.insert(QStringLiteral("d"), QList<NativeAccessRequest>{libraryRefreshRequest("r", "ben")});
    world.pass();
    ASSERT_EQ(library.trashed().size(), 1);
    ASSERT_EQ(library.accessLines().size(), 1);

    waitForTask(library.signedOut());
    EXPECT_TRUE(library.trashed().isEmpty());
    EXPECT_TRUE(library.accessLines().isEmpty());

    library.resume();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));
    // The lines are back before the account changes, so the checks at the end start from something
    // that can be forgotten.
    ASSERT_EQ(library.accessLines().size(), 1);
    // The user changes without a sign-out, so the pass itself has to notice and forget the
    // previous account.
    world.user = QStringLiteral("cy");
    world.api->listing = listing({libraryRow("x")});
    // With the notices refused, no new read can replace the old lines. They can be empty below
    // only because the account change cleared them.
    world.api->noticeList = FakeLibraryAPI::refuse();
    world.pass();

    EXPECT_EQ(library.account(), QStringLiteral("cy"));
    EXPECT_TRUE(library.accessLines().isEmpty());
    EXPECT_TRUE(library.trashed().isEmpty());
    EXPECT_EQ(library.rows().size(), 1);
}

// A listing that says collaboration is off clears all that was shown, trash included, and ends the
// pass before the notices are asked for. The coordinator is still told, so the two passes here
// give two reports.
TEST(LibraryRefresh, CollaborationOffEmptiesWhatIsShownAndTellsTheCoordinator)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    NativeSharedLibraryRow trashed = libraryRow("t", NativeSharedRole::root);
    trashed.deletedAt = QStringLiteral("2025-02-01T00:00:00Z");
    world.api->listing = listing({libraryRow("a"), trashed});
    world.api->noticeList = QList<NativeSharedNotice>{notice("n", NativeSharedNoticeKind::shared, "a")};
    world.pass();
    ASSERT_EQ(library.entries().size(), 1);
    // Remembered so that the pass with collaboration off can be shown to make no further notice
    // call.
    const int noticeCalls = world.api->noticeCalls;

    world.api->listing = listing({}, false);
    world.pass();

    EXPECT_TRUE(library.rows().isEmpty());
    EXPECT_TRUE(library.entries().isEmpty());
    EXPECT_TRUE(library.notices().isEmpty());
    EXPECT_TRUE(library.trashed().isEmpty());
    EXPECT_TRUE(library.accessLines().isEmpty());
    EXPECT_FALSE(library.enabled());
    EXPECT_EQ(world.api->noticeCalls, noticeCalls);
    ASSERT_EQ(world.told.size(), 2);
    EXPECT_FALSE(world.told.last().enabled);
    EXPECT_EQ(library.scheduler(), nullptr);
}

// Rows and notices succeed or fail separately: the new row "b" appears although the notices were
// refused, and the notice from the first pass still marks its row as unread.
TEST(LibraryRefresh, FailedNoticesKeepTheOldOnesWhileNewRowsShow)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = listing({libraryRow("a")});
    world.api->noticeList = QList<NativeSharedNotice>{notice("n", NativeSharedNoticeKind::shared, "a")};
    world.pass();

    world.api->listing = listing({libraryRow("a"), libraryRow("b")});
    world.api->noticeList = FakeLibraryAPI::refuse();
    world.pass();

    EXPECT_EQ(library.entries().size(), 2);
    ASSERT_EQ(library.notices().size(), 1);
    EXPECT_TRUE(library.entries()[0].unread);
}

// Having no user is milder than signing out: the rows go, but the enabled status and the last
// account stay, and the pass still counts as a fetch.
TEST(LibraryRefresh, NoSignedInUserEmptiesTheListsButKeepsStatusAndAccount)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = listing({libraryRow("a")});
    world.pass();

    world.user.reset();
    world.pass();

    EXPECT_TRUE(library.rows().isEmpty());
    EXPECT_TRUE(library.enabled());
    EXPECT_EQ(library.account(), QStringLiteral("ada"));
    EXPECT_EQ(library.fetches(), 2);
}

TEST(LibraryRefresh, AUserChangeWhileTheNoticesAreInFlightAppliesNothing)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = listing({libraryRow("a")});
    TestGate gate;
    world.api->noticesGate = gate.future();

    library.refresh();
    // Once the notices are asked for, Ada's listing has already been received, so the user changes
    // at the last wait before her rows would be applied.
    ASSERT_TRUE(waitUntil([&] { return world.api->noticeCalls == 1; }));
    world.user = QStringLiteral("cy");
    library.refresh(); // the next pass forgets ada first
    world.api->noticesGate.reset();
    // The extra pass gets no rows for the new user, so any row left at the end could only be
    // Ada's. The account still becomes "cy" although its listing failed.
    world.api->listing = FakeLibraryAPI::refuse();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));

    EXPECT_TRUE(library.rows().isEmpty());
    EXPECT_EQ(library.account(), QStringLiteral("cy"));
}

TEST(LibraryRefresh, MarkingReadEmptiesEveryNoticeAndSendsTheFirstHundred)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    QList<NativeSharedNotice> notices;
    // The fraction counts down as the id counts up: notice 0 gets .999 and notice 149 gets .850,
    // so "0" is the newest and the list is already newest first.
    for (int i = 0; i < 150; ++i)
        notices.append(notice(QString::number(i), NativeSharedNoticeKind::shared, "a", "x",
                              QStringLiteral("2025-01-01T00:00:00.%1Z").arg(999 - i, 3, 10, QLatin1Char('0'))));
    world.api->listing = listing({libraryRow("a")});
    world.api->noticeList = notices;
    world.pass();
    ASSERT_EQ(library.notices().size(), 150);

    waitForTask(library.markSharedWithYouRead());

    // All 150 notices vanish locally although the single call carries only the ids of the newest
    // 100.
    EXPECT_TRUE(library.notices().isEmpty());
    EXPECT_FALSE(library.entries()[0].unread);
    ASSERT_EQ(world.api->marked.size(), 1);
    EXPECT_EQ(world.api->marked[0].size(), 100);
    EXPECT_EQ(world.api->marked[0].first(), QStringLiteral("0"));
}

TEST(LibraryRefresh, RowSkipsTrashedRows)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    NativeSharedLibraryRow trashed = libraryRow("a", NativeSharedRole::root);
    trashed.deletedAt = QStringLiteral("2025-02-01T00:00:00Z");
    NativeSharedLibraryRow second = libraryRow("a", NativeSharedRole::owner);
    // Two rows share the id "a", the trashed one first. A lookup that stopped at the first match
    // would find the trashed row, so the role shows which of them was returned.
    world.api->listing = listing({trashed, second, libraryRow("t", NativeSharedRole::root)});
    world.pass();
    NativeSharedLibraryRow onlyTrashed = libraryRow("t", NativeSharedRole::root);

    ASSERT_TRUE(library.row(QStringLiteral("a")));
    EXPECT_EQ(library.row(QStringLiteral("a"))->role, NativeSharedRole::owner);
    // With only the trashed row left, the lookup finds nothing instead of falling back to it.
    world.api->listing = listing({trashed});
    world.pass();
    EXPECT_FALSE(library.row(QStringLiteral("a")));
}

TEST(LibraryRefresh, WithoutAccessNoticesTheLinesStayAsTheyWere)
{
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    world.api->listing = listing({libraryRow("d", NativeSharedRole::root)});
    world.api->noticeList = QList<NativeSharedNotice>{notice("n", NativeSharedNoticeKind::accessRequested, "d", "ben")};
    world.api->requests.insert(QStringLiteral("d"), QList<NativeAccessRequest>{libraryRefreshRequest("r", "ben")});
    world.pass();
    ASSERT_EQ(library.accessLines().size(), 1);

    // Notices that cannot be had leave the read as it was: recompute rebuilds the same lines.
    world.api->noticeList = FakeLibraryAPI::refuse();
    world.pass();
    EXPECT_EQ(library.accessLines().size(), 1);

    // A completed read without access notices publishes none.
    world.api->noticeList = QList<NativeSharedNotice>{};
    // Taken before the pass to show that an empty notice list clears the lines without asking the
    // service for any script's requests.
    const int calls = int(world.api->requestCalls.size());
    world.pass();
    EXPECT_TRUE(library.accessLines().isEmpty());
    EXPECT_EQ(world.api->requestCalls.size(), calls);
}

// The service cannot be reached before anything was listed (a launch while it is down): the list shows the
// scripts this computer's store holds, each saying why it does not open now; the store is only read. A
// listing, once one comes, takes their place, and a listing that fails after it leaves its rows as they were.
TEST(LibraryRefresh, WhileNothingIsListedTheScriptsThisComputerHoldsShowWithWhy)
{
    QTemporaryDir folder;
    // One file store serves both records and keys, so it is handed over twice when the library's
    // store is built below.
    const auto files = std::make_shared<NativeSharedFileStore>(folder.path());
    NativeSharedLocalRecord kept;
    kept.documentId = QStringLiteral("kept");
    kept.snapshotCt = QStringLiteral("AAAA");
    kept.savedAt = 1'767'323'045'678; // 2026-01-02T03:04:05.678Z
    ASSERT_TRUE(waitForTask(files->save(kept)));
    // Three kinds of holding are set up: "kept" has a readable record and no key, "damaged" has a
    // key and a record about to be spoiled, and "keyOnly" has a key and no record.
    NativeSharedLocalRecord damaged = kept;
    damaged.documentId = QStringLiteral("damaged");
    ASSERT_TRUE(waitForTask(files->save(damaged)));
    ASSERT_TRUE(waitForTask(files->saveKey({QStringLiteral("damaged"), 1, QStringLiteral("wrapped"), {}, {}})));
    ASSERT_TRUE(waitForTask(files->saveKey({QStringLiteral("keyOnly"), 1, QStringLiteral("wrapped"), {}, {}})));
    const QString damagedPath = folder.filePath(QStringLiteral("Records/damaged.json"));
    QFile file(damagedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // A JSON document cannot begin with this character, so the record no longer parses while the
    // file keeps its name and length. The altered bytes are also kept for the comparison at the
    // end.
    bytes[0] = '#';
    // Reading moved the position to the end of the file; without going back, the write would
    // append a second copy instead of replacing the first.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    LibraryWorld world;
    NativeSharedLibrary::Dependencies deps = world.dependencies();
    // Replaces the store before the library is built, and returns the same files whichever user is
    // asked for.
    deps.store = [files](const QString&) { return NativeLibraryStore{files, files}; };
    world.library = std::make_unique<NativeSharedLibrary>(std::move(deps));
    NativeSharedLibrary& library = *world.library;
    world.api->listing = std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    world.pass();

    const QString offline = QStringLiteral("Quirewell can't be reached right now. Try again when you're back online.");
    struct Shown {
        QString id;
        QString status;
        QString updatedAt;
    };
    // Entries are compared by position, so this is also the expected order. Only "kept" has a
    // time, taken from its record's savedAt; the damaged record cannot supply one and "keyOnly"
    // has none.
    const QList<Shown> table{
        {QStringLiteral("damaged"), NativeSharedLibraryModel::copyUnreadable + u' ' + offline, QString()},
        {QStringLiteral("kept"), offline, QStringLiteral("2026-01-02T03:04:05.678Z")},
        {QStringLiteral("keyOnly"), offline, QString()},
    };
    EXPECT_TRUE(library.listsHeld());
    EXPECT_FALSE(library.enabled()) << "nothing the service said";
    ASSERT_EQ(library.entries().size(), table.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        const NativeSharedLibraryEntry& entry = library.entries().at(i);
        EXPECT_EQ(entry.id, table[i].id);
        // None of these scripts is opened, so each shows the generic title, even where a record or
        // key is held.
        EXPECT_EQ(entry.title, NativeSharedLibraryModel::aSharedScript) << entry.id.toStdString();
        EXPECT_EQ(entry.status, table[i].status) << entry.id.toStdString();
        EXPECT_EQ(entry.updatedAt, table[i].updatedAt) << entry.id.toStdString();
        EXPECT_EQ(entry.state, NativeOpenedShared::Kind::locked) << entry.id.toStdString();
    }
    EXPECT_EQ(library.row(QStringLiteral("kept")), std::nullopt) << "nothing to open until the service lists it";
    QFile after(damagedPath);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes) << "the library only reads what this computer holds";

    // The listing replaces the held scripts and is not merged with them: "damaged" and "keyOnly"
    // disappear because the service does not name them.
    world.api->listing = listing({libraryRow(QStringLiteral("kept"))});
    world.pass();
    EXPECT_FALSE(library.listsHeld());
    ASSERT_EQ(library.entries().size(), 1);
    EXPECT_EQ(library.entries().first().status, NativeSharedLibraryModel::opensLater)
        << "the service's row, waiting for its key";

    // The same failure as at the start has a different result once a listing has been seen: the
    // one listed row stays, and the three held scripts do not come back.
    world.api->listing = std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    world.pass();
    EXPECT_FALSE(library.listsHeld());
    ASSERT_EQ(library.entries().size(), 1);
    EXPECT_EQ(library.entries().first().id, QStringLiteral("kept"));

    // With no user the list empties even though the service is still offline, so neither the
    // listed row nor the held scripts show.
    world.user.reset();
    world.pass();
    EXPECT_TRUE(library.entries().isEmpty());
}
