// Opening listed scripts and folder names with the account key, and the cache of opened rows.
#include "cloud/library/CloudLibraryOpenedRows.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "errors/NativeCloudError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using CloudLibraryDecryption::OpenedRows;
using Content = CloudLibraryRow::Content;
using FolderContent = CloudLibraryFolderRow::Content;

namespace {

// The helpers seal with this id and key() hands the same one to the opening calls, so both sides
// name the same user.
const QString cloudLibraryOpenedRowsUserId = u"user-1"_s;

// Returns equal keys for equal fills: the sealing helpers use the default, so key() opens what
// they sealed, while key('x') is a well-formed key that opens none of it.
CloudLibraryDecryption::Key key(char fill = 'k')
{
    return {std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, fill))),
            cloudLibraryOpenedRowsUserId};
}

// Seals an empty script body with the metadata and keeps just the wrapped key and metadata
// envelope, which is what a listed row is opened from. The id goes into the seal and into the row,
// and the two must agree.
CloudLibraryDocument sealedScript(const QString& id, const QByteArray& meta, qint64 revision = 4)
{
    const auto sealed =
        *NativeSealedDocument::seal("{}", meta, id, revision, *key().account, cloudLibraryOpenedRowsUserId);
    CloudLibraryDocument document;
    document.id = id;
    document.revision = revision;
    document.encVersion = 1;
    document.wrappedDek = sealed.wrappedDek;
    document.metaCt = sealed.metaCt;
    return document;
}

// The title is pasted into the JSON unescaped, so it must hold no quote or backslash. The counts
// 12 and 3400 are the ones the tests expect back.
CloudLibraryDocument script(const QString& id, const QString& title = u"Pilot"_s)
{
    return sealedScript(id, R"({"title":")" + title.toUtf8() + R"(","pages":12,"words":3400})");
}

// The envelope text with its version byte changed to one no build knows.
QString fromTheFuture(const QString& envelope)
{
    // The other bytes stay as sealed, so the version is the one reason this envelope can't be
    // read.
    QByteArray bytes = *E2EEBytes::data(envelope);
    bytes[0] = char(9);
    return E2EEBytes::base64URL(bytes);
}

// Seals a document key of a chosen length with the right wrapping key and context. The envelope
// itself therefore opens, and what remains to be refused is the length.
QString wrappedKeyOf(qsizetype length, const QString& documentId)
{
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(
        QByteArray(length, 'd'), NativeSealedDocument::wrappingKey(*key().account),
        NativeSealedDocument::context(E2EEEnvelopeKind::dek, cloudLibraryOpenedRowsUserId, documentId), false));
}

// The cache is one shared object reached through opened(). Without the reset, rows left by an
// earlier test would be counted in the next one's count() checks.
class CloudLibraryOpenedRowsTest : public ::testing::Test {
protected:
    void SetUp() override { OpenedRows::opened().reset(); }
};

} // namespace

