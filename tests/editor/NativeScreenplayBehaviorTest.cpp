// The screenplay rules as pure functions: inference, cleaning, ids, capitals, Return and Tab, dual
// dialogue and selection text.
#include "editor/NativeScreenplayBehavior.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeScreenplayBehavior;

namespace {

// Each element is an action whose text is its id in decimal. The ids are taken as given, so
// duplicates, zero and negative numbers reach the function under test.
QList<ScreenplayElement> withIDs(std::initializer_list<qint64> ids)
{
    QList<ScreenplayElement> result;
    for (qint64 id : ids)
        result.append(ScreenplayElement(id, u"action"_s, QString::number(id)));
    return result;
}

// Keeps order and duplicates, so a comparison also catches elements that changed places.
QList<qint64> idsOf(const QList<ScreenplayElement>& elements)
{
    QList<qint64> ids;
    for (const ScreenplayElement& e : elements)
        ids.append(e.id());
    return ids;
}

} // namespace

// Every row that matches no rule starts from action and expects action. The rows that start from
// dialogue show that a matching text overrides the current type.
TEST(NativeScreenplayBehavior, InfersTypesFromText)
{
    struct Case {
        const char* current;
        const char* text;
        const char* expected;
    };
    // Many rows come in pairs that differ in one detail. "FADE OUT." is a transition but "FADE
    // OUT" stays action, and "ANGLE ON JOHN" becomes a shot only with its closing colon. "BACK
    // TO:" could pass for a shot opener, yet transition wins, while "BACK TO THE HOUSE." is a
    // shot.
    const Case cases[] = {
        {"action", "   ", "action"},
        {"action", "int. house - day", "scene"},
        {"action", "INTERIOR HOUSE", "action"},
        {"action", "EXT HOUSE", "scene"},
        {"dialogue", "I/E. CAR", "scene"},
        {"action", "END OF ACT ONE", "end-of-act"},
        {"action", "END OF ACTS", "action"},
        {"action", "ACTION!", "action"},
        {"action", "Act two", "new-act"},
        {"action", "cold open", "new-act"},
        {"action", "SEQUENCE 4", "sequence"},
        {"action", "FADE OUT.", "transition"},
        {"action", "FADE OUT", "action"},
        {"action", "SMASH TO:", "transition"},
        {"action", "ANGLE ON JOHN", "action"},
        {"action", "ANGLE ON JOHN:", "shot"},
        {"action", "CLOSE ON THE DOOR.", "shot"},
        {"action", "BACK TO:", "transition"},
        {"action", "BACK TO THE HOUSE.", "shot"},
        {"dialogue", "Wide awake.", "shot"},
        {"dialogue", " (beat)", "parenthetical"},
        // Shot openers count only as whole words.
        {"action", "Pancakes sizzle.", "action"},
        {"action", "Insertion...", "action"},
        {"action", "Widening gyre.", "action"},
        {"action", "POV: the dog.", "shot"},
        {"action", "PAN LEFT.", "shot"},
        {"action", "SUPER: LONDON.", "shot"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inferredType(elementTypeFromName(QString::fromUtf8(c.current)), QString::fromUtf8(c.text)),
                  elementTypeFromName(QString::fromUtf8(c.expected)))
            << c.text;
    }
}

