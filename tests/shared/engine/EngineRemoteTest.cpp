/*
 * Drives a NativeSharedDocumentEngine against an in-memory change log and checks how rows reach
 * its document by opening, by receive and by pull. ScriptWriter makes changes on top of the
 * starting script, sealChange wraps them, and MemoryTransport logs them as rows counted from 1.
 * The tests then compare lastSeq, the requests noted in askedAfter and the script's first line.
 * The fixture's service and store are read when an engine's options are built, so a test that
 * replaces them must do so before it makes the engine.
 */
#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/FaultySharedStore.h"
#include "support/FreedPages.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {
// An empty tag that selects the specialization below. Being local to this translation unit, it
// cannot clash with a tag another test defines for its own specialization.
struct LogTag {};
} // namespace

// What these tests read of the engine's private log bookkeeping, on the engine's thread.
template<> struct NativeSharedEngineTesting<LogTag> {
    // Runs get on the engine's thread and blocks the caller until it is done, which is why the
    // coroutine may capture the local value by reference. The optional spares T a default
    // constructor and is filled before the wait returns.
    template<typename T> static T read(NativeSharedDocumentEngine& engine, const std::function<T()>& get)
    {
        std::optional<T> value;
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            value = get();
            co_return;
        }));
        return *value;
    }
    static QList<qint64> refusedRows(NativeSharedDocumentEngine& engine)
    {
        return read<QList<qint64>>(engine, [&] { return engine.refusedRows; });
    }
    static qint64 recordSeq(NativeSharedDocumentEngine& engine)
    {
        return read<qint64>(engine, [&] { return engine.recordSeq(); });
    }
    // Integrates bytes as the engine takes any in: whether they were taken, and whether the document
    // object, its heads and the record's dirty mark stayed as they were.
    struct Integrated {
        bool taken = false;
        bool sameObject = false;
        bool sameHeads = false;
        bool dirty = false;
    };
    static Integrated integrate(NativeSharedDocumentEngine& engine, const QByteArray& bytes)
    {
        return read<Integrated>(engine, [&] {
            const AutomergeDocument* before = &*engine.doc;
            const auto headsBefore = engine.doc->heads();
            // Cleared first, so that the mark read afterwards was set by this call and not by an
            // earlier change. If either reading of the heads fails, sameHeads comes out false.
            engine.dirty = false;
            Integrated result;
            result.taken = engine.integrate(bytes);
            result.sameObject = before == &*engine.doc;
            const auto headsAfter = engine.doc->heads();
            result.sameHeads = headsBefore && headsAfter && *headsAfter == *headsBefore;
            result.dirty = engine.dirty;
            return result;
        });
    }
};

namespace {

using Log = NativeSharedEngineTesting<LogTag>;
using EngineRemoteKind = NativeSharedProblem::Kind;

// The actor of the other member's changes. Two writers started with it number their changes alike,
// which the row refused by the document relies on.
QString WriterActor = QStringLiteral("bbbb1111");

// One engine over the in-memory change log, opened from the service's snapshot of the starting script.
class EngineRemote : public ::testing::Test {
protected:
    // Applies to the transport the fixture starts with. A test that puts in a new MemoryTransport
    // has to give it the snapshot row again.
    void SetUp() override { service->snapshotRow = start.snapshotRow(); }

    // Leaves the engine unopened, for tests that must prepare something between construction and
    // open().
    std::shared_ptr<NativeSharedDocumentEngine> makeEngine()
    {
        const NativeSharedEngineOptions options = optionsOver(parts, ScriptId, service, store, problemLog);
        return NativeSharedDocumentEngine::make(options);
    }

    std::shared_ptr<NativeSharedDocumentEngine> openedEngine()
    {
        auto engine = makeEngine();
        const auto opened = waitForTask(engine->open());
        EXPECT_TRUE(opened.has_value());
        return engine;
    }

