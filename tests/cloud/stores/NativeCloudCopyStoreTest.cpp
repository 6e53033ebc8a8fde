/*
 * Checks the folder that keeps an account's sealed copies: the exact bytes of its files, what
 * strict decoding refuses, and how reads and writes treat missing, damaged or older files. No
 * encryption takes place, since the store handles the sealed members as plain strings. Store tests
 * work in a temporary folder of their own, and savedAt drives both the order of the list and
 * whether a write replaces the stored copy.
 */
#include "cloud/stores/NativeCloudCopyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The Z in the test strings makes the result UTC, and milliseconds are kept because some cases lie
// 1 ms apart. Text that doesn't parse gives an invalid QDateTime, not an error.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// The tag goes into the three sealed members, so two copies with the same id can be told apart by
// content.
NativeCloudCopy copyOf(const QString& id, const char* savedAt, const QString& tag = u"a"_s)
{
    return {1, id, u"user-1"_s, at(savedAt), 4, u"w/"_s + tag, u"c"_s + tag, u"m"_s + tag};
}

// A missing file reads as empty, just like an empty one, so a test comparing two reads must first
// know that the file was written.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts bytes on disk without going through the store. ASSERT_TRUE needs a void function and leaves
// only this one on failure; the calling test carries on.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class CloudCopyStore : public testing::Test {
protected:
    // Must be declared before store: members are initialised in order, and directory() reads this
    // path while store is being built.
    QTemporaryDir temp;
    QString directory() const { return NativeCloudCopyStore::accountDirectory(temp.path(), u"user-1"_s); }
    NativeCloudCopyStore store{directory()};
};

TEST(CloudCopyFiles, CopyFileIsCompactSortedAndStrict)
{
    const NativeCloudCopy copy{1, u"doc"_s, u"u"_s, QDateTime::fromMSecsSinceEpoch(1766000000500, Qt::UTC),
                               7, u"w/x"_s, u"c"_s, u"m"_s};
    // Keys are in alphabetical order and a slash is written as \/. The time is stored in seconds
    // with a fraction, so 1766000000500 ms becomes 1766000000.5.
    EXPECT_EQ(copy.encoded(),
              QByteArray(R"({"contentCt":"c","documentId":"doc","metaCt":"m","revision":7,)"
                         R"("savedAt":1766000000.5,"userId":"u","version":1,"wrappedDek":"w\/x"})"));
    EXPECT_EQ(NativeCloudCopy::decode(copy.encoded()), copy);

    // Each member removed in turn, and "revision" as text, make the file unreadable.
    const QByteArray whole = copy.encoded();
    for (const char* key :
         {"contentCt", "documentId", "metaCt", "revision", "savedAt", "userId", "version", "wrappedDek"}) {
        // Renaming the key keeps the JSON well formed, so a refusal can come only from the missing
        // member and not from broken syntax.
        QByteArray damaged = whole;
        damaged.replace(QByteArray("\"" + QByteArray(key) + "\""), QByteArray("\"other\""));
        EXPECT_FALSE(NativeCloudCopy::decode(damaged)) << key;
    }
    QByteArray textRevision = whole;
    textRevision.replace("\"revision\":7", "\"revision\":\"7\"");
    EXPECT_FALSE(NativeCloudCopy::decode(textRevision));
    QByteArray anyVersion = whole;
    // The version is read but not judged, and unknown members are ignored.
    anyVersion.replace("\"version\":1", "\"version\":99,\"extra\":{}");
    ASSERT_TRUE(NativeCloudCopy::decode(anyVersion));
    EXPECT_EQ(NativeCloudCopy::decode(anyVersion)->version, 99);
}

TEST(CloudCopyFiles, RecoveryFileIsCompactSortedAndStrict)
{
    const NativeCloudCopyKeys keys{u"u/1"_s, u"check"_s, {}, {u"w1"_s, u"w2"_s}};
    // An empty list is written as [] and not left out; a file without recoveryWrapped is refused
    // below.
    EXPECT_EQ(NativeCloudCopyStore::encodeKeys(keys),
              QByteArray(R"({"amkCheck":"check","methodIds":[],"recoveryWrapped":["w1","w2"],"userId":"u\/1"})"));
    EXPECT_EQ(NativeCloudCopyStore::decodeKeys(NativeCloudCopyStore::encodeKeys(keys)), keys);
    EXPECT_FALSE(NativeCloudCopyStore::decodeKeys(R"({"amkCheck":"c","methodIds":[],"userId":"u"})"));
    EXPECT_FALSE(
        NativeCloudCopyStore::decodeKeys(R"({"amkCheck":"c","methodIds":[1],"recoveryWrapped":[],"userId":"u"})"));
}

TEST_F(CloudCopyStore, MissingFolderReadsEmptyAndTheFirstWriteCreatesIt)
{
    EXPECT_TRUE(store.copies().isEmpty());
    EXPECT_FALSE(store.copy(u"doc"_s));
    EXPECT_FALSE(store.keys());
    store.remove(u"doc"_s);
    // Neither the reads nor the remove above may create the folder.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + u"/Cloud Copies"_s));

    const NativeCloudCopy copy = copyOf(u"doc"_s, "2026-01-01T10:00:00.5Z");
    ASSERT_TRUE(store.write(copy));
    EXPECT_EQ(store.copy(u"doc"_s), copy);
    const QByteArray bytes = readAll(directory() + u"/doc.qwcopy"_s);
    EXPECT_TRUE(bytes.startsWith(R"({"contentCt")"));
    EXPECT_TRUE(bytes.endsWith('}'));
    EXPECT_TRUE(bytes.contains(R"("savedAt":1767261600.5,)"));
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // One set bit among these four makes the masked value non-zero and fails the check.
    EXPECT_FALSE(QFileInfo(directory() + u"/doc.qwcopy"_s).permissions() & others);
    EXPECT_FALSE(QFileInfo(directory()).permissions() & others);
}