TEST_F(CloudLibraryOpenedRowsTest, contentOfEveryKindOfRow)
{
    CloudLibraryDocument plain;
    plain.id = u"plain"_s;
    CloudLibraryDocument titled = plain;
    titled.title = u"Draft"_s;
    titled.pages = 3;
    titled.words = 90;
    CloudLibraryDocument onlyVersion = plain;
    // The version alone marks a row as sealed: without a key it is locked, and with one it is
    // unreadable because there is no envelope to open.
    onlyVersion.encVersion = 1;
    CloudLibraryDocument shortKey = script(u"short"_s);
    shortKey.wrappedDek = wrappedKeyOf(47, u"short"_s);
    CloudLibraryDocument longKey = script(u"long"_s);
    longKey.wrappedDek = wrappedKeyOf(49, u"long"_s);
    CloudLibraryDocument newer = script(u"newer"_s);
    newer.metaCt = fromTheFuture(*newer.metaCt);
    CloudLibraryDocument garbled = script(u"garbled"_s);
    garbled.metaCt = u"***"_s;
    // This metadata decrypts properly and fails afterwards, because 1.5 is not a whole page count.
    const CloudLibraryDocument notMeta = sealedScript(u"not-meta"_s, R"({"title":"x","pages":1.5,"words":2})");

    struct Case {
        const char* name;
        CloudLibraryDocument document;
        std::optional<CloudLibraryDecryption::Key> key;
        Content expected;
    };
    // No key gives locked, a key that fails gives unreadable. The cache isn't emptied between
    // cases, so "a" opened with the right key must not answer for the same id and revision under
    // key('x').
    const QList<Case> cases = {
        {"plain, no key", plain, std::nullopt, Content::readable(u"Untitled"_s, 0, 0)},
        {"plain, key", plain, key(), Content::readable(u"Untitled"_s, 0, 0)},
        {"plain with title", titled, key(), Content::readable(u"Draft"_s, 3, 90)},
        {"sealed, no key", script(u"a"_s), std::nullopt, Content::locked()},
        {"sealed, key", script(u"a"_s), key(), Content::readable(u"Pilot"_s, 12, 3400)},
        {"sealed, another key", script(u"a"_s), key('x'), Content::unreadable()},
        {"only encVersion, no key", onlyVersion, std::nullopt, Content::locked()},
        {"only encVersion, key", onlyVersion, key(), Content::unreadable()},
        {"47-byte key", shortKey, key(), Content::unreadable()},
        {"49-byte key", longKey, key(), Content::unreadable()},
        {"unsupported version", newer, key(), Content::needsUpdate()},
        {"not base64url", garbled, key(), Content::unreadable()},
        {"meta with a fractional count", notMeta, key(), Content::unreadable()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudLibraryDecryption::content(c.document, c.key), c.expected) << c.name;

    // The meta call itself says why.
    const QString unlockText = u"This script couldn't be unlocked with this account's key."_s;
    // content() shows several failures alike as unreadable; meta() keeps them apart. A wrong key
    // length, a newer version and malformed metadata each give their own error.
    EXPECT_EQ(CloudLibraryDecryption::meta(shortKey, key()).error().cloudError(),
              NativeCloudError::message(unlockText));
    EXPECT_EQ(CloudLibraryDecryption::meta(longKey, key()).error().cloudError(), NativeCloudError::message(unlockText));
    EXPECT_EQ(CloudLibraryDecryption::meta(newer, key()).error().cloudError(), NativeCloudError::updateRequired());
    EXPECT_EQ(CloudLibraryDecryption::meta(notMeta, key()).error().cloudError(), NativeCloudError::invalidResponse());
    // A document with only encVersion is never cached, so it always waits for opening.
    EXPECT_TRUE(CloudLibraryDecryption::needsOpening({onlyVersion}, key()));
}

// needsOpening is true only if there is a key and some sealed row is not yet in the cache, so an
// empty listing and a missing key both give false.
TEST_F(CloudLibraryOpenedRowsTest, aListingOpensOnceUntilReset)
{
    // Sealed once and kept, so that later questions are about the very same envelopes.
    const QList<CloudLibraryDocument> listing = {script(u"a"_s), script(u"b"_s, u"Other"_s)};
    EXPECT_FALSE(CloudLibraryDecryption::needsOpening({}, key()));
    EXPECT_FALSE(CloudLibraryDecryption::needsOpening(listing, std::nullopt));
    EXPECT_TRUE(CloudLibraryDecryption::needsOpening(listing, key()));

    const QList<CloudLibraryRow> rows = CloudLibraryDecryption::rows(listing, key());

    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].content, Content::readable(u"Other"_s, 12, 3400));
    EXPECT_EQ(OpenedRows::opened().count(), 2);
    EXPECT_FALSE(CloudLibraryDecryption::needsOpening(listing, key()));
    // A new revision is a new entry; the old one stays.
    CloudLibraryDocument saved = script(u"a"_s);
    saved.revision = 5;
    EXPECT_TRUE(CloudLibraryDecryption::needsOpening({saved}, key()));
    OpenedRows::opened().reset();
    EXPECT_EQ(OpenedRows::opened().count(), 0);
    EXPECT_TRUE(CloudLibraryDecryption::needsOpening(listing, key()));
}

