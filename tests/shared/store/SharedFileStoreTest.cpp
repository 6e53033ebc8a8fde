/*
 * Drives the file-backed store against a real temporary folder and checks both what its calls
 * answer and what they leave on disk. A test makes state through the store or by writing raw
 * bytes, waits for each task to finish, then compares the answer with a freshly built value and
 * the folder with expected names and bytes. Four subfolders (Records, Outbox, Keys, InviteSeals)
 * and two single files (Identity.json, KnownKeys.json) sit under one root. File names, JSON text
 * and permissions are therefore part of what is pinned here, and a change of format shows up as a
 * failure even when loading still works.
 */
#include "shared/store/NativeSharedFileStore.h"
#include "shared/store/NativeSharedInviteSeal.h"
#include "support/FullDisk.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives an expected value the same type as the store's answer, so that EXPECT_EQ can compare them.
// For "nothing stored" the type must be spelled out, as in
// held<NativeSharedLocalRecord>(std::nullopt), because nullopt alone gives the template nothing to
// deduce.
template<typename T> std::expected<std::optional<T>, NativeSharedStoreError> held(std::optional<T> value)
{
    return value;
}

using Error = NativeSharedStoreError;

// The ciphertext is derived from the batch id, so two entries made for one batch agree in it
// whatever their times. A test that wants a conflicting or replaced entry has to set ct itself.
NativeSharedOutboxEntry outboxEntry(const QString& batchId, qint64 queuedAt, const QString& documentId = u"doc-1"_qs)
{
    return {documentId, batchId, 1, u"ct of "_qs + batchId, queuedAt, false, false};
}

NativeSharedSealedKey key(qint64 generation, const QString& documentId = u"doc-1"_qs)
{
    return {documentId, generation, u"wrapped"_qs, std::nullopt, std::nullopt};
}

// Every field but the id is fixed, so a second call with the same id equals the record that was
// saved, and a round trip can be checked without keeping the first one.
NativeSharedLocalRecord record(const QString& documentId)
{
    return {documentId, 2, 10, 4, {11, 13}, u"snapshot"_qs, 1'700'000'000'000, std::nullopt};
}

// Names come back in string order, so "10-b10.json" stands before "3-a.json". Folders are listed
// too, which lets a test notice a stray one, and a folder that does not exist gives an empty list.
QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes the parent folders first and replaces an existing file's contents. The file is closed when
// the function returns, so the store then reads all the bytes. A failed ASSERT here leaves only
// this helper, not the test that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array, so tests that care about the
// difference ask QFileInfo as well.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own folder, deleted with the fixture. The members depend on each other in
// declaration order: dir must exist before root is built from it, and root before store. The root
// itself is not created here, so the first write through the store has to make it.
class SharedFileStore : public testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.path() + u"/Shared/user-1"_qs;
    NativeSharedFileStore store{root};

    // Tasks can only be moved, so the task is taken by value and moved on into the wait.
    template<typename T> static auto sync(T task) { return waitForTask(std::move(task)); }
    // The script's folder name goes through folderName, as the id may be one that cannot be used
    // as a name directly.
    QString outbox(const QString& documentId = u"doc-1"_qs) const
    {
        return root + u"/Outbox/"_qs + NativeSharedFileStore::folderName(documentId);
    }
};

} // namespace

