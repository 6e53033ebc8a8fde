/*
 * Runs the preparation of a key rotation with real crypto, an in-memory store and callbacks that
 * answer from the fixture's fields. A test changes those fields, calls prepare, and examines what
 * comes back: the new key, its wraps, the members held back, and the sealed note and metadata. The
 * results are then opened with the readers' keys to show who can read what. A preparation can end
 * in three ways: a rotation, no rotation without an error, or an error.
 */
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeKeyRotation.h"

#include "WrapWriters.h"

#include "crypto/E2EEKey.h"
#include "crypto/E2EEMemberKey.h"
#include "service/NativePendingWraps.h"
#include "service/NativeSharedSyncError.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Preparation = std::expected<std::optional<NativePreparedRotation>, NativeAnyError>;

template<typename T> T keyRotationWait(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

NativeSharedMembership::Entry keyRotationEntry(const QString& role, const QString& by)
{
    return {NativeSharedMembership::RoleWord::fromText(role), by, std::nullopt};
}

// Ada rotates. Ben is trusted on first sight, Cy lists a key older than one seen later, Dee lists no key,
// and eve@example.com is invited and has not joined.
class KeyRotationTest : public ::testing::Test {
public:
    // The second sighting gives Cy a newer key than the one the service still lists, so his listed
    // key counts as older. Ben is deliberately not sighted here: the preparation is the first to
    // meet his key.
    void SetUp() override
    {
        ASSERT_TRUE(keyRotationWait(directory->see(cy.userId, cy.listed(), NativeKeySource::list, docId)));
        ASSERT_TRUE(keyRotationWait(directory->see(cy.userId, cyLater.listed(), NativeKeySource::list, docId)));
        record.members = {{ada.userId, keyRotationEntry(u"owner"_s, ada.userId)},
                          {ben.userId, keyRotationEntry(u"editor"_s, ada.userId)},
                          {cy.userId, keyRotationEntry(u"editor"_s, ada.userId)},
                          {dee.userId, keyRotationEntry(u"editor"_s, ada.userId)}};
        listed = {ada.joined(), ben.joined(), cy.joined(), dee.joined(false),
                  NativeSharedMember{NativePendingInvite{u"eve@example.com"_s}}};
    }

    // The callbacks read the fixture when they are called, so what a test sets before prepare is
    // what they answer.
    NativeKeyRotation::Script script()
    {
        NativeKeyRotation::Script s;
        s.membership = [this]() -> QCoro::Task<NativeKeyRotation::Result<std::optional<NativeSharedMembership>>> {
            co_return readable ? std::optional(record) : std::nullopt;
        };
        s.meta = [this]() -> QCoro::Task<NativeKeyRotation::Result<std::optional<SharedMeta>>> {
            co_return NativeKeyRotation::Result<std::optional<SharedMeta>>(meta); // a copy: GCC 12 moves a named member
        };
        return s;
    }

    // The current key always has the same bytes; just its generation varies. The defaults rotate
    // from 1 to 2.
    Preparation prepare(qint64 generation = 2, qint64 currentGeneration = 1)
    {
        auto step = NativeKeyRotation::preparing(
            script(), docId, ada.userId, ada.identity, directory,
            [this]() -> QCoro::Task<NativeKeyRotation::Result<QList<NativeSharedMember>>> {
                co_return QList<NativeSharedMember>(listed);
            },
            store,
            [this] {
                // QByteArray copies share one buffer, so answered sees a wipe done in place on the
                // returned bytes. A wipe that detached first would leave the random key visible
                // here.
                answered = keyMaker();
                return answered;
            });
        return keyRotationWait(step(generation, NativeSharedDocumentKey{currentGeneration, *current, current->id()}));
    }

    const QString docId = u"doc-7"_s;
    WrapWriter ada = WrapWriter::make(u"ada"_s, u"ada@example.com"_s);
    WrapWriter ben = WrapWriter::make(u"ben"_s, u"ben@example.com"_s);
    // Two keys of one user: the service lists version 1 while the directory has also seen version
    // 2.
    WrapWriter cy = WrapWriter::make(u"cy"_s, u"cy@example.com"_s, 1);
    WrapWriter cyLater = WrapWriter::make(u"cy"_s, u"cy@example.com"_s, 2);
    WrapWriter dee = WrapWriter::make(u"dee"_s, u"dee@example.com"_s);
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
    std::optional<E2EEKey> current = E2EEKey::fromRaw(E2EERandom::bytes(48));
    NativeSharedMembership record;
    QList<NativeSharedMember> listed;
    bool readable = true;
    NativeKeyRotation::Result<std::optional<SharedMeta>> meta = std::optional(SharedMeta{u"Night Train"_s, 1, 0});
    std::function<QByteArray()> keyMaker = [] { return E2EERandom::bytes(48); };
    QByteArray answered;
};

TEST_F(KeyRotationTest, WrapsTheRotatingWriterAndTrustedMembersAndListsTheHeldOnes)
{
    const auto prepared = prepare();

    ASSERT_TRUE(prepared) << "the preparation failed";
    ASSERT_TRUE(*prepared) << "no rotation was prepared";
    const NativePreparedRotation& rotation = **prepared;
    QStringList wrapped;
    for (const NativeWrapUpload& wrap : rotation.wraps) {
        wrapped.append(wrap.userId);
        // The box travels as unpadded base64url, in which 214 characters carry 160 bytes.
        EXPECT_EQ(wrap.wrappedKey.size(), 214);
    }
    EXPECT_EQ(wrapped, QStringList({u"ada"_s, u"ben"_s}));
    // Cy is held back because his listed key is older. Dee, who has no key, and the invited Eve
    // appear in neither list.
    EXPECT_EQ(rotation.pending, QStringList({u"cy"_s}));
    EXPECT_EQ(rotation.wraps[0].identityKeyId, E2EEBytes::base64URL(ada.identity->keyId()));
    EXPECT_EQ(rotation.wraps[0].identityKeyId.size(), 22);
    EXPECT_EQ(rotation.key.generation, 2);
    EXPECT_EQ(rotation.key.keyId, rotation.key.key.id());
}

// What the rotation seals opens only as intended: Ben's box with Ben's key, the note under the old key
// naming the recorded members, the meta under the new key.
TEST_F(KeyRotationTest, WhatItSealsOpensForItsReaders)
{
    // Neither entry may reach the rotation note: one has a role that is not recognised, the other
    // a user id that is not in Unicode form C.
    record.members.insert(u"bad-role"_s, keyRotationEntry(u"admin"_s, ada.userId));
    record.members.insert(u"e\u0301"_s, keyRotationEntry(u"editor"_s, ada.userId));

    const auto prepared = prepare(5, 4);

    ASSERT_TRUE(prepared && *prepared);
    const NativePreparedRotation& rotation = **prepared;
    const auto benBox = E2EEBytes::data(rotation.wraps[1].wrappedKey);
    const auto opened = E2EEMemberKey::open(*benBox, ben.identity->privateKey(), ada.identity->publicKey(), ada.userId,
                                            ben.userId, docId, 5);
    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    EXPECT_EQ(opened->raw(), rotation.key.key.raw());
    // The box is bound to its generation: the same keys and ids that open it as 5 must fail as 4.
    EXPECT_FALSE(E2EEMemberKey::open(*benBox, ben.identity->privateKey(), ada.identity->publicKey(), ada.userId,
                                     ben.userId, docId, 4));
    // The note is sealed under the outgoing key and its generation 4, so whoever still holds just
    // that key can open it and learn of generation 5.
    const auto note =
        SharedEnvelopes::openRotationNote(*E2EEBytes::data(rotation.noteCt), *current, ada.userId, docId, 4);
    ASSERT_TRUE(note) << note.error().message.toStdString();
    EXPECT_EQ(note->generation, 5);
    // Sorted because the order of names is not part of the check. Cy and Dee are named although
    // they received no box: the note follows the membership record, not the wraps.
    QStringList named = note->members;
    named.sort();
    EXPECT_EQ(named, QStringList({u"ada"_s, u"ben"_s, u"cy"_s, u"dee"_s}));
    // The metadata is sealed on demand: metaCt is a call that returns a task, not a finished
    // value.
    const auto sealedMeta = keyRotationWait(rotation.metaCt());
    ASSERT_TRUE(sealedMeta);
    const auto openedMeta =
        SharedEnvelopes::openMeta(*E2EEBytes::data(*sealedMeta), rotation.key.key, ada.userId, docId, 5);
    ASSERT_TRUE(openedMeta);
    EXPECT_EQ(*openedMeta, (SharedMeta{u"Night Train"_s, 1, 0}));
}

// Nothing changes between the two calls, so the differences come from fresh randomness. Index 1 is
// Ben's box.
TEST_F(KeyRotationTest, TwoPreparationsMakeDifferentKeysAndBoxes)
{
    const auto first = prepare();
    const auto second = prepare();

    ASSERT_TRUE(first && *first && second && *second);
    EXPECT_NE((*first)->key.key.raw(), (*second)->key.key.raw());
    EXPECT_NE((*first)->wraps[1].wrappedKey, (*second)->wraps[1].wrappedKey);
}

TEST_F(KeyRotationTest, RefusalsAndQuietEnds)
{
    const QString keySize = u"A shared script's key is 48 bytes, id and key."_s;
    const QString wholeGeneration = u"A shared script's key generation is a whole number, one or more."_s;
    struct Case {
        const char* name;
        std::function<void(KeyRotationTest&)> arrange;
        qint64 currentGeneration;
        // A message means that the preparation must fail with exactly this text; none means that
        // it must succeed with an empty result.
        std::optional<QString> message; // none: answers no rotation, without an error
    };
    const std::vector<Case> cases{
        {"47-byte key", [](KeyRotationTest& t) { t.keyMaker = [] { return E2EERandom::bytes(47); }; }, 1, keySize},
        {"49-byte key", [](KeyRotationTest& t) { t.keyMaker = [] { return E2EERandom::bytes(49); }; }, 1, keySize},
        {"current generation 0", [](KeyRotationTest&) {}, 0, wholeGeneration},
        {"not readable", [](KeyRotationTest& t) { t.readable = false; }, 1, std::nullopt},
        {"no meta", [](KeyRotationTest& t) { t.meta = std::optional<SharedMeta>(); }, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRotationTest& t = *this;
        // The cases share one fixture, so what an earlier one changed is put back before the next
        // is arranged.
        readable = true;
        meta = std::optional(SharedMeta{u"Night Train"_s, 1, 0});
        keyMaker = [] { return E2EERandom::bytes(48); };
        c.arrange(t);

        // For a current generation of 0 the sum would be 1; raising it to 2 keeps the target
        // generation valid, so the refusal can be laid to the current one.
        const auto prepared = prepare(std::max<qint64>(c.currentGeneration + 1, 2), c.currentGeneration);

        if (c.message) {
            ASSERT_FALSE(prepared);
            const E2EEError* error = prepared.error().as<E2EEError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message, *c.message);
            // The zeros are counted from answered itself, so the comparison fits keys of 47 and 49
            // bytes alike.
            EXPECT_EQ(answered, QByteArray(answered.size(), '\0')) << "the key maker's bytes are zeroed";
        } else {
            ASSERT_TRUE(prepared);
            EXPECT_FALSE(*prepared);
        }
    }
}

} // namespace
