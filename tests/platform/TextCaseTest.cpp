/*
 * Checks upper and lower casing with full mappings, where one character may become several and the
 * result may outgrow the input. Rows with an empty locale expect the root mapping; "tr" selects
 * the Turkish one, which pairs dotted and dotless i differently.
 */
#include "platform/TextCase.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(TextCase, UpperCasesWithFullMappingInRootLocale)
{
    const struct {
        QString text;
        QByteArray locale;
        QString expected;
    } cases[] = {
        {QStringLiteral("straße"), {}, QStringLiteral("STRASSE")},
        {QStringLiteral("\uFB01le"), {}, QStringLiteral("FILE")}, // the "fi" ligature becomes two letters
        {QStringLiteral("istanbul"), {}, QStringLiteral("ISTANBUL")},
        {QStringLiteral("istanbul"), "tr", QStringLiteral("\u0130STANBUL")},
        {QStringLiteral("ilka (v.o.) \U0001F600"), {}, QStringLiteral("ILKA (V.O.) \U0001F600")},
        {QStringLiteral("\u0149"), {}, QStringLiteral("\u02BCN")}, // one code unit becomes two
        {QString(), {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCase::upper(c.text, c.locale), c.expected) << c.text.toStdString();
}

TEST(TextCase, LowerCasesWithFullMappingInRootLocale)
{
    // In the last row the capital sigma becomes the final form only because it ends the word, so
    // the mapping depends on its neighbours and not on the single character.
    const struct {
        QString text;
        QByteArray locale;
        QString expected;
    } cases[] = {
        {QStringLiteral("INT. HOUSE"), {}, QStringLiteral("int. house")},
        {QStringLiteral("\u0130"), {}, QStringLiteral("i\u0307")}, // capital I with dot keeps its dot
        {QStringLiteral("I"), "tr", QStringLiteral("\u0131")},
        {QStringLiteral("\u039F\u0394\u039F\u03A3"), {}, QStringLiteral("\u03BF\u03B4\u03BF\u03C2")}, // final sigma
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCase::lower(c.text, c.locale), c.expected) << c.text.toStdString();
}

TEST(TextCase, LongTextsGrowPastTheFirstGuess)
{
    // Each ß becomes SS, so 1000 code units turn into 2000: a result buffer sized by the input
    // would be too short.
    const QString text = QString(1000, QChar(0x00DF)); // ß

    const QString upper = TextCase::upper(text);

    EXPECT_EQ(upper, QString(2000, QLatin1Char('S')));
}