TEST_F(SharedFileStore, RecordsAreNamedAfterSafeIdsAndCheckedOnLoad)
{
    EXPECT_EQ(sync(store.load(u"never"_qs)), held<NativeSharedLocalRecord>(std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(root)) << "reading creates nothing";

    // plain says whether the id serves as its own file name. The others get a 64-character name in
    // its place.
    struct Case {
        QString id;
        bool plain;
    };
    // One id per reason for not being used as it stands: too long, a dot, a space, empty, path
    // separators, a letter outside ASCII. The first has letters, a digit, a hyphen and an
    // underscore and stays as it is.
    for (const Case& c :
         {Case{u"doc-1_A"_qs, true}, Case{QString(97, u'a'), false}, Case{u"a.b"_qs, false}, Case{u"a b"_qs, false},
          Case{u""_qs, false}, Case{u"../../x"_qs, false}, Case{u"é"_qs, false}}) {
        ASSERT_TRUE(sync(store.save(record(c.id)))) << c.id.toStdString();
        const QString name = NativeSharedFileStore::folderName(c.id);
        EXPECT_EQ(name == c.id, c.plain);
        EXPECT_EQ(name.size(), c.plain ? c.id.size() : 64);
        EXPECT_TRUE(QFileInfo::exists(root + u"/Records/"_qs + name + u".json"_qs));
        // The loaded record carries the original id even when the file name is the 64-character
        // one, since the id is stored inside the file too.
        EXPECT_EQ(sync(store.load(c.id)), held(std::optional(record(c.id))));
    }
    EXPECT_EQ(files(dir.path()), QStringList{u"Shared"_qs}) << "no id reaches outside the store";
    // The mask keeps just the group and other read bits, so 0 means that neither may read the
    // folder; the next line asks the same of a record file.
    EXPECT_EQ(QFileInfo(root).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(QFileInfo(root + u"/Records/doc-1_A.json"_qs).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // A record moved to another id's name belongs to its own script: unreadable like a damaged one.
    QFile::copy(root + u"/Records/doc-1_A.json"_qs, root + u"/Records/other.json"_qs);
    EXPECT_EQ(sync(store.load(u"other"_qs)), std::unexpected(Error::unreadable()));
    // Failing to read a record must not remove or move it.
    EXPECT_TRUE(QFileInfo::exists(root + u"/Records/other.json"_qs));
}

// A record that does not decode (cut short, emptied, another script's) reads as unreadable and stays as it
// is: only the script's opening sets it aside (and says so). Set aside, its bytes are kept beside it,
// private, each under its own name.
TEST_F(SharedFileStore, ARecordThatDoesNotDecodeIsUnreadableAndKeptWhenSetAside)
{
    ASSERT_TRUE(sync(store.save(record(u"bad"_qs))));
    // Taken from a record the store wrote itself, so that its first half is what an interrupted
    // write could look like.
    const QByteArray whole = contents(root + u"/Records/bad.json"_qs);
    // The four ways of not decoding: half a record, no bytes, valid JSON that is no object, and an
    // object naming another script.
    const QList<QByteArray> table{whole.first(whole.size() / 2), QByteArray(), QByteArray("null"),
                                  QByteArray("{\"documentId\":\"other\"}")};
    for (const QByteArray& bad : table) {
        put(root + u"/Records/bad.json"_qs, bad);
        // Opened to other users on purpose. The permission check after the loop then shows that
        // setting aside takes that right away, not that it was never there.
        QFile::setPermissions(root + u"/Records/bad.json"_qs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        EXPECT_EQ(sync(store.load(u"bad"_qs)), std::unexpected(Error::unreadable())) << bad.constData();
        EXPECT_EQ(contents(root + u"/Records/bad.json"_qs), bad) << bad.constData();
        ASSERT_TRUE(sync(store.setAside(u"bad"_qs))) << bad.constData();
        EXPECT_FALSE(QFileInfo::exists(root + u"/Records/bad.json"_qs)) << bad.constData();
        // Once set aside, the script has no record, which is a different answer from an unreadable
        // one: a success holding nullopt.
        EXPECT_EQ(sync(store.load(u"bad"_qs)), held<NativeSharedLocalRecord>(std::nullopt)) << bad.constData();
    }
    const QStringList aside =
        QDir(root + u"/Records"_qs).entryList({u"bad.json.unusable-*"_qs}, QDir::Files, QDir::Name);
    // Four rounds on the same id must leave four files. A fixed name for the file set aside would
    // leave just the last of them.
    ASSERT_EQ(aside.size(), table.size());
    // The files' order by name need not follow the order of the rounds, so the bytes are gathered
    // first and each is then looked for among them.
    QList<QByteArray> kept;
    for (const QString& name : aside) {
        kept.append(contents(root + u"/Records/"_qs + name));
        EXPECT_EQ(QFileInfo(root + u"/Records/"_qs + name).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
            << name.toStdString();
    }
    for (const QByteArray& bad : table)
        EXPECT_TRUE(kept.contains(bad)) << bad.constData();

    // The next record is this script's own again, and held lists only it.
    ASSERT_TRUE(sync(store.save(record(u"bad"_qs))));
    EXPECT_EQ(sync(store.load(u"bad"_qs)), held(std::optional(record(u"bad"_qs))));
    EXPECT_EQ(sync(store.heldDocumentIds()), (QStringList{u"bad"_qs}));

    // Setting aside a record that reads well moves it the same way; with none there it does nothing.
    ASSERT_TRUE(sync(store.setAside(u"bad"_qs)));
    EXPECT_EQ(sync(store.load(u"bad"_qs)), held<NativeSharedLocalRecord>(std::nullopt));
    ASSERT_TRUE(sync(store.setAside(u"bad"_qs)));
    // Four damaged records plus the good one make five. The second setAside found no record and so
    // added nothing.
    EXPECT_EQ(QDir(root + u"/Records"_qs).entryList({u"bad.json.unusable-*"_qs}, QDir::Files).size(), table.size() + 1);

    // A record that cannot be read at all (a folder where the file belongs) is a store that fails.
    QDir().mkpath(root + u"/Records/dir.json"_qs);
    // The two errors must stay apart: unreadable means the bytes were there but made no record of
    // this script, unavailable means the store could not get at them.
    EXPECT_EQ(sync(store.load(u"dir"_qs)), std::unexpected(Error::unavailable()));

    // Purging the script takes what was set aside with it.
    ASSERT_TRUE(sync(store.purge(u"bad"_qs)));
    // The pattern has no dot before the star, so it matches bad.json itself as well as the
    // bad.json.unusable-* files.
    EXPECT_TRUE(QDir(root + u"/Records"_qs).entryList({u"bad.json*"_qs}, QDir::Files).isEmpty());
}

TEST_F(SharedFileStore, ARecordFileReadsLenientlyAndIsWrittenBackWithOnlyItsKeys)
{
    // Two of the record's fields are left out and an unknown one is added, and it still loads.
    put(root + u"/Records/d.json"_qs,
        R"({"documentId":"d","generation":1,"lastSeq":2,"snapshotCt":"s","savedAt":3,"refusedSeqs":[3,"4",5.5,null,9007199254740992,-7],"extra":1})");
    const auto loaded = sync(store.load(u"d"_qs));
    ASSERT_TRUE(loaded && *loaded);
    // Items that are not usable whole numbers are dropped one by one without failing the record:
    // the string, the fraction, the null, and 9007199254740992, which is 2^53, where a double
    // stops telling neighbouring integers apart. 3 and -7 stay, in their order.
    EXPECT_EQ((*loaded)->refusedSeqs, (QList<qint64>{3, -7}));
    ASSERT_TRUE(sync(store.save(**loaded)));
    // Saving writes only the fields the record declares, so an unknown key is lost at the first
    // save after a load.
    EXPECT_FALSE(contents(root + u"/Records/d.json"_qs).contains("extra"));
}

TEST_F(SharedFileStore, AStoreThatCannotBeMadeIsUnavailable)
{
    // A plain file stands where the store's parent folder would have to be, so the folders cannot
    // be made.
    put(dir.path() + u"/file"_qs, "x");
    NativeSharedFileStore blocked(dir.path() + u"/file/user"_qs);
    EXPECT_EQ(sync(blocked.save(record(u"d"_qs))), std::unexpected(Error::unavailable()));
    EXPECT_EQ(sync(blocked.enqueue(outboxEntry(u"b"_qs, 1))), std::unexpected(Error::unavailable()));
    // mayHold has no way to report an error; here it answers no.
    EXPECT_FALSE(blocked.mayHold(u"d"_qs));
}

TEST_F(SharedFileStore, OutboxFilesAreNamedByTimeButListedByNumber)
{
    // Queued out of order, with two entries at time 3 and one at a negative time, to tell the
    // order of listing from the order of adding and of file names.
    for (const auto& e : {outboxEntry(u"b10"_qs, 10), outboxEntry(u"b9"_qs, 9), outboxEntry(u"b"_qs, 3),
                          outboxEntry(u"a"_qs, 3), outboxEntry(u"neg"_qs, -5), outboxEntry(u"c:1"_qs, 4)})
        ASSERT_TRUE(sync(store.enqueue(e)));
    const QString hashed = NativeSharedFileStore::folderName(u"c:1"_qs);
    EXPECT_EQ(hashed.size(), 64);
    // The time in a file name does not go below 0, so the entry queued at -5 is named 0-neg.json.
    // The list is in string order, which puts 10 before 3. The id with a colon appears under its
    // 64-character name.
    EXPECT_EQ(files(outbox()),
              (QStringList{u"0-neg.json"_qs, u"10-b10.json"_qs, u"3-a.json"_qs, u"3-b.json"_qs,
                           u"4-"_qs + hashed + u".json"_qs, u"9-b9.json"_qs}));
    QStringList order;
    const auto listed = sync(store.outbox(u"doc-1"_qs));
    for (const auto& e : *listed)
        order.append(e.batchId);
    // Listing sorts by the stored number, not the name: -5, 3, 3, 4, 9, 10. At equal times the
    // batch id decides, so a comes before b although b was queued first.
    EXPECT_EQ(order, (QStringList{u"neg"_qs, u"a"_qs, u"b"_qs, u"c:1"_qs, u"b9"_qs, u"b10"_qs}));
    // The flag is left out of the file while it is false.
    EXPECT_FALSE(contents(outbox() + u"/3-a.json"_qs).contains("unopenable"));
}

TEST_F(SharedFileStore, EnqueueKeepsTheFirstOfABatchAndRefusesAnotherCiphertext)
{
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"b"_qs, 5))));
    const QByteArray first = contents(outbox() + u"/5-b.json"_qs);

    // A later time and another generation do not make it a new entry: the batch id and the
    // ciphertext decide.
    auto again = outboxEntry(u"b"_qs, 8);
    again.generation = 3;
    EXPECT_TRUE(sync(store.enqueue(again))) << "same ct: nothing to do";
    again.ct = u"other"_qs;
    EXPECT_EQ(sync(store.enqueue(again)), std::unexpected(Error::batchConflict(u"b"_qs)));
    // A second file would have been 8-b.json. The refused and the repeated enqueue both leave the
    // first file alone, down to its bytes.
    EXPECT_EQ(files(outbox()), QStringList{u"5-b.json"_qs});
    EXPECT_EQ(contents(outbox() + u"/5-b.json"_qs), first);

    // A file carrying the batch's name that cannot be read stops the enqueue; listings skip it.
    put(outbox() + u"/7-c.json"_qs, "{broken");
    // The new entry would go to 9-c.json, yet 7-c.json stops it. The batch part of the name says
    // that the broken file may already hold this batch, and a second entry might then carry
    // another ciphertext for it.
    EXPECT_EQ(sync(store.enqueue(outboxEntry(u"c"_qs, 9))), std::unexpected(Error::unavailable()));
    EXPECT_EQ(sync(store.outbox(u"doc-1"_qs))->size(), 1);
    EXPECT_EQ(sync(store.allOutbox())->size(), 1);
    // The target name taken by another batch is never written over.
    put(outbox() + u"/6-d.json"_qs,
        QByteArray(R"({"attempted":false,"batchId":"x","ct":"c","documentId":"doc-1","generation":1,"queuedAt":6})"));
    // The file at 6-d.json reads well but holds batch x. That is no conflict within batch d, so
    // the answer is unavailable, not batchConflict.
    EXPECT_EQ(sync(store.enqueue(outboxEntry(u"d"_qs, 6))), std::unexpected(Error::unavailable()));
}

TEST_F(SharedFileStore, EntriesAreFoundByTheirContentsWhateverTheirNames)
{
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"b"_qs, 5))));
    // The new name tells neither time nor batch, so the calls below can only find the entry by
    // reading the file.
    ASSERT_TRUE(QFile::rename(outbox() + u"/5-b.json"_qs, outbox() + u"/renamed.json"_qs));

    ASSERT_TRUE(sync(store.markAttempted(u"doc-1"_qs, u"b"_qs)));
    ASSERT_TRUE(sync(store.markUnopenable(u"doc-1"_qs, u"b"_qs)));
    auto stored = sync(store.outbox(u"doc-1"_qs))->value(0);
    EXPECT_TRUE(stored.attempted && stored.unopenable);
    // Checked in the file as well as through the store, to show that the flag was written to the
    // renamed file.
    EXPECT_TRUE(contents(outbox() + u"/renamed.json"_qs).contains(R"("unopenable":true)"));

    // A queue time of 99 would give the name 99-b.json if an update chose its name afresh.
    auto replaced = outboxEntry(u"b"_qs, 99);
    replaced.ct = u"resealed"_qs;
    ASSERT_TRUE(sync(store.update(replaced)));
    EXPECT_EQ(files(outbox()), QStringList{u"renamed.json"_qs}) << "an update keeps the file's name";
    EXPECT_EQ(sync(store.outbox(u"doc-1"_qs))->value(0), replaced);

    ASSERT_TRUE(sync(store.remove(u"doc-1"_qs, u"b"_qs)));
    EXPECT_TRUE(files(outbox()).isEmpty()) << "the script's folder stays";
    EXPECT_TRUE(QFileInfo(outbox()).isDir());

    // None of them creates anything for a batch that is not there.
    EXPECT_TRUE(sync(store.update(outboxEntry(u"x"_qs, 1, u"other"_qs))));
    EXPECT_TRUE(sync(store.markAttempted(u"other"_qs, u"x"_qs)));
    EXPECT_TRUE(sync(store.markUnopenable(u"other"_qs, u"x"_qs)));
    EXPECT_TRUE(sync(store.remove(u"other"_qs, u"x"_qs)));
    // A missing batch counts as success in all four calls, and not even the script's folder is
    // made.
    EXPECT_FALSE(QFileInfo::exists(outbox(u"other"_qs)));
}

