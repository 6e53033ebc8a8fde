// Base64url text, constant-time comparison, random draws and the raw form of keys.
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An absent value means the text is refused. That differs from an empty byte array, which is the
// valid reading of empty text.
struct ReadCase {
    QString text;
    std::optional<QByteArray> bytes;
};

TEST(E2EEBytesTest, ReadsOnlyAcceptableBase64URL)
{
    // Padding may be missing or incomplete, but not excessive: two characters take up to two
    // equals signs and no third. A lone character carries 6 bits, too few for a byte, so it is
    // refused. In "QR" the values 16 and 17 give 010000 010001; the first eight bits are 65, "A",
    // and the last four are dropped. The standard alphabet's plus and slash are refused, as is
    // white space.
    const std::vector<ReadCase> cases{
        {u"QQ"_s, QByteArray("A")},
        {u"QQ="_s, QByteArray("A")},
        {u"QQ=="_s, QByteArray("A")},
        {u"QQ==="_s, std::nullopt},
        {u"Q"_s, std::nullopt},
        {u"Q==="_s, std::nullopt},
        {u"Q=Q="_s, std::nullopt},
        {u""_s, QByteArray()},
        {u"-_-_"_s, QByteArray::fromHex("fbffbf")},
        {u"+/+/"_s, std::nullopt},
        {u"QQ+"_s, std::nullopt},
        {u"Q Q"_s, std::nullopt},
        {u"QQ\n"_s, std::nullopt},
        {u"QQ\t"_s, std::nullopt},
        {u"\uFF31Q"_s, std::nullopt},      // a full-width letter is not ASCII
        {u"\u0661\u0662"_s, std::nullopt}, // nor are digits of another script
        {u"AAEC"_s, QByteArray::fromHex("000102")},
        {u"AAECAw"_s, QByteArray::fromHex("00010203")},
        {u"QR"_s, QByteArray("A")}, // bits after the last whole byte are dropped
        {u"QUJ"_s, QByteArray("AB")},
        {u"AAEC=A"_s, std::nullopt}, // padding only at the end
        {u"AAE\u0000"_s, std::nullopt},
    };

    for (const auto& c : cases) {
        const auto read = E2EEBytes::data(c.text);

        EXPECT_EQ(read, c.bytes) << c.text.toStdString();
    }
}

TEST(E2EEBytesTest, ReadsAnyTextOfTheAlphabetAsQtsDecoderDoes)
{
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"_s;
    for (qsizetype length = 0; length <= 70; ++length) {
        // One character beyond a multiple of four cannot encode a whole byte, and the reader
        // refuses it, so these lengths have no decoded form to compare.
        if (length % 4 == 1)
            continue;
        // Each byte picks one character. 256 is a multiple of 64, so the remainder favours no
        // character of the alphabet.
        const QByteArray draws = E2EERandom::bytes(length);
        QString text;
        for (const char draw : draws)
            text += alphabet[quint8(draw) % 64];

        const auto read = E2EEBytes::data(text);

        ASSERT_TRUE(read.has_value()) << text.toStdString();
        // Qt's decoder skips characters it does not know, so it can serve as the reference only
        // for text drawn wholly from the alphabet, as here.
        EXPECT_EQ(*read, QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding)) << text.toStdString();
    }
}

TEST(E2EEBytesTest, WritesUnpaddedURLSafeText)
{
    EXPECT_EQ(E2EEBytes::base64URL({}), u""_s);
    EXPECT_EQ(E2EEBytes::base64URL("A"), u"QQ"_s);
    EXPECT_EQ(E2EEBytes::base64URL("AB"), u"QUI"_s);
    EXPECT_EQ(E2EEBytes::base64URL("ABC"), u"QUJD"_s);
    EXPECT_EQ(E2EEBytes::base64URL(QByteArray::fromHex("fbffbf")), u"-_-_"_s);
}

TEST(E2EEBytesTest, EveryByteStringRoundTrips)
{
    for (qsizetype length = 0; length <= 67; ++length) {
        const QByteArray bytes = E2EERandom::bytes(length);

        const QString text = E2EEBytes::base64URL(bytes);

        // This is 4n/3 rounded up, the length without padding: 1 byte gives 2 characters, 2 give 3
        // and 3 give 4.
        EXPECT_EQ(text.size(), (4 * length + 2) / 3);
        EXPECT_FALSE(text.contains(u'=') || text.contains(u'+') || text.contains(u'/'));
        EXPECT_EQ(E2EEBytes::data(text), bytes);
        EXPECT_EQ(text,
                  QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    }
}

// The differing byte is tried in both the last and the first place, so a comparison that skipped
// either end would fail here.
TEST(E2EEBytesTest, ComparesWholeStringsOfEqualLength)
{
    EXPECT_TRUE(E2EEBytes::equal({}, {}));
    EXPECT_TRUE(E2EEBytes::equal("abc", "abc"));
    EXPECT_FALSE(E2EEBytes::equal("abc", "abd"));
    EXPECT_FALSE(E2EEBytes::equal("xbc", "abc"));
    EXPECT_FALSE(E2EEBytes::equal("abc", "abcd")); // a prefix is not equal
    EXPECT_FALSE(E2EEBytes::equal("", "a"));
}

TEST(E2EERandomTest, DrawsExactlyTheCountAsked)
{
    for (const qsizetype count : {0, 1, 12, 16, 32, 4096}) {
        EXPECT_EQ(E2EERandom::bytes(count).size(), count);
    }
    // Two honest 32-byte draws are equal with a chance of 1 in 2^256, so equality here would mean
    // a generator that repeats itself.
    EXPECT_NE(E2EERandom::bytes(32), E2EERandom::bytes(32));
}

TEST(E2EEKeyTest, RawFormIsIdThenKeyOf48Bytes)
{
    // No byte value occurs twice in these 48, so a split at the wrong offset or a swap of the two
    // halves would show.
    const QByteArray raw = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
        + QByteArray::fromHex("101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f");

    const auto key = E2EEKey::fromRaw(raw);

    ASSERT_TRUE(key);
    EXPECT_EQ(key->id(), raw.first(16));
    EXPECT_EQ(key->key(), raw.sliced(16));
    EXPECT_EQ(key->raw(), raw);
}

TEST(E2EEKeyTest, RefusesOtherLengths)
{
    // 16 and 32 are the lengths of the id and the key alone, and 47 and 49 are the neighbours of
    // the accepted 48.
    for (const qsizetype length : {0, 16, 32, 47, 49, 64}) {
        EXPECT_FALSE(E2EEKey::fromRaw(QByteArray(length, 'k'))) << length;
    }
    // Only the key's length varies here. An id of another length passes this call and is refused
    // later, when an envelope is sealed under it.
    EXPECT_FALSE(E2EEKey::make(QByteArray(16, 'i'), QByteArray(31, 'k')));
    EXPECT_FALSE(E2EEKey::make(QByteArray(16, 'i'), QByteArray(33, 'k')));
    EXPECT_TRUE(E2EEKey::make(QByteArray(16, 'i'), QByteArray(32, 'k')));
}

TEST(E2EEKeyTest, CopiesKeepTheirOwnKeyBytes)
{
    std::optional<E2EEKey> original = E2EEKey::make(E2EERandom::bytes(16), E2EERandom::bytes(32));
    const QByteArray raw = original->raw();
    const E2EEKey copy = *original;

    // The copy is read after the original is destroyed. If it borrowed the original's storage, the
    // bytes read below could be released or cleared ones.
    original.reset();

    EXPECT_EQ(copy.raw(), raw);
}

} // namespace
