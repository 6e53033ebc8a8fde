/*
 * Checks how a member key ring finds, opens, keeps and lends script keys. A fake service supplies
 * the current wrap, roles, membership and rotation history, while the file store and key directory
 * are real ones in temporary folders. A refresh takes the service's summary, decides whether its
 * sealer may be believed, opens the box and keeps it on disk for later rings. Results have two
 * layers: an error means the question could not be settled, while a success holding nothing means
 * that there is no key to use. Tests copy the fake service to vary one answer, and build a new
 * ring when nothing may be remembered in memory.
 */
#include "KeyringSupport.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared/store/NativeSharedFileStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString MemberKeyringDoc = u"quirewell-0b0e3a4c-5d2f-4c1e-9a77-1f0c2d3e4f50"_qs;

// Waits for the task and returns its result with every layer intact, so the caller decides whether
// to test for an error or dereference past it.
template<typename T> auto sync(T task)
{
    return waitForTask(std::move(task));
}

// Counts the trusted-key lookups a key ring makes.
class CountingLookup final : public NativeTrustedKeyLookup {
public:
    explicit CountingLookup(std::shared_ptr<NativeTrustedKeyLookup> inner)
        : m_inner(std::move(inner))
    {}
    // Counts when called, not when the returned task is awaited, and passes the answer through
    // unchanged.
    QCoro::Task<std::expected<std::optional<NativeMemberPublicKey>, NativeAnyError>> trustedKey(QString userId,
                                                                                                QString keyId) override
    {
        ++lookups;
        return m_inner->trustedKey(std::move(userId), std::move(keyId));
    }
    int lookups = 0;

private:
    std::shared_ptr<NativeTrustedKeyLookup> m_inner;
};

// Three writers: `me` opens boxes; `sam` and `xan` seal them and are trusted here.
class MemberKeyring : public testing::Test {
protected:
    // Being known to the directory, holding a role and being named in the membership record are
    // separate conditions. Both sealers meet all three here, so a test can take one away and see
    // its effect alone.
    void SetUp() override
    {
        for (const TestMember* member : {&sam, &xan})
            ASSERT_TRUE(
                sync(directory->see(member->userId, member->listed(), NativeKeySource::list, MemberKeyringDoc)));
        service->roles = {{sam.userId, NativeSharedRole::owner}, {xan.userId, NativeSharedRole::editor}};
        service->membership = std::optional(recordNaming({sam.userId, me.userId, xan.userId}));
    }

    // Each call makes a new ring over the same store, so a later ring finds the boxes an earlier
    // one kept but none of its opened keys.
    std::shared_ptr<NativeMemberKeyring> keyring(std::shared_ptr<FakeKeyService> on = {})
    {
        return fakeServiceKeyring(me, MemberKeyringDoc, store, lookup, on ? on : service);
    }
    // Tests edit and delete kept boxes directly, so this must match the store's layout: generation
    // 2 of the script is the file 2.json in the script's folder under Keys.
    QString keptFile(qint64 generation) const
    {
        return dir.path() + u"/Keys/"_qs + NativeSharedFileStore::folderName(MemberKeyringDoc) + u"/"_qs
            + QString::number(generation) + u".json"_qs;
    }
    NativeSharedKeptKeys kept() { return *sync(store->keys(MemberKeyringDoc)); }

    TestMember me = TestMember::make(u"user-me"_qs);
    TestMember sam = TestMember::make(u"user-sam"_qs);
    TestMember xan = TestMember::make(u"user-xan"_qs);
    QTemporaryDir dir;
    // Members are initialized in the order they are declared: the store needs the folder's path,
    // the directory needs the store, and the lookup needs the directory. Moving one above what it
    // uses would read an object not yet built.
    std::shared_ptr<NativeSharedFileStore> store = std::make_shared<NativeSharedFileStore>(dir.path());
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
    std::shared_ptr<CountingLookup> lookup = std::make_shared<CountingLookup>(directory);
    std::shared_ptr<FakeKeyService> service = std::make_shared<FakeKeyService>();
};