TEST_F(SharedFileStore, AllOutboxMixesScriptsByTime)
{
    // Two scripts with interleaved times, so that listing folder after folder would give a
    // different order from sorting by time.
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"a"_qs, 30, u"d1"_qs))));
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"b"_qs, 10, u"d2"_qs))));
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"c"_qs, 20, u"d1"_qs))));
    // Another script's entry in a script's folder is not that script's.
    put(outbox(u"d1"_qs) + u"/1-z.json"_qs,
        QByteArray(R"({"attempted":false,"batchId":"z","ct":"c","documentId":"d2","generation":1,"queuedAt":1})"));
    QStringList all;
    const auto listed = sync(store.allOutbox());
    for (const auto& e : *listed)
        all.append(e.batchId);
    // By time: z at 1, b at 10, c at 20, a at 30. z lies in d1's folder but names d2, and the list
    // of everything still includes it.
    EXPECT_EQ(all, (QStringList{u"z"_qs, u"b"_qs, u"c"_qs, u"a"_qs}));
    // Only a and c. The document id inside the file must match the script asked for, so z is left
    // out here.
    EXPECT_EQ(sync(store.outbox(u"d1"_qs))->size(), 2);
}

TEST_F(SharedFileStore, KeptKeysByGenerationWithDamagedOnesNamed)
{
    // Saved out of order; the boxes must come back sorted by generation.
    for (qint64 g : {5, 2, 9})
        ASSERT_TRUE(sync(store.saveKey(key(g))));
    EXPECT_TRUE(QFileInfo::exists(root + u"/Keys/doc-1/9.json"_qs));
    const auto kept = sync(store.keys(u"doc-1"_qs));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->boxes, (QList<NativeSharedSealedKey>{key(2), key(5), key(9)}));
    EXPECT_TRUE(kept->damaged.isEmpty());

    // damaged expects the generations taken from the names of files whose contents do not fit.
    // holdsAny is needed only where the folder holds something that gives no such number.
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> files;
        QSet<qint64> damaged;
        bool holdsAny;
    };
    // A sound key for script d at generation 5. The cases put it under names that do not fit it,
    // so it must never come back as a box.
    const QByteArray five = R"({"documentId":"d","generation":5,"wrappedKey":"w"})";
    // A .json file whose name is no number cannot be reported as a damaged generation, but still
    // counts as something held. A file with another ending counts for nothing. For 4.json with
    // generation 5 inside, it is 4, the name, that is reported.
    const QList<Case> cases{
        {"a name that is no number", {{u"notes.json"_qs, five}}, {}, true},
        {"another generation inside", {{u"4.json"_qs, five}}, {4}, false},
        {"another script and an empty file",
         {{u"6.json"_qs, R"({"documentId":"e","generation":6,"wrappedKey":"w"})"}, {u"7.json"_qs, ""}},
         {6, 7},
         false},
        {"not a key file", {{u"readme.txt"_qs, five}}, {}, false},
        {"no folder", {}, {}, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir other;
        NativeSharedFileStore fresh(other.path());
        for (const auto& [name, bytes] : c.files)
            put(other.path() + u"/Keys/d/"_qs + name, bytes);
        const auto found = sync(fresh.keys(u"d"_qs));
        ASSERT_TRUE(found) << c.name;
        EXPECT_TRUE(found->boxes.isEmpty()) << c.name;
        EXPECT_EQ(found->damaged, c.damaged) << c.name;
        // A damaged key implies that something is held, so the table does not have to repeat it.
        EXPECT_EQ(found->holdsAny, c.holdsAny || !c.damaged.isEmpty()) << c.name;
    }
}

