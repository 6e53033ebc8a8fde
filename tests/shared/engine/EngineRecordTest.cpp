/*
 * Checks when a NativeSharedDocumentEngine writes its local record and what that record then
 * holds. openEngine brings an engine to a readable, changed state through Probe instead of open();
 * a test then arms a save, forces one or closes the engine, and looks at the store and at
 * Probe::seen. Time comes from the manual clock in EngineParts: a test advances it, waits for
 * settled() and then reads the store, since a read before the wait could miss a save still
 * running.
 */
#include "EngineTestSupport.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray openedSnapshot(const NativeSharedLocalRecord& record)
{
    return recordPlaintext(record);
}

// A record's document saved again as the engine saves its own: the same bytes when it holds the same
// changes, whatever form the record keeps.
QByteArray resaved(const QByteArray& saved)
{
    const auto host = AutomergeHost::forThisThread();
    if (!host)
        return {};
    auto loaded = AutomergeDocument::load(*host, saved);
    return loaded ? loaded->save().value_or(QByteArray()) : QByteArray();
}

// An open engine with one change of its own.
std::shared_ptr<NativeSharedDocumentEngine> openEngine(EngineParts& parts)
{
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    Probe::write(*engine, u"Night Shift"_s);
    // open() is not called here, so readable and dirty are set by hand; a save needs both.
    Probe::apply(*engine, {.opening = false, .readable = true, .dirty = true});
    return engine;
}

} // namespace

TEST(EngineRecord, TheRecordIsSavedTwoSecondsAfterTheFirstChangeSealedUnderTheCurrentKey)
{
    EngineParts parts;
    parts.keyring->add(2);
    auto engine = openEngine(parts);
    // The snapshot covers rows through 7, so of the refused rows 7, 3, 12 and 11 the record keeps
    // 12 and 11, in the order they stood.
    Probe::apply(*engine,
                 {.seq = 10,
                  .serverSeq = 10,
                  .refusedRows = QList<qint64>{7, 3, 12, 11},
                  .snapshotThrough = 7,
                  .revisionSeen = 4});

    Probe::scheduleSave(*engine);
    parts.clock->advance(1);
    // A later change does not postpone the save.
    Probe::scheduleSave(*engine);
    // This makes 1.999 seconds since the first call but 0.999 since the second. The last
    // millisecond below completes two seconds counted from the first.
    parts.clock->advance(0.999);
    waitForTask(engine->settled());
    EXPECT_FALSE(parts.store->record(u"doc-1"_s).has_value());
    parts.clock->advance(0.001);
    waitForTask(engine->settled());

    const auto record = parts.store->record(u"doc-1"_s);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->generation, 2);
    EXPECT_EQ(record->lastSeq, 10);
    EXPECT_EQ(record->revisionSeen, 4);
    EXPECT_EQ(record->refusedSeqs, (QList<qint64>{12, 11}));
    EXPECT_EQ(record->savedAt, parts.clock->now().toMSecsSinceEpoch());
    ASSERT_TRUE(record->attribution.has_value());
    EXPECT_TRUE(record->attribution->seenHeads.isEmpty());
    const auto seen = Probe::seen(*engine);
    EXPECT_EQ(resaved(openedSnapshot(*record)), seen.saved);
    EXPECT_FALSE(seen.dirty);
    EXPECT_FALSE(seen.saveArmed);
}

TEST(EngineRecord, NothingIsWrittenUntilEveryChangeIsSealedOrWhileARecordWaitsToBeMerged)
{
    // armedAgain tells whether a declined save leaves the timer set for another try. Of the cases
    // below the unsealed change alone does; the others wait for something else to arm it.
    struct Case {
        const char* name;
        Probe::Setup setup;
        bool armedAgain;
    };
    const QList<Case> table{
        {"unsealed change", {.unsent = 1}, true},
        {"record not merged yet", {.recordUnmerged = true}, false},
        {"not readable", {.readable = false}, false},
        {"nothing changed", {.dirty = false}, false},
    };
    for (const Case& c : table) {
        EngineParts parts;
        // No key: a change stays unsealed.
        parts.keyring->setEmpty(true);
        auto engine = openEngine(parts);
        Probe::apply(*engine, c.setup);
        Probe::saveRecord(*engine);
        EXPECT_FALSE(parts.store->record(u"doc-1"_s).has_value()) << c.name;
        EXPECT_EQ(Probe::seen(*engine).saveArmed, c.armedAgain) << c.name;
    }
}

TEST(EngineRecord, AFailedWriteKeepsTheRecordDirtyAndTriesAgainAfterTheDelay)
{
    EngineParts parts;
    auto engine = openEngine(parts);
    parts.store->failWrites = true;
    Probe::saveRecord(*engine);
    auto seen = Probe::seen(*engine);
    EXPECT_TRUE(seen.dirty);
    EXPECT_TRUE(seen.saveArmed);

    parts.store->failWrites = false;
    // Nothing calls scheduleSave here, so the record can come only from the timer the failed write
    // armed.
    parts.clock->advance(2);
    waitForTask(engine->settled());
    EXPECT_TRUE(parts.store->record(u"doc-1"_s).has_value());
    EXPECT_FALSE(Probe::seen(*engine).dirty);
}