    QList<NativeSharedProblem> logged() const { return problemLog.all(); }

    static qsizetype remoteEvents(const EventLog& events)
    {
        return std::count_if(events.events.cbegin(), events.events.cend(), [](const NativeSharedEngineEvent& event) {
            return std::holds_alternative<NativeSharedEngineEvent::Remote>(event.value);
        });
    }

    // The first line as the engine's document holds it.
    static QString firstLine(NativeSharedDocumentEngine& engine)
    {
        // Walks from the root to elements, to its entry 0, to that entry's text. The results are
        // unwrapped unchecked, so the script must hold at least one element with a text.
        QString text;
        const auto read = waitForTask(engine.reading([&text](AutomergeDocument& doc) {
            const auto at = [&doc](const AutomergeObjectId& in, const AutomergeProp& prop) {
                return std::get<AutomergeObject>(**doc.get(in, prop)).id;
            };
            const AutomergeObjectId elements = at(AutomergeObjectId::root(), QStringLiteral("elements"));
            text = *doc.text(at(at(elements, qint64(0)), QStringLiteral("text")));
        }));
        EXPECT_TRUE(read.has_value());
        return text;
    }

    // Rows typed by another member, logged at the service; the changes of each.
    QList<QByteArray> logTyping(ScriptWriter& writer, int count, const QString& authorId = QStringLiteral("user-2"))
    {
        // Each row holds one typed digit, starting again from 0 on every call and after 9. Logging
        // alone tells the engine nothing: it learns of the rows by open, pull or receive.
        QList<QByteArray> changes;
        for (int n = 0; n < count; ++n) {
            changes.append(writer.type(QString::number(n % 10)));
            service->log(authorId, sealChange(changes.last(), authorId));
        }
        return changes;
    }