TEST_F(SharedFileStore, ForgettingKeysReadsNoFileAndKeepsNewerOnes)
{
    const QString folder = root + u"/Keys/doc-1"_qs;
    for (qint64 g : {1, 2, 3, 4})
        ASSERT_TRUE(sync(store.saveKey(key(g))));
    put(folder + u"/x.json"_qs, "junk");
    // Junk in both extra files: if forgetting had to read them, it would stumble here. -1 is a
    // number below 3, so that file goes by its name alone; x.json has no number and stays.
    put(folder + u"/-1.json"_qs, "junk");
    ASSERT_TRUE(sync(store.forgetKeysBefore(u"doc-1"_qs, 3)));
    // The limit itself is kept: before 3 means 1 and 2, not 3.
    EXPECT_EQ(files(folder), (QStringList{u"3.json"_qs, u"4.json"_qs, u"x.json"_qs}));
    EXPECT_TRUE(sync(store.forgetKeysBefore(u"never"_qs, 3)));
}

TEST_F(SharedFileStore, IdentityBelongsToItsUserOnly)
{
    const NativeSharedIdentityRecord mine{u"u1"_qs, u"pub"_qs, u"kid"_qs, u"sealed"_qs, 2};
    ASSERT_TRUE(sync(store.saveIdentity(mine)));
    EXPECT_EQ(sync(store.loadIdentity(u"u1"_qs)), held(std::optional(mine)));
    // There is one identity file for the store, and the user id inside decides whether it is
    // handed out. Another user's is answered as none, not as an error.
    EXPECT_EQ(sync(store.loadIdentity(u"u2"_qs)), held<NativeSharedIdentityRecord>(std::nullopt));
    // Unlike a damaged record, a damaged identity reads as if there were none.
    for (const QByteArray& bad : {QByteArray("null"), QByteArray("{")}) {
        put(root + u"/Identity.json"_qs, bad);
        EXPECT_EQ(sync(store.loadIdentity(u"u1"_qs)), held<NativeSharedIdentityRecord>(std::nullopt));
    }
    QFile::remove(root + u"/Identity.json"_qs);
    EXPECT_EQ(sync(store.loadIdentity(u"u1"_qs)), held<NativeSharedIdentityRecord>(std::nullopt));
}

