// The recovery key's text form: the known texts, the typing the parser forgives and the errors it catches.
#include "crypto/E2EERandom.h"
#include "crypto/E2EERecoveryKey.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using E2EERecoveryKey::ParseFailure;

namespace {

// Checks the text form of a 16-byte recovery key. format() appends 12 checksum bits to the 128 key
// bits and writes the 140 bits as 28 symbols of five bits, in seven groups of four. parse() undoes
// this, forgiving case, separators and look-alike letters, and reports which kind of error it met.
// normalized() is the cleaning step on its own, without a check of length or checksum. Most tests
// start from one known key and its text.
const QByteArray counting = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QString countingText = u"000G-40R4-0M30-E209-185G-R38E-1YZ4"_s;

TEST(E2EERecoveryKeyTest, FormatsKnownKeys)
{
    // Computed apart from this code: SHA-256's first 12 bits appended, read five bits at a time.
    EXPECT_EQ(E2EERecoveryKey::format(QByteArray(16, '\0')), u"0000-0000-0000-0000-0000-0000-00VM"_s);
    EXPECT_EQ(E2EERecoveryKey::format(counting), countingText);
    // The 26th symbol holds key and checksum bits together: X is 29, binary 11101, which is the
    // key's last three 1 bits and then the checksum's first two bits, 01.
    EXPECT_EQ(E2EERecoveryKey::format(QByteArray(16, '\xff')), u"ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZ-ZXDC"_s);
}

TEST(E2EERecoveryKeyTest, RandomKeysReadBackFromTheirText)
{
    // The symbols leave out I, L, O and U. The size of 34 below is 28 symbols and six dashes.
    static const QRegularExpression shape(u"^([0-9A-HJKMNP-TV-Z]{4}-){6}[0-9A-HJKMNP-TV-Z]{4}$"_s);
    for (int i = 0; i < 200; ++i) {
        const QByteArray key = E2EERandom::bytes(16);

        const auto text = E2EERecoveryKey::format(key);

        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), 34);
        EXPECT_TRUE(shape.match(*text).hasMatch()) << text->toStdString();
        EXPECT_EQ(E2EERecoveryKey::parse(*text), key) << text->toStdString();
    }
}

TEST(E2EERecoveryKeyTest, RefusesKeysOfAnotherLength)
{
    const E2EEError refused{E2EEError::Reason::key, u"A recovery key is 16 bytes."_s};
    for (const qsizetype length : {0, 15, 17, 32})
        EXPECT_EQ(E2EERecoveryKey::format(QByteArray(length, 'k')).error(), refused) << length;
}

TEST(E2EERecoveryKeyTest, ForgivesHowTheWriterTypesIt)
{
    QString fullWidth;
    // Full-width forms sit at a fixed distance from ASCII: G, 0x47, becomes 0xFF27. The dash stays
    // as it is.
    for (const QChar c : countingText)
        fullWidth.append(c == u'-' ? c : QChar(c.unicode() - 0x20 + 0xFF00));
    // Separators may be missing, doubled or in odd places, since the symbols alone are counted.
    const std::vector<QString> typed{
        countingText.toLower(),
        u"000g 40r4 0m30 e209 185g r38e 1yz4"_s,
        u"000G40R4\n0M30E209\r\n185GR38E\t1YZ4\n"_s,
        u"000G–40R4–0M30–E209–185G–R38E–1YZ4"_s, // en dash
        u"000G—40R4—0M30—E209—185G—R38E—1YZ4"_s, // em dash
        u"000G‐40R4‑0M30‒E209―185G_R38E.1YZ4"_s, // the other dashes, low line, full stop
        u"000G40R40M30E209185GR38E1YZ4"_s,
        u"\u00A0000G\u3000 40R4-0M30-E209-185G-R38E-1YZ4\u2028"_s, // no-break, ideographic, line separator
        u"OOOG-4OR4-OM3O-E2O9-I85G-R38E-lYZ4"_s,                   // O for 0, I and l for 1
        u"oooG-4oR4-oM3o-E2o9-L85G-R38E-iYZ4"_s,
        fullWidth,
    };

    for (const QString& text : typed)
        EXPECT_EQ(E2EERecoveryKey::parse(text), counting) << text.toStdString();
}