    StartingScript start;
    EngineParts parts;
    std::shared_ptr<MemoryTransport> service = std::make_shared<MemoryTransport>();
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    ProblemLog problemLog;
};

TEST_F(EngineRemote, OpensFromTheServiceSnapshotAndCatchesUp)
{
    ScriptWriter writer = start.writer(WriterActor);
    logTyping(writer, 3);

    auto engine = openedEngine();

    EXPECT_TRUE(engine->isReadable());
    EXPECT_EQ(engine->lastSeq(), 3);
    EXPECT_EQ(firstLine(*engine), writer.firstLine());
    EXPECT_EQ(service->snapshotCalls, 1);
    EXPECT_EQ(service->askedAfter(), (QList<qint64>{0}));
}

// What an opening reads and lets go of stays resident between live blocks unless it is given back: once
// the script is readable, the process's free pages go back to the system, on the engine's thread and on
// every other (pages left free here, before the opening, stand for them). A second opening of a readable
// engine gives nothing back.
TEST_F(EngineRemote, TheOpeningGivesBackThePagesLeftFreeBetweenLiveBlocks)
{
    if (!freedPagesMeasurable)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed pages";
    ScriptWriter writer = start.writer(WriterActor);
    logTyping(writer, 3);
    auto engine = makeEngine();
    std::optional<FreedPages> freed(2000); // about 23 MiB of whole pages
    const qint64 before = FreedPages::anonymousKiB();

    ASSERT_TRUE(waitForTask(engine->open()).has_value());

    EXPECT_GE(before - FreedPages::anonymousKiB(), 12 * 1024);
    // The first lot of free pages has gone back, so a second is made. Without it the second
    // opening would have nothing to give back, and the bound below would prove nothing.
    freed.emplace(2000);
    const qint64 readable = FreedPages::anonymousKiB();
    ASSERT_TRUE(waitForTask(engine->open()).has_value());
    EXPECT_LT(readable - FreedPages::anonymousKiB(), 4 * 1024);
}

TEST_F(EngineRemote, AFreshScriptWithoutSnapshotOpensEmptyAndAsksFromTheStart)
{
    // No snapshot is an ordinary start, not a failure: the engine still becomes readable, at row
    // 0.
    service->snapshotRow.reset();

    auto engine = openedEngine();

    EXPECT_TRUE(engine->isReadable());
    EXPECT_EQ(engine->lastSeq(), 0);
    EXPECT_EQ(service->askedAfter(), (QList<qint64>{0}));
}

TEST_F(EngineRemote, PushedRowsApplyInOrderAndAGapPullsTheMissingRows)
{
    ScriptWriter writer = start.writer(WriterActor);
    const QList<QByteArray> first = logTyping(writer, 10);
    auto engine = openedEngine();
    ASSERT_EQ(engine->lastSeq(), 10);
    const QList<QByteArray> later = logTyping(writer, 3);

    // Indexes run one below row numbers: rows[8] and rows[9] are rows 9 and 10, already held at
    // lastSeq 10. Then rows[10] is row 11, the next one, and applies directly. Finally rows[12] is
    // row 13 with 12 missing, so the engine asks after 11 and gets both.
    waitForTask(engine->receive(service->rows[8]));
    waitForTask(engine->receive(service->rows[9]));
    const QList<qint64> askedBeforeEleven = service->askedAfter();
    waitForTask(engine->receive(service->rows[10]));
    const qint64 afterEleven = engine->lastSeq();
    const QList<qint64> askedAfterEleven = service->askedAfter();
    waitForTask(engine->receive(service->rows[12]));

    EXPECT_EQ(askedBeforeEleven, (QList<qint64>{0})) << "rows 9 and 10 are ignored";
    EXPECT_EQ(afterEleven, 11);
    EXPECT_EQ(askedAfterEleven, (QList<qint64>{0})) << "the next row costs no request";
    EXPECT_EQ(engine->lastSeq(), 13);
    EXPECT_EQ(service->askedAfter(), (QList<qint64>{0, 11}));
    EXPECT_EQ(firstLine(*engine), writer.firstLine());
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(EngineRemote, APageStopsAtAGapAndAsksAgainFromThere)
{
    ScriptWriter writer = start.writer(WriterActor);
    logTyping(writer, 10);
    auto engine = openedEngine();
    logTyping(writer, 4);
    // Row 13 is left out of one page. The pull asks after 10 and sees 11, 12 and 14, stops at 12,
    // and asks again after 12 to get 13 and 14. The leading 0 in the expected list is the
    // opening's request.
    service->hiddenOnce = 13;

    waitForTask(engine->pull());

    EXPECT_EQ(service->askedAfter(), (QList<qint64>{0, 10, 12}));
    EXPECT_EQ(engine->lastSeq(), 14);
    EXPECT_EQ(firstLine(*engine), writer.firstLine());
}

TEST_F(EngineRemote, ThreeSnapshotReloadsInOneCallThenTheCallFails)
{
    struct Case {
        const char* name;
        bool refusal; // the service refuses with snapshotRequired instead of a page that calls for it
    };
    for (const Case& c : {Case{"page past the snapshot", false}, Case{"snapshot required", true}}) {
        auto fresh = std::make_shared<MemoryTransport>();
        fresh->snapshotRow = start.snapshotRow();
        if (c.refusal) {
            // Four refusals, because a pull asks once and then once more after each of its three
            // reloads. With fewer, the last request would succeed and the call would not fail.
            for (int n = 0; n < 4; ++n)
                fresh->changeFailures.push_back(NativeAnyError(NativeSharedSyncError::refused(
                    NativeCollaborationCode::snapshotRequired, QStringLiteral("Load the snapshot first."))));
        } else {
            // The page calls for a snapshot through row 5, which the served one does not reach, so
            // every reload ends in the same demand.
            fresh->claimedThroughSeq = 5;
        }
        service = fresh;
        store = std::make_shared<FaultySharedStore>();
        auto engine = makeEngine();

        waitForTask(engine->open());

        EXPECT_EQ(fresh->askedAfter().size(), 4) << c.name;
        EXPECT_EQ(fresh->snapshotCalls, 1 + 3) << c.name << ": one for opening, three for the pull";
        // The snapshot loaded at opening stays in use: the failed pull shows in the status, not in
        // readability.
        EXPECT_TRUE(engine->isReadable()) << c.name;
        EXPECT_EQ(engine->status(), NativeSharedSyncStatus::offline) << c.name;
    }
}

// What happens to one row, logged as the first after the snapshot.
TEST_F(EngineRemote, EachRowIsAppliedSkippedRefusedOrHalted)
{
    ScriptWriter writer = start.writer(WriterActor);
    const QByteArray typed = writer.type(QStringLiteral("A"));
    // The same actor and sequence number with other content: the document refuses it once the first is in.
    ScriptWriter twin = start.writer(WriterActor);
    const QByteArray clash = twin.type(QStringLiteral("B"));
    const QByteArray following = writer.type(QStringLiteral("C"));
    const QString user2 = QStringLiteral("user-2");

    // seq is where lastSeq must stand after opening. Rows that are skipped, refused or waiting for
    // a dependency are passed over and counted; those that need an update or a missing key halt
    // the engine at 0 with no problem logged.
    struct Case {
        const char* name;
        QList<NativeSharedChangeRow> rows;
        qint64 seq;
        QList<NativeSharedProblem> problems;
    };
    // After the author, sealChange takes the generation, whether to compress, whether to pad and
    // the script to seal for, so a case departs from a good row in the argument its name points
    // to.
    const QList<Case> cases{
        {"applied", {{1, user2, 1, sealChange(typed, user2)}}, 1, {}},
        {"its changes already held",
         {{1, user2, 1, sealChange(typed, user2)}, {2, user2, 1, sealChange(typed, user2)}},
         2,
         {}},
        {"waits for a missing change", {{1, user2, 1, sealChange(following, user2)}}, 1, {}},
        {"empty plaintext",
         {{1, user2, 1, sealChange(QByteArray(), user2)}},
         1,
         {NativeSharedProblem::batchSkipped(1, 1)}},
        {"not base64url", {{1, user2, 1, QStringLiteral("*not*")}}, 1, {NativeSharedProblem::batchSkipped(1, 1)}},
        {"another author than the sealer",
         {{1, QStringLiteral("user-3"), 1, sealChange(typed, user2)}},
         1,
         {NativeSharedProblem::batchSkipped(1, 1)}},
        {"another script's",
         {{1, user2, 1, sealChange(typed, user2, 1, false, true, QStringLiteral("doc-2"))}},
         1,
         {NativeSharedProblem::batchSkipped(1, 1)}},
        {"larger than any envelope",
         {{1, user2, 1, E2EEBytes::base64URL(QByteArray(12'566'577, 'x'))}},
         1,
         {NativeSharedProblem::batchSkipped(1, 1)}},
        {"refused by the document",
         {{1, user2, 1, sealChange(typed, user2)}, {2, user2, 1, sealChange(clash, user2)}},
         2,
         {{EngineRemoteKind::batchRefused}, NativeSharedProblem::batchSkipped(2, 1)}},
        {"compressed: needs an update", {{1, user2, 1, sealChange(typed, user2, 1, true)}}, 0, {}},
        {"unpadded: needs an update", {{1, user2, 1, sealChange(typed, user2, 1, false, false)}}, 0, {}},
        {"no key for its generation", {{1, user2, 2, sealChange(typed, user2, 2)}}, 0, {}},
    };
    for (const Case& c : cases) {
        service = std::make_shared<MemoryTransport>();
        service->snapshotRow = start.snapshotRow();
        store = std::make_shared<FaultySharedStore>();
        // The transport numbers the rows itself, so a case has to list them in order, counted from
        // 1.
        for (const auto& row : c.rows)
            service->log(row.authorId, row.ct, row.generation);
        problemLog.clear();
        auto engine = makeEngine();

        waitForTask(engine->open());

        EXPECT_EQ(engine->lastSeq(), c.seq) << c.name;
        EXPECT_EQ(logged(), c.problems) << c.name;
    }
}

TEST_F(EngineRemote, MergedRowsAreReportedOnceReadableButNotWhileOpening)
{
    ScriptWriter writer = start.writer(WriterActor);
    logTyping(writer, 2);
    auto engine = makeEngine();
    EventLog events(*engine);
    waitForTask(engine->open());
    events.drain();
    const qsizetype atOpening = remoteEvents(events);
    logTyping(writer, 1);

    waitForTask(engine->receive(service->rows[2]));
    // The same row again is no longer ahead of lastSeq, so it is dropped and must not raise a
    // second event.
    waitForTask(engine->receive(service->rows[2]));
    events.drain();

    EXPECT_EQ(atOpening, 0);
    EXPECT_EQ(remoteEvents(events), 1) << "the row pushed again changes nothing";
}

// Own work that waited longer than the upload delay plus a second may have been rewritten by others
// who could not see it: only then does a concurrent row start the collision search.
TEST_F(EngineRemote, TheCollisionSearchRunsOnlyForOwnWorkHeldBackLongerThanTheWindow)
{
    // The waits sit on both sides of the limit: 1,300 ms is still within the window, 1,301 ms is
    // past it. The manual clock stands still, so the stored batch has exactly that age during the
    // opening.
    for (const qint64 waited : {1'300, 1'301}) {
        ScriptWriter own = start.writer(QStringLiteral("cccc2222"));
        const QByteArray mine = own.type(QStringLiteral("mine"));
        store = std::make_shared<FaultySharedStore>();
        const qint64 now = parts.clock->now().toMSecsSinceEpoch();
        store->put(NativeSharedOutboxEntry{ScriptId, QStringLiteral("b%1").arg(waited), 1,
                                           sealChange(mine, QStringLiteral("user-1")), now - waited, false, false});
        service = std::make_shared<MemoryTransport>();
        service->snapshotRow = start.snapshotRow();
        ScriptWriter other = start.writer(WriterActor);
        service->log(QStringLiteral("user-2"),
                     sealChange(other.type(QStringLiteral("theirs")), QStringLiteral("user-2")));
        // Atomic and shared, because the engine runs the detector away from the test's thread and
        // keeps the function in its options.
        auto searched = std::make_shared<std::atomic<int>>(0);
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.transport = service;
        options.store = store;
        options.detectCollisions = [searched](AutomergeDocument&, const AutomergeHeads&,
                                              const AutomergeHeads&) -> SharedResult<QList<NativeRewriteCollision>> {
            ++*searched;
            return QList<NativeRewriteCollision>();
        };
        auto engine = NativeSharedDocumentEngine::make(options);

        waitForTask(engine->open());

        // A lower bound, since the engine's own batch may be logged as a further row after the
        // other member's.
        EXPECT_GE(engine->lastSeq(), 1);
        EXPECT_EQ(searched->load(), waited > 1'300 ? 1 : 0) << waited << " ms";
    }
}

TEST_F(EngineRemote, TheLocalRecordComesBeforeTheServiceSnapshot)
{
    ScriptWriter writer = start.writer(WriterActor);
    logTyping(writer, 2);
    // Saved between the two rounds of typing, so the record holds rows 1 and 2 and the engine must
    // still fetch 3 and 4.
    const QByteArray recordedDocument = take(writer.document().save());
    logTyping(writer, 2);
    // It has generation 1 like the real key but other bytes, so a key is found for the record and
    // the failure comes from opening the envelope.
    const NativeSharedDocumentKey otherKey{1, *E2EEKey::make(QByteArray(16, 'o'), QByteArray(32, 'o')),
                                           QByteArray(16, 'o')};
    const E2EEContext context{
        E2EEEnvelopeKind::sharedSnapshot, QStringLiteral("user-1"), ScriptId, 1, std::nullopt, std::nullopt};
    const QString underOtherKey =
        E2EEBytes::base64URL(*E2EEEnvelope::seal(recordedDocument, otherKey.key, context, false, true));

    struct Case {
        const char* name;
        NativeSharedLocalRecord record;
        bool readable;
        int snapshotCalls;
        QList<qint64> asked;
    };
    // In a record the generation follows the script id, then the last row covered. The usable
    // record therefore asks after 2 and loads no snapshot; the other three fall back to the
    // service's snapshot and ask after 0.
    const QList<Case> cases{
        {"record opens",
         {ScriptId, 1, 2, 1, {}, sealSnapshot(recordedDocument, QStringLiteral("user-1")), 0, {}},
         true,
         0,
         {2}},
        {"sealed under another key", {ScriptId, 1, 2, 1, {}, underOtherKey, 0, {}}, true, 1, {0}},
        {"not base64url", {ScriptId, 1, 2, 1, {}, QStringLiteral("*"), 0, {}}, true, 1, {0}},
        // The writer holds the current key, so a generation whose key cannot be had never will be.
        {"generation not held",
         {ScriptId, 2, 2, 1, {}, sealSnapshot(recordedDocument, QStringLiteral("user-1"), 2), 0, {}},
         true,
         1,
         {0}},
    };
    for (const Case& c : cases) {
        store = std::make_shared<FaultySharedStore>();
        store->put(c.record);
        // The same rows with fresh request counts; the exact numbers expected below depend on
        // that.
        service = service->copy();
        auto engine = makeEngine();

        waitForTask(engine->open());

        EXPECT_EQ(engine->isReadable(), c.readable) << c.name;
        EXPECT_EQ(service->snapshotCalls, c.snapshotCalls) << c.name;
        // A record that was not used is set aside, and the engine keeps its own in its place.
        EXPECT_EQ(store->setAsides(), c.snapshotCalls) << c.name;
        // Closing writes the engine's own record without the save delay, so one must be there even
        // where the given record was set aside.
        waitForTask(engine->close());
        EXPECT_TRUE(store->record(ScriptId).has_value()) << c.name;
        EXPECT_EQ(service->askedAfter(), c.asked) << c.name;
        if (c.readable) {
            EXPECT_EQ(engine->lastSeq(), 4) << c.name;
            EXPECT_EQ(firstLine(*engine), writer.firstLine()) << c.name;
        }
    }
}

TEST_F(EngineRemote, ARecordBringsBackOnlyTheRefusedRowsItsSnapshotCovers)
{
    ScriptWriter writer = start.writer(WriterActor);
    logTyping(writer, 12);
    // The record covers rows through 10. Refused rows 7 and 3 lie within that and come back in
    // ascending order; 12 lies beyond it, so it is dropped from the list and pulled again with row
    // 11.
    store->put(NativeSharedLocalRecord{
        ScriptId, 1, 10, 1, {7, 3, 12}, sealSnapshot(start.saved, QStringLiteral("user-1")), 0, {}});

    auto engine = makeEngine();
    waitForTask(engine->open());

    EXPECT_EQ(Log::refusedRows(*engine), (QList<qint64>{3, 7}));
    EXPECT_EQ(service->askedAfter(), (QList<qint64>{10}));
}

TEST_F(EngineRemote, ARowWaitingForItsDependencyKeepsTheRecordBeforeIt)
{
    ScriptWriter writer = start.writer(WriterActor);
    const QByteArray first = writer.type(QStringLiteral("A"));
    const QByteArray second = writer.type(QStringLiteral("B"));
    // The writer's second change becomes row 1 and its first becomes row 2, so row 1 cannot show
    // until row 2 arrives.
    service->log(QStringLiteral("user-2"), sealChange(second, QStringLiteral("user-2")));
    auto engine = openedEngine();
    // Row 1 has been received but still waits, so a record may not claim it yet. Once row 2 brings
    // the dependency, the number moves straight from 0 to 2.
    const qint64 whileWaiting = Log::recordSeq(*engine);
    service->log(QStringLiteral("user-2"), sealChange(first, QStringLiteral("user-2")));

    waitForTask(engine->pull());

    EXPECT_EQ(whileWaiting, 0) << "a restart pulls row 1 again";
    EXPECT_EQ(Log::recordSeq(*engine), 2);
    EXPECT_EQ(firstLine(*engine), writer.firstLine());
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(EngineRemote, IntegratingTakesNewChangesOnlyAndKeepsTheDocumentOnFailure)
{
    ScriptWriter writer = start.writer(WriterActor);
    const QByteArray typed = writer.type(QStringLiteral("A"));
    auto engine = openedEngine();

    // taken means the bytes were acceptable, not that they brought something new: the repeated
    // change is taken while heads and dirty mark stay as they were. Bytes that do not parse are
    // not taken and must leave the document untouched.
    const auto fresh = Log::integrate(*engine, typed);
    const auto again = Log::integrate(*engine, typed);
    const auto garbage = Log::integrate(*engine, QByteArray("not automerge"));

    EXPECT_TRUE(fresh.taken && !fresh.sameHeads && fresh.dirty);
    EXPECT_TRUE(again.taken && again.sameHeads && !again.dirty) << "already held";
    EXPECT_FALSE(garbage.taken);
    EXPECT_TRUE(garbage.sameObject && garbage.sameHeads && !garbage.dirty);
}

TEST_F(EngineRemote, StoredBatchesOfThisWriterComeBackAtOpening)
{
    ScriptWriter own = start.writer(QStringLiteral("cccc2222"));
    const QByteArray first = own.type(QStringLiteral("x"));
    const QByteArray second = own.type(QStringLiteral("y"));
    // Both b3 and b4 carry this change, so if either were wrongly accepted its text would turn up
    // in the first line.
    const QByteArray stranger = start.writer(WriterActor).type(QStringLiteral("z"));
    for (const NativeSharedOutboxEntry& entry : QList<NativeSharedOutboxEntry>{
             {ScriptId, QStringLiteral("b1"), 1, sealChange(first, QStringLiteral("user-1")), 1'700'000'000'000, false,
              false},
             {ScriptId, QStringLiteral("b2"), 1, sealChange(second, QStringLiteral("user-1")), 1'700'000'000'001, true,
              true},
             {ScriptId, QStringLiteral("b3"), 2, sealChange(stranger, QStringLiteral("user-1"), 2), 1'700'000'000'002,
              false, false},
             {ScriptId, QStringLiteral("b4"), 1, sealChange(stranger, QStringLiteral("user-2")), 1'700'000'000'003,
              false, false},
         })
        store->put(entry);

    auto engine = openedEngine();

    EXPECT_EQ(firstLine(*engine), own.firstLine()) << "b1 and b2 in; b3 has no key, b4 is not this writer's";
}

TEST_F(EngineRemote, AnUnreadableStoreHoldsTheOpeningUntilTheNextPull)
{
    auto engine = makeEngine();
    store->failReads = true;
    waitForTask(engine->open());
    // Both values are copied before reads work again, because the pull below finishes the held
    // opening and changes them.
    const bool readableWhileFailing = engine->isReadable();
    const int snapshotsWhileFailing = service->snapshotCalls;
    store->failReads = false;

    waitForTask(engine->pull());

    EXPECT_FALSE(readableWhileFailing);
    EXPECT_EQ(snapshotsWhileFailing, 0) << "no record read: the snapshot must not be taken over it";
    EXPECT_TRUE(engine->isReadable());
}

} // namespace