TEST_F(SharedFileStore, TheFirstClaimOfAnAddressHoldsIt)
{
    const QString address = u"ada@example.com"_qs;
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, address, u"u1"_qs)), true);
    // A repeated claim by the same user is still granted, so a claim can be asked for again
    // without harm.
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, address, u"u1"_qs)), true);
    // The address differs only in a leading space and in case, and counts as the same one, so u1's
    // claim holds against u2.
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u" ADA@example.com"_qs, u"u2"_qs)), false);
    // Claims are kept per script, so the same address is free in another one.
    EXPECT_EQ(sync(store.claimInviteSeal(u"e"_qs, address, u"u2"_qs)), true);
    // The file maps the address's hash to the user id; the address itself is not written.
    EXPECT_EQ(contents(root + u"/InviteSeals/d.json"_qs),
              "{\"" + NativeSharedInviteSeal::hash(address).toLatin1() + "\":\"u1\"}");
    // Every unusable address of a script shares one seal.
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u"nobody"_qs, u"u3"_qs)), true);
    EXPECT_EQ(sync(store.claimInviteSeal(u"d"_qs, u"no one"_qs, u"u1"_qs)), false);

    put(root + u"/InviteSeals/f.json"_qs, "[]");
    EXPECT_EQ(sync(store.claimInviteSeal(u"f"_qs, address, u"u1"_qs)), std::unexpected(Error::unavailable()));
    // A seal file that is no object is not replaced by a new one, since that would forget who held
    // the claims.
    EXPECT_EQ(contents(root + u"/InviteSeals/f.json"_qs), "[]");
}

