/*
 * Checks NativeKeyDirectory over a real file store in a temporary folder, mostly by sighting
 * listed keys with see and reading the outcome back through the directory's queries and the stored
 * records. Asynchronous calls are run to their end before the next step, so each test reads as a
 * plain sequence. States that sightings do not produce are planted straight in the store or its
 * file. Where a call must write nothing, the file's bytes are compared before and after it. The
 * registry that hands out one directory per user, and the conversion to whole milliseconds, have
 * their own tests without the fixture.
 */
#include "shared_keys/NativeKeyDirectories.h"
#include "shared_keys/NativeKeyDirectory.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "shared/store/NativeSharedFileStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Records = QList<NativeKnownKey>;

// A fresh identity key as the service lists it.
NativeListedKey listedKey(qint64 version = 1)
{
    // The key is random, so two calls give different keys even with the same version. The id is
    // derived from the public key, so the pair agrees; the directory answers invalid for an id
    // that belongs to another key.
    const QByteArray publicKey = E2EEX25519::privateKey(E2EERandom::bytes(32))->publicKey();
    return {E2EEBytes::base64URL(publicKey), E2EEBytes::base64URL(E2EEIdentityKey::keyId(publicKey)), version};
}

QByteArray bytesOf(const NativeListedKey& key)
{
    // Dereferenced without a check, so the key must carry decodable base64url, as those from
    // listedKey do.
    return *E2EEBytes::data(key.publicKey);
}

// True for one particular store error: a success, an error of another type or another store error
// all give false.
template<typename T> bool isUnavailable(const std::expected<T, NativeAnyError>& result)
{
    return !result && result.error().template as<NativeSharedStoreError>()
        && *result.error().template as<NativeSharedStoreError>() == NativeSharedStoreError::unavailable();
}

// A directory over a real file store in a temporary folder, on a clock the test moves.
class KeyDirectory : public testing::Test {
protected:
    // Members are initialised in the order they are declared: the store needs the folder's path
    // and the directory needs the store, so these must stay in this order.
    QTemporaryDir dir;
    std::shared_ptr<NativeSharedFileStore> store = std::make_shared<NativeSharedFileStore>(dir.path());
    qint64 nowMs = 1'700'000'000'000;
    // The clock reads nowMs at each call, so a test moves time by changing the field after the
    // directory has been built.
    NativeKeyDirectory directory{store, [this] { return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC); }};
    QString path = dir.path() + u"/KnownKeys.json"_qs;

    // Blocks until the task ends and hands back its std::expected. Tests dereference it where a
    // failure is out of the question and inspect it where the failure is the point.
    template<typename T> static auto sync(T task) { return waitForTask(std::move(task)); }
    Records records(const QString& userId) { return *sync(store->list(userId)); }
    // Searches the user's records by key id. A missing record marks the test as failed and yields
    // an empty record, so the checks that follow still run.
    NativeKnownKey recordOf(const QString& userId, const NativeListedKey& key)
    {
        for (const NativeKnownKey& record : records(userId))
            if (record.keyId == key.keyId)
                return record;
        ADD_FAILURE() << "no record of " << key.keyId.toStdString();
        return {};
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one compare
    // equal.
    QByteArray file() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // WriteOnly replaces whatever the file held. The assertion leaves just this helper when it
    // fails; the calling test goes on.
    void writeFile(const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Appends records as they are, past the directory's own rules, so tests can plant ties,
    // candidates and damaged records.
    void putRecords(Records added)
    {
        auto edit = [added](Records& all) -> std::expected<void, NativeAnyError> {
            all.append(added);
            return {};
        };
        ASSERT_TRUE(sync(store->update(edit)));
    }
    // The bytes of a key good enough to open what it sealed, or none. The outer result is
    // dereferenced, so the lookup itself must succeed.
    std::optional<QByteArray> trusted(const QString& userId, const QString& keyId)
    {
        const auto key = *sync(directory.trustedKey(userId, keyId));
        return key ? std::optional(key->bytes) : std::nullopt;
    }
    // Like trusted, but for sealing something new, which asks more: an older key still answers
    // there and gives none here.
    std::optional<QByteArray> sealing(const QString& userId, const QString& keyId)
    {
        const auto key = *sync(directory.sealingKey(userId, keyId));
        return key ? std::optional(key->bytes) : std::nullopt;
    }
    // A trusted record that has not been marked as replacing another, since replacedAt stays
    // unset. No rank is how a user's first key is stored.
    static NativeKnownKey record(const QString& userId, const NativeListedKey& key, std::optional<qint64> rank,
                                 qint64 firstSeenAt = 1)
    {
        NativeKnownKey known;
        known.userId = userId;
        known.keyId = key.keyId;
        known.publicKey = key.publicKey;
        known.version = key.version;
        known.firstSeenAt = firstSeenAt;
        known.state = NativeKnownKey::State::trusted;
        known.rank = rank;
        return known;
    }
};

} // namespace

