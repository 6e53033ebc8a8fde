// The lineage index of the cloud library, the random-id test and the lineage merge it rests on.
#include "service/encryption/NativeCloudDocumentLineage.h"

#include "crypto/E2EEAccountKey.h"
#include "model/NativeDocumentIdentity.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/NativeDocumentSealing.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = NativeDocumentLineage::Resolution::Kind;
using Lineage = QList<QuirewellLineageEntry>;

// Goes into the lineage tags as well as the seals, so the rows and the key handed to the index
// must use the same user.
const QString user = u"user-1"_s;
const QString uuidA = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
const QString uuidB = u"7c9e6679-7425-40de-944b-e07fc1f90ae7"_s;

// The same fill byte gives an equal key on every call, so tags computed in a test match those the
// index reads from the rows.
std::shared_ptr<const E2EEAccountKey> accountKey(char fill = 'k')
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, fill)));
}

CloudLibraryDecryptionKey key()
{
    return {accountKey(), user};
}

// The tag under which the index should find a former id. It depends on the account key and the
// user as well as the id.
QString tagOf(const QString& formerID)
{
    return accountKey()->documentLineageTag(user, formerID);
}

// A listed sealed script whose lineage names the former ids given.
CloudLibraryDocument sealedRow(const QString& id, const QStringList& formerIDs, qint64 revision = 3)
{
    JSONArray lineage;
    for (const QString& former : formerIDs)
        lineage.append(JSONObject{{u"tag"_s, tagOf(former)}, {u"revision"_s, 2}});
    // The seal is bound to the id and the revision, so the row has to carry the same two values
    // for its metadata to open.
    const NativeSealedDocument sealed =
        *NativeDocumentSealing::seal(JSONObject{{u"lineage"_s, lineage}}, id, revision, *accountKey(), user);
    // The content ciphertext isn't copied: the index has to find the lineage with the wrapped key
    // and the metadata alone.
    CloudLibraryDocument row;
    row.id = id;
    row.revision = revision;
    row.encVersion = sealed.encVersion;
    row.wrappedDek = sealed.wrappedDek;
    row.metaCt = sealed.metaCt;
    return row;
}

// Without sealed fields there is no lineage to read, so such a row counts through its id only.
CloudLibraryDocument plaintextRow(const QString& id)
{
    CloudLibraryDocument row;
    row.id = id;
    return row;
}

// Mirrors the entries sealedRow writes, with the same order and the same revision 2. If one
// changes, the other has to follow.
Lineage lineageOf(const QStringList& formerIDs)
{
    Lineage lineage;
    for (const QString& former : formerIDs)
        lineage.append({tagOf(former), 2});
    return lineage;
}

TEST(NativeDocumentIdentityTest, OnlyLowerCaseUUIDsAreRandom)
{
    // Accepted are a bare lower-case UUID and one with a single lower-case prefix. Upper case in
    // either part, a doubled prefix, braces or a trailing line break make an id non-random.
    const std::pair<QString, bool> cases[] = {
        {uuidA, true},
        {u"quirewell-"_s + uuidA, true},
        {uuidA.toUpper(), false},
        {u"QUIREWELL-"_s + uuidA, false},
        {u"quirewell-quirewell-"_s + uuidA, false},
        {u"quirewell-"_s + uuidA.toUpper(), false},
        {u"{"_s + uuidA + u"}"_s, false},
        {u"42"_s, false},
        {u""_s, false},
        // "$" alone would match before a final line break.
        {uuidA + u"\n"_s, false},
        {u"quirewell-"_s + uuidA + u"\n"_s, false},
    };
    for (const auto& [id, random] : cases)
        EXPECT_EQ(NativeDocumentIdentity::isRandom(id), random) << id.toStdString();
}

TEST(NativeDocumentIdentityTest, MergeKeepsTheFirstEntryOfEachTag)
{
    const QuirewellLineageEntry a{u"t1"_s, 3}, b{u"t1"_s, 5}, c{u"t2"_s, 1};

    // Both a and b have the tag t1. The first one wins although its revision 3 is lower than 5, so
    // the result is t1 at 3 followed by t2 at 1.
    EXPECT_EQ(QuirewellLineageEntry::merged({Lineage{a}, Lineage{b, c}}), (Lineage{a, c}));
    EXPECT_EQ(QuirewellLineageEntry::merged({std::nullopt, std::nullopt}), std::nullopt);
    // Lists without entries merge to nothing at all, the same as absent lists, and not to an empty
    // list.
    EXPECT_EQ(QuirewellLineageEntry::merged({Lineage{}, Lineage{}}), std::nullopt);
}

TEST(NativeCloudDocumentLineageTest, UntilAListingIsInstalledEveryIdStays)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);

    // Before a listing is known the index gives the cautious answers: it assumes non-random ids in
    // the cloud, and no id is changed.
    EXPECT_FALSE(index.isLoaded());
    EXPECT_TRUE(index.cloudHasNonRandomIDs());
    // A name, an upper-case and a random lower-case UUID, and no id at all.
    for (const QString& id : {u"42"_s, u"my-script"_s, u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s,
                              u"0f8fad5b-d9cb-469f-a165-70867728950e"_s, QString()})
        EXPECT_EQ(index.resolve(id).kind, Kind::Keep) << id.toStdString();
}

TEST(NativeCloudDocumentLineageTest, AnEmptyListingLetsANonRandomIdGoFresh)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);

    // An empty list with a key is a real listing of an empty library. It is the missing key, as in
    // a later test, that unloads the index.
    index.update({}, key());

    EXPECT_TRUE(index.isLoaded());
    EXPECT_TRUE(index.listedIDs().isEmpty());
    EXPECT_FALSE(index.cloudHasNonRandomIDs());
    // With the index loaded, no lineage naming "42" and no non-random id left in the cloud,
    // nothing can still claim this script, so it may take a new id.
    EXPECT_EQ(index.resolve(u"42"_s).kind, Kind::Fresh);
    EXPECT_EQ(index.resolve(uuidA).kind, Kind::Keep);
}

