/*
 * Checks the state kept on disk for cloud saving: a record file per script under Scripts, and an
 * Outbox of queued saves whose file names join a sequence number and the script's id. The tests
 * drive the store and then compare its answers with the files themselves. A save not yet attempted
 * is folded into the script's next one, while an attempted save stays until it is removed.
 * Sequence numbers rise and are not handed out again, even after a removal or a failed write.
 * Files that can't be decoded are passed over when reading.
 */
#include "cloud/stores/NativeCloudScriptStore.h"
#include "crypto/documents/NativeSealedDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The Z in the strings makes the time UTC, so the epoch seconds expected in the files don't depend
// on the machine's time zone.
QDateTime cloudScriptStoreAt(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// The store carries these strings without opening them, so readable text made from the tag is
// enough to recognise a save. The slash in the first one also shows the escaping in the written
// file.
NativeSealedDocument sealed(const QString& tag)
{
    return {1, u"dek/"_s + tag, u"content-"_s + tag, u"meta-"_s + tag};
}

QByteArray cloudScriptStoreReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders too, because a store makes none until it first writes.
void cloudScriptStoreWriteRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Nobody but the owner may read or write it.
bool isPrivate(const QString& path)
{
    // The execute bits count because folders are checked as well, and there they grant entry. The
    // existence test below is needed since a missing path reports no permissions and would
    // otherwise pass.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

// Sorting by name also sorts by sequence, because the numbers are padded to 12 digits.
QStringList outboxNames(const QString& directory)
{
    return QDir(directory + u"/Outbox"_s).entryList(QDir::Files, QDir::Name);
}

class CloudScriptStore : public testing::Test {
protected:
    // Must stay ahead of store, whose initialiser calls directory() and so needs this path already
    // set.
    QTemporaryDir temp;
    QString directory() const { return temp.path() + u"/Cloud/user-1"_s; }
    NativeCloudScriptStore store{directory()};

    // The id doubles as the tag of the sealed strings. A failed enqueue is recorded as a test
    // failure and yields a default save, so the calling test goes on without reading an empty
    // result. A test that expects the failure has to call store.enqueue() directly.
    NativeQueuedSave enqueue(const QString& id, const char* when, std::optional<qint64> base = 4)
    {
        auto save = store.enqueue(id, base, sealed(id), u"folder-1"_s, cloudScriptStoreAt(when));
        EXPECT_TRUE(save.has_value());
        return save.value_or(NativeQueuedSave{});
    }
};

// --- Files byte for byte

TEST(CloudStoreFiles, EntryFileIsCompactSortedWithEscapedSlashesAndNoNewline)
{
    // The values are matched by position, and several neighbours are strings, so reordering the
    // struct's fields could swap them here without a compile error.
    NativeQueuedSave save{7,
                          u"abc"_s,
                          u"0f1e2d3c-0000-4000-8000-000000000001"_s,
                          6,
                          u"w/k"_s,
                          u"c"_s,
                          u"m"_s,
                          u"f"_s,
                          true,
                          QDateTime::fromMSecsSinceEpoch(1766023926123, Qt::UTC)};
    // queuedAt is written in seconds: 1766023926123 ms becomes 1766023926.123. The round trip
    // below must give back the same millisecond, although the number passes through a decimal
    // fraction.
    EXPECT_EQ(save.encoded(),
              QByteArray(R"({"attempted":true,"baseRevision":6,"contentCt":"c","documentId":"abc","folderId":"f",)"
                         R"("metaCt":"m","mutationId":"0f1e2d3c-0000-4000-8000-000000000001",)"
                         R"("queuedAt":1766023926.123,"sequence":7,"wrappedDek":"w\/k"})"));
    EXPECT_EQ(NativeQueuedSave::decode(save.encoded()), save);

    // An unset optional is left out of the file, not written as null, and decoding takes the gap
    // as unset again.
    save.baseRevision.reset();
    save.folderId.reset();
    const QByteArray bare = save.encoded();
    EXPECT_FALSE(bare.contains("baseRevision"));
    EXPECT_FALSE(bare.contains("folderId"));
    EXPECT_EQ(NativeQueuedSave::decode(bare), save);
}

TEST(CloudStoreFiles, RecordFileLeavesAbsentMembersOut)
{
    NativeCloudScriptRecord record{u"a/b"_s, std::nullopt, u""_s, {}, {}, {}, {}, false, true};
    // Empty and absent differ: wrappedDek is written as "" while the unset optionals leave no
    // trace.
    EXPECT_EQ(
        record.encoded(),
        QByteArray(R"({"archivePending":false,"conflictNoticePending":true,"documentId":"a\/b","wrappedDek":""})"));
    EXPECT_EQ(NativeCloudScriptRecord::decode(record.encoded()), record);

    record = {u"x"_s, 12, u"w"_s, u"c"_s, u"m"_s, u"2026-01-02T03:04:05Z"_s, u"f"_s, true, false};
    EXPECT_EQ(
        record.encoded(),
        QByteArray(R"({"archivePending":true,"conflictNoticePending":false,"contentCt":"c","documentId":"x",)"
                   R"("folderId":"f","metaCt":"m","revision":12,"syncedAt":"2026-01-02T03:04:05Z","wrappedDek":"w"})"));
    EXPECT_EQ(NativeCloudScriptRecord::decode(record.encoded()), record);
}

struct StrictCase {
    const char* name;
    const char* json;
    bool reads;
};

class StrictRecordReading : public testing::TestWithParam<StrictCase> {};

TEST_P(StrictRecordReading, MissingOrMistypedRequiredMembersDoNotDecode)
{
    // A wrong type refuses the whole record, even in an optional member: revision may be absent or
    // null, but "3" and 3.5 are refused. Booleans are just as strict, so 0 doesn't stand for
    // false.
    EXPECT_EQ(NativeCloudScriptRecord::decode(QByteArray(GetParam().json)).has_value(), GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictRecordReading,
    testing::Values(
        StrictCase{"complete",
                   R"({"archivePending":false,"conflictNoticePending":false,"documentId":"a","wrappedDek":"w"})", true},
        StrictCase{
            "unknown keys ignored",
            R"({"archivePending":false,"conflictNoticePending":false,"documentId":"a","wrappedDek":"w","x":[1]})",
            true},
        StrictCase{
            "null optional",
            R"({"archivePending":false,"conflictNoticePending":false,"documentId":"a","wrappedDek":"w","revision":null})",
            true},
        StrictCase{"no conflictNoticePending", R"({"archivePending":false,"documentId":"a","wrappedDek":"w"})", false},
        StrictCase{
            "revision as text",
            R"({"archivePending":false,"conflictNoticePending":false,"documentId":"a","wrappedDek":"w","revision":"3"})",
            false},
        StrictCase{
            "fractional revision",
            R"({"archivePending":false,"conflictNoticePending":false,"documentId":"a","wrappedDek":"w","revision":3.5})",
            false},
        StrictCase{"boolean as number",
                   R"({"archivePending":0,"conflictNoticePending":false,"documentId":"a","wrappedDek":"w"})", false},
        StrictCase{"not an object", R"(["archivePending"])", false}, StrictCase{"not JSON", "archivePending", false}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Names of gtest cases can't contain spaces, so "not JSON" becomes not_JSON.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// --- Records

TEST_F(CloudScriptStore, RecordsRoundTripAndSavingTwiceGivesTheSameBytes)
{
    EXPECT_FALSE(store.record(u"s1"_s));
    EXPECT_TRUE(store.records().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(directory())); // making a store creates nothing

    const NativeCloudScriptRecord record{u"s1"_s, 3, u"w"_s, u"c"_s, u"m"_s, {}, {}, false, false};
    ASSERT_TRUE(store.save(record));
    EXPECT_EQ(store.record(u"s1"_s), record);
    const QString path = directory() + u"/Scripts/s1.json"_s;
    const QByteArray first = cloudScriptStoreReadAll(path);
    ASSERT_TRUE(store.save(record));
    EXPECT_EQ(cloudScriptStoreReadAll(path), first);
    EXPECT_EQ(QDir(directory() + u"/Scripts"_s).entryList(QDir::Files).size(), 1);
    // The file, its folder and the account folder are all created by the store, and each has to be
    // closed to others on its own.
    EXPECT_TRUE(isPrivate(path));
    EXPECT_TRUE(isPrivate(directory() + u"/Scripts"_s));
    EXPECT_TRUE(isPrivate(directory()));

    const NativeCloudScriptRecord other{u"s2"_s, {}, u""_s, {}, {}, {}, u"f"_s, true, false};
    ASSERT_TRUE(store.save(other));
    QList<NativeCloudScriptRecord> all = store.records();
    // No order is expected of records(), so they are sorted by id before the comparison.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.documentId < b.documentId; });
    EXPECT_EQ(all, (QList<NativeCloudScriptRecord>{record, other}));

    store.removeRecord(u"s1"_s);
    // Removing an id that has no record must pass quietly.
    store.removeRecord(u"never"_s);
    EXPECT_FALSE(store.record(u"s1"_s));
}

TEST_F(CloudScriptStore, DamagedRecordIsAbsentButToldApartFromMissingAndNeverDeleted)
{
    // The file for s1 is valid JSON that lacks conflictNoticePending, so strict decoding refuses
    // it. The one for s2 is complete and would be read if its extension were in lower case.
    const QString path = directory() + u"/Scripts/s1.json"_s;
    cloudScriptStoreWriteRaw(path, R"({"archivePending":false,"documentId":"s1","wrappedDek":"w"})");
    cloudScriptStoreWriteRaw(
        directory() + u"/Scripts/s2.JSON"_s,
        R"({"archivePending":false,"conflictNoticePending":false,"documentId":"s2","wrappedDek":"w"})");

    EXPECT_FALSE(store.record(u"s1"_s));
    EXPECT_TRUE(store.records().isEmpty()); // the upper-case extension is never read
    // record() gives nullopt for a damaged file and for a missing one alike; a caller that must
    // tell them apart has to use lookUpRecord().
    EXPECT_EQ(store.lookUpRecord(u"s1"_s).file, NativeCloudScriptStore::RecordFile::damaged);
    EXPECT_EQ(store.lookUpRecord(u"s9"_s).file, NativeCloudScriptStore::RecordFile::missing);
    EXPECT_TRUE(QFileInfo::exists(path));

    const NativeCloudScriptRecord record{u"s1"_s, 1, u"w"_s, {}, {}, {}, {}, false, false};
    // Saving is what replaces a damaged file; the reads above left it in place.
    ASSERT_TRUE(store.save(record));
    const auto lookup = store.lookUpRecord(u"s1"_s);
    EXPECT_EQ(lookup.file, NativeCloudScriptStore::RecordFile::readable);
    EXPECT_EQ(lookup.record, record);
}

TEST_F(CloudScriptStore, IdsThatAreNotPlainNamesAreStoredUnderTheirDigest)
{
    // Empty, 97 characters long, with a slash, with a dot: none of these passes as a plain name.
    // The id still comes back whole because the record carries it inside the file.
    for (const QString& id : {u""_s, QString(97, u'a'), u"a/b"_s, u"a.b"_s}) {
        const NativeCloudScriptRecord record{id, {}, u"w"_s, {}, {}, {}, {}, false, false};
        ASSERT_TRUE(store.save(record));
        EXPECT_EQ(store.record(id), record);
    }
    const QStringList names = QDir(directory() + u"/Scripts"_s).entryList(QDir::Files);
    // Four files for four ids also shows that no two of them share a name.
    ASSERT_EQ(names.size(), 4);
    // 64 characters of digest plus 5 for ".json".
    for (const QString& name : names)
        EXPECT_EQ(name.size(), 64 + 5) << name.toStdString();
}

// --- Outbox

TEST_F(CloudScriptStore, EmptyOutbox)
{
    EXPECT_TRUE(store.allQueued().isEmpty());
    EXPECT_TRUE(store.documentsInQueueOrder().isEmpty());
    EXPECT_FALSE(store.nextUpload(u"abc"_s));
    store.removeQueued(u"abc"_s, 5);
    // None of the calls above may use up a number, so the first save still gets 1.
    EXPECT_EQ(enqueue(u"abc"_s, "2026-01-01T10:00:00Z").sequence, 1);
}

TEST_F(CloudScriptStore, EnqueueWritesTheNamedFileByteForByte)
{
    NativeQueuedSave save;
    // Six saves of "other" take the numbers 1 to 6, each superseding the one before, and the
    // seventh goes to "abc".
    for (int i = 0; i < 7; ++i)
        save = enqueue(i == 6 ? u"abc"_s : u"other"_s, "2026-01-01T10:00:00.25Z");
    EXPECT_EQ(save.sequence, 7);
    // A UUID without braces: 32 hex digits and 4 hyphens. QUuid's default text has braces and
    // would be 38 long.
    EXPECT_EQ(save.mutationId.size(), 36);
    EXPECT_EQ(save.mutationId, save.mutationId.toLower());
    EXPECT_FALSE(save.attempted);
    const QString path = directory() + u"/Outbox/000000000007-abc.json"_s;
    EXPECT_EQ(cloudScriptStoreReadAll(path), save.encoded());
    EXPECT_FALSE(cloudScriptStoreReadAll(path).endsWith('\n'));
    EXPECT_TRUE(cloudScriptStoreReadAll(path).contains(R"("wrappedDek":"dek\/abc")"));
    EXPECT_TRUE(cloudScriptStoreReadAll(path).contains(R"("queuedAt":1767261600.25,)"));
    EXPECT_TRUE(isPrivate(path));
    // 12 digits, a hyphen, 64 characters of digest because "a/b" isn't a plain name, and 5 for
    // ".json".
    EXPECT_EQ(NativeCloudScriptStore::queueFileName(7, u"a/b"_s).size(), 12 + 1 + 64 + 5);
}

TEST_F(CloudScriptStore, SupersedingKeepsTheFirstQueuedAtAndLeavesOneFile)
{
    const NativeQueuedSave first = enqueue(u"abc"_s, "2026-01-01T10:00:00Z");
    const NativeQueuedSave second = enqueue(u"abc"_s, "2026-01-01T10:05:00Z");
    const NativeQueuedSave third = enqueue(u"abc"_s, "2026-01-01T10:09:00Z");
    EXPECT_EQ(outboxNames(directory()), QStringList{u"000000000003-abc.json"_s});
    EXPECT_EQ(third.sequence, 3);
    // The newest save takes over the 10:00 of the first, so saving again and again doesn't push a
    // script back in the replay order.
    EXPECT_EQ(third.queuedAt, first.queuedAt);
    // A superseding save is a mutation of its own and gets a new id, even though it inherits the
    // queue time.
    EXPECT_NE(third.mutationId, first.mutationId);
    EXPECT_NE(third.mutationId, second.mutationId);
    EXPECT_EQ(store.queued(u"abc"_s), QList<NativeQueuedSave>{third});

    // An earlier time passed in wins only when strictly earlier.
    const NativeQueuedSave earlier = enqueue(u"abc"_s, "2026-01-01T09:00:00Z");
    // The entry on disk still carries 10:00, so 09:00 is the earlier of the two and moves queuedAt
    // back.
    EXPECT_EQ(earlier.queuedAt, cloudScriptStoreAt("2026-01-01T09:00:00Z"));
}

TEST_F(CloudScriptStore, AttemptedEntriesAreNeverSupersededAndGoFirst)
{
    NativeQueuedSave sent = enqueue(u"abc"_s, "2026-01-01T10:00:00Z");
    sent.attempted = true;
    // replace() writes an entry under the sequence it already has, which is how its attempted mark
    // gets onto disk.
    ASSERT_TRUE(store.replace(sent));
    const NativeQueuedSave newer = enqueue(u"abc"_s, "2026-01-01T11:00:00Z");
    // The time is inherited only from an entry that is superseded. The attempted one stays in the
    // queue, so the new save keeps its own 11:00.
    EXPECT_EQ(newer.queuedAt, cloudScriptStoreAt("2026-01-01T11:00:00Z"));
    EXPECT_EQ(store.queued(u"abc"_s), (QList<NativeQueuedSave>{sent, newer}));
    EXPECT_EQ(store.nextUpload(u"abc"_s), sent);

    sent.attempted = false;
    ASSERT_TRUE(store.replace(sent));
    EXPECT_EQ(store.nextUpload(u"abc"_s), newer); // with none attempted, the newest
}

TEST_F(CloudScriptStore, SequencesGoOnFromTheHighestReadableEntryAndAreNeverReused)
{
    {
        // This instance is gone before the next one opens the folder, so the later numbers have to
        // be worked out from the files. Gaps are allowed: 3 and 9 are planted without the numbers
        // between.
        NativeCloudScriptStore seeding(directory());
        for (qint64 sequence : {3, 9}) {
            NativeQueuedSave save{
                sequence, u"s"_s + QString::number(sequence),        u"m"_s, {}, u"w"_s, u"c"_s, u"m"_s, {},
                true,     cloudScriptStoreAt("2026-01-01T10:00:00Z")};
            ASSERT_TRUE(seeding.replace(save));
        }
    }
    cloudScriptStoreWriteRaw(directory() + u"/Outbox/000000000050-x.json"_s,
                             "{\"sequence\":50}"); // unreadable: not counted

    // Hides the fixture's store with one that meets the planted files afresh. The highest readable
    // sequence is 9, so the next is 10; counting the damaged file would give 51.
    NativeCloudScriptStore store(directory());
    auto tenth = store.enqueue(u"abc"_s, {}, sealed(u"a"_s), {}, cloudScriptStoreAt("2026-01-01T10:00:00Z"));
    ASSERT_TRUE(tenth);
    EXPECT_EQ(tenth->sequence, 10);
    // The highest possible bound takes out all readable entries of a script, whatever their
    // numbers.
    for (const QString& id : {u"s3"_s, u"s9"_s, u"abc"_s})
        store.removeQueued(id, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(store.allQueued().isEmpty());
    // With no readable entry left, a number derived from the files would start again at 1. Getting
    // 11 shows that the store remembers the last number it gave out.
    EXPECT_EQ(store.enqueue(u"abc"_s, {}, sealed(u"a"_s), {}, cloudScriptStoreAt("2026-01-01T10:00:00Z"))->sequence,
              11);
    EXPECT_EQ(store.enqueue(u"def"_s, {}, sealed(u"a"_s), {}, cloudScriptStoreAt("2026-01-01T10:00:00Z"))->sequence,
              12);

    // The unreadable file stays where it was, through every operation.
    EXPECT_TRUE(QFileInfo::exists(directory() + u"/Outbox/000000000050-x.json"_s));
}

// The times are those of A's first save and of B's only one; A's second save has a fixed time in
// the test body.
struct ReplayCase {
    const char* name;
    const char* timeA;
    const char* timeB;
    QStringList order;
};

class ReplayOrder : public testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayOrder, ScriptsReplayByTheirEarliestTimeThenSequence)
{
    QTemporaryDir temp;
    NativeCloudScriptStore store(temp.path());
    // A is queued first (sequence 1), B second (sequence 2); attempted entries keep their own times.
    NativeQueuedSave a = *store.enqueue(u"A"_s, {}, sealed(u"a"_s), {}, cloudScriptStoreAt(GetParam().timeA));
    // The attempted mark keeps A's first entry from being folded into its second, so A has two
    // entries with different times.
    a.attempted = true;
    ASSERT_TRUE(store.replace(a));
    ASSERT_TRUE(store.enqueue(u"B"_s, {}, sealed(u"b"_s), {}, cloudScriptStoreAt(GetParam().timeB)));
    ASSERT_TRUE(store.enqueue(u"A"_s, {}, sealed(u"a"_s), {},
                              cloudScriptStoreAt("2026-01-01T08:30:00Z"))); // A's later save, earlier clock
    // In the first case A has 10:00 and 08:30, and the 08:30 puts it ahead of B's 09:00. In the
    // second both start at 07:00, and A's sequence 1 beats B's 2. In the third B's 08:00 comes
    // before A's 08:30.
    EXPECT_EQ(store.documentsInQueueOrder(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayOrder,
    testing::Values(
        ReplayCase{"earliest_entry_of_each_script", "2026-01-01T10:00:00Z", "2026-01-01T09:00:00Z", {u"A"_s, u"B"_s}},
        ReplayCase{
            "equal_times_lower_sequence_first", "2026-01-01T07:00:00Z", "2026-01-01T07:00:00Z", {u"A"_s, u"B"_s}},
        ReplayCase{"earlier_script_first", "2026-01-01T10:00:00Z", "2026-01-01T08:00:00Z", {u"B"_s, u"A"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudScriptStore, RemoveQueuedTakesOnlyThatScriptThroughTheBound)
{
    // replace() is used to plant the entries because enqueue() would fold unattempted saves of one
    // script into a single file.
    for (int sequence = 1; sequence <= 6; ++sequence) {
        NativeQueuedSave save{sequence, u"A"_s, u"m"_s, {},   u"w"_s,
                              u"c"_s,   u"m"_s, {},     true, cloudScriptStoreAt("2026-01-01T10:00:00Z")};
        ASSERT_TRUE(store.replace(save));
    }
    // Has the same number as one of A's entries, so a removal that went by number alone would take
    // it too.
    NativeQueuedSave other{2,      u"B"_s, u"m"_s, {},   u"w"_s,
                           u"c"_s, u"m"_s, {},     true, cloudScriptStoreAt("2026-01-01T10:00:00Z")};
    ASSERT_TRUE(store.replace(other));
    store.removeQueued(u"A"_s, 5);
    const QList<NativeQueuedSave> left = store.allQueued();
    ASSERT_EQ(left.size(), 2);
    // The bound is inclusive: A's 1 to 5 are gone and 6 stays. Entries come back in sequence
    // order, so B's 2 stands before A's 6.
    EXPECT_EQ(left[0], other);
    EXPECT_EQ(left[1].documentId, u"A"_s);
    EXPECT_EQ(left[1].sequence, 6);
}

TEST_F(CloudScriptStore, FailedWriteDeletesNothing)
{
    const NativeQueuedSave first = enqueue(u"abc"_s, "2026-01-01T10:00:00Z");
    // A folder where the next entry's file would go makes the write fail.
    QDir().mkpath(directory() + u"/Outbox/000000000002-abc.json"_s);
    auto failed = store.enqueue(u"abc"_s, {}, sealed(u"x"_s), {}, cloudScriptStoreAt("2026-01-01T11:00:00Z"));
    EXPECT_FALSE(failed);
    // The new save would have superseded this one. The old file may go only after the new one is
    // on disk, or a failed write would lose the queued save.
    EXPECT_EQ(store.queued(u"abc"_s), QList<NativeQueuedSave>{first});
    // The number was taken all the same and is not handed out again.
    EXPECT_EQ(enqueue(u"abc"_s, "2026-01-01T12:00:00Z").sequence, 3);
}

TEST_F(CloudScriptStore, EnginesOnSeveralThreadsShareOneStoreSafely)
{
    std::vector<std::thread> engines;
    // Sized before the threads start, and each thread appends to its own list, so the test needs
    // no lock here.
    std::vector<std::vector<qint64>> numbers(4);
    for (int engine = 0; engine < 4; ++engine) {
        engines.emplace_back([this, engine, &numbers] {
            const QString id = u"script-"_s + QString::number(engine);
            for (int save = 0; save < 15; ++save) {
                // The loop counter serves as the base revision, which makes the order of a
                // thread's saves visible in what remains. A failed save adds no number and shows
                // up later as a short list.
                if (auto queued = store.enqueue(id, save, sealed(id), {}, cloudScriptStoreAt("2026-01-01T10:00:00Z")))
                    numbers[engine].push_back(queued->sequence);
            }
        });
    }
    // Joining comes first, because the lists and the outbox are read below without further
    // synchronisation.
    for (std::thread& engine : engines)
        engine.join();

    std::set<qint64> all;
    for (const auto& list : numbers) {
        ASSERT_EQ(list.size(), 15u);
        all.insert(list.begin(), list.end());
    }
    // 4 threads with 15 saves each give 60 numbers; a repeated one would collapse in the set and
    // make it smaller.
    EXPECT_EQ(all.size(), 60u); // no number handed out twice
    const QList<NativeQueuedSave> left = store.allQueued();
    ASSERT_EQ(left.size(), 4); // each script's saves folded into its newest
    // Each thread saved with bases 0 to 14 in turn, so the entry left for its script must carry
    // 14.
    for (const NativeQueuedSave& save : left)
        EXPECT_EQ(save.baseRevision, 14);
    EXPECT_EQ(outboxNames(directory()).size(), 4);
}

} // namespace
