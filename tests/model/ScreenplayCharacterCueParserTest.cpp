/*
 * Checks that a character cue is split into an upper-case name and the extensions in parentheses
 * at its end, with automatic continuation marks left out of both.
 */
#include "model/ScreenplayCharacterCueParser.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ScreenplayCharacterCueParserTest, TakesOffTrailingExtensions)
{
    struct Case {
        QString cue;
        QString name;
        QList<QString> extensions;
    };
    // Only complete groups at the very end come off, so an unclosed, nested or inner group stays
    // in the name. Repeated extensions are kept in order. A name can grow, as "straße" becomes
    // "STRASSE".
    const Case cases[] = {
        {u"john (v.o.) (cont’d)"_s, u"JOHN"_s, {u"(V.O.)"_s}},
        {u"JOHN (CONT 'D)"_s, u"JOHN"_s, {}},
        {u"JOHN (continued)"_s, u"JOHN"_s, {}},
        {u"JOHN (Cont)"_s, u"JOHN"_s, {}},
        {u"(V.O.)"_s, u""_s, {u"(V.O.)"_s}},
        {u"JOHN (V.O.) SMITH"_s, u"JOHN (V.O.) SMITH"_s, {}},
        {u"  mary  (o.s.)(v.o.) (O.S.) "_s, u"MARY"_s, {u"(O.S.)"_s, u"(V.O.)"_s, u"(O.S.)"_s}},
        {u"MARY (ON PHONE )"_s, u"MARY"_s, {u"(ON PHONE )"_s}},
        {u"MARY (V.O."_s, u"MARY (V.O."_s, {}},
        {u"MARY ((V.O.))"_s, u"MARY ((V.O.))"_s, {}},
        {u"straße"_s, u"STRASSE"_s, {}},
        {u""_s, u""_s, {}},
    };
    for (const Case& c : cases) {
        const ScreenplayCharacterCue cue = ScreenplayCharacterCueParser::parse(c.cue);
        EXPECT_EQ(cue.name, c.name) << c.cue.toStdString();
        EXPECT_EQ(cue.extensions, c.extensions) << c.cue.toStdString();
    }
    // Case and spaces don't matter and a curly apostrophe will do, but CONTD without an apostrophe
    // is no mark, nor is one without parentheses.
    EXPECT_TRUE(ScreenplayCharacterCueParser::isAutomaticContinuation(u"(cont’d)"_s));
    EXPECT_TRUE(ScreenplayCharacterCueParser::isAutomaticContinuation(u"( C O N T )"_s));
    EXPECT_FALSE(ScreenplayCharacterCueParser::isAutomaticContinuation(u"(CONTD)"_s));
    EXPECT_FALSE(ScreenplayCharacterCueParser::isAutomaticContinuation(u"CONT'D"_s));
}