TEST(E2EERecoveryKeyTest, CatchesTypingErrors)
{
    struct Case {
        QString text;
        ParseFailure failure;
    };
    // A bad character is reported ahead of a wrong length, as the 29-symbol text with a U shows.
    // The checksum comes into play once there are 28 valid symbols. Text made of separators alone
    // counts as length zero.
    const std::vector<Case> cases{
        {u"000G-40R4-0M30-E209-185G-R38E-1YZU"_s, ParseFailure::invalidCharacter},
        {u"000G-40R4-0M30-E209-185G-R38E-1YZ*"_s, ParseFailure::invalidCharacter},
        {u"000G-40R4-0M30-E209-185G-R38E-1YZÉ"_s, ParseFailure::invalidCharacter},
        {u"000G-40R4-0M30-E209-185G-R38E-1YZ4\u0301"_s, ParseFailure::invalidCharacter}, // accent on the 4
        {u"000G-40R4-0M30-E209-185G-R38E-1YZ4U"_s, ParseFailure::invalidCharacter},      // 29, one of them U
        {u"000G-40R4-0M30-E209-185G-R38E-1YZ"_s, ParseFailure::wrongLength},
        {u"000G-40R4-0M30-E209-185G-R38E-1YZ40"_s, ParseFailure::wrongLength},
        {u""_s, ParseFailure::wrongLength},
        {u" - – _ . "_s, ParseFailure::wrongLength},
        {u"000G-40R4-0M30-E209-185G-R38E-1YZ5"_s, ParseFailure::checksumMismatch},
        {u"100G-40R4-0M30-E209-185G-R38E-1YZ4"_s, ParseFailure::checksumMismatch},
    };

    for (const Case& c : cases)
        EXPECT_EQ(E2EERecoveryKey::parse(c.text), std::unexpected(c.failure)) << c.text.toStdString();
}

TEST(E2EERecoveryKeyTest, AnyChangeInTheLastTwoSymbolsBreaksTheChecksum)
{
    // They hold checksum bits only, so every other symbol there is a typo the parser sees.
    const QString alphabet = u"0123456789ABCDEFGHJKMNPQRSTVWXYZ"_s;
    // The 128 key bits end inside the 26th symbol, so the 27th and 28th are pure checksum. In the
    // 34-character text they stand at positions 32 and 33.
    for (const qsizetype position : {countingText.size() - 2, countingText.size() - 1}) {
        for (const QChar symbol : alphabet) {
            // The right symbol would parse, so it is skipped, which leaves 31 typos for each
            // position.
            if (symbol == countingText[position])
                continue;
            QString typo = countingText;
            typo[position] = symbol;

            EXPECT_EQ(E2EERecoveryKey::parse(typo), std::unexpected(ParseFailure::checksumMismatch))
                << typo.toStdString();
        }
    }
}

TEST(E2EERecoveryKeyTest, NormalizedKeepsLettersAndNumbersReadAsSymbols)
{
    // Letters outside the alphabet, such as U and É, are kept, while signs such as * and # are
    // dropped, though parse refuses a text with *. The result therefore does not tell whether a
    // key is valid. Upper-casing may lengthen the text: ß becomes SS.
    const std::vector<std::pair<QString, QString>> cases{
        {u"1yz4"_s, u"1YZ4"_s}, {u"r38e-1yz4"_s, u"R38E1YZ4"_s}, {u" o i l O I L "_s, u"011011"_s},
        {u"u*#é"_s, u"UÉ"_s},   {u"straße"_s, u"STRASSE"_s},     {u"- – \n"_s, u""_s},
        {u""_s, u""_s},
    };

    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(E2EERecoveryKey::normalized(typed), expected) << typed.toStdString();
}

} // namespace