struct LaterCase {
    const char* name;
    const char* stored;
    const char* incoming;
    bool replaced;
};

class LaterSavedAtWins : public testing::TestWithParam<LaterCase> {};

// write() returns true even when it keeps the stored copy, so the tags "old" and "new" show which
// one is on disk. An equal time counts as later: against a stored 10:00:00, an incoming 10:00:00
// replaces it and 09:59:59.999 does not.
TEST_P(LaterSavedAtWins, AnEarlierCopyLeavesTheStoredFileByteForByte)
{
    QTemporaryDir temp;
    NativeCloudCopyStore store(temp.path());
    ASSERT_TRUE(store.write(copyOf(u"doc"_s, GetParam().stored, u"old"_s)));
    const QByteArray before = readAll(store.copyPath(u"doc"_s));
    const NativeCloudCopy incoming = copyOf(u"doc"_s, GetParam().incoming, u"new"_s);
    ASSERT_TRUE(store.write(incoming));
    if (GetParam().replaced)
        EXPECT_EQ(store.copy(u"doc"_s), incoming);
    else
        EXPECT_EQ(readAll(store.copyPath(u"doc"_s)), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaterSavedAtWins,
                         testing::Values(LaterCase{"earlier", "2026-01-01T10:00:00Z", "2026-01-01T09:59:59.999Z",
                                                   false},
                                         LaterCase{"equal", "2026-01-01T10:00:00Z", "2026-01-01T10:00:00Z", true},
                                         LaterCase{"later", "2026-01-01T10:00:00Z", "2026-01-01T10:00:00.001Z", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudCopyStore, DamagedCopyIsAbsentUntilTheNextWriteReplacesIt)
{
    writeRaw(store.copyPath(u"doc"_s), "{not json");
    EXPECT_FALSE(store.copy(u"doc"_s));
    EXPECT_TRUE(store.copies().isEmpty());
    // A damaged file has no readable savedAt to compare with, so even a copy dated 2020 replaces
    // it.
    const NativeCloudCopy copy = copyOf(u"doc"_s, "2020-01-01T00:00:00Z");
    ASSERT_TRUE(store.write(copy));
    EXPECT_EQ(store.copies(), QList<NativeCloudCopy>{copy});
}

TEST_F(CloudCopyStore, CopiesAreNewestFirstAndOnlyExactQwcopyFilesCount)
{
    // The expected order noon, eleven, ten matches neither the order of writing nor the
    // alphabetical order of the ids, so it has to come from savedAt.
    const NativeCloudCopy ten = copyOf(u"ten"_s, "2026-01-01T10:00:00Z");
    const NativeCloudCopy noon = copyOf(u"noon"_s, "2026-01-01T12:00:00Z");
    const NativeCloudCopy eleven = copyOf(u"eleven"_s, "2026-01-01T11:00:00Z");
    for (const NativeCloudCopy& copy : {ten, noon, eleven})
        ASSERT_TRUE(store.write(copy));
    ASSERT_TRUE(store.saveKeys({u"user-1"_s, u"c"_s, {}, {}}));
    // Dated 2030, this copy would head the list if the upper-case extension counted.
    writeRaw(directory() + u"/upper.QWCOPY"_s, copyOf(u"upper"_s, "2030-01-01T00:00:00Z").encoded());
    EXPECT_EQ(store.copies(), (QList<NativeCloudCopy>{noon, eleven, ten}));

    store.remove(u"noon"_s);
    // The second remove finds no file and must pass quietly.
    store.remove(u"noon"_s);
    EXPECT_EQ(store.copies(), (QList<NativeCloudCopy>{eleven, ten}));
    EXPECT_EQ(store.keys(), (NativeCloudCopyKeys{u"user-1"_s, u"c"_s, {}, {}}));
}

TEST_F(CloudCopyStore, NotPlainIdsAreNamedByTheirDigest)
{
    ASSERT_TRUE(store.write(copyOf(u"a/b"_s, "2026-01-01T10:00:00Z")));
    const QStringList names = QDir(directory()).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1);
    // 64 characters of digest plus 7 for ".qwcopy". The digest doesn't give the id back, so the id
    // expected below comes from inside the file.
    EXPECT_EQ(names[0].size(), 64 + 7);
    EXPECT_EQ(store.copy(u"a/b"_s)->documentId, u"a/b"_s);
}

TEST_F(CloudCopyStore, AccountsAreTheFoldersUnderCloudCopies)
{
    EXPECT_TRUE(NativeCloudCopyStore::accounts(temp.path()).isEmpty());
    ASSERT_TRUE(store.write(copyOf(u"doc"_s, "2026-01-01T10:00:00Z")));
    // An empty folder counts as an account, while the loose file written next does not.
    QDir().mkpath(temp.path() + u"/Cloud Copies/user-2"_s);
    writeRaw(temp.path() + u"/Cloud Copies/.DS_Store"_s, "x");
    const auto accounts = NativeCloudCopyStore::accounts(temp.path());
    ASSERT_EQ(accounts.size(), 2);
    QStringList folders;
    for (const auto& account : accounts)
        folders.append(QFileInfo(account->directory()).fileName());
    // No order is expected of accounts(), so the names are sorted before the comparison.
    folders.sort();
    EXPECT_EQ(folders, (QStringList{u"user-1"_s, u"user-2"_s}));
}

} // namespace