// Makes all three calls before the gate opens, so the later two arrive while the first is still
// waiting. Awaiting each in turn before making the next would never overlap them. The dereferences
// require every refresh to succeed.
QCoro::Task<QList<std::optional<NativeSharedDocumentKey>>> threeRefreshes(std::shared_ptr<NativeMemberKeyring> ring,
                                                                          std::shared_ptr<QPromise<void>> gate)
{
    auto a = ring->refresh();
    auto b = ring->refresh();
    auto c = ring->refresh();
    gate->finish();
    QList<std::optional<NativeSharedDocumentKey>> keys;
    keys << *co_await std::move(a);
    keys << *co_await std::move(b);
    keys << *co_await std::move(c);
    co_return keys;
}

} // namespace

TEST_F(MemberKeyring, OpensTheCurrentWrapKeepsItAndFallsBackToKeptBoxesOnlyWhenTheServiceCannotBeAsked)
{
    const E2EEKey k1 = freshScriptKey(), k2 = freshScriptKey();
    service->summary = wrapSummary(k1, sam, me, MemberKeyringDoc, 1);
    const auto ring = keyring();
    EXPECT_FALSE(ring->heldCurrent());
    EXPECT_TRUE(sameKey(*sync(ring->refresh()), k1));
    EXPECT_TRUE(sameKey(ring->heldCurrent(), k1));
    ASSERT_EQ(kept().boxes.size(), 1);
    // The kept box is the service's wrap text unchanged, still sealed, so reading it back later
    // needs the identity key again.
    EXPECT_EQ(kept().boxes[0].wrappedKey, *service->summary.wrappedKey);

    // Offline, a new ring opens the newest kept box first, though its sealer has since lost every role.
    ASSERT_TRUE(sync(store->saveKey(
        {MemberKeyringDoc, 2, *wrapSummary(k2, sam, me, MemberKeyringDoc, 2).wrappedKey, sam.userId, sam.keyId})));
    // The copy has its own roles and failure, so clearing them leaves the fixture's service as it
    // was for the later steps.
    auto offline = std::make_shared<FakeKeyService>(*service);
    offline->failure = NativeAnyError(NativeSharedSyncError::offline());
    offline->roles.clear();
    const auto reopened = keyring(offline);
    // Generation 2 exists only on disk, as the service's summary still names 1. Getting k2 shows
    // that the newest kept box was chosen.
    EXPECT_TRUE(sameKey(*sync(reopened->refresh()), k2));
    EXPECT_TRUE(sameKey(reopened->heldCurrent(), k2));
    EXPECT_TRUE(sameKey(*sync(reopened->forGeneration(1)), k1));

    // A refusal is an answer: the kept boxes do not stand in.
    auto refusing = std::make_shared<FakeKeyService>(*service);
    refusing->failure = NativeAnyError(NativeSharedSyncError::collaborationOff());
    // Boxes for generations 1 and 2 are both on disk at this point, so the error shows they were
    // passed over, not that they were absent.
    const auto refused = sync(keyring(refusing)->refresh());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().as<NativeSharedSyncError>()->kind(), NativeSharedSyncError::Kind::collaborationOff);

    // With nothing kept, the offline error comes back.
    QFile::remove(keptFile(1));
    QFile::remove(keptFile(2));
    // This has to be a new ring, because `reopened` still holds both keys in memory after the
    // files are gone.
    const auto nothing = sync(keyring(offline)->refresh());
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().as<NativeSharedSyncError>()->kind(), NativeSharedSyncError::Kind::offline);
}

TEST_F(MemberKeyring, CallersWhoArriveDuringARefreshShareIt)
{
    const E2EEKey k1 = freshScriptKey();
    service->summary = wrapSummary(k1, sam, me, MemberKeyringDoc, 1);
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    // The summary waits on this future, which holds the first refresh open until threeRefreshes
    // finishes the gate.
    service->gate = gate->future();
    const auto keys = sync(threeRefreshes(keyring(), gate));
    EXPECT_EQ(service->summaryCalls, 1);
    for (const auto& key : keys)
        EXPECT_TRUE(sameKey(key, k1));
}

