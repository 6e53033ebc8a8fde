/*
 * Checks how ids, cursors, hashes, heads, patches and scalars are turned into the text, bytes and
 * JSON that the Automerge package uses, and back. Most tests walk a table of inputs with the
 * expected answer and compare byte results as hex, so that a failure prints readably. The tests
 * need no document or host, and so use no fixture. Refusals matter as much as conversions here:
 * malformed input has to give an empty optional or an error, not a value close to what was meant.
 */
#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeChangeHash.h"
#include "automerge/AutomergeCursor.h"
#include "automerge/AutomergeForms.h"
#include "automerge/AutomergeHeads.h"
#include "automerge/AutomergeObjectId.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Taking int values lets a table say 0xff or 0 without a cast. Each value adds exactly one byte,
// and zeros are kept because nothing here relies on a terminator.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

TEST(AutomergeFormsTest, ObjectIdTextIsReadStrictly)
{
    // The accepted form is "_root", or a decimal counter, "@" and an actor in lowercase hex.
    // 18446744073709551615 is the largest unsigned 64-bit number and is taken; one more would
    // overflow and has to be refused rather than wrap to 0.
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("_root"), true},
        {QStringLiteral("1@aa"), true},
        {QStringLiteral("18446744073709551615@0aff"), true},
        {QStringLiteral(""), false},
        {QStringLiteral("@aa"), false},
        {QStringLiteral("1@"), false},
        {QStringLiteral("1@a"), false},   // odd number of digits
        {QStringLiteral("1@AA"), false},  // the package writes lowercase only
        {QStringLiteral("01@aa"), false}, // leading zero
        {QStringLiteral("-1@aa"), false},
        {QStringLiteral("1@aa@bb"), false},
        {QStringLiteral("18446744073709551616@aa"), false}, // past 64 bits
        {QStringLiteral("ObjId.ROOT"), false},
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ(AutomergeObjectId::fromText(text).has_value(), valid) << text.toStdString();
}

TEST(AutomergeFormsTest, ObjectIdentityIsTheSerializedIdWithoutTheActorIndex)
{
    // In the second case 0x10 is followed by the actor's length (2), its bytes 0a ff and the
    // counter 7. The counter is written seven bits at a time, low bits first, with the high bit
    // set while more follow: 300 leaves 44 in the low seven bits, giving 0xac, and then 2.
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {QStringLiteral("_root"), bytes({0x00})},
        {QStringLiteral("7@0aff"), bytes({0x10, 0x02, 0x0a, 0xff, 0x07})},
        {QStringLiteral("300@00000000000000000000000000000001"),
         bytes({0x10, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xac, 0x02})},
    };

    for (const auto& [text, identity] : cases)
        EXPECT_EQ(AutomergeObjectId::fromText(text)->identity().toHex(), identity.toHex()) << text.toStdString();
    // A default-made id names no object: its identity is empty, unlike the root's, which is one
    // zero byte.
    EXPECT_TRUE(AutomergeObjectId().identity().isEmpty());
}

TEST(AutomergeFormsTest, CursorTextBecomesTheSerializedCursor)
{
    // "s" and "e" need two bytes. The others carry the actor's length, the actor, the counter and
    // a last byte that holds the sign: 2 for "5@aabb", 1 for "-5@aabb". The counter itself is
    // written without sign, and 128 takes the two bytes 0x80 0x01.
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {QStringLiteral("s"), bytes({1, 1})},
        {QStringLiteral("e"), bytes({1, 2})},
        {QStringLiteral("5@aabb"), bytes({1, 3, 2, 0xaa, 0xbb, 5, 2})},
        {QStringLiteral("-5@aabb"), bytes({1, 3, 2, 0xaa, 0xbb, 5, 1})},
        {QStringLiteral("128@aa"), bytes({1, 3, 1, 0xaa, 0x80, 0x01, 2})},
    };

    for (const auto& [text, serialized] : cases)
        EXPECT_EQ(AutomergeCursor::fromText(text)->bytes().toHex(), serialized.toHex()) << text.toStdString();
    for (const QString& bad : {QStringLiteral("x"), QStringLiteral(""), QStringLiteral("--5@aa"), QStringLiteral("5@a"),
                               QStringLiteral("-@aa")})
        EXPECT_FALSE(AutomergeCursor::fromText(bad)) << bad.toStdString();
}