// A parenthetical ends up with exactly one pair of parentheses: a doubled pair is reduced and a
// missing one added. Blank text becomes empty, not "()", and spaces inside an existing pair stay.
TEST(NativeScreenplayBehavior, CleansTextForItsType)
{
    struct Case {
        const char* type;
        const char* text;
        const char* expected;
    };
    // Cleaning can lengthen the text, so an offset into the typed text may not fit the result. The
    // single ellipsis character turns into three dots, and the sharp s capitalises to SS, which
    // takes "int. straße" from 11 characters to 12.
    const Case cases[] = {
        {"parenthetical", "((beat))", "(beat)"},
        {"parenthetical", "beat", "(beat)"},
        {"parenthetical", "  ", ""},
        {"parenthetical", "( beat )", "( beat )"},
        {"character", "john\u2026", "JOHN..."},
        {"dialogue", "Hi\u00a0there", "Hi there"},
        {"dialogue", "First  \n\nsecond words", "First\nsecond words"},
        {"dialogue", "Keep\n  indented", "Keep\n  indented"},
        {"scene", "int. stra\u00dfe", "INT. STRASSE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanText(elementTypeFromName(QString::fromUtf8(c.type)), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// The first element with a positive id keeps it. Later duplicates and ids below 1 get numbers
// above the highest id in the whole list, not just above those already passed: {2, 3, 2, 4} gives
// the second 2 the id 5, because 4 is still to come.
TEST(NativeScreenplayBehavior, NormalisesIdsKeepingTheFirstHolder)
{
    struct Case {
        std::initializer_list<qint64> ids;
        QList<qint64> expected;
        bool changed;
    };
    const Case cases[] = {
        {{5, 5, 0}, {5, 6, 7}, true},
        {{3, -1}, {3, 4}, true},
        {{0}, {1}, true},
        {{}, {}, false},
        {{2, 1, 7}, {2, 1, 7}, false},
        {{2, 3, 2, 4}, {2, 3, 5, 4}, true},
        // Ids far above the script's length are checked another way, to the same answers.
        {{1, 1000000, 1}, {1, 1000000, 1000001}, true},
        {{1000000, 5, 999999}, {1000000, 5, 999999}, false},
        {{1000000, 1000000}, {1000000, 1000001}, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check below fails if the function
        // leaves the flag unwritten in either case.
        bool changed = !c.changed;
        const QList<ScreenplayElement> input = withIDs(c.ids);
        const QList<ScreenplayElement> result = normalizeElementIDs(input, &changed);
        EXPECT_EQ(idsOf(result), c.expected);
        EXPECT_EQ(changed, c.changed);
        if (!c.changed) {
            // Equal ids alone would not show this. The same data pointer means the implicitly
            // shared list was handed back without a copy.
            EXPECT_EQ(result.constData(), input.constData()) << "an unchanged list is the input itself";
        }
    }
}

// The prefix is the text before the caret. A capital that arrives without Shift is lowered after
// an ellipsis but kept in mid-sentence, so the ellipsis rule must not be widened to all text
// inside a sentence.
TEST(NativeScreenplayBehavior, CapitalisesTheFirstLetterOfASentence)
{
    struct Case {
        const char* type;
        const char* typed;
        const char* prefix;
        bool shift;
        const char* expected;
    };
    // A closing quote or parenthesis after the full stop does not hide the sentence end. The
    // letter e with a combining accent is two code units but one character and is capitalised,
    // while "ab" holds two letters and passes unchanged.
    const Case cases[] = {
        {"action", "h", "", false, "H"},
        {"action", "h", "He left. ", false, "H"},
        {"action", "h", "\"Go.\" ", false, "H"},
        {"action", "h", "He said (quietly.) ", false, "H"},
        {"action", "h", "Wait... ", false, "h"},
        {"action", "H", "Wait... ", true, "H"},
        {"action", "H", "Wait\u2026 ", false, "h"},
        {"action", "H", "in the middle ", false, "H"},
        {"action", "h", "in the middle ", false, "h"},
        {"action", "1", "", false, "1"},
        {"scene", "h", "", false, "h"},
        {"dialogue", "e\u0301", "", false, "E\u0301"},
        {"dialogue", "ab", "", false, "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeSentenceTypedText(elementTypeFromName(QString::fromUtf8(c.type)), QString::fromUtf8(c.typed),
                                             QString::fromUtf8(c.prefix), c.shift),
                  QString::fromUtf8(c.expected))
            << c.prefix << c.typed;
    }
}

TEST(NativeScreenplayBehavior, ReturnAndTabChooseTypes)
{
    EXPECT_EQ(nextElementTypeAfterEnter(ElementType::Character), ElementType::Dialogue);
    EXPECT_EQ(nextElementTypeAfterEnter(ElementType::Parenthetical), ElementType::Dialogue);
    EXPECT_EQ(nextElementTypeAfterEnter(ElementType::Transition), ElementType::Scene);
    for (const char* type : {"dialogue", "scene", "shot", "new-act", "action", "outline-1"})
        EXPECT_EQ(nextElementTypeAfterEnter(elementTypeFromName(QString::fromUtf8(type))), ElementType::Action) << type;

    // Each step starts from the result of the one before, and the fourth comes back to Action,
    // which closes the cycle.
    const ElementType forward[] = {ElementType::Character, ElementType::Transition, ElementType::Scene,
                                   ElementType::Action};
    ElementType type = ElementType::Action;
    for (const ElementType expected : forward) {
        type = tabCycleType(type, 1);
        EXPECT_EQ(type, expected);
    }
    EXPECT_EQ(tabCycleType(ElementType::Action, -1), ElementType::Scene);
    EXPECT_EQ(tabCycleType(ElementType::Character, -1), ElementType::Action);
    // Dialogue is not in the cycle, so Tab enters it at an end: Action going forward, Scene going
    // back.
    EXPECT_EQ(tabCycleType(ElementType::Dialogue, 1), ElementType::Action);
    EXPECT_EQ(tabCycleType(ElementType::Dialogue, -1), ElementType::Scene);
    // A step of 0 still moves, with the same result as a step of 1.
    EXPECT_EQ(tabCycleType(ElementType::Scene, 0), ElementType::Action);
}

TEST(NativeScreenplayBehavior, TabPredicates)
{
    EXPECT_TRUE(shouldInsertParenthetical(ElementType::Character, u"JOHN"_s));
    EXPECT_FALSE(shouldInsertParenthetical(ElementType::Character, u"  "_s));
    EXPECT_TRUE(shouldReplaceWithParenthetical(ElementType::Dialogue, u" "_s));
    EXPECT_TRUE(shouldAdvanceToDialogue(ElementType::Parenthetical, u" () "_s));
    EXPECT_FALSE(shouldAdvanceToDialogue(ElementType::Parenthetical, u"(beat)"_s));

    struct Case {
        const char* text;
        const char* separator;
        bool expected;
    };
    // A separator is wanted only when a place follows a prefix with its full stop, so "INT." and
    // "INT HOUSE" are refused. A hyphen without spaces belongs to the place name: "INT. HOUSE-DAY"
    // still has no time part.
    const Case cases[] = {
        {"INT. HOUSE", "-", true},
        {"int. house", "-", true},
        {"INT. HOUSE - DAY", "-", false},
        {"INT. HOUSE -", "-", false},
        {"INT.", "-", false},
        {"INT HOUSE", "-", false},
        {"INT. HOUSE-DAY", "-", true},
        // The configured separator marks a time part too, and a hyphen still does.
        {"INT. HOUSE \u2013 DAY", "\u2013", false},
        {"INT. HOUSE \u2013 ", "\u2013", false},
        {"INT. HOUSE - DAY", "\u2013", false},
        {"INT. HOUSE / NIGHT", "/", false},
        {"INT. HOUSE", "/", true},
        {"INT. HOUSE", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldInsertSceneTimeSeparator(ElementType::Scene, QString::fromUtf8(c.text),
                                                 QString::fromUtf8(c.separator)),
                  c.expected)
            << c.text << " with " << c.separator;
    }
    // The same text is accepted for a scene above, so the type alone decides here. The separator
    // is left to its default.
    EXPECT_FALSE(shouldInsertSceneTimeSeparator(ElementType::Action, u"INT. HOUSE"_s));
}

TEST(NativeScreenplayBehavior, PairsDialogueBlocks)
{
    const QList<ScreenplayElement> script = {
        ScreenplayElement(1, u"scene"_s, u"INT. HOUSE"_s),     ScreenplayElement(2, u"character"_s, u"JOHN"_s),
        ScreenplayElement(3, u"dialogue"_s, u"Hi."_s),         ScreenplayElement(4, u"character"_s, u"MARY"_s),
        ScreenplayElement(5, u"parenthetical"_s, u"(beat)"_s), ScreenplayElement(6, u"dialogue"_s, u"Hello."_s),
        ScreenplayElement(7, u"action"_s, u"They sit."_s),
    };
    // John's block has no dialogue block before it, so there is nothing to pair it with.
    EXPECT_FALSE(dualDialoguePair(script, 3));
    EXPECT_EQ(dualDialoguePair(script, 5), (DualDialoguePair{{2, 3}, {4, 5, 6}}));
    // Selecting the parenthetical or the cue gives the same pair, since the whole block around the
    // selected element is taken.
    EXPECT_EQ(dualDialoguePair(script, 4), (DualDialoguePair{{2, 3}, {4, 5, 6}}));
    EXPECT_FALSE(dualDialoguePair(script, 7));
    EXPECT_FALSE(dualDialoguePair(script, 99));

    // A cue without dialogue right before the selected block is the left block on its own.
    const QList<ScreenplayElement> bare = {ScreenplayElement(1, u"character"_s, u"JOHN"_s),
                                           ScreenplayElement(2, u"character"_s, u"MARY"_s),
                                           ScreenplayElement(3, u"dialogue"_s, u"Hi."_s)};
    EXPECT_EQ(dualDialoguePair(bare, 3), (DualDialoguePair{{1}, {2, 3}}));
}

TEST(NativeScreenplayBehavior, SelectionText)
{
    const QList<ScreenplayElement> script = {ScreenplayElement(1, u"action"_s, u"One two"_s),
                                             ScreenplayElement(2, u"action"_s, u"Three"_s),
                                             ScreenplayElement(3, u"action"_s, u"Four five"_s)};
    // Each end is an element id and an offset. Offset 4 in "One two" leaves "two", offset 4 in
    // "Four five" leaves "Four", and the paragraphs are joined by a blank line. Giving the ends in
    // reverse order changes nothing.
    EXPECT_EQ(textForSelection(script, {1, 4}, {3, 4}), u"two\n\nThree\n\nFour"_s);
    EXPECT_EQ(textForSelection(script, {3, 4}, {1, 4}), u"two\n\nThree\n\nFour"_s);
    // Offset 99 is cut back to the end of "Three", so the selection runs from 1 to 5.
    EXPECT_EQ(textForSelection(script, {2, 99}, {2, 1}), u"hree"_s);
    // An end in an unknown element gives no text at all, which differs from an empty string.
    EXPECT_FALSE(textForSelection(script, {9, 0}, {1, 0}));
}

// What counts is the character just before the offset. Offset 2 in "Act" is therefore true
// although the word goes on, offset 0 has nothing before it, and an accented letter counts like a
// plain one.
TEST(NativeScreenplayBehavior, PartialWords)
{
    EXPECT_TRUE(endsPartialWord(u"Act"_s, 3));
    EXPECT_TRUE(endsPartialWord(u"Act"_s, 2));
    EXPECT_FALSE(endsPartialWord(u"Act "_s, 4));
    EXPECT_FALSE(endsPartialWord(u"INT."_s, 4));
    EXPECT_FALSE(endsPartialWord(u"Act"_s, 0));
    EXPECT_TRUE(endsPartialWord(u"caf\u00e9"_s, 4));
}
