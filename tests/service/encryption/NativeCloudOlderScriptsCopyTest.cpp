// The older-scripts copy: file names, the dated folder mirroring cloud folders, and keeping one script.
#include "service/encryption/NativeCloudOlderScriptsCopy.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeMigrationAPI.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Copy = NativeCloudOlderScriptsCopy;

// The same id seals the f2 folder name and is passed to write, because a sealed name is opened
// with the user it was sealed for.
const QString cloudOlderScriptsCopyUser = u"user-1"_s;

// The key is built once from 32 fixed bytes and shared, so sealing in a test and opening inside
// write use the same key. The result of fromRawRepresentation is dereferenced unchecked, which
// relies on that input being a full 32 bytes.
std::shared_ptr<const E2EEAccountKey> cloudOlderScriptsCopyAccount()
{
    static const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
    return key;
}

// The listing and the plaintext scripts; saves are not the copy's business.
class ListedLibrary final : public NativeMigrationAPI {
public:
    NativeMigrationLibrary library;
    // Keyed by document id. An id listed in library but absent here stands for a script that
    // vanished between the listing and the read.
    QHash<QString, NativePlaintextCloudDocument> plaintext;

    // Answers with a copy of the same listing on each call, so a second write meets exactly the
    // scripts the first one did.
    QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>> migrationLibrary(QString) const override
    {
        co_return library;
    }
    QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
    plaintextDocument(QString id, QString) const override
    {
        // An unknown id is a successful answer holding no document, not an error. The "gone" row
        // takes this path, and the copy has to pass over it and carry on.
        if (!plaintext.contains(id))
            co_return std::nullopt;
        co_return plaintext.value(id);
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString, QString) const override
    {
        // Fails rather than returning an empty success, so a copy that came to depend on this call
        // would get an error here.
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    }
    QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>> saveDocument(QString, qint64, NativeSealedDocument,
                                                                                 QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    }
    QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
    saveFolderName(QString, NativeSealedFolderName, QString) const override
    {
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    }
    QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString) const override { co_return false; }
};

