/*
 * Checks NativeSharedMemoryStore through its public calls alone, with every coroutine run to its
 * end by sync before the next call starts. Each test owns a fresh store, fills it through the
 * helpers below and reads it back, so a later expectation often depends on what earlier lines of
 * the same test left behind. The first test covers ordering, repeats and purging, the next two the
 * failing and unavailable switches, and the last the steps kept beside a record. Results are
 * compared as whole std::expected values, which keeps "nothing held" apart from "could not read".
 */
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// Builds the answer of a read that succeeded, where nullopt means nothing is held. T has to be
// named when passing a bare std::nullopt, as nothing can be deduced from it.
template<typename T>
std::expected<std::optional<T>, NativeSharedStoreError> sharedMemoryStoreHeld(std::optional<T> value)
{
    return value;
}

using Error = NativeSharedStoreError;
// Holds only the error, so it compares with an expected of any value type, including the void-like
// results of writes.
const auto unavailable = std::unexpected(Error::unavailable());

// Takes the task by value because waiting consumes it, and returns the result by value, so callers
// may dereference it within the same expression.
template<typename T> auto sync(T task)
{
    return waitForTask(std::move(task));
}

// The text is derived from the batch id: "x" gives "ct x". Two entries with the same id therefore
// carry the same text even when their queue times differ, which the repeat check relies on.
NativeSharedOutboxEntry sharedMemoryStoreEntry(const QString& batchId, qint64 queuedAt,
                                               const QString& documentId = u"d"_qs)
{
    return {documentId, batchId, 1, u"ct "_qs + batchId, queuedAt, false, false};
}

NativeSharedLocalRecord sharedMemoryStoreRecord(const QString& documentId)
{
    return {documentId, 1, 3, -1, {}, u"s"_qs, 9, std::nullopt};
}

QStringList batches(const QList<NativeSharedOutboxEntry>& entries)
{
    QStringList ids;
    for (const auto& e : entries)
        ids.append(e.batchId);
    return ids;
}

} // namespace

