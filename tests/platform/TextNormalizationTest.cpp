/*
 * Checks normalising to the four Unicode forms, the test for being normalised already, and that
 * such text is handed back without a copy.
 */
#include "platform/TextNormalization.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(TextNormalization, NormalisesToEachForm)
{
    using Form = TextNormalization::Form;
    // The C forms compose and the D forms decompose; only the K forms also replace compatibility
    // characters, so the fi ligature stays in NFC but becomes two letters in NFKC. The U+FDFA row
    // grows from one code unit to 18.
    const struct {
        QString text;
        Form form;
        QString expected;
    } cases[] = {
        {QStringLiteral("e\u0301"), Form::NFC, QStringLiteral("\u00E9")},
        {QStringLiteral("\u00E9"), Form::NFD, QStringLiteral("e\u0301")},
        {QStringLiteral("\u212B"), Form::NFC, QStringLiteral("\u00C5")}, // angstrom sign to the letter
        {QStringLiteral("\uFB01"), Form::NFC, QStringLiteral("\uFB01")}, // compatibility forms stay in NFC
        {QStringLiteral("\uFB01"), Form::NFKC, QStringLiteral("fi")},
        {QStringLiteral("\u2460 \uFF21"), Form::NFKC, QStringLiteral("1 A")},
        {QStringLiteral("\uFB01\u00E9"), Form::NFKD, QStringLiteral("fie\u0301")},
        {QStringLiteral("\uFDFA"), Form::NFKC,
         QStringLiteral("\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 "
                        "\u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645")},
        {QString(), Form::NFC, QString()},
    };
    for (const auto& c : cases) {
        const QString result = TextNormalization::normalized(c.text, c.form);

        EXPECT_EQ(result, c.expected) << c.text.toStdString();
        // Ties the two functions together: whatever normalized() returns must count as normalised
        // in the same form.
        EXPECT_TRUE(TextNormalization::isNormalized(result, c.form)) << c.text.toStdString();
    }
}

TEST(TextNormalization, TellsWhetherTextIsNormalised)
{
    // The same word in two spellings: the composed one passes for NFC and fails for NFD, so the
    // answer depends on the form asked for.
    EXPECT_TRUE(TextNormalization::isNormalized(QStringLiteral("caf\u00E9"), TextNormalization::Form::NFC));
    EXPECT_FALSE(TextNormalization::isNormalized(QStringLiteral("cafe\u0301"), TextNormalization::Form::NFC));
    EXPECT_FALSE(TextNormalization::isNormalized(QStringLiteral("caf\u00E9"), TextNormalization::Form::NFD));
    EXPECT_FALSE(TextNormalization::isNormalized(QStringLiteral("\uFB01"), TextNormalization::Form::NFKC));
}

TEST(TextNormalization, NormalisedTextComesBackUncopied)
{
    const QString text = QStringLiteral("already composed: caf\u00E9");

    const QString result = TextNormalization::normalized(text, TextNormalization::Form::NFC);

    // Compares addresses and not contents: QString shares its data implicitly, so an equal pointer
    // shows that no new buffer was made.
    EXPECT_EQ(result.constData(), text.constData());
}