TEST_F(MemberKeyring, TamperedBoxesNeverOpenAndFinalFailuresAreMarkedAndReportedOnce)
{
    const E2EEKey key = freshScriptKey();
    const TestMember samBefore = TestMember::make(sam.userId); // an earlier key of sam's, still trusted
    const QByteArray good = boxBytes(key, sam, me, MemberKeyringDoc, 1);
    QByteArray flipped = good;
    flipped[120] = char(flipped[120] ^ 0x01);
    // The letter a followed by a combining acute accent: it looks the same as the single composed
    // letter but is a different string.
    const QString decomposed = u"user-sa\u0301m"_qs;

    struct Case {
        const char* name;
        NativeSharedKeySummary summary;
        // True when no later attempt could open this same box, so the ring marks it unopenable and
        // reports it; false when it must do neither.
        bool final;
    };
    // The box is tied to its document, generation and sealer key as well as its bytes. The second,
    // third and fourth cases therefore use undamaged boxes and change only what they are presented
    // as. The 159-byte case is one byte short, and the plus sign is outside the base64url
    // alphabet.
    const Case cases[] = {
        {"flipped byte", {1, E2EEBytes::base64URL(flipped), sam.userId, sam.keyId}, true},
        {"another document",
         {1, E2EEBytes::base64URL(boxBytes(key, sam, me, u"quirewell-other"_qs, 1)), sam.userId, sam.keyId},
         true},
        {"another generation",
         {1, E2EEBytes::base64URL(boxBytes(key, sam, me, MemberKeyringDoc, 2)), sam.userId, sam.keyId},
         true},
        {"another sealer key id", {1, E2EEBytes::base64URL(good), sam.userId, samBefore.keyId}, true},
        {"159 bytes", {1, E2EEBytes::base64URL(good.left(159)), sam.userId, sam.keyId}, true},
        {"not base64url", {1, E2EEBytes::base64URL(good) + u"+"_qs, sam.userId, sam.keyId}, true},
        {"decomposed sealer id", {1, E2EEBytes::base64URL(good), decomposed, sam.keyId}, false},
    };
    // sam's earlier key was seen first; the current one replaced it and both stay trusted.
    QTemporaryDir otherDir;
    auto otherStore = std::make_shared<NativeSharedFileStore>(otherDir.path());
    auto otherDirectory = std::make_shared<NativeKeyDirectory>(otherStore);
    // Knowing the earlier key lets the wrong key id pass the lookup, so that case fails in opening
    // the box and not for want of a key.
    ASSERT_TRUE(sync(otherDirectory->see(sam.userId, samBefore.listed(), NativeKeySource::list, MemberKeyringDoc)));
    ASSERT_TRUE(sync(otherDirectory->see(sam.userId, sam.listed(), NativeKeySource::list, MemberKeyringDoc)));
    // The composed spelling is known with sam's real key, so the last case would open if the ring
    // normalized the sealer id before looking it up.
    ASSERT_TRUE(sync(otherDirectory->see(decomposed.normalized(QString::NormalizationForm_C), sam.listed(),
                                         NativeKeySource::list, MemberKeyringDoc)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto on = std::make_shared<FakeKeyService>(*service);
        on->summary = c.summary;
        const auto ring = fakeServiceKeyring(me, MemberKeyringDoc, otherStore, otherDirectory, on);
        // The second round meets the same summary again and must give the same answer without
        // sending a second report.
        for (int round = 0; round < 2; ++round) {
            const auto answer = sync(ring->refresh());
            ASSERT_TRUE(answer);
            EXPECT_FALSE(*answer);
            EXPECT_FALSE(ring->heldCurrent());
            // A wrap that failed on arrival was never kept, so the generation counts as not held.
            // The unopenable answer is for a box found on disk.
            EXPECT_EQ(sync(ring->heldKey(1)), NativeHeldKey::notHeld());
        }
        EXPECT_EQ(on->reports, c.final ? QStringList{*c.summary.wrappedKey} : QStringList());
        EXPECT_EQ(ring->withState([](const auto& state) { return state.unopenable.size(); }), c.final ? 1 : 0);
        // All cases share this store, so one box kept by mistake would also carry over into the
        // cases after it.
        EXPECT_FALSE(sync(otherStore->keys(MemberKeyringDoc))->holdsAny);
        // With no current key the callback must not run at all; the call succeeds with an empty
        // result.
        EXPECT_FALSE(*sync(ring->withCurrentKeyBytes<int>([](QByteArrayView, qint64) -> NativeSharedKeyring::Task<int> {
            ADD_FAILURE() << "no key to lend";
            co_return 0;
        })));
    }
}

// An offline failure leaves the report owed, so two refreshes send two. A refusal counts as the
// service's answer: the third report is refused and the fourth refresh sends nothing, which leaves
// the count at 3.
TEST_F(MemberKeyring, AReportIsSentAgainUntilTheServiceTakesIt)
{
    const E2EEKey key = freshScriptKey();
    QByteArray broken = boxBytes(key, sam, me, MemberKeyringDoc, 1);
    broken[100] = char(broken[100] ^ 0x01);
    service->summary = {1, E2EEBytes::base64URL(broken), sam.userId, sam.keyId};
    service->reportFailure = NativeAnyError(NativeSharedSyncError::offline());
    const auto ring = keyring();
    // Only the absence of an error is checked: the broken wrap yields no key, yet the refresh
    // itself succeeds.
    ASSERT_TRUE(sync(ring->refresh()));
    ASSERT_TRUE(sync(ring->refresh()));
    EXPECT_EQ(service->reports.size(), 2);
    service->reportFailure =
        NativeAnyError(NativeSharedSyncError::refused(NativeCollaborationCode::lastKeyHolder, u"Keep it."_qs));
    ASSERT_TRUE(sync(ring->refresh()));
    ASSERT_TRUE(sync(ring->refresh()));
    EXPECT_EQ(service->reports.size(), 3);
}

TEST_F(MemberKeyring, AKeptBoxEditedOnDiskDoesNotOpen)
{
    const E2EEKey k1 = freshScriptKey();
    service->summary = wrapSummary(k1, sam, me, MemberKeyringDoc, 1);
    ASSERT_TRUE(sync(keyring()->refresh()));

    QFile file(keptFile(1));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const QByteArray box = service->summary.wrappedKey->toLatin1();
    QByteArray edited = box;
    // Swapping in A or B always changes the character and stays within the base64url alphabet, so
    // the text still decodes and it is the box itself that fails to open.
    edited[150] = edited[150] == 'A' ? 'B' : 'A';
    text.replace(box, edited);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    auto offline = std::make_shared<FakeKeyService>(*service);
    offline->failure = NativeAnyError(NativeSharedSyncError::offline());
    const auto ring = keyring(offline);
    // Here the result is an error, not an empty success: the service cannot be reached and the one
    // kept box gives no key to use instead.
    EXPECT_FALSE(sync(ring->refresh()));
    EXPECT_EQ(sync(ring->heldKey(1)), NativeHeldKey::unopenable());
    EXPECT_TRUE(offline->reports.isEmpty()); // only the service's current wrap is reported

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{not json");
    file.close();
    // A file that cannot be parsed still shows that something was kept for generation 1, so it is
    // unopenable. Generation 2 has no file and is simply not held.
    EXPECT_EQ(sync(keyring(offline)->heldKey(1)), NativeHeldKey::unopenable());
    EXPECT_EQ(sync(keyring(offline)->heldKey(2)), NativeHeldKey::notHeld());
}

// Each case starts with nothing held and varies who sealed the box and what is known of the
// membership. Knowing that no record exists refuses another member's box, while being unable to
// tell lets a first key through.
TEST_F(MemberKeyring, WhoMaySealTheFirstKey)
{
    const E2EEKey key = freshScriptKey();
    const NativeSharedMembership withoutXan = recordNaming({sam.userId, me.userId});
    struct Case {
        const char* name;
        NativeSharedKeySummary summary;
        // Three answers fit in here: an empty outer optional for cannot tell, an empty inner one
        // for no record, and a record.
        std::optional<std::optional<NativeSharedMembership>> membership;
        bool opens;
        // A box under the user's own id is checked against the ring's own identity, so it needs no
        // lookup even when its key id is wrong.
        int lookups;
    };
    NativeSharedKeySummary ownOtherKey = wrapSummary(key, me, me, MemberKeyringDoc, 1);
    ownOtherKey.wrappedByKeyId = sam.keyId;
    NativeSharedKeySummary fromStranger = wrapSummary(key, xan, me, MemberKeyringDoc, 1);
    // The box is really xan's and undamaged; only the sealer named for it changes, so the refusal
    // comes from the failed lookup.
    fromStranger.wrappedBy = u"user-nobody"_qs; // trusted nowhere
    const Case cases[] = {
        {"my own box", wrapSummary(key, me, me, MemberKeyringDoc, 1), std::optional<NativeSharedMembership>(), true, 0},
        {"my own box under another key id", ownOtherKey, std::optional<NativeSharedMembership>(), false, 0},
        {"a sealer the record names", wrapSummary(key, xan, me, MemberKeyringDoc, 1),
         std::optional(recordNaming({xan.userId})), true, 1},
        {"a record without the sealer", wrapSummary(key, xan, me, MemberKeyringDoc, 1), std::optional(withoutXan),
         false, 1},
        {"no record, generation 1", wrapSummary(key, xan, me, MemberKeyringDoc, 1),
         std::optional<NativeSharedMembership>(), false, 1},
        {"cannot tell, nothing held yet", wrapSummary(key, xan, me, MemberKeyringDoc, 1), std::nullopt, true, 1},
        {"a sealer never trusted", fromStranger, std::optional<NativeSharedMembership>(), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps a key accepted in one from counting as already held in
        // the next.
        QTemporaryDir own;
        auto on = std::make_shared<FakeKeyService>(*service);
        on->summary = c.summary;
        on->membership = c.membership;
        // The lookup is shared by every case, so its count has to start again from zero.
        lookup->lookups = 0;
        const auto ring =
            fakeServiceKeyring(me, MemberKeyringDoc, std::make_shared<NativeSharedFileStore>(own.path()), lookup, on);
        EXPECT_EQ(sameKey(*sync(ring->refresh()), key), c.opens);
        EXPECT_EQ(lookup->lookups, c.lookups);
        EXPECT_EQ(on->rotationCalls, 0);
        // Turning down a sealer is not a broken box, so the service is not told to drop the wrap.
        EXPECT_TRUE(on->reports.isEmpty());
    }

    // A trusted sealer without a role seals nothing.
    service->summary = wrapSummary(key, xan, me, MemberKeyringDoc, 1);
    // The fixture's record still names xan and the directory still knows the key, so the missing
    // role alone decides this.
    service->roles.remove(xan.userId);
    EXPECT_FALSE(*sync(keyring()->refresh()));
}

// Each note is sealed under the key of the generation before it. The held k3 opens note 4, which
// names sam; sam's past wrap then gives k4, and k4 opens note 5. Only if that note names xan is
// xan's wrap of generation 5 accepted.
TEST_F(MemberKeyring, RotationNotesCarryTrustFromTheNewestHeldGeneration)
{
    // Held: generation 3 (kept). Rotations 3 -> 4 -> 5 by sam; the service's wrap of 5 comes from xan, whom
    // no membership record names (the script holds none).
    const E2EEKey k3 = freshScriptKey(), k4 = freshScriptKey(), k5 = freshScriptKey();
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "note names xan" : "note leaves xan out");
        QTemporaryDir own;
        auto ownStore = std::make_shared<NativeSharedFileStore>(own.path());
        ASSERT_TRUE(sync(ownStore->saveKey(
            {MemberKeyringDoc, 3, *wrapSummary(k3, sam, me, MemberKeyringDoc, 3).wrappedKey, sam.userId, sam.keyId})));
        auto on = std::make_shared<FakeKeyService>(*service);
        // The empty inner optional says that there is no record, which leaves the rotation notes
        // as the only way to accept xan.
        on->membership = std::optional<NativeSharedMembership>();
        on->summary = wrapSummary(k5, xan, me, MemberKeyringDoc, 5);
        QStringList fifth{me.userId, sam.userId};
        if (named)
            fifth << xan.userId;
        on->history.notes = {
            {4, sam.userId, rotationNote(k3, sam.userId, MemberKeyringDoc, 4, {me.userId, sam.userId})},
            {5, sam.userId, rotationNote(k4, sam.userId, MemberKeyringDoc, 5, fifth)}};
        const NativeSharedKeySummary fourth = wrapSummary(k4, sam, me, MemberKeyringDoc, 4);
        // The summary carries only the wrap of generation 5, so k4 has to come from the history
        // before note 5 can be read.
        on->history.wraps = {{4, *fourth.wrappedKey, sam.userId, sam.keyId}};

        const auto ring = fakeServiceKeyring(me, MemberKeyringDoc, ownStore, lookup, on);
        EXPECT_EQ(sameKey(*sync(ring->refresh()), k5), named);
        EXPECT_EQ(on->rotationCalls, 1);
        // Following the chain opened and kept the past wrap of 4.
        EXPECT_TRUE(sameKey(ring->opened(4), k4));
        const auto keptNow = *sync(ownStore->keys(MemberKeyringDoc));
        EXPECT_TRUE(std::any_of(keptNow.boxes.cbegin(), keptNow.boxes.cend(),
                                [](const NativeSharedSealedKey& box) { return box.generation == 4; }));
    }

    // A missing or unreadable note in the chain ends it.
    QTemporaryDir own;
    auto ownStore = std::make_shared<NativeSharedFileStore>(own.path());
    ASSERT_TRUE(sync(ownStore->saveKey(
        {MemberKeyringDoc, 4, *wrapSummary(k4, sam, me, MemberKeyringDoc, 4).wrappedKey, sam.userId, sam.keyId})));
    auto on = std::make_shared<FakeKeyService>(*service);
    on->membership = std::optional<NativeSharedMembership>();
    on->summary = wrapSummary(k5, xan, me, MemberKeyringDoc, 5);
    on->history.notes = {
        {5, sam.userId, rotationNote(k3, sam.userId, MemberKeyringDoc, 5, {xan.userId})}}; // sealed under 3
    // The ring holds k4, but the note was sealed under k3, so it cannot be read and xan's wrap is
    // refused even though the note names xan.
    EXPECT_FALSE(*sync(fakeServiceKeyring(me, MemberKeyringDoc, ownStore, lookup, on)->refresh()));
}

TEST_F(MemberKeyring, LendsTheCurrentKeyOnlyWhileTheIdentityIsHeld)
{
    const E2EEKey k1 = freshScriptKey(), k2 = freshScriptKey();
    service->summary = wrapSummary(k1, sam, me, MemberKeyringDoc, 1);
    const auto ring = keyring();
    ASSERT_TRUE(*sync(ring->refresh()));
    struct Lent {
        QByteArray bytes;
        qint64 generation = 0;
    };
    const auto lent = sync(
        ring->withCurrentKeyBytes<Lent>([](QByteArrayView bytes, qint64 generation) -> NativeSharedKeyring::Task<Lent> {
            // Copies the bytes out, because the view belongs to the lender and need not stay valid
            // once the callback has finished.
            co_return Lent{bytes.toByteArray(), generation};
        }));
    // The first test rules out an error and the second an empty result, which would mean that no
    // key was lent.
    ASSERT_TRUE(lent && *lent);
    EXPECT_EQ((*lent)->bytes, k1.raw()); // the id, then the key
    EXPECT_EQ((*lent)->generation, 1);

    // Without the identity, a new generation cannot open, while generation 1 stays at hand.
    ring->letGoOfIdentity();
    service->summary = wrapSummary(k2, sam, me, MemberKeyringDoc, 2);
    // The refresh succeeds and learns that generation 2 is current, but its box needs the
    // identity's private key. From then on there is no current key to lend, even though k1 is
    // still in memory.
    EXPECT_FALSE(*sync(ring->refresh()));
    EXPECT_FALSE(ring->heldCurrent());
    EXPECT_TRUE(sameKey(*sync(ring->forGeneration(1)), k1));
    EXPECT_FALSE(*sync(
        ring->withCurrentKeyBytes<int>([](QByteArrayView, qint64) -> NativeSharedKeyring::Task<int> { co_return 1; })));

    ring->signOut();
    // Signing out drops the opened keys as well, unlike letting go of the identity, which left
    // generation 1 available.
    EXPECT_FALSE(ring->opened(1));
}

TEST_F(MemberKeyring, ConfirmReplacesAHeldKeyWhenTheServiceListsAnotherBox)
{
    const E2EEKey first = freshScriptKey(), second = freshScriptKey();
    service->summary = wrapSummary(first, sam, me, MemberKeyringDoc, 1);
    const auto ring = keyring();
    ASSERT_TRUE(*sync(ring->refresh()));
    EXPECT_TRUE(sameKey(*sync(ring->confirm(1)), first));
    service->summary = wrapSummary(second, sam, me, MemberKeyringDoc, 1);
    // The generation number is unchanged, so comparing numbers alone would keep the stale key. The
    // ring has to notice that the service's box differs from the one it opened.
    EXPECT_TRUE(sameKey(*sync(ring->confirm(1)), second));
    EXPECT_TRUE(sameKey(ring->heldCurrent(), second));
    // The new box takes the place of the old one on disk, so a later offline start would open the
    // second key.
    EXPECT_EQ(kept().boxes.first().wrappedKey, *service->summary.wrappedKey);
    // The service lists generation 1, so there is nothing to confirm generation 2 against.
    EXPECT_FALSE(*sync(ring->confirm(2)));
}

TEST_F(MemberKeyring, GenerationsOutsideTheRangeHoldNoKey)
{
    // Zero, a negative number and 2 to the power of 53 are each turned away without an error.
    for (const qint64 generation : {qint64(0), qint64(-1), qint64(9'007'199'254'740'992)}) {
        SCOPED_TRACE(generation);
        service->summary = wrapSummary(freshScriptKey(), sam, me, MemberKeyringDoc, 1);
        // Only the number in the summary changes; the box is a sound one for generation 1, so the
        // refusal comes from the range.
        service->summary.generation = generation;
        const auto ring = keyring();
        EXPECT_FALSE(*sync(ring->refresh()));
        EXPECT_FALSE(*sync(ring->confirm(generation)));
        EXPECT_FALSE(*sync(ring->forGeneration(generation)));
        EXPECT_EQ(sync(ring->heldKey(generation)), NativeHeldKey::notHeld());
    }
}

TEST_F(MemberKeyring, AnOlderGenerationWithNothingHeldAsksNobody)
{
    service->summary = wrapSummary(freshScriptKey(), sam, me, MemberKeyringDoc, 3);
    const auto ring = keyring();
    ASSERT_TRUE(*sync(ring->refresh()));
    EXPECT_EQ(service->summaryCalls, 1);
    // The ring knows that 3 is current, and the service's summary carries only the current wrap,
    // so asking again could not produce generation 2.
    EXPECT_FALSE(*sync(ring->forGeneration(2)));
    EXPECT_EQ(service->summaryCalls, 1);
    // A number above the known one may mean a rotation the ring has not heard of, so it asks once
    // more. The service still answers 3, so no key comes back.
    EXPECT_FALSE(*sync(ring->forGeneration(4)));
    EXPECT_EQ(service->summaryCalls, 2);
}

// The row already at hand saves one request but may go stale, so it is used for a single answer.
// Generation 3 comes from that row with no fetch, and generation 4 from the first fetch.
TEST(KeySummaries, TheFirstRowAnswersOnceAndEveryLaterCallFetches)
{
    NativeSharedLibraryRow row;
    row.id = MemberKeyringDoc;
    row.generation = 3;
    auto fetches = std::make_shared<int>(0);
    auto fetched = std::make_shared<NativeSharedLibraryRow>(row);
    fetched->generation = 4;
    fetched->wrappedKey = u"box"_qs;
    const auto fetch = [fetches, fetched]() -> NativeSharedKeyring::Task<NativeSharedLibraryRow> {
        ++*fetches;
        // The inner coroutine takes the row as a parameter, so its frame owns a copy. It captures
        // nothing, which matters because the lambda object is gone as soon as the call returns.
        return [](NativeSharedLibraryRow answer) -> NativeSharedKeyring::Task<NativeSharedLibraryRow> {
            co_return answer;
        }(*fetched);
    };
    const auto source = NativeMemberKeyring::summaries(row, MemberKeyringDoc, fetch);
    EXPECT_EQ(*sync(source()), (NativeSharedKeySummary{3, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(*fetches, 0);
    EXPECT_EQ(sync(source())->generation, 4);
    EXPECT_EQ(*fetches, 1);

    NativeSharedLibraryRow other = row;
    other.id = u"quirewell-other"_qs;
    // The first row is for another script, so the source gives an error in place of passing on
    // that script's generation and wrap.
    const auto foreign = sync(NativeMemberKeyring::summaries(other, MemberKeyringDoc, fetch)());
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().as<NativeSharedSyncError>()->kind(), NativeSharedSyncError::Kind::invalidResponse);
}

TEST(DocumentKeys, EqualOnlyWithEqualBytesGenerationAndId)
{
    const E2EEKey key = freshScriptKey();
    QByteArray raw = key.raw();
    const NativeSharedDocumentKey a{1, key, key.id()};
    // The raw form is the 16-byte id followed by the 32-byte key, so index 47 is the last key
    // byte. Changing it leaves the id equal and makes the key bytes the only difference.
    raw[47] = char(raw[47] ^ 1);
    const E2EEKey lastByte = *E2EEKey::fromRaw(raw);
    EXPECT_EQ(a, (NativeSharedDocumentKey{1, key, key.id()}));
    EXPECT_NE(a, (NativeSharedDocumentKey{1, lastByte, key.id()}));
    EXPECT_NE(a, (NativeSharedDocumentKey{2, key, key.id()}));
    // The key is the same but the id given beside it is not, so equality has to compare the stored
    // id as well.
    EXPECT_NE(a, (NativeSharedDocumentKey{1, key, QByteArray(16, 'x')}));
    EXPECT_EQ(NativeHeldKey::of(a), NativeHeldKey::of(NativeSharedDocumentKey{1, key, key.id()}));
    EXPECT_NE(NativeHeldKey::of(a), NativeHeldKey::unopenable());
    EXPECT_EQ(NativeHeldKey::unopenable(), NativeHeldKey::unopenable());
}

// Operations under way must keep the ring alive by themselves. The gate holds both of them open
// while the only outside owner lets go.
TEST_F(MemberKeyring, AnOwnerLettingGoMidOperationEndsNothing)
{
    const E2EEKey k1 = freshScriptKey();
    service->summary = wrapSummary(k1, sam, me, MemberKeyringDoc, 1);
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    service->gate = gate->future();
    auto ring = keyring();
    std::weak_ptr<NativeMemberKeyring> watched = ring;
    auto opening = ring->forGeneration(1);
    auto refreshing = ring->refresh();
    // The reset must come before the gate opens; otherwise the operations could finish while the
    // ring still had its owner, and nothing would be shown.
    ring.reset();
    gate->finish();
    EXPECT_TRUE(sameKey(*sync(std::move(opening)), k1));
    EXPECT_TRUE(sameKey(*sync(std::move(refreshing)), k1));
    // Once both are done nothing may still own the ring, so a reference cycle through its own
    // tasks would show up here.
    EXPECT_TRUE(watched.expired());
}