TEST_F(CloudLibraryOpenedRowsTest, anOpeningOvertakenByAResetIsNotStored)
{
    // Read before the reset, which moves the generation on; this plays an opening that began
    // earlier.
    const quint64 before = OpenedRows::opened().currentGeneration();
    OpenedRows::opened().reset();

    // The caller still gets its row, but the store is skipped because the generation passed in is
    // out of date. Otherwise a slow opening could put rows back into a cache that was just
    // emptied.
    const Content opened = CloudLibraryDecryption::content(script(u"a"_s), key(), before);

    EXPECT_EQ(opened, Content::readable(u"Pilot"_s, 12, 3400));
    EXPECT_EQ(OpenedRows::opened().count(), 0);
}

TEST_F(CloudLibraryOpenedRowsTest, aFullCacheEmptiesBeforeTheNextStore)
{
    OpenedRows& cache = OpenedRows::opened();
    // The stores need the current generation, since ones carrying an older generation are dropped.
    const quint64 generation = cache.currentGeneration();
    // The ids "0" to "3999" are all different, so each store adds an entry and the cache is
    // exactly full.
    for (int i = 0; i < OpenedRows::capacity; ++i)
        cache.store(QString::number(i), Content::locked(), generation);
    ASSERT_EQ(cache.count(), 4000);

    // Called for its store alone. The count goes from 4000 to 1, so the whole cache is dropped and
    // not just one old entry.
    CloudLibraryDecryption::content(script(u"a"_s), key());

    EXPECT_EQ(cache.count(), 1);
}

TEST_F(CloudLibraryOpenedRowsTest, folderNamesAndTheirOrder)
{
    const auto sealedName = [](const QString& name, const QString& id) {
        return NativeSealedFolderName::seal(name, id, *key().account, cloudLibraryOpenedRowsUserId)->nameCt;
    };
    // The third member is the plain name, the fourth the sealed one. The list starts out of order
    // so that the sorting shows.
    const QList<CloudLibraryFolder> folders = {
        {u"z"_s, {}, {}, sealedName(u"x"_s, u"other-id"_s)}, // bound to another folder: unreadable
        {u"p"_s, {}, u"Scene 10"_s, {}},
        {u"q"_s, {}, {}, sealedName(u"Scene 2"_s, u"q"_s)},
        {u"y"_s, {}, {}, fromTheFuture(sealedName(u"Later"_s, u"y"_s))},
        {u"b"_s, {}, u"scene 2"_s, {}},
        {u"e"_s, {}, {}, {}},
    };

    QStringList order;
    QList<FolderContent> contents;
    for (const CloudLibraryFolderRow& row : CloudLibraryDecryption::folderRows(folders, key())) {
        order.append(row.folder.id);
        contents.append(row.content);
    }

    // Names sort without regard to case and with numbers by value, so 2 comes before 10. "scene 2"
    // and "Scene 2" tie and fall back to the ids, b before q. Folders that can't be read follow,
    // by id.
    EXPECT_EQ(order, (QStringList{u"e"_s, u"b"_s, u"q"_s, u"p"_s, u"y"_s, u"z"_s}));
    // Folder e has neither kind of name: it reads as an empty name, not as a failure, and so sorts
    // first.
    EXPECT_EQ(contents[0], FolderContent::readable(u""_s));
    EXPECT_EQ(contents[2], FolderContent::readable(u"Scene 2"_s));
    // This is y, sealed by a newer version. A folder name has no needsUpdate outcome here, unlike
    // a script row.
    EXPECT_EQ(contents[4], FolderContent::unreadable());
    EXPECT_EQ(contents[5], FolderContent::unreadable());
    EXPECT_EQ(CloudLibraryDecryption::folderContent(folders[2], std::nullopt), FolderContent::locked());
    // Without a key the sealed folders are locked and come last, by id.
    QStringList locked;
    for (const CloudLibraryFolderRow& row : CloudLibraryDecryption::folderRows(folders, std::nullopt))
        locked.append(row.folder.id);
    EXPECT_EQ(locked, (QStringList{u"e"_s, u"b"_s, u"p"_s, u"q"_s, u"y"_s, u"z"_s}));
}
