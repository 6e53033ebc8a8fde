// The two stores engine tests run on keep the store's rules alike, and the folder one survives being
// read back by a fresh object, as a restarted process would.

#include "support/FolderSharedStore.h"
#include "support/MemorySharedStore.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Makes an entry that is neither attempted nor unopenable. The defaults keep the batch and its
// queue time in view, as these decide the order.
NativeSharedOutboxEntry entry(const QString& batchId, qint64 queuedAt, const QString& ct = QStringLiteral("ct"),
                              const QString& documentId = QStringLiteral("doc-1"))
{
    return NativeSharedOutboxEntry{documentId, batchId, 1, ct, queuedAt, false, false};
}

// Keeps the order of the list, so comparing ids also checks the order in which a store gives its
// entries.
QStringList batchIds(const QList<NativeSharedOutboxEntry>& entries)
{
    QStringList ids;
    for (const auto& item : entries)
        ids.append(item.batchId);
    return ids;
}

// The name becomes part of the test's name, so it must be made of letters, digits or underscores.
// The memory store ignores the folder it is offered.
struct StoreKind {
    const char* name;
    std::function<std::shared_ptr<NativeSharedLocalStore>(const QString& folder)> make;
};

class TestStores : public testing::TestWithParam<StoreKind> {
protected:
    QTemporaryDir dir;
    // The folder is declared first because the store is built from its path. GoogleTest sets the
    // parameter before it builds the fixture, so it can be used here.
    std::shared_ptr<NativeSharedLocalStore> store = GetParam().make(dir.path());

    QList<NativeSharedOutboxEntry> outbox(const QString& documentId = QStringLiteral("doc-1"))
    {
        auto listed = QCoro::waitFor(store->outbox(documentId));
        EXPECT_TRUE(listed.has_value());
        return listed.value_or(QList<NativeSharedOutboxEntry>());
    }
};

TEST_P(TestStores, OutboxKeepsTheStoresRules)
{
    ASSERT_TRUE(QCoro::waitFor(store->enqueue(entry(u"b"_qs, 10))));
    ASSERT_TRUE(QCoro::waitFor(store->enqueue(entry(u"a"_qs, 10))));
    ASSERT_TRUE(QCoro::waitFor(store->enqueue(entry(u"c"_qs, 9))));
    ASSERT_TRUE(QCoro::waitFor(store->enqueue(entry(u"x"_qs, 1, u"ct"_qs, u"doc 2"_qs))));

    // The same batch again with the same text does nothing; with another text it is a conflict.
    EXPECT_TRUE(QCoro::waitFor(store->enqueue(entry(u"a"_qs, 99))));
    // Batch a is already stored with the text "ct", so the same id with other text is refused and
    // the stored entry stays as it was.
    EXPECT_EQ(QCoro::waitFor(store->enqueue(entry(u"a"_qs, 10, u"other"_qs))).error(),
              NativeSharedStoreError::batchConflict(u"a"_qs));
    // The order is by queue time, then by batch id: c at 9 comes first, and a and b, both at 10,
    // follow by name although b was added before a.
    EXPECT_EQ(batchIds(outbox()), (QStringList{u"c"_qs, u"a"_qs, u"b"_qs}));
    // The repeated enqueue gave the time 99, but the first time, 10, is kept, so sending a batch
    // to the store twice does not move it back in the queue.
    EXPECT_EQ(outbox().at(1).queuedAt, 10);

    // Marks, update and removal touch only what is stored.
    ASSERT_TRUE(QCoro::waitFor(store->markAttempted(u"doc-1"_qs, u"a"_qs)));
    ASSERT_TRUE(QCoro::waitFor(store->markUnopenable(u"doc-1"_qs, u"b"_qs)));
    auto replaced = entry(u"c"_qs, 9, u"resealed"_qs);
    replaced.generation = 2;
    ASSERT_TRUE(QCoro::waitFor(store->update(replaced)));
    // Updating or removing a batch that is not stored succeeds and changes nothing, as the count
    // of three below confirms.
    ASSERT_TRUE(QCoro::waitFor(store->update(entry(u"missing"_qs, 1))));
    ASSERT_TRUE(QCoro::waitFor(store->remove(u"doc-1"_qs, u"missing"_qs)));
    auto listed = outbox();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.at(0), replaced);
    EXPECT_TRUE(listed.at(1).attempted);
    EXPECT_FALSE(listed.at(1).unopenable);
    EXPECT_TRUE(listed.at(2).unopenable);

    ASSERT_TRUE(QCoro::waitFor(store->remove(u"doc-1"_qs, u"a"_qs)));
    EXPECT_EQ(batchIds(outbox()), (QStringList{u"c"_qs, u"b"_qs}));
    // Entries of all documents come in one list, again by time: x at 1, c at 9, b at 10.
    EXPECT_EQ(batchIds(*QCoro::waitFor(store->allOutbox())), (QStringList{u"x"_qs, u"c"_qs, u"b"_qs}));

    ASSERT_TRUE(QCoro::waitFor(store->purge(u"doc-1"_qs)));
    EXPECT_TRUE(outbox().isEmpty());
    // Purging empties one document and leaves the other, whose batch x is still there.
    EXPECT_FALSE(store->mayHold(u"doc-1"_qs));
    EXPECT_TRUE(store->mayHold(u"doc 2"_qs));
}