// Follows one user through three keys. The first has no rank, the second gets 1 and the third 2;
// only the highest may seal, while the earlier ones go on opening.
TEST_F(KeyDirectory, TrustsTheFirstKeyAndRanksEachLaterOneAboveTheLast)
{
    const QString u = u"user-u"_qs;
    const NativeListedKey a = listedKey(1), b = listedKey(2), c = listedKey(3);

    // A lookup records nothing: the sighting after it still answers firstSeen.
    EXPECT_EQ(*sync(directory.lookup(u, a)), NativeKeyStanding::firstSeen);
    EXPECT_EQ(*sync(directory.see(u, a, NativeKeySource::list, u"doc-1"_qs)), NativeKeyStanding::firstSeen);
    Records mine = records(u);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].state, NativeKnownKey::State::trusted);
    // A first key replaced nothing, so it has neither a rank nor a replacement time and does not
    // count as a change.
    EXPECT_FALSE(mine[0].rank);
    EXPECT_FALSE(mine[0].replacedAt);
    EXPECT_EQ(mine[0].firstSeenAt, nowMs);
    // Seeing the same key again from the same source brings no news, so the file must stay the
    // same byte for byte.
    const QByteArray once = file();
    EXPECT_EQ(*sync(directory.see(u, a, NativeKeySource::list, std::nullopt)), NativeKeyStanding::trusted);
    EXPECT_EQ(file(), once);

    nowMs += 1000;
    EXPECT_EQ(*sync(directory.see(u, b, NativeKeySource::list, u"doc-2"_qs)), NativeKeyStanding::changed);
    const NativeKnownKey recordB = recordOf(u, b);
    EXPECT_EQ(recordB.rank, 1);
    // The time of the change is when b was sighted, one second after a on the moved clock.
    EXPECT_EQ(recordB.replacedAt, nowMs);
    EXPECT_EQ(recordB.seenIn, u"doc-2"_qs);
    EXPECT_EQ(*sync(directory.keyChanges()),
              (QList<NativeKeyChange>{{u, b.keyId, b.publicKey, 2, nowMs, u"doc-2"_qs, false}}));
    EXPECT_EQ(*sync(directory.sealingStanding(u, a)), NativeSealingStanding::older);
    EXPECT_EQ(*sync(directory.sealingStanding(u, b)), NativeSealingStanding::trusted);
    EXPECT_EQ(trusted(u, a.keyId), bytesOf(a)); // older keys still open what they sealed
    EXPECT_EQ(sealing(u, a.keyId), std::nullopt);
    EXPECT_EQ(sealing(u, b.keyId), bytesOf(b));

    nowMs += 1000;
    EXPECT_EQ(*sync(directory.see(u, c, NativeKeySource::invite, std::nullopt)), NativeKeyStanding::changed);
    // Changes are reported for the user's newest key, so c takes b's place instead of joining it.
    // An invite without a document leaves documentId empty.
    const auto changes = *sync(directory.keyChanges());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].keyId, c.keyId);
    EXPECT_EQ(changes[0].documentId, std::nullopt);
    EXPECT_EQ(*sync(directory.sealingStanding(u, b)), NativeSealingStanding::older);

    // An older key cannot be verified; the newest one can, and leaves the changes.
    const QByteArray beforeVerifying = file();
    // Marking the older key succeeds and yet writes nothing; success here does not mean that the
    // key is now verified.
    ASSERT_TRUE(sync(directory.markVerified(u, a.keyId)));
    EXPECT_EQ(file(), beforeVerifying);
    ASSERT_TRUE(sync(directory.markVerified(u, c.keyId)));
    const NativeKnownKey recordC = recordOf(u, c);
    EXPECT_TRUE(recordC.confirmed);
    // Verifying lifts the source from invite to writer and leaves the rank from the sighting in
    // place.
    EXPECT_EQ(recordC.source, NativeKnownKey::Source::writer);
    EXPECT_EQ(recordC.rank, 2);
    EXPECT_EQ(*sync(directory.lookup(u, c)), NativeKeyStanding::verified);
    EXPECT_EQ(*sync(directory.sealingStanding(u, c)), NativeSealingStanding::verified);
    EXPECT_TRUE(sync(directory.keyChanges())->isEmpty());
}