QByteArray scriptTitled(const QString& title)
{
    // The title goes into the JSON as it stands, so titles passed here must not need escaping. The
    // text has no spaces between tokens because a test compares it byte for byte with the written
    // file.
    return u"{\"meta\":{\"title\":\"%1\"},\"elements\":[]}"_s.arg(title).toUtf8();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that can't be opened yields a marker instead of empty bytes, so a failed comparison
    // shows that the file was missing and not merely empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// No time zone is given, so this is noon in local time. Only the day reaches the folder name,
// which becomes 2025-03-05.
const QDateTime march5 = QDateTime(QDate(2025, 3, 5), QTime(12, 0));

TEST(NativeCloudOlderScriptsCopyTest, FileNames)
{
    // Runs of whitespace shrink to one space, and this goes for tab and newline too, although the
    // control character U+0001 turns into a dash like the reserved ones. Spaces and dots are
    // stripped from both ends, so "..." leaves nothing and the fallback name is used, as it is for
    // an empty title. The last row cuts 150 characters to 100.
    const std::pair<QString, QString> cases[] = {
        {u"Night: Shift"_s, u"Night- Shift"_s},
        {u"  Act \t One\nDraft  "_s, u"Act One Draft"_s},
        {u"a/b\\c*d?e\"f<g>h|i\u0001j"_s, u"a-b-c-d-e-f-g-h-i-j"_s},
        {u"..."_s, u"Untitled Screenplay"_s},
        {u""_s, u"Untitled Screenplay"_s},
        {u" .hidden draft. "_s, u"hidden draft"_s},
        {QString(150, u'x'), QString(100, u'x')},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(Copy::filename(title, u"Untitled Screenplay"_s), expected) << title.toStdString();
    EXPECT_EQ(Copy::folderName(march5), u"Quirewell older scripts 2025-03-05"_s);
}

TEST(NativeCloudOlderScriptsCopyTest, LongNonLatinNamesAreCutAtAWholeCharacterWithinTheByteLimit)
{
    QTemporaryDir dir;
    const QString kanji = QString(100, QChar(0x8a9e));                     // 3 bytes each in UTF-8
    const QString flags = QString(u"\U0001F1EF\U0001F1F5"_s).repeated(60); // 8 bytes per character

    // Both names stop at 240 bytes: 80 kanji of 3 bytes, or 30 flags of 8 bytes. A flag is two
    // code points and four UTF-16 units, so cutting by unit or code point could split one. The 30
    // flags kept are 120 units, which shows that the 100-character limit doesn't count units.
    const QString cutKanji = Copy::filename(kanji, u"x"_s);
    const QString cutFlags = Copy::filename(flags, u"x"_s);

    EXPECT_EQ(cutKanji, QString(80, QChar(0x8a9e)));
    EXPECT_EQ(cutFlags, QString(u"\U0001F1EF\U0001F1F5"_s).repeated(30));
    Copy copy;
    // Keeping the same title twice in one folder forces the numbered name, the longest form tested
    // here. The 240 bytes plus the 6 of " 2.qwg" make 246, which stays below 255.
    const auto first = copy.keep("{}", kanji, QUrl::fromLocalFile(dir.path()), {});
    const auto second = copy.keep("{}", kanji, QUrl::fromLocalFile(dir.path()), {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->fileName(), cutKanji + u" 2.qwg"_s);
    EXPECT_LE(second->fileName().toUtf8().size(), 255);
}

TEST(NativeCloudOlderScriptsCopyTest, WritesEveryPlaintextScriptIntoADatedFolderMirroringFolders)
{
    QTemporaryDir dir;
    auto api = std::make_shared<ListedLibrary>();
    // The sealed name is bound to folder id f2 and the user, so the f2 row below must carry this
    // id for the name to open.
    const NativeSealedFolderName sealedName = *NativeSealedFolderName::seal(
        u"Sealed Act"_s, u"f2"_s, *cloudOlderScriptsCopyAccount(), cloudOlderScriptsCopyUser);
    // The three folders cover a plain name containing a slash, which must become the single folder
    // "Act-One" and not two levels, a sealed name that opens, and a sealed name that can't be
    // read. Scripts of the last kind land directly in the dated folder instead of being lost.
    api->library.folders = {{u"f1"_s, u"Act/One"_s, false, {}},
                            {u"f2"_s, {}, true, sealedName.nameCt},
                            {u"f3"_s, {}, true, u"undecodable!"_s}};
    // Seven rows lead to five files. d6 is marked as encrypted and is skipped, and "gone" has no
    // plaintext to write.
    api->library.documents = {{u"d1"_s, false, u"f1"_s}, {u"d2"_s, false, u"f2"_s}, {u"d3"_s, false, u"f3"_s},
                              {u"d4"_s, false, {}},      {u"d5"_s, false, {}},      {u"d6"_s, true, {}},
                              {u"gone"_s, false, {}}};
    // d6 does have an entry in plaintext, so its absence from the count comes from the encrypted
    // flag and not from a missing document.
    const QByteArray odd = R"({"meta":{"title":7},"x":[1,2]})";
    api->plaintext = {{u"d1"_s, {scriptTitled(u"Pilot"_s), 1}}, {u"d2"_s, {scriptTitled(u"Pilot"_s), 1}},
                      {u"d3"_s, {scriptTitled(u"Lost"_s), 1}},  {u"d4"_s, {scriptTitled(u"Same"_s), 1}},
                      {u"d5"_s, {scriptTitled(u"Same"_s), 1}},  {u"d6"_s, {odd, 1}}};
    Copy copy;

    const auto result = waitForTask(copy.write(QUrl::fromLocalFile(dir.path()), cloudOlderScriptsCopyAccount(),
                                               cloudOlderScriptsCopyUser, api, u"t"_s, march5));
    // The second run has identical arguments and finds the dated folder already there. It must
    // make a folder of its own, ending in " 2", and not mix its files into the first.
    const auto again = waitForTask(copy.write(QUrl::fromLocalFile(dir.path()), cloudOlderScriptsCopyAccount(),
                                              cloudOlderScriptsCopyUser, api, u"t"_s, march5));

    ASSERT_TRUE(result && again);
    const QDir dated(dir.filePath(u"Quirewell older scripts 2025-03-05"_s));
    EXPECT_EQ(result->count, 5);
    EXPECT_EQ(result->folder, QUrl::fromLocalFile(dated.path()));
    EXPECT_EQ(contents(dated.filePath(u"Act-One/Pilot.qwg"_s)), scriptTitled(u"Pilot"_s));
    // Numbering applies within one folder: the two "Pilot" scripts sit in different folders and
    // both keep the plain name, while the two "Same" scripts meet in the dated folder and one
    // becomes "Same 2".
    EXPECT_TRUE(QFile::exists(dated.filePath(u"Sealed Act/Pilot.qwg"_s)));
    EXPECT_TRUE(QFile::exists(dated.filePath(u"Lost.qwg"_s)));
    EXPECT_TRUE(QFile::exists(dated.filePath(u"Same.qwg"_s)));
    EXPECT_TRUE(QFile::exists(dated.filePath(u"Same 2.qwg"_s)));
    EXPECT_EQ(again->folder.fileName(), u"Quirewell older scripts 2025-03-05 2"_s);
}

TEST(NativeCloudOlderScriptsCopyTest, AnEmptyLibraryStillMakesTheDatedFolder)
{
    QTemporaryDir dir;
    auto api = std::make_shared<ListedLibrary>();

    const auto result = waitForTask(Copy().write(QUrl::fromLocalFile(dir.path()), cloudOlderScriptsCopyAccount(),
                                                 cloudOlderScriptsCopyUser, api, u"t"_s, march5));

    ASSERT_TRUE(result);
    // No scripts is a success with a count of zero, and the returned folder must exist on disk all
    // the same.
    EXPECT_EQ(result->count, 0);
    EXPECT_TRUE(QFileInfo(result->folder.toLocalFile()).isDir());
}

TEST(NativeCloudOlderScriptsCopyTest, KeepFallsBackToThePrivateKeptScriptsFolder)
{
    Copy copy;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // This deletes whatever stands at the reported downloads location, so the test must run where
    // that path holds nothing worth keeping.
    QDir(downloads).removeRecursively();
    // The blocker file needs its parent directory, which may not exist yet.
    QDir().mkpath(QFileInfo(downloads).path());
    QFile blocker(downloads); // a file where the folder should be: nothing can be written there
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // With no folder given, keep tries the downloads location first. The blocker makes that fail,
    // so the script goes to the fallback folder under its cleaned name.
    const auto kept = copy.keep("{\"a\":1}", u"Night: Shift"_s, std::nullopt, copy.keptFallback());
    // This must run while the blocker is still in place: without a fallback there is nowhere left
    // to write, and the answer is nullopt.
    const auto nowhere = copy.keep("{}", u"x"_s, std::nullopt, {});
    // Removing the blocker leaves no downloads folder at all, so the next keep also has to create
    // it. Its empty title brings in the default name.
    QFile::remove(downloads);
    const auto inDownloads = copy.keep("{}", QString(), std::nullopt, copy.keptFallback());

    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->toLocalFile(), QDir(copy.keptFallback().toLocalFile()).filePath(u"Night- Shift.qwg"_s));
    EXPECT_EQ(contents(kept->toLocalFile()), QByteArray("{\"a\":1}"));
    // In Qt's permission flags the mask 0x0077 covers the group and other bits, so the kept script
    // may be readable by its owner only.
    EXPECT_EQ(QFile::permissions(kept->toLocalFile()) & 0x0077, 0);
    EXPECT_EQ(nowhere, std::nullopt);
    ASSERT_TRUE(inDownloads);
    EXPECT_EQ(inDownloads->toLocalFile(), QDir(downloads).filePath(u"Untitled Screenplay.qwg"_s));
}

} // namespace