TEST_P(TestStores, RecordsReadBackAsSaved)
{
    NativeSharedLocalRecord record{u"doc-1"_qs, 2, 17, 3, {4, 9}, u"snapshot"_qs, 1'700'000'000'123,
                                   NativeAttributionRecord{{{u"0a1b"_qs, u"user-1"_qs, false}, {u"ff"_qs, QString(), true}},
                                                           {u"abc"_qs}}};
    auto plain = record;
    // This id has a slash, a colon and a space, so a store that keeps files must turn it into a
    // usable name and still give back the exact id.
    plain.documentId = u"doc/with:odd chars"_qs;
    plain.attribution.reset();

    // Asking for a record that was not saved succeeds with an empty answer; it is not an error.
    EXPECT_EQ(*QCoro::waitFor(store->load(u"doc-1"_qs)), std::nullopt);
    ASSERT_TRUE(QCoro::waitFor(store->save(record)));
    ASSERT_TRUE(QCoro::waitFor(store->save(plain)));

    EXPECT_EQ(*QCoro::waitFor(store->load(u"doc-1"_qs)), record);
    EXPECT_EQ(*QCoro::waitFor(store->load(plain.documentId)), plain);
    EXPECT_EQ(*QCoro::waitFor(store->heldDocumentIds()), (QStringList{u"doc-1"_qs, plain.documentId}));
}

INSTANTIATE_TEST_SUITE_P(
    Both, TestStores,
    testing::Values(StoreKind{"memory", [](const QString&) { return std::make_shared<MemorySharedStore>(); }},
                    StoreKind{"folder", [](const QString& folder) { return std::make_shared<FolderSharedStore>(folder); }}),
    [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

TEST(MemorySharedStore, SwitchesFailTheirGroupOnly)
{
    MemorySharedStore store;
    // put() places the entry without passing through the counted writes, so it does not show in
    // the totals at the end.
    store.put(entry(u"a"_qs, 1));

    store.failWrites = true;
    EXPECT_FALSE(QCoro::waitFor(store.enqueue(entry(u"b"_qs, 2))));
    EXPECT_FALSE(QCoro::waitFor(store.markAttempted(u"doc-1"_qs, u"a"_qs)));
    EXPECT_TRUE(QCoro::waitFor(store.outbox(u"doc-1"_qs)));
    store.failWrites = false;
    store.failReads = true;
    EXPECT_FALSE(QCoro::waitFor(store.outbox(u"doc-1"_qs)));
    EXPECT_FALSE(QCoro::waitFor(store.load(u"doc-1"_qs)));
    // Reads are still set to fail here, yet the write goes through, since each switch covers its
    // own group.
    EXPECT_TRUE(QCoro::waitFor(store.enqueue(entry(u"b"_qs, 2))));
    store.failPurge = true;
    EXPECT_FALSE(QCoro::waitFor(store.purge(u"doc-1"_qs)));

    // Batch b is there once, from the second try, so the failed first one stored nothing. The
    // failed mark likewise left a unattempted.
    EXPECT_EQ(batchIds(store.entries(u"doc-1"_qs)), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_FALSE(store.entries(u"doc-1"_qs).at(0).attempted);
    // Failed calls count too: two refused writes and one that went through make 3, one good read
    // and two refused make 3, and the refused purge makes 1.
    EXPECT_EQ(store.writes(), 3);
    EXPECT_EQ(store.reads(), 3);
    EXPECT_EQ(store.purges(), 1);
}

TEST(FolderSharedStore, FilesAreWholeAndNamedAfterTheirIds)
{
    QTemporaryDir dir;
    {
        FolderSharedStore store(dir.path());
        // A queue time below zero is written as 0 in the file name, giving "0-batch-1.json".
        ASSERT_TRUE(QCoro::waitFor(store.enqueue(entry(u"batch-1"_qs, -5))));
        ASSERT_TRUE(QCoro::waitFor(store.enqueue(entry(u"b:2"_qs, 12))));
    }
    // A damaged file is passed over, as an unreadable one is.
    QFile damaged(dir.filePath(u"Outbox/doc-1/3-damaged.json"_qs));
    // Opening for writing does not create folders, so this relies on the entries above having made
    // the document's folder.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"batchId\":");
    damaged.close();

    FolderSharedStore reopened(dir.path());

    const QStringList files = QDir(dir.filePath(u"Outbox/doc-1"_qs)).entryList(QDir::Files, QDir::Name);
    // The directory is listed by name, so "12-" comes before "3-". The outbox itself goes by queue
    // time, so file order must not be taken for sending order.
    EXPECT_EQ(files, (QStringList{u"0-batch-1.json"_qs, u"12-"_qs + FolderSharedStore::fileName(u"b:2"_qs) + u".json"_qs,
                                  u"3-damaged.json"_qs}));
    // The id with a colon gets a name of 64 characters, while the plain id "batch-1" appears in
    // its file name unchanged.
    EXPECT_EQ(FolderSharedStore::fileName(u"b:2"_qs).size(), 64);
    EXPECT_EQ(batchIds(*QCoro::waitFor(reopened.outbox(u"doc-1"_qs))), (QStringList{u"batch-1"_qs, u"b:2"_qs}));
}

} // namespace