// Dismissing sets a flag on the change instead of removing it. The snapshot is taken after the
// first dismissal, so the equality shows that the second one wrote nothing.
TEST_F(KeyDirectory, ADismissedChangeStaysListedAndDismissingAgainWritesNothing)
{
    const QString u = u"user-u"_qs;
    const NativeListedKey a = listedKey(), b = listedKey();
    ASSERT_TRUE(sync(directory.see(u, a, NativeKeySource::list, std::nullopt)));
    ASSERT_TRUE(sync(directory.see(u, b, NativeKeySource::list, std::nullopt)));

    ASSERT_TRUE(sync(directory.dismissChange(u, b.keyId)));
    const auto changes = *sync(directory.keyChanges());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].dismissed);
    const QByteArray once = file();
    EXPECT_TRUE(sync(directory.dismissChange(u, b.keyId)));
    EXPECT_EQ(file(), once);
}

// The newest key can be undecided in two ways: two keys share the top rank of 3, or unranked keys
// disagree, with version 2 first seen at 10 and version 1 first seen at 20.
TEST_F(KeyDirectory, ATieForTheTopRankOrNoDominantKeyNamesNoNewestKey)
{
    const NativeListedKey a = listedKey(1), b = listedKey(1), c = listedKey(2), d = listedKey(1);
    putRecords({record(u"tied"_qs, a, 3), record(u"tied"_qs, b, 3),
                // c has the higher version but was seen first: neither dominates.
                record(u"crossed"_qs, c, std::nullopt, 10), record(u"crossed"_qs, d, std::nullopt, 20)});
    // Without a newest key, each of the user's keys counts as older: none may seal, but all still
    // open what they sealed.
    for (const auto& [user, key] : {std::pair(u"tied"_qs, a), std::pair(u"tied"_qs, b), std::pair(u"crossed"_qs, c),
                                    std::pair(u"crossed"_qs, d)}) {
        SCOPED_TRACE(key.keyId.toStdString());
        EXPECT_EQ(*sync(directory.sealingStanding(user, key)), NativeSealingStanding::older);
        EXPECT_EQ(sealing(user, key.keyId), std::nullopt);
        EXPECT_EQ(trusted(user, key.keyId), bytesOf(key));
    }
    // With a replacement time each record could be a change, so the empty list comes from the tie.
    // The edited copies are appended beside the originals.
    Records tied = records(u"tied"_qs);
    tied[0].replacedAt = 5;
    tied[1].replacedAt = 5;
    putRecords(tied);
    EXPECT_TRUE(sync(directory.keyChanges())->isEmpty());
}