TEST_F(SharedFileStore, PurgeHeldAndMayHoldSeeAScriptAsAWhole)
{
    ASSERT_TRUE(sync(store.save(record(u"d1"_qs))));
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"a"_qs, 1, u"d1"_qs))));
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"b"_qs, 2, u"d1"_qs))));
    for (qint64 g : {1, 2, 3})
        ASSERT_TRUE(sync(store.saveKey(key(g, u"d1"_qs))));
    ASSERT_TRUE(sync(store.claimInviteSeal(u"d1"_qs, u"a@b.co"_qs, u"u"_qs)));
    // The identity and the known key added next belong to no one script. They are here to show
    // that purging d1 leaves them.
    ASSERT_TRUE(sync(store.saveIdentity({u"u"_qs, u"p"_qs, u"k"_qs, u"s"_qs, 1})));
    ASSERT_TRUE(sync(store.update([](QList<NativeKnownKey>& keys) -> std::expected<void, NativeAnyError> {
        NativeKnownKey key;
        key.userId = u"u2"_qs;
        key.keyId = u"k"_qs;
        keys.append(key);
        return {};
    })));

    // d2 only in an outbox folder, d3 only in a key folder, d4 only in a seal file; names tell nothing.
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"c"_qs, 1, u"d2"_qs))));
    put(root + u"/Keys/zz/1.json"_qs, "junk");
    // The folder is called zz but the key names d3, so the id has to come from a file's contents.
    // The junk file beside it must not stop the search.
    put(root + u"/Keys/zz/2.json"_qs, R"({"documentId":"d3","generation":2,"wrappedKey":"w"})");
    ASSERT_TRUE(sync(store.claimInviteSeal(u"d4"_qs, u"a@b.co"_qs, u"u"_qs)));
    // d4 is missing: a seal alone does not put a script in this list, though mayHold says yes to
    // it.
    EXPECT_EQ(sync(store.heldDocumentIds()), (QStringList{u"d1"_qs, u"d2"_qs, u"d3"_qs}));
    EXPECT_TRUE(store.mayHold(u"d4"_qs));
    EXPECT_FALSE(store.mayHold(u"d5"_qs));

    ASSERT_TRUE(sync(store.purge(u"d1"_qs)));
    // Covers the record, both outbox entries, the three keys and the seal of d1, as any one left
    // over could make this true.
    EXPECT_FALSE(store.mayHold(u"d1"_qs));
    EXPECT_EQ(sync(store.heldDocumentIds()), (QStringList{u"d2"_qs, u"d3"_qs}));
    EXPECT_TRUE(QFileInfo::exists(root + u"/Identity.json"_qs));
    EXPECT_TRUE(QFileInfo::exists(root + u"/KnownKeys.json"_qs));
    EXPECT_TRUE(sync(store.purge(u"never"_qs)));

    // An empty outbox folder is enough to maybe hold a script.
    QDir().mkpath(outbox(u"d6"_qs));
    EXPECT_TRUE(store.mayHold(u"d6"_qs));

    QTemporaryDir empty;
    EXPECT_EQ(sync(NativeSharedFileStore(empty.path()).heldDocumentIds()), QStringList());
}

