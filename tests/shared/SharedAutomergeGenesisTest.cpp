/*
 * Pins the root change that every shared script starts from, and checks that scripts created apart
 * can merge because they have it in common. It also tests identity(), which reduces an object id's
 * text to bytes that agree between copies, by leaving out the actor index that differs from copy
 * to copy.
 */
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "shared/model/SharedAutomergeGenesis.h"

#include "SharedTestSupport.h"

using namespace SharedAutomerge;

namespace {
// Written out as a literal so that a change to the genesis bytes fails here. Scripts built on a
// different root change would no longer share a root with existing ones.
const QString GenesisHash = u"45058735e23bf8b0aab9d8ccb69c70c033a111d703d40540c76d40d117edd869"_qs;
// Gives the fixture tests a suite name of their own, as GoogleTest does not allow TEST and TEST_F
// in one suite.
class SharedAutomergeGenesisTest : public SharedFixture {};
} // namespace

TEST(SharedAutomergeGenesis, BytesAndHash)
{
    const QByteArray& bytes = sharedRootChange();
    ASSERT_EQ(bytes.size(), 34);
    EXPECT_EQ(E2EEBytes::base64URL(bytes), u"hW9Kg0UFhzUBGAAQAAAAAAAAAAAAAAAAAAAAAAEBAAAAAA");
    // The hash leaves out the first 8 bytes, magic and checksum. The checksum is itself the start
    // of this hash, as compared two lines on.
    const QByteArray hash = E2EEDigest::sha256(QByteArrayView(bytes).sliced(8));
    EXPECT_EQ(QString::fromLatin1(hash.toHex()), GenesisHash);
    EXPECT_EQ(bytes.sliced(4, 4), hash.first(4));
    EXPECT_EQ(sharedRootActor(), QString(32, u'0'));
}

TEST_F(SharedAutomergeGenesisTest, CreateScriptStartsFromGenesis)
{
    auto a = createScript(host, actorId(u"aa01"_qs));
    auto b = createScript(host, actorId(u"bb02"_qs));
    ASSERT_TRUE(ok(a));
    ASSERT_TRUE(ok(b));
    EXPECT_EQ(a->actor(), actorId(u"aa01"_qs));
    const auto heads = take(a->heads());
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(heads.hashes().first().hex(), GenesisHash);
    EXPECT_EQ(take(a->history()).size(), 1);

    // Both write to the root; they merge with the one common root change.
    ASSERT_TRUE(ok(a->put(AutomergeObjectId::root(), u"x"_qs, AutomergeScalar(qint64(1)))));
    ASSERT_TRUE(ok(b->put(AutomergeObjectId::root(), u"y"_qs, AutomergeScalar(qint64(2)))));
    ASSERT_TRUE(ok(a->commit()));
    ASSERT_TRUE(ok(b->commit()));
    ASSERT_TRUE(ok(a->merge(*b)));
    const auto history = take(a->history());
    // The root and one change from each writer. Had each script made a root of its own, there
    // would be 4.
    EXPECT_EQ(history.size(), 3);
    EXPECT_EQ(history.first().hex(), GenesisHash);
    EXPECT_EQ(take(a->keys(AutomergeObjectId::root())), (QStringList{u"x"_qs, u"y"_qs}));

    // Without an actor argument the script gets one that must not be the root's, since the genesis
    // is already that actor's change.
    auto random = createScript(host);
    ASSERT_TRUE(ok(random));
    EXPECT_NE(random->actor().hex(), sharedRootActor());
}

// The text must be whole, lower-case hex. The result keeps the leading byte, the actor and the
// counter and drops the index between them: 10 02 abcd 05 ac02 becomes 10 02 abcd ac02.
TEST(SharedAutomergeIdentity, Descriptions)
{
    // 0x10, actor length 2, actor ab cd, actor index 5, counter 300 (ac 02).
    const QByteArray expected = QByteArray::fromHex("1002abcdac02");
    const QList<std::pair<QString, std::optional<QByteArray>>> cases{
        {u"ObjId.ROOT"_qs, QByteArray(1, '\0')},
        {u"ObjId(1002abcd05ac02)"_qs, expected},
        {u"ObjId(1002abcd8101ac02)"_qs, expected}, // a two-byte actor index is dropped the same way
        {u"ObjId()"_qs, std::nullopt},
        {u"ObjId(1002abcd05ac0)"_qs, std::nullopt},  // odd digits
        {u"ObjId(1002abcd05ac02"_qs, std::nullopt},  // no closing parenthesis
        {u"ObjId(1002ABCD05AC02)"_qs, std::nullopt}, // upper case
        {u"ObjId(0002abcd05ac02)"_qs, std::nullopt},
        {u"ObjId(2002abcd05ac02)"_qs, std::nullopt},
        {u"ObjId(100005ac02)"_qs, std::nullopt},       // actor length 0
        {u"ObjId(1002abcd05ac0201)"_qs, std::nullopt}, // a byte left over after the counter
        {u"ObjId(1002abcd05ac)"_qs, std::nullopt},     // counter runs past the end
        {u"ObjId(00)"_qs, std::nullopt},
        {u"ObjId(1002abcd)"_qs, std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        const auto found = identity(QStringView(text));
        // Maps the found identity to its bytes first, so that a refused text compares as nullopt
        // with the expected nullopt.
        EXPECT_EQ(found ? std::optional(found->bytes) : std::nullopt, bytes) << text.toStdString();
    }
}

TEST_F(SharedAutomergeGenesisTest, IdentityIsTheSameInEveryCopy)
{
    auto a = take(createScript(host, actorId(u"aa01"_qs)));
    auto b = take(createScript(host, actorId(u"bb02"_qs)));
    const auto made = take(b.putObject(AutomergeObjectId::root(), u"elements"_qs, AutomergeObjectType::List));
    const auto second = take(b.putObject(AutomergeObjectId::root(), u"beats"_qs, AutomergeObjectType::Map));
    ASSERT_TRUE(ok(b.commit()));
    // a learns of its own actor first, b of bb02 first: the actor tables differ.
    ASSERT_TRUE(ok(a.put(AutomergeObjectId::root(), u"z"_qs, AutomergeScalar(true))));
    ASSERT_TRUE(ok(a.commit()));
    ASSERT_TRUE(ok(a.merge(b)));
    const auto inA = take(a.get(AutomergeObjectId::root(), u"elements"_qs));
    ASSERT_TRUE(inA && std::holds_alternative<AutomergeObject>(*inA));
    // One id was read from a, the other was returned by b when it made the list, and both must
    // reduce to the same bytes.
    EXPECT_EQ(identity(std::get<AutomergeObject>(*inA).id), identity(made));
    EXPECT_NE(identity(made), identity(second));
    EXPECT_EQ(identity(AutomergeObjectId::root())->bytes, QByteArray(1, '\0'));
    // A default-constructed id names no object and has no identity, whereas the root has a single
    // zero byte.
    EXPECT_FALSE(identity(AutomergeObjectId()));
}
