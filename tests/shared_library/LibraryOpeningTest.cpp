/*
 * Checks how a listed row becomes a title, a waiting row or a locked one, and when an earlier
 * opening is reused instead of repeated. Two tests send the library through the real client to a
 * test service, one scripts only the listing through a fake, and one calls the row opener directly
 * with every field made up. A refresh is awaited, or polled until it ends, before results are
 * read. Gates and held requests freeze an opening halfway so that its width, or an account change
 * during it, can be observed.
 */
#include "ServiceWorld.h"

#include "shared_library/NativeLibraryMemberLists.h"
#include "shared_library/NativeSharedRows.h"
#include "shared/store/NativeSharedMemoryStore.h"

#include "crypto/E2EEX25519.h"
#include "crypto/E2EEIdentityKey.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

namespace {

const QString LibraryOpeningDoc = QStringLiteral("quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString Other = QStringLiteral("quirewell-7b2f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

// Blocks on the real client with the writer's own token. A failed fetch records a non-fatal
// failure and yields a default row, so the caller continues without dereferencing an empty result;
// ASSERT macros cannot be used here because the function returns a value.
NativeSharedLibraryRow fetched(ServiceWorld& world, const Writer& writer, const QString& documentId)
{
    auto row = waitForTask(world.api->sharedRow(documentId, writer.account.token));
    EXPECT_TRUE(row);
    return row.value_or(NativeSharedLibraryRow{});
}

} // namespace

// The whole round over the real client: Ada shares two scripts with Ben and wraps the key of one to him;
// Ben's library shows that one's title, counts and sharer, and the other as waiting for its key.
TEST(LibraryOpening, AWrappedScriptOpensToItsTitleAndAnUnwrappedOneWaits)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    auto ben = world.writer(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    world.share(*ada, LibraryOpeningDoc, {QStringLiteral("Pilot"), 12, 3400});
    world.share(*ada, Other, {QStringLiteral("Second"), 1, 2});
    world.invite(*ada, LibraryOpeningDoc, *ben);
    world.invite(*ada, Other, *ben);
    // Only this script's key is wrapped to Ben. The other has an invite and no wrap, which is the
    // sole difference behind the two states checked below.
    world.wrapTo(*ada, LibraryOpeningDoc, *ben);
    NativeSharedLibrary library(world.dependencies(*ben));

    waitForTask(library.refreshNow());

    ASSERT_EQ(library.entries().size(), 2);
    // Indexed by id so that the checks do not depend on the order in which the library lists its
    // entries.
    QHash<QString, NativeSharedLibraryEntry> byId;
    for (const NativeSharedLibraryEntry& entry : library.entries())
        byId.insert(entry.id, entry);
    EXPECT_EQ(byId[LibraryOpeningDoc].state, NativeOpenedShared::Kind::opened);
    EXPECT_EQ(byId[LibraryOpeningDoc].title, QStringLiteral("Pilot"));
    EXPECT_EQ(byId[LibraryOpeningDoc].pages, 12);
    EXPECT_EQ(byId[LibraryOpeningDoc].words, 3400);
    EXPECT_EQ(byId[LibraryOpeningDoc].byline, QStringLiteral("Shared by Ada"));
    EXPECT_EQ(byId[Other].state, NativeOpenedShared::Kind::waiting);
    // Without the key the sealed title "Second" stays unreadable, so the sharer's line takes the
    // title's place.
    EXPECT_EQ(byId[Other].title, QStringLiteral("Shared by Ada"));
    // Each invite brought a "shared" notice: both rows are unread.
    EXPECT_EQ(library.notices().size(), 2);
    EXPECT_TRUE(byId[LibraryOpeningDoc].unread);
    // Two rows are listed but one is kept: a waiting row has opened nothing worth keeping.
    EXPECT_EQ(library.keptCount(), 1);
    ServiceWorld::stop(library);
}

// A row whose sealed fields did not change is served from what opened before: no store, no directory, no
// key ring. Changing any one of the six fields, or making one absent, opens it again.
TEST(LibraryOpening, KeptTitlesReopenWhenAnySealedFieldChanges)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    world.share(*ada, LibraryOpeningDoc, {QStringLiteral("Pilot"), 12, 3400});
    // A row with genuinely sealed fields, taken from the service once. It is the unchanged
    // baseline that every later listing is copied from.
    const NativeSharedLibraryRow row = fetched(world, *ada, LibraryOpeningDoc);
    auto fake = std::make_shared<FakeLibraryAPI>();
    fake->real = world.api;
    fake->listing = NativeSharedLibraryListing{{row}, {true}, {}};
    NativeSharedLibrary::Dependencies deps = world.dependencies(*ada);
    deps.api = fake;
    int opened = 0;
    // The library asks for a directory only when it has a row to open, and one row is listed, so
    // this counter equals the number of openings. It is captured by reference and therefore has to
    // be declared before the library that holds the callback.
    deps.directory = [&opened, directory = ada->directory](const QString&, const NativeLibraryStore&) {
        ++opened;
        return directory;
    };
    NativeSharedLibrary library(deps);
    waitForTask(library.refreshNow());
    ASSERT_EQ(library.entries().size(), 1);
    ASSERT_EQ(library.entries()[0].title, QStringLiteral("Pilot"));
    ASSERT_EQ(opened, 1);