TEST_F(SharedFileStore, TwoStoreObjectsOnOneFolderSeeEachOthersWork)
{
    // The root must exist before a link to it is made, as no store call has created it yet.
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::link(root, dir.path() + u"/link"_qs));
    NativeSharedFileStore viaLink(dir.path() + u"/link"_qs);
    ASSERT_TRUE(sync(viaLink.enqueue(outboxEntry(u"a"_qs, 1))));
    // The two stores were given different paths to one folder, so what one has written must be
    // read from disk by the other and not from something remembered per object.
    EXPECT_EQ(sync(store.outbox(u"doc-1"_qs))->size(), 1);
    EXPECT_EQ(sync(store.enqueue(NativeSharedOutboxEntry{u"doc-1"_qs, u"a"_qs, 1, u"x"_qs, 1, false, false})),
              std::unexpected(Error::batchConflict(u"a"_qs)));
}

// The disk refusing a write for real (the kernel's file-size limit, in a child of this program): the
// record and the outbox entry it could not replace stay as they were, and the store says it failed.
TEST_F(SharedFileStore, AWriteTheDiskRefusesFailsAndLeavesTheOldFileWhole)
{
    // The limit applies to a whole process, so the body runs in a child and the parent only starts
    // it. The string is this test's own full name and has to change with it.
    if (!FullDisk::inChild())
        return FullDisk::runChild("SharedFileStore.AWriteTheDiskRefusesFailsAndLeavesTheOldFileWhole");
    ASSERT_TRUE(sync(store.save(record(u"doc-1"_qs))));
    ASSERT_TRUE(sync(store.enqueue(outboxEntry(u"b1"_qs, 5))));
    const QString recordFile = root + u"/Records/doc-1.json"_qs;
    const QStringList entryFiles = files(outbox());
    ASSERT_EQ(entryFiles.size(), 1);
    const QString entryFile = outbox() + u'/' + entryFiles.first();
    const QByteArray oldRecord = contents(recordFile);
    const QByteArray oldEntry = contents(entryFile);
    ASSERT_FALSE(oldRecord.isEmpty());
    NativeSharedLocalRecord larger = record(u"doc-1"_qs);
    larger.snapshotCt = QString(4000, u'x');
    NativeSharedOutboxEntry updated = outboxEntry(u"b1"_qs, 5);
    updated.ct = QString(4000, u'y');

    // Starts out as success, so the EXPECT_FALSE checks below can pass only if the store really
    // returned an error.
    std::expected<void, Error> saved;
    std::expected<void, Error> replaced;
    {
        // Leaves room for 16 bytes more than the larger old file, far less than the 4000
        // characters of the new values. The limit ends with this block, and the results are
        // checked after it.
        const FullDisk full(std::max(oldRecord.size(), oldEntry.size()) + 16);
        saved = sync(store.save(larger));
        replaced = sync(store.update(updated));
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(contents(recordFile), oldRecord);
    EXPECT_EQ(contents(entryFile), oldEntry);
    // The same file names as before also mean that no half-written file was left beside them.
    EXPECT_EQ(files(root + u"/Records"_qs), QStringList{u"doc-1.json"_qs});
    EXPECT_EQ(files(outbox()), entryFiles);
    EXPECT_TRUE(sync(store.save(larger))) << "space is back";
    EXPECT_EQ(sync(store.load(u"doc-1"_qs)), held<NativeSharedLocalRecord>(larger));
}

namespace {

// The sequence number goes into the ciphertext and the time as well, so steps with different
// numbers differ in more than one field and a mix-up shows.
NativeSharedRecordStep step(qint64 lastSeq, const QString& documentId = u"doc-1"_qs)
{
    NativeSharedRecordStep made;
    made.documentId = documentId;
    made.recordHash = QString(64, u'a');
    made.changesCt = u"changes to "_qs + QString::number(lastSeq);
    made.lastSeq = lastSeq;
    made.savedAt = 1'700'000'000'000 + lastSeq;
    return made;
}

} // namespace

// A record's steps follow it in the order they were added, one line each, private; a record saved or set
// aside, or the script purged, takes them away; reading stops at a line cut short (a crash mid-append) or
// at another script's step, as it would at one that does not decode.
TEST_F(SharedFileStore, RecordStepsFollowTheRecordInOrderUntilOneDoesNotRead)
{
    const QString stepsFile = root + u"/Records/doc-1.steps"_qs;
    EXPECT_EQ(sync(store.steps(u"doc-1"_qs)), QList<NativeSharedRecordStep>()) << "none before any";
    ASSERT_TRUE(sync(store.save(record(u"doc-1"_qs))));
    for (qint64 n : {11, 12, 13})
        ASSERT_TRUE(sync(store.appendStep(step(n))));
    EXPECT_EQ(sync(store.steps(u"doc-1"_qs)), (QList<NativeSharedRecordStep>{step(11), step(12), step(13)}));
    EXPECT_EQ(QFileInfo(stepsFile).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteGroup), 0);
    EXPECT_EQ(contents(stepsFile).count('\n'), 3);
    EXPECT_EQ(sync(store.heldDocumentIds()), QStringList{u"doc-1"_qs}) << "steps are no record of their own";

    const QByteArray whole = contents(stepsFile);
    struct Case {
        const char* what;
        QByteArray tail; // what follows the three steps in the file
    };
    // Copies the last line with its newline. The search starts at size - 2 to pass over the final
    // newline: in "a\nb\nc\n", of size 6, it starts at 4, finds the newline at 3 and takes "c\n"
    // from 4 on.
    const QByteArray fourth = contents(stepsFile).mid(whole.lastIndexOf('\n', whole.size() - 2) + 1);
    // In the last two cases a good step follows the bad line. The count must still be 3, since
    // reading stops there and does not skip ahead. The second case is complete JSON, but without
    // its newline it does not count as written.
    for (const Case& c : {Case{"a step cut short", fourth.left(fourth.size() / 2)},
                          Case{"a step without its newline", fourth.chopped(1)},
                          Case{"bytes that are no step", QByteArray("{\"lastSeq\":14}\n") + fourth},
                          Case{"another script's step",
                               QByteArray(R"({"changesCt":"c","documentId":"doc-2","generation":1,)"
                                          R"("lastSeq":14,"recordHash":"h","savedAt":1})"
                                          "\n")
                                   + fourth}}) {
        put(stepsFile, whole + c.tail);
        EXPECT_EQ(sync(store.steps(u"doc-1"_qs))->size(), 3) << c.what;
    }

    ASSERT_TRUE(sync(store.save(record(u"doc-1"_qs))));
    // Old steps left in place would be read as following the new record.
    EXPECT_FALSE(QFileInfo::exists(stepsFile)) << "a record saved holds what its steps did";
    ASSERT_TRUE(sync(store.appendStep(step(14))));
    ASSERT_TRUE(sync(store.setAside(u"doc-1"_qs)));
    EXPECT_EQ(sync(store.steps(u"doc-1"_qs)), QList<NativeSharedRecordStep>());
    ASSERT_TRUE(sync(store.save(record(u"doc-1"_qs))));
    ASSERT_TRUE(sync(store.appendStep(step(15))));
    ASSERT_TRUE(sync(store.purge(u"doc-1"_qs)));
    EXPECT_FALSE(QFileInfo::exists(stepsFile));
}

