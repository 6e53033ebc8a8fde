/*
 * Seals a saved Automerge document in an envelope, puts it in a local record and reads the
 * membership back, which must succeed for the intact record and give nothing for the damaged ones.
 * Each bad case departs from the good one in a single respect, so a wrong result points at one
 * check. The expected value is read straight from the same document, so the good case compares
 * whole memberships and not just their presence.
 */
#include "SharedModelTestSupport.h"

#include "support/TestKeyring.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "shared/members/NativeStoredMembership.h"
#include "shared/model/NativeSharedMembershipMap.h"

namespace {

class StoredMembershipTest : public SharedModelFixture {
protected:
    static QByteArray seal(const QByteArray& plain, const QString& author = u"user-1"_qs, qint64 generation = 1,
                           E2EEEnvelopeKind kind = E2EEEnvelopeKind::sharedSnapshot, bool padded = true)
    {
        const E2EEContext context{kind, author, u"doc-1"_qs, generation, std::nullopt, std::nullopt};
        return *E2EEEnvelope::seal(plain, TestKeyring::key(generation).key, context, false, padded);
    }
    static NativeSharedLocalRecord stored(const QString& snapshotCt, qint64 generation = 1)
    {
        NativeSharedLocalRecord record;
        record.documentId = u"doc-1"_qs;
        record.generation = generation;
        record.snapshotCt = snapshotCt;
        return record;
    }
};

// The stored snapshot gives its record only when every check of a shared script's envelope passes.
TEST_F(StoredMembershipTest, EveryEnvelopeCheckMustPass)
{
    AutomergeDocument doc = shared({});
    const QByteArray saved = take(doc.save());
    const auto expected = take(NativeSharedScriptModel::membership(doc));
    // An empty expectation would equal the refused cases, and the good case would then pass
    // without proving anything.
    ASSERT_TRUE(expected);
    QByteArray flipped = seal(saved);
    // Flipping one bit keeps the length and the base64url form valid, so only the opening of the
    // envelope can refuse it.
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 1);
    AutomergeDocument bare = take(AutomergeDocument::create(host));
    // The key exists but holds the number 7, so the envelope opens and there is still no
    // membership to return.
    ASSERT_TRUE(bare.put(AutomergeObjectId::root(), u"membership"_qs, qint64(7)).has_value());

    struct Case {
        const char* name;
        NativeSharedLocalRecord record;
        bool reads;
    };
    const QList<Case> cases{
        {"a good snapshot", stored(E2EEBytes::base64URL(seal(saved))), true},
        {"not base64url", stored(u"*not base64url*"_qs), false},
        {"another generation than the key's", stored(E2EEBytes::base64URL(seal(saved)), 2), false},
        {"a generation past 2^53 - 1", stored(E2EEBytes::base64URL(seal(saved)), 9'007'199'254'740'992), false},
        {"a flipped byte", stored(E2EEBytes::base64URL(flipped)), false},
        {"sealed by someone else", stored(E2EEBytes::base64URL(seal(saved, u"user-2"_qs))), false},
        {"another kind of envelope",
         stored(E2EEBytes::base64URL(seal(saved, u"user-1"_qs, 1, E2EEEnvelopeKind::sharedChange))), false},
        {"not padded",
         stored(E2EEBytes::base64URL(seal(saved, u"user-1"_qs, 1, E2EEEnvelopeKind::sharedSnapshot, false))), false},
        {"bytes that are no document", stored(E2EEBytes::base64URL(seal("no document"))), false},
        {"a script without a record", stored(E2EEBytes::base64URL(seal(take(bare.save())))), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key stays that of generation 1, so a record that says 2 disagrees with it.
        const auto read = NativeStoredMembership::read(c.record, TestKeyring::key(1), u"user-1"_qs, u"doc-1"_qs);
        EXPECT_EQ(read, c.reads ? expected : std::nullopt);
    }
}

} // namespace
