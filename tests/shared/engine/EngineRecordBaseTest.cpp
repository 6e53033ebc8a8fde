// The local record as a saved document (the base) with the changes since appended, in the record or in the
// steps after it: what each save leaves, when a full save takes over, and that such a record opens holding
// every change.
#include "ServedScript.h"

#include "shared/model/SharedAutomergeLoading.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A script of one long line as the service's snapshot, and an engine of this writer opened from it.
struct RecordedScript : ServedScript {
    // About 20 KB saved: a typed change stays well under a quarter of that.
    RecordedScript()
        : ServedScript({line(1'000'000'001, QString(20'000, u'a'))})
    {}

    // What the record and the steps after it hold, as an opening takes them in.
    QByteArray recorded()
    {
        const auto record = parts.store->record(ScriptId);
        return record ? recordPlaintext(*record) + stepsPlaintext(*parts.store, *record) : QByteArray();
    }

    // Types into the first line, sends it, lets the record come due and gives what it holds.
    QByteArray typeAndRecord(const QString& text)
    {
        typeAndSend(*engine, text);
        parts.clock->advance(2);
        waitForTask(engine->settled());
        return recorded();
    }

    QList<AutomergeChangeHash> history()
    {
        QList<AutomergeChangeHash> hashes;
        waitForTask(engine->reading([&](AutomergeDocument& doc) { hashes = take(doc.history()); }));
        return hashes;
    }

    QString firstLine() { return waitForTask(engine->visibleElements()).value(0).element.text(); }
};

qsizetype appendedChanges(const QByteArray& record)
{
    const auto parts = SharedAutomerge::savedParts(record);
    return parts ? parts->changes.size() : -1;
}

} // namespace

TEST(EngineRecordBase, RecordsAfterTheFirstAppendTheChangesSinceAndReopenHoldingEveryChangeInOrder)
{
    RecordedScript local;
    // The first record after an opening from the service's snapshot is a full save.
    const QByteArray base = local.recorded();
    ASSERT_EQ(appendedChanges(base), 0);

    qsizetype appended = 0;
    QByteArray last;
    for (const QString& text : {u" One."_s, u" Two."_s, u" Three."_s}) {
        last = local.typeAndRecord(text);
        EXPECT_TRUE(last.startsWith(base)) << text.toStdString();
        EXPECT_GT(appendedChanges(last), appended) << text.toStdString();
        appended = appendedChanges(last);
    }
    const QList<AutomergeChangeHash> history = local.history();
    const AutomergeHeads heads = waitForTask(local.engine->heads());

    local.reopenOffline();
    EXPECT_EQ(waitForTask(local.engine->heads()), heads);
    EXPECT_EQ(local.history(), history);
    EXPECT_TRUE(local.firstLine().endsWith(u"a One. Two. Three."_s));

    // The record it opened from is the base of the next one.
    const QByteArray next = local.typeAndRecord(u" Four."_s);
    EXPECT_TRUE(next.startsWith(last));
    EXPECT_GT(appendedChanges(next), 0);
}

TEST(EngineRecordBase, ATailPastAQuarterOfTheBaseIsFoldedIntoAFullSaveThatBecomesTheNextBase)
{
    RecordedScript local;
    const QByteArray first = local.recorded();
    ASSERT_TRUE(local.typeAndRecord(u" small"_s).startsWith(first));

    // Some 8 KB typed at once: the tail would pass a quarter of the base.
    const QByteArray compacted = local.typeAndRecord(QString(8'000, u'b'));
    EXPECT_FALSE(compacted.startsWith(first));
    EXPECT_EQ(appendedChanges(compacted), 0);
    EXPECT_GT(compacted.size(), first.size());

    const QByteArray after = local.typeAndRecord(u" again"_s);
    EXPECT_TRUE(after.startsWith(compacted));
    EXPECT_GT(appendedChanges(after), 0);

    local.reopenOffline();
    EXPECT_TRUE(local.firstLine().endsWith(u" small"_s + QString(8'000, u'b') + u" again"_s));
}

// A document that no longer holds the base's heads (here put in place without the engine's knowing) is
// saved whole: appending to the old base would bring back a document that is gone.
TEST(EngineRecordBase, AfterTheDocumentIsReplacedTheNextRecordIsAFullSave)
{
    RecordedScript local;
    const QByteArray base = local.recorded();
    ASSERT_TRUE(local.typeAndRecord(u" One."_s).startsWith(base));

    Probe::adopt(*local.engine, script({line(2'000'000'001, u"Elsewhere."_s)}));
    Probe::apply(*local.engine, {.dirty = true});
    Probe::saveRecord(*local.engine);

    const QByteArray replaced = local.recorded();
    EXPECT_FALSE(replaced.startsWith(base));
    EXPECT_EQ(appendedChanges(replaced), 0);
    const auto host = take(AutomergeHost::forThisThread());
    auto reloaded = take(AutomergeDocument::load(host, replaced));
    EXPECT_EQ(take(reloaded.save()), Probe::seen(*local.engine).saved);
}

// The package keeps what it read before a chunk it cannot take and drops the rest, so changes appended
// after such a chunk would be lost: a record with one is opened, but is no base for the next.
TEST(EngineRecordBase, ARecordWithAChunkThatDidNotLoadIsNoBase)
{
    RecordedScript local;
    const QByteArray good = local.typeAndRecord(u" One."_s);
    ASSERT_GT(appendedChanges(good), 0);
    // A last chunk whose checksum does not match its contents.
    QByteArray bad = *SharedAutomerge::changesAfterDocument(good);
    bad[4] = char(bad[4] ^ 0xFF);
    const QByteArray broken = good + bad;
    auto record = *local.parts.store->record(ScriptId);
    record.snapshotCt = sealSnapshot(broken, u"user-1"_s, record.generation);
    waitForTask(local.engine->close());
    local.parts.store->put(record);
    local.parts.transport = std::make_shared<OfflineSharedTransport>();
    local.engine = local.opened();
    ASSERT_TRUE(local.firstLine().endsWith(u" One."_s));

    // The opening writes the record again, whole.
    const QByteArray rewritten = local.recorded();
    EXPECT_FALSE(rewritten.startsWith(broken));
    EXPECT_EQ(appendedChanges(rewritten), 0);
    EXPECT_TRUE(local.typeAndRecord(u" Two."_s).startsWith(rewritten));
    local.reopenOffline();
    EXPECT_TRUE(local.firstLine().endsWith(u" One. Two."_s));
}