TEST(AutomergeFormsTest, HashesAndActorsReadHexInEitherCaseAndWriteLowercase)
{
    // 64 hex digits, the exact length of a 32-byte hash.
    const QString upper = QStringLiteral("AB").repeated(32);

    const std::optional<AutomergeChangeHash> hash = AutomergeChangeHash::fromHex(upper);
    const std::optional<AutomergeActorId> actor = AutomergeActorId::fromHex(QStringLiteral("0AfF"));

    ASSERT_TRUE(hash && actor);
    EXPECT_EQ(hash->hex(), upper.toLower());
    EXPECT_EQ(hash->bytes().size(), 32);
    EXPECT_EQ(actor->hex(), QStringLiteral("0aff"));
    // 62 digits are still whole bytes, 31 of them, so this fails on length alone; the next line
    // has the right length but a letter that is not hex.
    EXPECT_FALSE(AutomergeChangeHash::fromHex(upper.left(62)));
    EXPECT_FALSE(AutomergeChangeHash::fromHex(QStringLiteral("g").repeated(64)));
    EXPECT_FALSE(AutomergeChangeHash::fromBytes(QByteArray(31, 'x')));
    EXPECT_FALSE(AutomergeActorId::fromHex(QStringLiteral("abc")));
    // An actor may vary in length but may not be empty, whether read from text or from bytes.
    EXPECT_FALSE(AutomergeActorId::fromHex(QString()));
    EXPECT_FALSE(AutomergeActorId::fromBytes(QByteArray()));
}

TEST(AutomergeFormsTest, HeadsAreASet)
{
    const AutomergeChangeHash a = *AutomergeChangeHash::fromBytes(QByteArray(32, 'a'));
    const AutomergeChangeHash b = *AutomergeChangeHash::fromBytes(QByteArray(32, 'b'));

    const AutomergeHeads forward{a, b};
    // b is given twice and out of order: the size of 2 below shows that duplicates are dropped,
    // and the equality that order does not count.
    const AutomergeHeads backward{b, a, b};

    EXPECT_TRUE(forward == backward);
    EXPECT_EQ(backward.size(), 2);
    EXPECT_TRUE(backward.contains(a));
    EXPECT_FALSE(AutomergeHeads{a}.contains(b));
    // Equal heads need equal hashes, or a QSet or QHash keyed by them would miss entries.
    EXPECT_EQ(qHash(forward), qHash(backward));
}

TEST(AutomergeFormsTest, WellFormedTextHasNoLoneSurrogates)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // A high surrogate counts only when a low one follows directly. The reversed pair therefore
    // has two lone halves, and in the last case the first two units pair up and leave the third
    // alone.
    const std::vector<std::pair<QString, bool>> cases = {
        {QString(), true},
        {QStringLiteral(u"plain é 😀"), true},
        {QString(high), false},
        {QString(low), false},
        {QString(low) + high, false},
        {QStringLiteral("a") + high + QStringLiteral("b"), false},
        {QString(high) + low + low, false},
    };

    for (const auto& [text, wellFormed] : cases)
        EXPECT_EQ(AutomergeForms::isWellFormed(text), wellFormed) << text.size();
}