TEST(SharedMemoryStore, KeepsTheFileStoresRules)
{
    NativeSharedMemoryStore store;
    // Queued out of order on purpose, with y ahead of x at the same time 10, so that neither
    // insertion order nor time alone gives the expected lists.
    for (const auto& e : {sharedMemoryStoreEntry(u"late"_qs, 20), sharedMemoryStoreEntry(u"y"_qs, 10),
                          sharedMemoryStoreEntry(u"x"_qs, 10), sharedMemoryStoreEntry(u"other"_qs, 15, u"e"_qs)})
        ASSERT_TRUE(sync(store.enqueue(e)));
    // A repeat of a held batch with the same text succeeds, and the entry first queued stays as it
    // was.
    EXPECT_TRUE(sync(store.enqueue(sharedMemoryStoreEntry(u"x"_qs, 99))));
    // Only the text differs from the held x, and that alone makes it a conflict.
    auto conflicting = sharedMemoryStoreEntry(u"x"_qs, 10);
    conflicting.ct = u"else"_qs;
    EXPECT_EQ(sync(store.enqueue(conflicting)), std::unexpected(Error::batchConflict(u"x"_qs)));
    // Sorted by queue time, then batch id: x and y at 10, late at 20. Had the repeat's time of 99
    // been taken over, x would come last.
    EXPECT_EQ(batches(*sync(store.outbox(u"d"_qs))), (QStringList{u"x"_qs, u"y"_qs, u"late"_qs}));
    EXPECT_EQ(sync(store.outbox(u"d"_qs))->value(0).ct, u"ct x"_qs);
    EXPECT_EQ(batches(*sync(store.allOutbox())), (QStringList{u"x"_qs, u"y"_qs, u"other"_qs, u"late"_qs}));
    // Changing a batch that is not held succeeds and adds nothing, so the count below stays at 4.
    EXPECT_TRUE(sync(store.update(sharedMemoryStoreEntry(u"none"_qs, 1))));
    EXPECT_TRUE(sync(store.markAttempted(u"d"_qs, u"none"_qs)));
    EXPECT_TRUE(sync(store.remove(u"d"_qs, u"none"_qs)));
    EXPECT_EQ(sync(store.allOutbox())->size(), 4);

    // Saved as 3, 1, 2 and read back ascending, so index 1 is generation 2. Saving that generation
    // again replaces its box instead of adding a fourth.
    for (qint64 g : {3, 1, 2})
        ASSERT_TRUE(sync(store.saveKey({u"d"_qs, g, u"w"_qs, std::nullopt, std::nullopt})));
    ASSERT_TRUE(sync(store.saveKey({u"d"_qs, 2, u"again"_qs, std::nullopt, std::nullopt})));
    auto kept = *sync(store.keys(u"d"_qs));
    ASSERT_EQ(kept.boxes.size(), 3);
    EXPECT_EQ(kept.boxes[1].wrappedKey, u"again"_qs);
    EXPECT_TRUE(kept.holdsAny);
    // The bound is exclusive: generations 1 and 2 go, 3 stays.
    ASSERT_TRUE(sync(store.forgetKeysBefore(u"d"_qs, 3)));
    EXPECT_EQ(sync(store.keys(u"d"_qs))->boxes.size(), 1);
    EXPECT_FALSE(sync(store.keys(u"none"_qs))->holdsAny);

    // The first user to claim an address for a document holds it. Case and outer spaces do not
    // make a new address, so u2 is turned away, while u1 may claim again.
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u"a@b.co"_qs, u"u1"_qs)), true);
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u" A@B.CO"_qs, u"u2"_qs)), false);
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u"a@b.co"_qs, u"u1"_qs)), true);

    ASSERT_TRUE(sync(store.saveIdentity({u"u1"_qs, u"p"_qs, u"k"_qs, u"s"_qs, 1})));
    EXPECT_EQ(sync(store.loadIdentity(u"u2"_qs)), sharedMemoryStoreHeld<NativeSharedIdentityRecord>(std::nullopt));
    ASSERT_TRUE(sync(store.save(sharedMemoryStoreRecord(u"r"_qs))));
    // A document counts as held without a saved record: e has nothing but an outbox entry.
    EXPECT_EQ(sync(store.heldDocumentIds()), (QStringList{u"d"_qs, u"e"_qs, u"r"_qs}));
    // Purging takes the document's claims along, so u2 can now claim the address, but leaves the
    // identity, which is kept by user.
    ASSERT_TRUE(sync(store.purge(u"d"_qs)));
    EXPECT_EQ(sync(store.heldDocumentIds()), (QStringList{u"e"_qs, u"r"_qs}));
    EXPECT_TRUE(sync(store.loadIdentity(u"u1"_qs))->has_value());
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u"a@b.co"_qs, u"u2"_qs)), true) << "purged with the script";
    EXPECT_TRUE(store.mayHold(u"anything"_qs));
}

TEST(SharedMemoryStore, FailingFailsTheNextWriteOnly)
{
    NativeSharedMemoryStore store;
    store.setFailing(true);
    EXPECT_EQ(sync(store.load(u"r"_qs)), sharedMemoryStoreHeld<NativeSharedLocalRecord>(std::nullopt))
        << "reads do not spend the switch";
    // The refused write stores nothing and clears the switch, so the same save succeeds further
    // down.
    EXPECT_EQ(sync(store.save(sharedMemoryStoreRecord(u"r"_qs))), unavailable);
    EXPECT_FALSE(store.isFailing());
    EXPECT_EQ(sync(store.load(u"r"_qs)), sharedMemoryStoreHeld<NativeSharedLocalRecord>(std::nullopt));
    EXPECT_TRUE(sync(store.save(sharedMemoryStoreRecord(u"r"_qs))));
    EXPECT_EQ(sync(store.load(u"r"_qs)), sharedMemoryStoreHeld(std::optional(sharedMemoryStoreRecord(u"r"_qs))));

    ASSERT_TRUE(sync(store.enqueue(sharedMemoryStoreEntry(u"a"_qs, 1))));
    store.setFailing(true);
    EXPECT_EQ(sync(store.purge(u"d"_qs)), unavailable);
    EXPECT_EQ(sync(store.outbox(u"d"_qs))->size(), 1) << "a failed purge removes nothing";
}