TEST_F(KeyDirectory, RefusesMalformedInputWithoutTouchingTheStore)
{
    const QString u = u"user-u"_qs;
    const NativeListedKey a = listedKey();
    ASSERT_TRUE(sync(directory.see(u, a, NativeKeySource::list, std::nullopt)));
    const QByteArray keyIdBytes = *E2EEBytes::data(a.keyId);
    // A key id is 16 bytes: 22 characters of base64url, or 24 with the two padding signs. Both
    // spellings must find the key, so ids are matched by their bytes and not by their text.
    const QString padded = QString::fromLatin1(keyIdBytes.toBase64(QByteArray::Base64UrlEncoding));
    ASSERT_TRUE(padded.endsWith(u"=="_qs));
    EXPECT_EQ(trusted(u, padded), bytesOf(a));
    EXPECT_EQ(sealing(u, padded), bytesOf(a));

    const NativeListedKey other = listedKey();
    const QString decomposed = u"Jose\u0301"_qs; // not in Unicode form C
    struct Case {
        const char* name;
        QString userId;
        NativeListedKey key;
    };
    // The first three cases spoil the listed key of a user who is already on record; the last
    // pairs a sound key with a user id that is refused.
    const Case cases[] = {
        {"key id of another key", u, {a.publicKey, other.keyId, 1}},
        {"31-byte public key", u, {E2EEBytes::base64URL(bytesOf(a).left(31)), a.keyId, 1}},
        {"key id not base64url", u, {a.publicKey, a.keyId + u"*"_qs, 1}},
        {"decomposed user id", decomposed, other},
    };
    const QByteArray before = file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*sync(directory.lookup(c.userId, c.key)), NativeKeyStanding::invalid);
        EXPECT_EQ(*sync(directory.see(c.userId, c.key, NativeKeySource::invite, std::nullopt)),
                  NativeKeyStanding::invalid);
        EXPECT_EQ(*sync(directory.sealingStanding(c.userId, c.key)), NativeSealingStanding::invalid);
    }
    // One byte too few and one too many. The queries answer as for a key that is not there, and
    // markVerified and dismissChange succeed without writing.
    const QString short15 = E2EEBytes::base64URL(keyIdBytes.left(15));
    const QString long17 = E2EEBytes::base64URL(QByteArray(keyIdBytes + 'x'));
    for (const QString& keyId : {short15, long17}) {
        EXPECT_EQ(trusted(u, keyId), std::nullopt);
        EXPECT_EQ(*sync(directory.isOlder(u, keyId, 0)), NativeOlderJudgement::no);
        ASSERT_TRUE(sync(directory.markVerified(u, keyId)));
        ASSERT_TRUE(sync(directory.dismissChange(u, keyId)));
    }
    EXPECT_EQ(file(), before);

    // A decomposed id is refused before the store is read, even when records are filed under it.
    putRecords({record(decomposed, other, std::nullopt)});
    EXPECT_EQ(trusted(decomposed, other.keyId), std::nullopt);
    EXPECT_EQ(*sync(directory.isOlder(decomposed, other.keyId, 0)), NativeOlderJudgement::no);
}

// An explicit null rank is damage, unlike a rank that is absent, which marks a first key. The
// damage must stop the user it belongs to and nobody else.
TEST_F(KeyDirectory, ANullRankFailsOnlyItsUser)
{
    const NativeListedKey a = listedKey(), b = listedKey();
    // The stated return type turns the joined text into a QByteArray before the temporaries from
    // toUtf8 are gone, even where Qt builds such sums lazily.
    const auto entry = [](const QString& userId, const NativeListedKey& key, const QByteArray& extra) -> QByteArray {
        return "{\"confirmed\":false,\"firstSeenAt\":1,\"keyId\":\"" + key.keyId.toUtf8() + "\",\"publicKey\":\""
            + key.publicKey.toUtf8() + "\"" + extra + ",\"state\":\"trusted\",\"userId\":\"" + userId.toUtf8()
            + "\",\"version\":1,\"replacedAt\":7}";
    };
    writeFile("[" + entry(u"broken"_qs, a, ",\"rank\":null") + "," + entry(u"fine"_qs, b, ",\"rank\":2") + "]");

    // The calls fail instead of answering firstSeen: a damaged history taken for an empty one
    // would let a new key in as the user's first.
    EXPECT_TRUE(isUnavailable(sync(directory.lookup(u"broken"_qs, a))));
    EXPECT_TRUE(isUnavailable(sync(directory.trustedKey(u"broken"_qs, a.keyId))));
    EXPECT_TRUE(isUnavailable(sync(directory.see(u"broken"_qs, listedKey(), NativeKeySource::list, std::nullopt))));
    EXPECT_EQ(*sync(directory.lookup(u"fine"_qs, b)), NativeKeyStanding::trusted);
    // The list leaves out the damaged user and still reports the other, whose replacedAt of 7
    // makes it a change.
    const auto changes = *sync(directory.keyChanges());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].userId, u"fine"_qs);
}