    // The same listing again: the title must still show while the counter stays at 1, which proves
    // it came from the kept entry.
    waitForTask(library.refreshNow());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(library.entries()[0].title, QStringLiteral("Pilot"));

    // A properly sealed envelope made with the script's own key, so the case below swaps one
    // envelope for another rather than for damaged text.
    const QString otherMeta = ServiceWorld::sealMeta(world.scriptKey(LibraryOpeningDoc), ada->userId(),
                                                     LibraryOpeningDoc, 1, {QStringLiteral("Pilot, revised"), 1, 1});
    struct Change {
        const char* name;
        std::function<void(NativeSharedLibraryRow&)> apply;
    };
    // Each case alters exactly one field. Some of the altered rows may not open successfully; the
    // test asks only whether an opening was attempted, which is why no title is checked inside the
    // loop.
    const std::vector<Change> changes{
        {"generation", [](NativeSharedLibraryRow& r) { r.generation = 2; }},
        {"wrapped key", [&](NativeSharedLibraryRow& r) { r.wrappedKey = world.box(LibraryOpeningDoc, *ada, *ada); }},
        {"wrapper absent", [](NativeSharedLibraryRow& r) { r.wrappedBy.reset(); }},
        {"wrapper key absent", [](NativeSharedLibraryRow& r) { r.wrappedByKeyId.reset(); }},
        {"meta envelope", [&](NativeSharedLibraryRow& r) { r.metaCt = otherMeta; }},
        {"meta author absent", [](NativeSharedLibraryRow& r) { r.metaAuthorId.reset(); }},
    };
    for (const Change& change : changes) {
        // Starts again from the baseline, so changes never add up across cases and a missed field
        // cannot hide behind an earlier one.
        NativeSharedLibraryRow changed = row;
        change.apply(changed);
        fake->listing = NativeSharedLibraryListing{{changed}, {true}, {}};
        // Read anew in each round because the restoring refresh opens too: the first round goes
        // from 1 to 2 for the change and to 3 for the way back.
        const int before = opened;

        waitForTask(library.refreshNow());

        EXPECT_EQ(opened, before + 1) << change.name;
        // Back to the row as it first opened: its entry was replaced, so it opens once more.
        fake->listing = NativeSharedLibraryListing{{row}, {true}, {}};
        waitForTask(library.refreshNow());
    }
    EXPECT_EQ(library.entries()[0].title, QStringLiteral("Pilot"));

    // A row that lost its wrap waits, and its kept title goes.
    NativeSharedLibraryRow unwrapped = row;
    // With no wrapped key there is nothing to open with, so the kept count must fall from 1 to 0
    // rather than leave a readable title behind.
    unwrapped.wrappedKey.reset();
    fake->listing = NativeSharedLibraryListing{{unwrapped}, {true}, {}};
    waitForTask(library.refreshNow());
    EXPECT_EQ(library.entries()[0].state, NativeOpenedShared::Kind::waiting);
    EXPECT_EQ(library.keptCount(), 0);
    ServiceWorld::stop(library);
}

