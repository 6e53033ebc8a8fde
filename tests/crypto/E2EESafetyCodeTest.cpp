// The safety code: a fixed known answer, symmetry, byte order of user ids, and the refusals.
#include "crypto/E2EEError.h"
#include "crypto/E2EESafetyCode.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using E2EESafetyCode::Party;

// Checks the safety code two writers compare: twelve groups of five digits, six for each party. A
// party's half depends on its own user id and public key, and the halves are joined in the byte
// order of the ids, so both sides see the same text. groupsOf() reads one half alone, which lets
// the order test build its expected codes. The refusals cover bad keys, bad ids and a writer
// compared with itself.
const QByteArray alicePublic = QByteArray::fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const QByteArray bobPublic = QByteArray::fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
const Party alice{u"alice"_s, alicePublic};
const Party bob{u"bob"_s, bobPublic};

// The six groups a party shows, read from a code with a partner whose id sorts after every other.
QString groupsOf(const Party& party)
{
    // U+10FFFF has the highest UTF-8 bytes of any character, so the party asked about comes first
    // and its half is on the left.
    const auto code = E2EESafetyCode::code(party, Party{u"\U0010FFFF"_s, alicePublic});
    // Six groups of five digits and the five spaces between them make 35 characters. A refused
    // code gives an empty string.
    return code ? code->left(35) : QString();
}

TEST(E2EESafetyCodeTest, KnownAnswerIsSymmetric)
{
    // Computed apart from this code: prefix 0x01, 5,200 SHA-256 rounds per party.
    const QString expected = u"61079 39830 99277 40530 30338 98303 87807 88604 58638 30685 72202 31973"_s;

    EXPECT_EQ(E2EESafetyCode::code(alice, bob), expected);
    EXPECT_EQ(E2EESafetyCode::code(bob, alice), expected);
}

TEST(E2EESafetyCodeTest, GroupsKeepLeadingZeros)
{
    const auto code = E2EESafetyCode::code(bob, Party{u"writer-3"_s, QByteArray(32, '\x03')});

    ASSERT_TRUE(code);
    EXPECT_EQ(*code, u"87807 88604 58638 30685 72202 31973 03595 27939 50156 58528 09023 24112"_s);
    // Twelve groups of five digits and eleven spaces: 60 + 11 = 71.
    EXPECT_EQ(code->size(), 71);
    EXPECT_TRUE(QRegularExpression(u"^\\d{5}( \\d{5}){11}$"_s).match(*code).hasMatch());
}

TEST(E2EESafetyCodeTest, OrdersUserIdsByUTF8Bytes)
{
    // Each pair in byte order: not numeric, not locale, a proper prefix first.
    const std::vector<std::pair<QString, QString>> ordered{
        {u"u1"_s, u"u10"_s}, {u"u10"_s, u"u2"_s}, {u"Z"_s, u"a"_s},
        {u"z"_s, u"é"_s},    {u""_s, u"a"_s},     {u"\uFFFD"_s, u"\U0001F600"_s},
    };

    // The last pair tells UTF-8 from UTF-16 order: U+FFFD starts with byte 0xEF and U+1F600 with
    // 0xF0, but in UTF-16 the latter's surrogate 0xD83D would sort first.
    for (const auto& [low, high] : ordered) {
        const Party first{low, alicePublic};
        const Party second{high, bobPublic};
        const QString expected = groupsOf(first) + u' ' + groupsOf(second);
        EXPECT_EQ(E2EESafetyCode::code(first, second), expected) << low.toStdString() << " < " << high.toStdString();
        EXPECT_EQ(E2EESafetyCode::code(second, first), expected) << low.toStdString() << " < " << high.toStdString();
    }
}

TEST(E2EESafetyCodeTest, OneBitChangesOnlyThatPartysHalf)
{
    QByteArray flipped = bobPublic;
    flipped[31] = char(flipped[31] ^ 0x01);

    const auto before = E2EESafetyCode::code(alice, bob);
    const auto after = E2EESafetyCode::code(alice, Party{bob.userId, flipped});

    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->left(35), before->left(35));
    // Index 35 is the space between the halves, so the second one starts at 36.
    EXPECT_NE(after->mid(36), before->mid(36));
}

TEST(E2EESafetyCodeTest, HashesUserIdsWithoutNormalising)
{
    const Party composed{u"Ren\u00e9e"_s, alicePublic};
    const Party decomposed{u"Rene\u0301e"_s, alicePublic};

    EXPECT_NE(groupsOf(composed), groupsOf(decomposed));
    // The two ids look alike on screen but differ in bytes, so they count as two writers and get a
    // code.
    EXPECT_TRUE(E2EESafetyCode::code(composed, decomposed));
}

TEST(E2EESafetyCodeTest, Refusals)
{
    const E2EEError badKey{E2EEError::Reason::key, u"An identity public key is 32 bytes."_s};
    const E2EEError badId{E2EEError::Reason::context,
                          u"A safety code's userId must be well-formed text with no U+0000."_s};
    const E2EEError sameWriter{E2EEError::Reason::context, u"A safety code compares two different writers."_s};
    const Party shortKey{u"carol"_s, bobPublic.first(31)};
    // The _s literal carries its length, so the U+0000 inside stays part of the id and does not
    // end it.
    const Party nulInId{u"car\0ol"_s, bobPublic};
    // Half of a surrogate pair stands for no character and has no well-formed UTF-8.
    const Party loneSurrogate{QString(QChar(0xD800)), bobPublic};
    // The id alone decides who is the same writer, whatever the key. The last two rows fix the
    // order of checks: with both parties bad, the error is that of the first argument.
    const std::vector<std::tuple<const char*, Party, Party, E2EEError>> cases{
        {"31-byte key", alice, shortKey, badKey},
        {"33-byte key", Party{u"carol"_s, bobPublic + 'x'}, alice, badKey},
        {"U+0000 in the id", nulInId, alice, badId},
        {"lone surrogate", alice, loneSurrogate, badId},
        {"same writer, other key", alice, Party{alice.userId, bobPublic}, sameWriter},
        {"same writer, same key", alice, alice, sameWriter},
        {"first party's error first", shortKey, nulInId, badKey},
        {"first party's error first, swapped", nulInId, shortKey, badId},
    };

    for (const auto& [name, first, second, error] : cases)
        EXPECT_EQ(E2EESafetyCode::code(first, second).error(), error) << name;
}

} // namespace