TEST(SharedMemoryStore, AnUnavailableStoreDropsWritesAndFailsOrEmptiesReads)
{
    NativeSharedMemoryStore store;
    ASSERT_TRUE(sync(store.enqueue(sharedMemoryStoreEntry(u"a"_qs, 1))));
    ASSERT_TRUE(sync(store.saveIdentity({u"u1"_qs, u"p"_qs, u"k"_qs, u"s"_qs, 1})));
    // Set after the writes above, so the end of the test can show that the earlier entry outlived
    // the outage.
    store.setUnavailable(true);

    // These three report success although nothing is changed; enqueue and claimInviteSeal report
    // the error instead.
    EXPECT_TRUE(sync(store.save(sharedMemoryStoreRecord(u"r"_qs))));
    EXPECT_TRUE(sync(store.remove(u"d"_qs, u"a"_qs)));
    EXPECT_TRUE(sync(store.purge(u"d"_qs)));
    EXPECT_EQ(sync(store.enqueue(sharedMemoryStoreEntry(u"b"_qs, 2))), unavailable);
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u"a@b.co"_qs, u"u"_qs)), std::unexpected(Error::unavailable()));
    EXPECT_EQ(sync(store.load(u"r"_qs)), std::unexpected(Error::unavailable()));
    EXPECT_EQ(sync(store.keys(u"d"_qs)), std::unexpected(Error::unavailable()));
    EXPECT_EQ(sync(store.heldDocumentIds()), std::unexpected(Error::unavailable()));
    // Outbox and identity reads come back empty rather than as errors, unlike load, keys,
    // heldDocumentIds and list.
    EXPECT_EQ(sync(store.outbox(u"d"_qs)), QList<NativeSharedOutboxEntry>());
    EXPECT_EQ(sync(store.allOutbox()), QList<NativeSharedOutboxEntry>());
    EXPECT_EQ(sync(store.loadIdentity(u"u1"_qs)), sharedMemoryStoreHeld<NativeSharedIdentityRecord>(std::nullopt));
    EXPECT_EQ(sync(store.list(std::nullopt)), std::unexpected(Error::unavailable()));

    store.setUnavailable(false);
    EXPECT_EQ(sync(store.load(u"r"_qs)), sharedMemoryStoreHeld<NativeSharedLocalRecord>(std::nullopt))
        << "the dropped save left nothing";
    EXPECT_EQ(batches(*sync(store.outbox(u"d"_qs))), QStringList{u"a"_qs}) << "nor did the dropped remove and purge";
}

// A record's steps as the file store keeps them: in order, gone with a record saved, set aside or purged.
TEST(SharedMemoryStore, RecordStepsGoWithTheRecordTheyFollow)
{
    NativeSharedMemoryStore store;
    const auto step = [](qint64 lastSeq) {
        NativeSharedRecordStep made;
        made.documentId = u"r"_qs;
        made.lastSeq = lastSeq;
        return made;
    };
    const auto held = [&] { return sync(store.steps(u"r"_qs)).value_or(QList<NativeSharedRecordStep>()).size(); };
    ASSERT_TRUE(sync(store.save(sharedMemoryStoreRecord(u"r"_qs))));

    // The action returns void because ASSERT_TRUE inside a lambda returns from that lambda only;
    // the loop carries on after a failure there.
    struct Case {
        const char* what;
        std::function<void()> then;
    };
    const QList<Case> cases{
        {"the record saved again", [&] { ASSERT_TRUE(sync(store.save(sharedMemoryStoreRecord(u"r"_qs)))); }},
        {"the record set aside", [&] { ASSERT_TRUE(sync(store.setAside(u"r"_qs))); }},
        {"the script purged", [&] { ASSERT_TRUE(sync(store.purge(u"r"_qs))); }},
    };
    for (const Case& c : cases) {
        // Gives each case a saved record to start from, whatever the case before did to it.
        ASSERT_TRUE(sync(store.save(sharedMemoryStoreRecord(u"r"_qs))));
        ASSERT_TRUE(sync(store.appendStep(step(4))));
        ASSERT_TRUE(sync(store.appendStep(step(5))));
        // value(1) yields a default step when fewer than two are held, so a lost step fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(sync(store.steps(u"r"_qs))->value(1).lastSeq, 5) << c.what;

        c.then();

        EXPECT_EQ(held(), 0) << c.what;
    }
}
