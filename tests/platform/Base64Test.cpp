/*
 * Checks Base64 encoding and decoding in the standard and URL alphabets, against fixed vectors,
 * malformed text and generated bytes. A decode yields either the bytes or an error with a reason,
 * a position and a message. The refusal tables also settle which reason wins when text is wrong in
 * more than one way, so reordering the decoder's checks can fail them.
 */
#include "platform/Base64.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using Reason = Base64Error::Reason;

namespace {

// RFC 4648, section 10.
const struct {
    // Lengths 0 to 6 reach each remainder modulo 3, so the padded texts end in no, two or one "=".
    QByteArray bytes;
    QString text;
    QString url;
} rfcVectors[] = {
    {"", QString(), QString()},
    {"f", QStringLiteral("Zg=="), QStringLiteral("Zg")},
    {"fo", QStringLiteral("Zm8="), QStringLiteral("Zm8")},
    {"foo", QStringLiteral("Zm9v"), QStringLiteral("Zm9v")},
    {"foob", QStringLiteral("Zm9vYg=="), QStringLiteral("Zm9vYg")},
    {"fooba", QStringLiteral("Zm9vYmE="), QStringLiteral("Zm9vYmE")},
    {"foobar", QStringLiteral("Zm9vYmFy"), QStringLiteral("Zm9vYmFy")},
};

} // namespace

TEST(Base64, EncodesAndDecodesRfcVectors)
{
    for (const auto& v : rfcVectors) {
        EXPECT_EQ(Base64::encode(v.bytes), v.text);
        EXPECT_EQ(Base64::encodeUrl(v.bytes), v.url);
        // Padded URL text can be compared with the standard text only because no vector encodes to
        // "+" or "/", where the alphabets differ.
        EXPECT_EQ(Base64::encodeUrl(v.bytes, Base64::Padding::Include), v.text);
        EXPECT_EQ(Base64::decode(v.text), v.bytes) << v.text.toStdString();
        EXPECT_EQ(Base64::decodeUrl(v.url), v.bytes) << v.url.toStdString();
        EXPECT_EQ(Base64::decodeUrl(v.text), v.bytes) << v.text.toStdString(); // padded form accepted too
    }
}

TEST(Base64, UsesEachAlphabetForTheLastTwoValues)
{
    // The 24 bits split into the six-bit values 62, 63, 62, 63, so the text consists solely of the
    // two symbols that differ between the alphabets.
    const QByteArray bytes("\xfb\xff\xbf", 3);

    EXPECT_EQ(Base64::encode(bytes), QStringLiteral("+/+/"));
    EXPECT_EQ(Base64::encodeUrl(bytes), QStringLiteral("-_-_"));
    EXPECT_EQ(Base64::decode(u"+/+/"), bytes);
    EXPECT_EQ(Base64::decodeUrl(u"-_-_"), bytes);
}

TEST(Base64, RefusesStandardTextThatIsNotCanonical)
{
    const struct {
        QString text;
        Reason reason;
        // Index into the text: the offending character, the first "=" or the end where padding is
        // missing ("Zg" gives 2), or the last symbol when its unused bits are set. It is -1 for a
        // bad length, which no single character causes. A lone leftover symbol holds six bits, too
        // few for a byte, so "Z===" is a length error although it has four characters. A foreign
        // character outranks the length: "Zm9v\n" reports index 4.
        qsizetype position;
    } cases[] = {
        {QStringLiteral("Zg"), Reason::InvalidPadding, 2},  // padding is part of standard Base64
        {QStringLiteral("Zg="), Reason::InvalidPadding, 2}, // one "=" short
        {QStringLiteral("Zg==="), Reason::InvalidPadding, 2},
        {QStringLiteral("Zm9v="), Reason::InvalidPadding, 4},
        {QStringLiteral("Zg==Zg=="), Reason::InvalidPadding, 2},
        {QStringLiteral("Z"), Reason::InvalidLength, -1},
        {QStringLiteral("Z==="), Reason::InvalidLength, -1},
        {QStringLiteral("Zm9vY"), Reason::InvalidLength, -1},
        {QStringLiteral("Zm9v\n"), Reason::InvalidCharacter, 4},
        {QStringLiteral("Zm9v\r\nYmFy"), Reason::InvalidCharacter, 4},
        {QStringLiteral(" Zm9v"), Reason::InvalidCharacter, 0},
        {QStringLiteral("Zm 9v"), Reason::InvalidCharacter, 2},
        {QStringLiteral("Zm9v\t"), Reason::InvalidCharacter, 4},
        {QStringLiteral("-_-_"), Reason::InvalidCharacter, 0}, // the URL alphabet
        {QStringLiteral("Zm9\u00E9"), Reason::InvalidCharacter, 3},
        {QStringLiteral("Zm9\uFF56"), Reason::InvalidCharacter, 3}, // a full-width letter
        {QStringLiteral("Zh=="), Reason::NonCanonical, 1},          // "Zg==" with a stray low bit
        {QStringLiteral("Zm9="), Reason::NonCanonical, 2},          // "Zm8=" with stray bits
    };
    for (const auto& c : cases) {
        const auto decoded = Base64::decode(c.text);

        // Stops the test here, since the checks below read an error that exists only when decoding
        // failed.
        ASSERT_FALSE(decoded.has_value()) << c.text.toStdString();
        EXPECT_EQ(decoded.error().reason, c.reason) << c.text.toStdString();
        EXPECT_EQ(decoded.error().position, c.position) << c.text.toStdString();
        EXPECT_FALSE(decoded.error().message.isEmpty());
    }
}