// The disk refusing a step for real: the store says so and the steps before it read as they were, so the
// step cut short hides nothing after it.
TEST_F(SharedFileStore, AStepTheDiskRefusesIsTakenBack)
{
    if (!FullDisk::inChild())
        return FullDisk::runChild("SharedFileStore.AStepTheDiskRefusesIsTakenBack");
    ASSERT_TRUE(sync(store.save(record(u"doc-1"_qs))));
    ASSERT_TRUE(sync(store.appendStep(step(11))));
    const QString stepsFile = root + u"/Records/doc-1.steps"_qs;
    const QByteArray before = contents(stepsFile);
    NativeSharedRecordStep large = step(12);
    large.changesCt = QString(4000, u'c');

    std::expected<void, Error> appended;
    {
        // Allows 100 bytes past the present end, so the append can begin but not finish, and the
        // store has to cut the file back.
        const FullDisk full(before.size() + 100);
        appended = sync(store.appendStep(large));
    }

    EXPECT_FALSE(appended);
    EXPECT_EQ(contents(stepsFile), before);
    ASSERT_TRUE(sync(store.appendStep(step(13)))) << "space is back";
    // Step 13 is readable only because the remains of 12 are gone. Reading stops at the first bad
    // line, so anything left of 12 would have hidden 13.
    EXPECT_EQ(sync(store.steps(u"doc-1"_qs)), (QList<NativeSharedRecordStep>{step(11), step(13)}));
}
