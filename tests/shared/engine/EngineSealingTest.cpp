// Sealing local changes into outbox batches, opening them again, and keeping them until the store has
// them: batch cuts, envelope limits, the seal delay, and entries held while the store refuses writes.

#include "EngineTestSupport.h"
#include "LocalEditsProbe.h"
#include "support/FaultySharedStore.h"
#include "support/TaskWait.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "shared/engine/NativeSharedLocalStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

namespace {

// Gives the number of changes in each batch, not its bytes: a hundred changes of 100 bytes in one
// batch yield {100}.
QList<qsizetype> batchSizes(const QList<qsizetype>& changeSizes)
{
    QList<QByteArray> changes;
    for (const qsizetype size : changeSizes)
        changes.append(QByteArray(size, 'c'));
    QList<qsizetype> sizes;
    for (const auto& batch : LocalEditsProbe::batches(changes))
        sizes.append(batch.size());
    return sizes;
}

TEST(EngineSealing, BatchesStayWithinTheUploadLimit)
{
    struct Case {
        const char* name;
        QList<qsizetype> changes;
        QList<qsizetype> batches;
    };
    // Together the changes of a batch stay below 1,048,576 bytes: 500,000 + 500,000 + 48,575 =
    // 1,048,575 fit, and one more byte opens a second batch. A single change over the limit is not
    // split but gets a batch to itself, and its small neighbours are not joined across it, because
    // that would reorder the changes.
    const QList<Case> cases{
        {"one hundred of 100 bytes", QList<qsizetype>(100, 100), {100}},
        {"two of 700,000 bytes", {700'000, 700'000}, {1, 1}},
        {"1,048,575 bytes together", {500'000, 500'000, 48'575}, {3}},
        {"one byte more starts a batch", {500'000, 500'000, 48'575, 1}, {3, 1}},
        {"one change above the limit alone", {10, 1'600'000, 10}, {1, 1, 1}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batchSizes(c.changes), c.batches);
    }
}

// An engine over a store whose reads and writes can be made to fail, with a clock the test
// advances and predictable batch ids. The engine member comes last because its initialiser calls
// make(), which reads the members above it.
class EngineSealingPass : public ::testing::Test {
protected:
    EngineParts parts;
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    // Shared with the id callback, so the count outlives any one engine: an engine built later by
    // the same fixture carries on the numbering instead of starting again at batch-001.
    std::shared_ptr<std::atomic<int>> batchCount = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<NativeSharedDocumentEngine> engine = make();

    // Uses whatever the members hold at the time of the call. A test that swaps the store or the
    // keyring must call this again, as the engine already built keeps its old options.
    std::shared_ptr<NativeSharedDocumentEngine> make()
    {
        auto options = parts.options();
        options.store = store;
        // The count is raised before it is formatted and padded to three digits, so the first id
        // is batch-001.
        options.newBatchId = [count = batchCount] {
            return QStringLiteral("batch-%1").arg(++*count, 3, 10, QLatin1Char('0'));
        };
        return NativeSharedDocumentEngine::make(options);
    }

    QList<NativeSharedOutboxEntry> entries() const { return store->entries(QStringLiteral("doc-1")); }

    // Seals an entry without going through the engine, so a test can vary one part of the context,
    // such as kind or user, and see how the engine reacts on opening. If sealing fails, the entry
    // carries an empty text instead of an envelope.
    NativeSharedOutboxEntry sealed(const QByteArray& plaintext, E2EEEnvelopeKind kind = E2EEEnvelopeKind::sharedChange,
                                   bool compress = false, const QString& userId = QStringLiteral("user-1")) const
    {
        const auto key = TestKeyring::key(1);
        auto envelope = E2EEEnvelope::seal(
            plaintext, key.key, E2EEContext{kind, userId, QStringLiteral("doc-1"), 1, std::nullopt, std::nullopt},
            compress, true);
        return NativeSharedOutboxEntry{QStringLiteral("doc-1"),
                                       QStringLiteral("own"),
                                       1,
                                       envelope ? E2EEBytes::base64URL(*envelope) : QString(),
                                       1,
                                       false,
                                       false};
    }
};

TEST_F(EngineSealingPass, SealedBatchesOpenAgainInOrder)
{
    // The first two changes come to 12 + 700,000 = 700,012 bytes and share a batch. The third
    // would bring it to 1,400,012, over the limit, so it starts the second.
    LocalEditsProbe::queue(*engine, "first change");
    LocalEditsProbe::queue(*engine, QByteArray(700'000, 'x'));
    LocalEditsProbe::queue(*engine, QByteArray(700'000, 'y'));

    LocalEditsProbe::sealUnsent(*engine);

    const auto state = LocalEditsProbe::state(*engine);
    EXPECT_TRUE(state.unsent.isEmpty());
    EXPECT_FALSE(state.unsentSince.has_value());
    EXPECT_TRUE(state.held.isEmpty());
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 2);
    // The clock is not advanced between the two batches, yet their queue times must differ,
    // because the outbox order rests on them.
    EXPECT_LT(stored.at(0).queuedAt, stored.at(1).queuedAt);
    EXPECT_EQ(stored.at(0).generation, 1);
    EXPECT_FALSE(stored.at(0).attempted);
    // A batch opens to its changes joined end to end with nothing between them.
    EXPECT_EQ(LocalEditsProbe::plaintext(LocalEditsProbe::openEntry(*engine, stored.at(0))),
              QByteArray("first change") + QByteArray(700'000, 'x'));
    EXPECT_EQ(LocalEditsProbe::plaintext(LocalEditsProbe::openEntry(*engine, stored.at(1))), QByteArray(700'000, 'y'));
}

// The largest change that can be sealed makes the largest envelope any shared script has; one byte more
// is never sealed here, and an envelope of that size from elsewhere is refused as malformed.
TEST_F(EngineSealingPass, EnvelopeLimitsAndWhatCannotBeOpened)
{
    // The envelope adds 49 bytes to the plaintext: 12,566,527 + 49 = 12,566,576. The change is far
    // above the batch limit and so travels alone.
    LocalEditsProbe::queue(*engine, QByteArray(12'566'527, 'z'));
    LocalEditsProbe::sealUnsent(*engine);
    ASSERT_EQ(entries().size(), 1);
    const NativeSharedOutboxEntry largest = entries().at(0);
    EXPECT_EQ(E2EEBytes::data(largest.ct)->size(), 12'566'576);

    // Sealed under generation 1 and then relabelled. The key is looked up by the entry's
    // generation, so the answer is a missing key, which is kept apart from an envelope that cannot
    // be opened.
    auto withoutKey = sealed("bytes");
    withoutKey.generation = 7;
    auto damaged = sealed("bytes");
    // The spaces and the exclamation mark lie outside the base64url alphabet, so decoding fails
    // before any key matters.
    damaged.ct = QStringLiteral("not base64url!");

    struct Case {
        const char* name;
        NativeSharedOutboxEntry entry;
        std::function<bool(const LocalEditsProbe::OpenedEntry&)> expected;
    };
    // The returned check captures the expected bytes by value, since it is run long after this
    // call has ended.
    const auto opensTo = [](QByteArray bytes) {
        return [bytes](const auto& opened) { return LocalEditsProbe::plaintext(opened) == bytes; };
    };
    // Failures fall into three kinds. A missing key and a compressed envelope each have their own
    // outcome, while a wrong size, kind, user or encoding is simply unopenable. Kind and user are
    // bound into the seal, so a snapshot or another user's change does not open as this user's
    // change even under the right key.
    const QList<Case> cases{
        {"largest", largest, opensTo(QByteArray(12'566'527, 'z'))},
        {"one byte larger", sealed(QByteArray(12'566'528, 'z')), LocalEditsProbe::unopenable},
        {"no key of its generation", withoutKey, LocalEditsProbe::noKey},
        {"text that does not decode", damaged, LocalEditsProbe::unopenable},
        {"a snapshot", sealed("bytes", E2EEEnvelopeKind::sharedSnapshot), LocalEditsProbe::unopenable},
        {"another writer's", sealed("bytes", E2EEEnvelopeKind::sharedChange, false, QStringLiteral("user-2")),
         LocalEditsProbe::unopenable},
        {"compressed", sealed("bytes", E2EEEnvelopeKind::sharedChange, true), LocalEditsProbe::needsUpdate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.expected(LocalEditsProbe::openEntry(*engine, c.entry)));
    }
}

TEST_F(EngineSealingPass, TimedSealingWaitsForTheUploadDelay)
{
    LocalEditsProbe::queue(*engine, "typed");

    // 0.299 is just short of the delay, and the further 0.001 brings the wait to 0.300, when the
    // change falls due. The count is saved in between because the second call alters the store.
    parts.clock->advance(0.299);
    LocalEditsProbe::sealIfDue(*engine);
    const auto early = entries().size();
    parts.clock->advance(0.001);
    LocalEditsProbe::sealIfDue(*engine);

    EXPECT_EQ(early, 0);
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(EngineSealingPass, WithoutAUsableKeyNothingIsSealedAndTheChangesWait)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TestKeyring>()> keyring;
    };
    // Three ways to lack a usable key: the ring is empty, the ring is empty and fails when asked,
    // or it holds a key whose generation is 0. The last shows that having a key is not enough, as
    // generation 0 is not accepted for sealing.
    const QList<Case> cases{
        {"no key yet",
         [] {
             auto ring = std::make_shared<TestKeyring>();
             ring->setEmpty(true);
             return ring;
         }},
        {"the service cannot be reached",
         [] {
             auto ring = std::make_shared<TestKeyring>();
             ring->setEmpty(true);
             ring->setFailing(true);
             return ring;
         }},
        {"a key of generation 0",
         [] {
             auto ring = std::make_shared<TestKeyring>(0);
             ring->add(0);
             return ring;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Store and keyring are replaced before make(), so each case starts with an empty outbox
        // and an engine that has seen only its own keyring.
        store = std::make_shared<FaultySharedStore>();
        parts.keyring = c.keyring();
        engine = make();
        LocalEditsProbe::queue(*engine, "typed");

        LocalEditsProbe::sealUnsent(*engine);

        EXPECT_TRUE(entries().isEmpty());
        EXPECT_EQ(LocalEditsProbe::state(*engine).unsent.size(), 1);
        // The change is still unsealed in memory, yet the engine counts as durable: that flag
        // falls for sealed batches the store has refused, not for changes waiting for a key.
        EXPECT_TRUE(engine->durable());
    }
}

TEST_F(EngineSealingPass, HeldWhileTheStoreRefusesThenWrittenInOrder)
{
    // Attached before the first refusal, so that the change to not durable is recorded as well.
    EventLog log(*engine);
    store->failWrites = true;
    LocalEditsProbe::queue(*engine, "one");
    LocalEditsProbe::sealUnsent(*engine);
    LocalEditsProbe::queue(*engine, "two");
    LocalEditsProbe::sealUnsent(*engine);
    // A retry while the store still refuses must neither drop a batch nor change the order.
    LocalEditsProbe::retryHeld(*engine);

    const auto whileRefused = LocalEditsProbe::state(*engine);
    EXPECT_EQ(whileRefused.held, (QStringList{u"batch-001"_qs, u"batch-002"_qs}));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(engine->durable());
    EXPECT_EQ(engine->memoryOnly(), 2);

    store->failWrites = false;
    LocalEditsProbe::retryHeld(*engine);
    // Events are collected here, before the loop below reads them.
    log.drain();

    const auto after = LocalEditsProbe::state(*engine);
    EXPECT_TRUE(after.held.isEmpty());
    EXPECT_EQ(after.stored, (QStringList{u"batch-001"_qs, u"batch-002"_qs}));
    QStringList written;
    for (const auto& entry : entries())
        written.append(entry.batchId);
    EXPECT_EQ(written, (QStringList{u"batch-001"_qs, u"batch-002"_qs}));
    EXPECT_TRUE(engine->durable());
    EXPECT_EQ(engine->memoryOnly(), 0);
    QList<bool> reported;
    for (const auto& event : log.events)
        if (const auto* storage = std::get_if<NativeSharedEngineEvent::Storage>(&event.value))
            reported.append(storage->durable);
    // Storage is reported when its state changes, not at each attempt: two refused seals and a
    // refused retry give a single false, and the recovery gives a single true.
    EXPECT_EQ(reported, (QList<bool>{false, true}));
}

TEST_F(EngineSealingPass, ABatchIdTakenWithOtherTextIsHeldAgainUnderANewOne)
{
    // Takes the very id the fixture's counter will hand out first, with a different text, so the
    // engine's first batch collides with it.
    store->put(NativeSharedOutboxEntry{u"doc-1"_qs, u"batch-001"_qs, 1, u"someone else's"_qs, 1, false, false});
    LocalEditsProbe::queue(*engine, "typed");

    LocalEditsProbe::sealUnsent(*engine);
    // Captured before the retry, while the batch is still held under its new id. The retry then
    // writes it beside the entry that was there, whose text must stay untouched.
    const auto conflicted = LocalEditsProbe::state(*engine);
    LocalEditsProbe::retryHeld(*engine);

    EXPECT_EQ(conflicted.held, QStringList{u"batch-002"_qs});
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).ct, u"someone else's"_qs);
    EXPECT_EQ(stored.at(1).batchId, u"batch-002"_qs);
    EXPECT_EQ(LocalEditsProbe::plaintext(LocalEditsProbe::openEntry(*engine, stored.at(1))), QByteArray("typed"));
}

// The blocks build on one another and must run in this order: the entries left by one are the
// starting point of the next, and only the second block makes a new engine, as the first one is
// frozen.
TEST_F(EngineSealingPass, TheEnginesViewOfItsOutbox)
{
    const auto entry = [](const QString& batchId, qint64 queuedAt, const QString& ct = u"ct"_qs) {
        return NativeSharedOutboxEntry{u"doc-1"_qs, batchId, 1, ct, queuedAt, false, false};
    };
    {
        SCOPED_TRACE("a frozen engine writes nothing");
        engine->freeze();
        LocalEditsProbe::hold(*engine, entry(u"a"_qs, 1));
        // On a frozen engine the entry stays held instead of moving to the store.
        LocalEditsProbe::keep(*engine, entry(u"a"_qs, 1));
        EXPECT_EQ(LocalEditsProbe::state(*engine).held, QStringList{u"a"_qs});
        EXPECT_EQ(store->writes(), 0);
    }
    {
        SCOPED_TRACE("held and stored under one id: listed once, as held");
        engine = make();
        LocalEditsProbe::hold(*engine, entry(u"b"_qs, 5));
        LocalEditsProbe::keep(*engine, entry(u"b"_qs, 5));
        // Entry b is already stored, so this puts a newer text under the same id in memory. The
        // listing must show that text and not the stored one.
        LocalEditsProbe::hold(*engine, entry(u"b"_qs, 5, u"resealed"_qs));
        LocalEditsProbe::hold(*engine, entry(u"a"_qs, 5));
        const auto queued = LocalEditsProbe::queued(*engine);
        ASSERT_EQ(queued.size(), 2);
        // Both entries have queue time 5, so the batch id breaks the tie: a comes before b
        // although b was held first.
        EXPECT_EQ(queued.at(0).batchId, u"a"_qs);
        EXPECT_EQ(queued.at(1).ct, u"resealed"_qs);
    }
    {
        SCOPED_TRACE("forgetting an entry only held touches no file");
        // Earlier blocks have already written to this store, so the count is compared with its
        // value here and not with zero.
        const int writes = store->writes();
        LocalEditsProbe::forget(*engine, u"a"_qs);
        EXPECT_EQ(store->writes(), writes);
        // This one is both held and stored, and forgetting it must remove both copies, or the
        // listing would bring the stored one back.
        LocalEditsProbe::forget(*engine, u"b"_qs);
        EXPECT_TRUE(entries().isEmpty());
        EXPECT_TRUE(LocalEditsProbe::queued(*engine).isEmpty());
        EXPECT_TRUE(engine->durable());
    }
    {
        SCOPED_TRACE("marks reach a stored entry; a replacement the store refuses is held for another write");
        LocalEditsProbe::hold(*engine, entry(u"c"_qs, 7));
        LocalEditsProbe::keep(*engine, entry(u"c"_qs, 7));
        LocalEditsProbe::markAttempted(*engine, u"c"_qs);
        LocalEditsProbe::markUnopenable(*engine, u"c"_qs);
        // The marks are checked in the store itself, so the engine's pending work is awaited
        // first.
        waitForTask(engine->settled());
        EXPECT_TRUE(entries().at(0).attempted);
        EXPECT_TRUE(entries().at(0).unopenable);

        store->failWrites = true;
        // The store keeps the old text while the replacement waits in memory, which is why the
        // engine is no longer durable. On the retry the id is found with another text, as with a
        // taken id, but this entry is the engine's own and is overwritten.
        LocalEditsProbe::replace(*engine, entry(u"c"_qs, 7, u"generation 2"_qs));
        waitForTask(engine->settled());
        EXPECT_EQ(LocalEditsProbe::state(*engine).held, QStringList{u"c"_qs});
        EXPECT_FALSE(engine->durable());
        store->failWrites = false;
        LocalEditsProbe::retryHeld(*engine);
        EXPECT_TRUE(engine->durable());
        // Written over the stored entry, not queued again beside it under a new batch id.
        ASSERT_EQ(entries().size(), 1);
        EXPECT_EQ(entries().at(0).ct, u"generation 2"_qs);
        EXPECT_EQ(entries().at(0).batchId, u"c"_qs);
    }
    {
        SCOPED_TRACE("an outbox read that failed is read again by the next listing, which sees what it read");
        store->failReads = true;
        LocalEditsProbe::loadStored(*engine);
        store->failReads = false;
        // Put straight into the store after the failed read, so d can appear in the listing only
        // if the engine reads the outbox again. Entry c, left by the block above with queue time
        // 7, comes before d with 9.
        store->put(entry(u"d"_qs, 9));
        const auto queued = LocalEditsProbe::queued(*engine);
        ASSERT_EQ(queued.size(), 2);
        EXPECT_EQ(queued.at(0).batchId, u"c"_qs);
        EXPECT_EQ(queued.at(1).batchId, u"d"_qs);
    }
}

} // namespace