// At most `concurrency` rows open at a time, and at least one; rows without a wrap never start one.
TEST(LibraryOpening, RowsOpenAtMostConcurrencyAtATime)
{
    const auto key = *E2EEX25519::privateKey(E2EERandom::bytes(32));
    const auto identity = std::make_shared<const NativeIdentityKeyPair>(
        QStringLiteral("ben"), key.publicKey(), E2EEIdentityKey::keyId(key.publicKey()), key, 1);
    // Pairs of the requested concurrency and the width expected. Zero and negative values are
    // raised to 1, and 50 is bounded by the ten rows that can start, giving 10.
    const std::vector<std::pair<int, int>> cases{{0, 1}, {-3, 1}, {2, 2}, {4, 4}, {50, 10}};
    for (const auto& [concurrency, width] : cases) {
        auto fake = std::make_shared<FakeLibraryAPI>();
        TestGate gate;
        // Holds each member-list call, so rows that have started stay in flight and can be
        // counted.
        fake->membersGate = gate.future();
        auto store = std::make_shared<NativeSharedMemoryStore>();
        QList<NativeSharedLibraryRow> rows;
        for (int i = 0; i < 10; ++i) {
            NativeSharedLibraryRow row =
                libraryRow(QStringLiteral("doc-%1").arg(i), NativeSharedRole::editor, QStringLiteral("AAAA"));
            // With these fields set a row looks complete enough to reach its member-list call,
            // where the gate stops it. The contents do not open, so such rows end as locked.
            row.metaCt = QStringLiteral("AAAA");
            row.metaAuthorId = QStringLiteral("ada");
            row.wrappedBy = QStringLiteral("ada");
            row.wrappedByKeyId = QStringLiteral("key");
            rows.append(row);
        }
        rows.append(libraryRow(QStringLiteral("unwrapped")));
        NativeSharedRows::OpenParts parts;
        parts.userId = QStringLiteral("ben");
        parts.store = store;
        parts.directory = std::make_shared<NativeKeyDirectory>(store);
        parts.api = fake;
        parts.token = ServiceWorld::tokenOf(QStringLiteral("t"));
        parts.concurrency = concurrency;
        parts.identity = identity;
        parts.memberLists = std::make_shared<NativeLibraryMemberLists>();
        std::optional<QHash<QString, NativeOpenedShared>> results;
        // The rows and parts are taken by value so that they live in the coroutine's frame across
        // the wait. The result is filled only once the whole batch is done, which makes
        // has_value() the completion signal.
        auto run = [](QList<NativeSharedLibraryRow> rows, NativeSharedRows::OpenParts parts,
                      std::optional<QHash<QString, NativeOpenedShared>>& results) -> QCoro::Task<void> {
            auto opening = NativeSharedRows::openRows(std::move(rows), std::move(parts));
            results = co_await opening;
        };
        auto running = run(rows, parts, results);

        ASSERT_TRUE(waitUntil([&] { return fake->membersInFlight == width; })) << concurrency;
        // Gives the event loop another turn after the width is reached, so a batch that starts too
        // many rows has a chance to show it before the exact comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(fake->membersInFlight, width) << concurrency;
        // Cleared before opening, so rows started later are not gated. At concurrency 2, two calls
        // are released here and the other eight follow.
        fake->membersGate.reset();
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return results.has_value(); })) << concurrency;

        // The peak covers the whole run, including the rows that fill freed places after the
        // release. Ten calls for eleven rows show that the unwrapped one never asked.
        EXPECT_EQ(fake->maxMembersInFlight, width) << concurrency;
        EXPECT_EQ(fake->memberCalls, 10) << concurrency;
        ASSERT_EQ(results->size(), 11);
        EXPECT_EQ(results->value(QStringLiteral("doc-3")), NativeOpenedShared::locked());
        EXPECT_EQ(results->value(QStringLiteral("unwrapped")), NativeOpenedShared::waiting());
    }
}

// A batch still opening when the account changes publishes nothing: the titles opened before and their
// kept entries stay as they were.
TEST(LibraryOpening, ABatchThatOutlivesItsAccountPublishesNothing)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    auto ben = world.writer(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    world.share(*ada, LibraryOpeningDoc, {QStringLiteral("Pilot"), 12, 3400});
    world.invite(*ada, LibraryOpeningDoc, *ben);
    world.wrapTo(*ada, LibraryOpeningDoc, *ben);
    NativeSharedLibrary::Dependencies deps = world.dependencies(*ben);
    // Captured by reference below, so assigning to it switches the account under a library that is
    // already running.
    std::optional<QString> user = ben->userId();
    deps.userId = [&user] { return user; };
    NativeSharedLibrary library(deps);
    waitForTask(library.refreshNow());
    ASSERT_EQ(library.entries().size(), 1);
    ASSERT_EQ(library.keptCount(), 1);

    // A second script arrives; its opening asks for the script's member list, which the service holds.
    world.share(*ada, Other, {QStringLiteral("Second"), 1, 2});
    world.invite(*ada, Other, *ben);
    world.wrapTo(*ada, Other, *ben);
    // The pattern covers member lists of any script, yet the held request expected below is the
    // second script's alone, since the first is served from its kept entry.
    world.service.addFault({.method = "GET", .path = "/api/shared-documents/*", .hold = true});
    // Started without waiting: the pass cannot finish until the release further down, so awaiting
    // it here would block.
    library.refresh();
    ASSERT_EQ(world.service.waitForHeld(1),
              QStringList{QStringLiteral("GET /api/shared-documents/") + Other + QStringLiteral("/members")});
    // Has to fall between the hold and the release, so that a batch begun for Ben finishes under
    // another account.
    user = QStringLiteral("someone-else");
    world.service.release();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));

    // Both counts stay at 1: the second script was not added, and the first was not dropped
    // either.
    EXPECT_EQ(library.keptCount(), 1);
    EXPECT_EQ(library.opened().size(), 1);
    ServiceWorld::stop(library);
}