// Sources rank list, then invite, then writer. A sighting can raise the stored source but not
// lower it.
TEST_F(KeyDirectory, SourcesOnlyRiseAndAVerifiedKeyKeepsWriter)
{
    const QString u = u"user-u"_qs, v = u"user-v"_qs;
    const NativeListedKey a = listedKey(), b = listedKey();
    const auto sourceOf = [this](const QString& user) { return records(user).first().source; };
    ASSERT_TRUE(sync(directory.see(u, a, NativeKeySource::list, std::nullopt)));
    EXPECT_EQ(sourceOf(u), NativeKnownKey::Source::list);
    ASSERT_TRUE(sync(directory.see(u, a, NativeKeySource::invite, std::nullopt)));
    EXPECT_EQ(sourceOf(u), NativeKnownKey::Source::invite);
    ASSERT_TRUE(sync(directory.see(u, a, NativeKeySource::list, std::nullopt)));
    EXPECT_EQ(sourceOf(u), NativeKnownKey::Source::invite);

    ASSERT_TRUE(sync(directory.see(v, b, NativeKeySource::list, std::nullopt)));
    ASSERT_TRUE(sync(directory.markVerified(v, b.keyId)));
    // An invite would raise a key known from a list, but this one already stands at writer, which
    // is higher.
    ASSERT_TRUE(sync(directory.see(v, b, NativeKeySource::invite, std::nullopt)));
    EXPECT_EQ(sourceOf(v), NativeKnownKey::Source::writer);
    // A first sighting leaves the rank unset; after the verification the user's single key holds
    // rank 1.
    EXPECT_EQ(records(v).first().rank, 1);
}

// A candidate record counts as no record at all in lookups. The sighting puts a trusted record in
// its place, so one record remains and not two.
TEST_F(KeyDirectory, ACandidateIsNeverTrustedAndIsReplacedBySightingItsKey)
{
    const QString u = u"user-u"_qs;
    const NativeListedKey a = listedKey();
    NativeKnownKey candidate = record(u, a, std::nullopt);
    candidate.state = NativeKnownKey::State::candidate;
    putRecords({candidate});
    EXPECT_EQ(trusted(u, a.keyId), std::nullopt);
    EXPECT_EQ(*sync(directory.lookup(u, a)), NativeKeyStanding::firstSeen);
    EXPECT_EQ(*sync(directory.see(u, a, NativeKeySource::list, std::nullopt)), NativeKeyStanding::firstSeen);
    const Records mine = records(u);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].state, NativeKnownKey::State::trusted);
    EXPECT_EQ(trusted(u, a.keyId), bytesOf(a));
}

// The clock stands still, so all three changes carry the same time and the order must come from
// the user id, not from the order of sighting, which was zed, amy, kim.
TEST_F(KeyDirectory, ChangesOfOneMillisecondAreOrderedByUserThenKey)
{
    for (const QString& user : {u"zed"_qs, u"amy"_qs, u"kim"_qs}) {
        ASSERT_TRUE(sync(directory.see(user, listedKey(), NativeKeySource::list, std::nullopt)));
        ASSERT_TRUE(sync(directory.see(user, listedKey(), NativeKeySource::list, std::nullopt)));
    }
    QStringList order;
    // The list is named before the loop because dereferencing the result of sync refers into a
    // temporary, which a range-for does not keep alive under the rules before C++23.
    const QList<NativeKeyChange> changes = *sync(directory.keyChanges());
    for (const NativeKeyChange& change : changes)
        order << change.userId;
    EXPECT_EQ(order, (QStringList{u"amy"_qs, u"kim"_qs, u"zed"_qs}));
}

// A new key takes the top rank plus one, which does not fit above the largest qint64. The sighting
// must fail, since a rank that wrapped round to a negative number would sort the new key below the
// old one.
TEST_F(KeyDirectory, ARankAtTheLimitFailsTheSightingAndWritesNothing)
{
    const QString u = u"user-u"_qs;
    putRecords({record(u, listedKey(), std::numeric_limits<qint64>::max())});
    const QByteArray before = file();
    EXPECT_TRUE(isUnavailable(sync(directory.see(u, listedKey(), NativeKeySource::list, std::nullopt))));
    EXPECT_EQ(file(), before);
}