TEST(Base64, AppliesTheUrlPaddingRule)
{
    using Rule = Base64::PaddingRule;
    // "Q" is 16, or 010000, so "QQ" gives 01000001, the letter "A", with four zero bits left over.
    // "R" is 17 and leaves 0001, hence NonCanonical. Accept takes no padding or exactly the right
    // amount, so one or three "=" after "QQ" are still refused.
    const struct {
        QString text;
        Rule rule;
        std::optional<Reason> refusal; // none: decodes to "A"
    } cases[] = {
        {QStringLiteral("QQ"), Rule::Accept, {}},
        {QStringLiteral("QQ=="), Rule::Accept, {}},
        {QStringLiteral("QQ="), Rule::Accept, Reason::InvalidPadding},
        {QStringLiteral("QQ==="), Rule::Accept, Reason::InvalidPadding},
        {QStringLiteral("QQ"), Rule::Refuse, {}},
        {QStringLiteral("QQ=="), Rule::Refuse, Reason::InvalidPadding},
        {QStringLiteral("QQ=="), Rule::Require, {}},
        {QStringLiteral("QQ"), Rule::Require, Reason::InvalidPadding},
        {QStringLiteral("Q"), Rule::Accept, Reason::InvalidLength},
        {QStringLiteral("Q==="), Rule::Accept, Reason::InvalidLength},
        {QStringLiteral("QR"), Rule::Accept, Reason::NonCanonical},
        {QStringLiteral("Q+"), Rule::Accept, Reason::InvalidCharacter}, // the standard alphabet
        {QStringLiteral("Q/"), Rule::Accept, Reason::InvalidCharacter},
        {QStringLiteral("QQ\n"), Rule::Accept, Reason::InvalidCharacter},
    };
    for (const auto& c : cases) {
        const auto decoded = Base64::decodeUrl(c.text, c.rule);

        if (c.refusal) {
            ASSERT_FALSE(decoded.has_value()) << c.text.toStdString();
            EXPECT_EQ(decoded.error().reason, *c.refusal) << c.text.toStdString();
        } else {
            ASSERT_TRUE(decoded.has_value()) << c.text.toStdString();
            EXPECT_EQ(*decoded, QByteArray("A"));
        }
    }
}

TEST(Base64, RoundTripsEveryByteAtEveryTailLength)
{
    // Multiplying by the odd 37 keeps the bytes within one array distinct, and adding length * 11
    // shifts where they start. Lengths 64 to 70 together already cover all 256 byte values.
    for (int length = 0; length <= 70; ++length) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char((i * 37 + length * 11) & 0xff));

        const QString text = Base64::encode(bytes);
        const QString url = Base64::encodeUrl(bytes);

        EXPECT_EQ(text.size() % 4, 0);
        // Integer form of 4 * length / 3 rounded up: lengths 1, 2 and 3 give 2, 3 and 4 symbols
        // without padding.
        EXPECT_EQ(url.size(), (4 * length + 2) / 3);
        EXPECT_EQ(Base64::decode(text), bytes) << length;
        EXPECT_EQ(Base64::decodeUrl(url), bytes) << length;
    }
}