TEST(AutomergeFormsTest, PatchesFromThePackageAreReadAndMalformedOnesRefused)
{
    // [action, object, prop, flat path, payload], as the glue writes patches.
    const JSONValue good =
        JSONArray{JSONArray{QStringLiteral("insert"), QStringLiteral("1@aa"), 3.0,
                            JSONArray{QStringLiteral("_root"), QStringLiteral("elements")},
                            JSONArray{JSONArray{QStringLiteral("map"), QStringLiteral("2@aa")}, JSONValue()}}};
    // The object is neither "_root" nor a counter with an actor, while the rest of the patch is in
    // order.
    const JSONValue badObject =
        JSONArray{JSONArray{QStringLiteral("put"), QStringLiteral("nonsense"), QStringLiteral("k"), JSONArray(),
                            JSONArray{JSONArray{QStringLiteral("int"), 1.0}, false}}};
    // The flat path lists an object and then its prop, in pairs. One entry alone leaves an object
    // without a prop.
    const JSONValue oddPath = JSONArray{JSONArray{QStringLiteral("del"), QStringLiteral("_root"), QStringLiteral("k"),
                                                  JSONArray{QStringLiteral("_root")}, 1.0}};

    auto read = AutomergeForms::patches(good);

    ASSERT_TRUE(read) << read.error().message.toStdString();
    ASSERT_EQ(read->size(), 1);
    const AutomergePatch& patch = read->front();
    EXPECT_EQ(patch.action, AutomergePatch::Action::Insert);
    // The two flat entries fold into one path element. The path stops at the list's holder; the
    // list itself is the patch's object, and index 3 its prop.
    EXPECT_EQ(patch.path, (QList<AutomergePathElement>{{AutomergeObjectId::root(), QStringLiteral("elements")}}));
    EXPECT_EQ(patch.object, *AutomergeObjectId::fromText(QStringLiteral("1@aa")));
    EXPECT_EQ(patch.prop, AutomergeProp(qint64(3)));
    EXPECT_EQ(
        patch.values,
        (QList<AutomergeValue>{
            AutomergeObject{AutomergeObjectType::Map, *AutomergeObjectId::fromText(QStringLiteral("2@aa"))}, nullptr}));
    for (const JSONValue& bad : {badObject, oddPath}) {
        auto refused = AutomergeForms::patches(bad);
        ASSERT_FALSE(refused);
        // The data stands for an answer from the package, so the kind is UnexpectedAnswer and not
        // InvalidArgument, which is for what a caller passes in.
        EXPECT_EQ(refused.error().kind, AutomergeError::Kind::UnexpectedAnswer);
    }
}

TEST(AutomergeFormsTest, IntegersBeyondTheSafeRangeTravelAsText)
{
    // JavaScript numbers are doubles, exact for integers up to 9007199254740991. That one still
    // travels as a number, the next as text, and an unsigned value as text even when it is 7. The
    // smallest qint64 is written as a subtraction because 9223372036854775808 does not fit a
    // signed literal before the minus applies.
    const std::vector<std::pair<AutomergeScalar, JSONValue>> cases = {
        {qint64(5), 5.0},
        {qint64(9007199254740991), 9007199254740991.0},
        {qint64(9007199254740992), QStringLiteral("9007199254740992")},
        {qint64(-9223372036854775807 - 1), QStringLiteral("-9223372036854775808")},
        {quint64(7), QStringLiteral("7")},
        {QByteArray("\x01\xff", 2), QStringLiteral("01ff")},
        {AutomergeTimestamp{1500}, 1500.0},
    };

    for (const auto& [scalar, payload] : cases)
        EXPECT_TRUE(AutomergeForms::payload(scalar) == payload) << AutomergeForms::datatype(scalar).toStdString();
    for (const auto& [scalar, payload] : cases) {
        // The payload alone is ambiguous: "7" could be a string, 1500 an integer. Sent together
        // with its datatype, each value must come back with the type it had.
        auto back = AutomergeForms::value(JSONArray{AutomergeForms::datatype(scalar), payload});
        ASSERT_TRUE(back) << AutomergeForms::datatype(scalar).toStdString();
        EXPECT_EQ(*back, automergeValue(scalar));
    }
}

} // namespace