TEST_F(KeyDirectory, OlderJudgements)
{
    const QString u = u"user-u"_qs;
    const NativeListedKey a = listedKey(1), b = listedKey(5);
    // Neither record has a rank, so order comes from version and first sighting: b leads with 5
    // against 1 and 2 against 1, which makes it the newest.
    putRecords({record(u, a, std::nullopt), record(u, b, std::nullopt, 2)});
    EXPECT_EQ(*sync(directory.isOlder(u, a.keyId, 1)), NativeOlderJudgement::older);
    EXPECT_EQ(*sync(directory.isOlder(u, b.keyId, 5)), NativeOlderJudgement::no);
    const NativeListedKey unknown = listedKey();
    // For a key not on record the version passed in is all there is to go by. Version 3 is below
    // the newest key's 5, so it may be older; version 5 is not below it, so the answer is no.
    EXPECT_EQ(*sync(directory.isOlder(u, unknown.keyId, 3)), NativeOlderJudgement::maybe);
    EXPECT_EQ(*sync(directory.isOlder(u, unknown.keyId, 5)), NativeOlderJudgement::no);
}

TEST(KeyDirectoryRegistry, OneDirectoryPerUserUntilItIsForgotten)
{
    QTemporaryDir dir;
    auto first = std::make_shared<NativeSharedFileStore>(dir.path() + u"/a"_qs);
    auto second = std::make_shared<NativeSharedFileStore>(dir.path() + u"/b"_qs);
    NativeKeyDirectories directories;
    const auto directory = directories.of(u"registry-user"_qs, first);
    // The registry looks up by user id alone: the store passed on a later call is ignored while a
    // directory for that user is held.
    EXPECT_EQ(directories.of(u"registry-user"_qs, second), directory);
    EXPECT_NE(directories.of(u"registry-other"_qs, second), directory);
    EXPECT_NE(NativeKeyDirectories().of(u"registry-user"_qs, first), directory) << "each registry its own";

    // Forgetting one user leaves the others in place, and the next request for the forgotten one
    // builds a new directory.
    directories.forget(u"registry-user"_qs);
    EXPECT_FALSE(directories.holds(u"registry-user"_qs));
    EXPECT_TRUE(directories.holds(u"registry-other"_qs));
    EXPECT_NE(directories.of(u"registry-user"_qs, first), directory) << "a sign-in after a sign-out starts afresh";
}

// Converting a double outside the range of qint64, or NaN, is undefined in C++, so such values are
// clamped to the nearest limit and NaN becomes 0.
TEST(KeyDirectoryRules, Milliseconds)
{
    EXPECT_EQ(NativeKeyDirectory::milliseconds(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(NativeKeyDirectory::milliseconds(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(NativeKeyDirectory::milliseconds(std::nan("")), 0);
}

TEST_F(KeyDirectory, ARecordWhoseIdDoesNotNameItsKeyGivesWayToASightingOfThatId)
{
    const QString u = u"user-u"_qs;
    const NativeListedKey first = listedKey(), real = listedKey(), other = listedKey();
    // Damaged on disk: the real key's id beside another key's bytes.
    NativeKnownKey damaged = record(u, real, 2);
    damaged.publicKey = other.publicKey;
    putRecords({record(u, first, 1), damaged});
    EXPECT_EQ(trusted(u, real.keyId), std::nullopt);

    // The sighting matches the damaged record by id but must store the sighted key's bytes, after
    // which the id opens again.
    ASSERT_TRUE(sync(directory.see(u, real, NativeKeySource::list, std::nullopt)));
    EXPECT_EQ(trusted(u, real.keyId), bytesOf(real));
    // A sound record of that id stays as it is.
    ASSERT_TRUE(sync(directory.see(u, real, NativeKeySource::list, std::nullopt)));
    EXPECT_EQ(trusted(u, real.keyId), bytesOf(real));
}