TEST(NativeCloudDocumentLineageTest, ResolvesByTheListingsLineage)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    QSignalSpy changed(&notifications, &NativeCloudNotifications::documentLineageChanged);

    // One sealed script that remembers two former ids, and one readable script still under a
    // non-random id.
    index.update({sealedRow(uuidA, {u"OLD"_s, u"42"_s}), plaintextRow(u"LISTED"_s)}, key());

    // The update is synchronous, so the signal has been sent by the time it returns and no event
    // loop is needed.
    EXPECT_EQ(changed.count(), 1);
    const auto adopted = index.resolve(u"OLD"_s);
    EXPECT_EQ(adopted.kind, Kind::Adopt);
    EXPECT_EQ(adopted.id, uuidA);
    // Adopting hands over the whole lineage of the script, not just the entry that matched.
    EXPECT_EQ(adopted.lineage, lineageOf({u"OLD"_s, u"42"_s}));
    EXPECT_EQ(index.resolve(u"42"_s).id, uuidA);
    // Still non-random ids in the cloud: no decision for a script nobody knows; a listed one waits to be moved.
    EXPECT_TRUE(index.cloudHasNonRandomIDs());
    EXPECT_EQ(index.resolve(u"UNKNOWN"_s).kind, Kind::Keep);
    EXPECT_EQ(index.resolve(u"LISTED"_s).kind, Kind::Keep);
}

TEST(NativeCloudDocumentLineageTest, ALaterScriptWinsASharedTagAndUnreadableMetaAddsNothing)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    CloudLibraryDocument foreign = sealedRow(u"ffffffff-d9cb-469f-a165-70867728950e"_s, {u"X"_s});
    foreign.metaCt = sealedRow(uuidB, {u"X"_s}).metaCt; // another script's meta: does not open here

    // The order matters: uuidA and uuidB both claim "OLD", and the later row replaces the earlier
    // one.
    index.update({sealedRow(uuidA, {u"OLD"_s}), sealedRow(uuidB, {u"OLD"_s}), foreign}, key());

    EXPECT_EQ(index.resolve(u"OLD"_s).id, uuidB);
    // The one tag is that of "OLD". The row that doesn't open adds none, though its id still
    // counts as listed.
    EXPECT_EQ(index.byTag().size(), 1);
    EXPECT_TRUE(index.listedIDs().contains(foreign.id));
    EXPECT_FALSE(index.cloudHasNonRandomIDs());
    // All three listed ids are random, so an id without a readable lineage goes fresh here and
    // isn't kept.
    EXPECT_EQ(index.resolve(u"X"_s).kind, Kind::Fresh);
}

TEST(NativeCloudDocumentLineageTest, UpdatingWithoutAKeyUnloadsButKeepsTheListedIds)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    index.update({sealedRow(uuidA, {u"OLD"_s}), plaintextRow(u"7"_s)}, key());

    // No key means the tags can't be read. The tags are dropped, while the ids from the last
    // listing stay although the list passed here is empty.
    index.update({}, std::nullopt);

    EXPECT_FALSE(index.isLoaded());
    EXPECT_TRUE(index.byTag().isEmpty());
    EXPECT_TRUE(index.listedIDs().contains(u"7"_s));
    // The earlier listing would have given Adopt, but an unloaded index must not act on it.
    EXPECT_EQ(index.resolve(u"OLD"_s).kind, Kind::Keep);
}

TEST(NativeCloudDocumentLineageTest, TwoBackgroundUpdatesInstallTheLastOnceAndPostOnce)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    index.update({sealedRow(uuidA, {u"FIRST"_s})}, key());
    // Attached after the first update, so the signal from that one isn't counted.
    QSignalSpy changed(&notifications, &NativeCloudNotifications::documentLineageChanged);

    index.updateInBackground({sealedRow(uuidA, {u"SECOND"_s})}, key());
    index.updateInBackground({sealedRow(uuidB, {u"THIRD"_s})}, key());

    // While the tags are computed nothing is known, not even what the previous listing said.
    EXPECT_FALSE(index.isLoaded());
    EXPECT_EQ(index.resolve(u"FIRST"_s).kind, Kind::Keep);
    // Runs the event loop until the first signal arrives, for at most ten seconds.
    ASSERT_TRUE(changed.wait(10'000));
    // The signal alone doesn't prove that the other run has ended. Waiting for the pool and then
    // delivering queued events gives a stale result every chance to show up before the count is
    // checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(index.resolve(u"THIRD"_s).id, uuidB);
    // Fresh and not Adopt: the replaced listing left no tag behind, and the installed one has only
    // random ids.
    EXPECT_EQ(index.resolve(u"SECOND"_s).kind, Kind::Fresh);
}

TEST(NativeCloudDocumentLineageTest, ASynchronousUpdateDiscardsABackgroundRunInFlight)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    QSignalSpy changed(&notifications, &NativeCloudNotifications::documentLineageChanged);

    index.updateInBackground({sealedRow(uuidA, {u"LATE"_s})}, key());
    // Overtakes the background run, whose result must be dropped when it arrives and must not
    // replace this newer listing.
    index.update({sealedRow(uuidB, {u"NOW"_s})}, key());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    // The one signal belongs to the synchronous update; the discarded run sends none.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(index.resolve(u"NOW"_s).id, uuidB);
    EXPECT_EQ(index.resolve(u"LATE"_s).kind, Kind::Fresh);
}

} // namespace