TEST(EngineRecord, NoKeyOrAFailedSealWritesNothingAndWaitsForTheNextChange)
{
    for (const bool noKey : {true, false}) {
        EngineParts parts;
        auto options = parts.options();
        if (noKey)
            parts.keyring->setEmpty(true);
        else
            options.sealSnapshot = [](const QByteArray&, const NativeSharedDocumentKey&, const QString&,
                                      const QString&) {
                return std::expected<QByteArray, E2EEError>(
                    std::unexpected(E2EEError{E2EEError::Reason::context, QString()}));
            };
        auto engine = NativeSharedDocumentEngine::make(options);
        Probe::write(*engine, u"Night Shift"_s);
        Probe::apply(*engine, {.opening = false, .readable = true, .dirty = true});
        Probe::saveRecord(*engine);
        EXPECT_FALSE(parts.store->record(u"doc-1"_s).has_value()) << noKey;
        const auto seen = Probe::seen(*engine);
        EXPECT_TRUE(seen.dirty) << noKey;
        // Unlike a failed write, a failed seal arms no timer; dirty stays set, so the change still
        // counts as unrecorded.
        EXPECT_FALSE(seen.saveArmed) << noKey;
    }
}

TEST(EngineRecord, AFrozenEngineWritesNothingMoreAndCloseWritesWhatChanged)
{
    {
        EngineParts parts;
        auto engine = openEngine(parts);
        // Freezing comes before both ways to write, the direct save and the one in close(), and
        // neither may reach the store.
        engine->freeze();
        Probe::saveRecord(*engine);
        waitForTask(engine->close());
        EXPECT_FALSE(parts.store->record(u"doc-1"_s).has_value());
        EXPECT_EQ(parts.store->writes(), 0);
    }
    {
        EngineParts parts;
        auto engine = openEngine(parts);
        // The clock has not moved, so close() writes the pending change without waiting out the
        // two seconds.
        waitForTask(engine->close());
        EXPECT_TRUE(parts.store->record(u"doc-1"_s).has_value());
    }
}

TEST(EngineRecord, OldKeysAreForgottenOnceNoOutboxEntryNeedsThem)
{
    // The cases pin the boundary one generation behind the sealing key. Under 5, an outbox entry
    // of generation 4 does not stop the pruning but one of 3 does. With an empty outbox, 3 prunes
    // while 2 finds nothing old enough and writes nothing.
    struct Case {
        qint64 sealedUnder;
        std::optional<qint64> outboxGeneration;
        bool forgets;
    };
    for (const Case& c : {Case{5, std::nullopt, true}, Case{5, 4, true}, Case{5, 3, false},
                          Case{2, std::nullopt, false}, Case{3, std::nullopt, true}}) {
        EngineParts parts;
        if (c.outboxGeneration)
            parts.store->put(
                NativeSharedOutboxEntry{u"doc-1"_s, u"batch"_s, *c.outboxGeneration, u"ct"_s, 1, false, false});
        const int before = parts.store->writes();
        Probe::pruneKeys(parts.store, c.sealedUnder);
        EXPECT_EQ(parts.store->writes() - before, c.forgets ? 1 : 0) << c.sealedUnder;
    }
}

// A change too large ever to seal is refused before it lands: it holds nothing back, and the record goes
// on being written after the next change.
TEST(EngineRecord, RecordsAreStillWrittenAfterAChangeTooLargeToSealWasRefused)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    QuirewellDocumentModel model =
        QuirewellDocumentModel::blank(u"Night Shift"_s, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    Probe::adopt(*engine, model);
    const auto retitled = [&](const QString& title) {
        // The fields are read anew on every call, so the second edit starts from the title the
        // refused one left in place. Only the title differs between before and after.
        const auto fields = waitForTask(engine->documentFields());
        NativeDocumentFields after = **fields;
        after.title = title;
        return waitForTask(engine->edit(NativeSharedEdit{NativeSharedEdit::Fields{**fields, after}}));
    };

    // Three-byte characters under the editor's 4,194,304-unit paste limit.
    const auto pasted = retitled(QString(4'190'000, QChar(0x20AC)));
    // The paste is short enough by count of units, but 4,190,000 characters of three bytes make
    // 12,570,000 bytes of UTF-8. The edit itself reports the refusal, before any save is tried.
    ASSERT_FALSE(pasted.has_value());
    ASSERT_TRUE(std::holds_alternative<NativeSharedEngineError>(pasted.error()));
    EXPECT_EQ(std::get<NativeSharedEngineError>(pasted.error()).kind, NativeSharedEngineError::Kind::tooLargeToSeal);
    ASSERT_TRUE(retitled(u"Day Shift"_s).has_value());

    // Two seconds pass the save delay. Had the refused change stayed behind unsealed, the save
    // would have been put off and armed again, and no record would be found below.
    parts.clock->advance(2);
    waitForTask(engine->settled());

    const auto record = parts.store->record(u"doc-1"_s);
    ASSERT_TRUE(record.has_value());
    const QByteArray snapshot = openedSnapshot(*record);
    EXPECT_EQ(resaved(snapshot), Probe::seen(*engine).saved);
    EXPECT_LT(snapshot.size(), 100'000);
    EXPECT_EQ(engine->memoryOnly(), 0);
    EXPECT_TRUE(engine->durable());
}
