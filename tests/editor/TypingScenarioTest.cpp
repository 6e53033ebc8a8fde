// A writer types into an offscreen editor and the script takes shape: each row starts from a few
// elements, puts the caret somewhere, plays keys and checks the document's elements.
#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// Plays keys: "\n" Return, "\r" Shift-Return, "\t" Tab, "\x02" Shift-Tab, "\b" Backspace; anything else is
// typed as it stands.
void play(Harness& editor, const QString& keys)
{
    // Keys are played one at a time, so the editor's typing rules meet the text as it grows,
    // letter by letter, and not as one insertion.
    for (QChar c : keys) {
        switch (c.unicode()) {
        case u'\n':
            editor.key(Qt::Key_Return);
            break;
        case u'\r':
            editor.key(Qt::Key_Return, Qt::ShiftModifier);
            break;
        case u'\t':
            editor.key(Qt::Key_Tab);
            break;
        // In a row's string this escape must not be followed directly by a hexadecimal digit,
        // which C++ would read as part of the same escape.
        case 0x02:
            editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case u'\b':
            editor.key(Qt::Key_Backspace);
            break;
        default:
            editor.type(QString(c));
        }
    }
}

// One row of a table. Rows are filled by position, so a new field belongs at the end with a
// default, as the caret has.
struct Scenario {
    const char* name;
    QList<ScreenplayElement> start;
    // This is an element's id, not its index. The rows' elements are numbered from 1, which leaves
    // 0 free to mean the end of the text; the offset is then ignored.
    qint64 caretElement; // 0: the end of the text
    int caretOffset;     // -1: the end of the element
    const char* keys;
    // A line break inside an element looks like the break between two: "action: One\ntwo" is a
    // single action, since its second line names no type.
    const char* expected; // "type: text" lines
    // Counted from the start of the whole text, not of the element. A row that leaves it out has
    // no caret check.
    std::optional<qsizetype> caret = std::nullopt;
};

// Plays one row in an editor of its own, so rows can be added or reordered without affecting each
// other. The settings go in before the first key because they decide what Tab does.
void run(const Scenario& scenario, bool characterExtension = false)
{
    SCOPED_TRACE(scenario.name);
    Harness editor(scenario.start);
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    settings.tabKeyTransitionsToCharacterExtension = characterExtension;
    editor.view().setScriptAssistSettings(settings);
    if (scenario.caretElement == 0)
        editor.caretAtEnd();
    else if (scenario.caretOffset < 0)
        editor.caretAt(scenario.caretElement, editor.view().rangeForElement(scenario.caretElement)->length - 1);
    else
        editor.caretAt(scenario.caretElement, scenario.caretOffset);

    play(editor, QString::fromUtf8(scenario.keys));
    // The editor settles before the elements are read, so the comparison sees the outcome of the
    // last key.
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()).toStdString(), std::string(scenario.expected));
    if (scenario.caret) {
        EXPECT_EQ(editor.view().selectedRange().location, *scenario.caret);
    }
}

} // namespace

TEST(TypingScenario, ReturnFollowsTheScreenplayFlow)
{
    // Where the caret stands decides what Return does. At offset 7 "He runs home" splits into "He
    // runs" and " home", space included; at offset 5 of "(beat)", just before the bracket, nothing
    // is split off and a dialogue follows. In the joining row the action takes on the heading's
    // capitals, and the caret rests at 10, the length of "INT. HOUSE", where the two texts meet.
    const Scenario scenarios[] = {
        {"character cue then dialogue", elements({{"character", "JOHN"}}), 0, 0, "\nHi there.",
         "character: JOHN\ndialogue: Hi there."},
        {"dialogue then action", elements({{"dialogue", "Hi."}}), 0, 0, "\nhe leaves.",
         "dialogue: Hi.\naction: He leaves."},
        {"parenthetical then dialogue", elements({{"parenthetical", "(beat)"}}), 0, 0, "\nNo.",
         "parenthetical: (beat)\ndialogue: No."},
        {"Return before a closing bracket keeps the parenthetical whole", elements({{"parenthetical", "(beat)"}}), 1, 5,
         "\nNo.", "parenthetical: (beat)\ndialogue: No."},
        {"transition then scene heading", elements({{"transition", "CUT TO:"}}), 0, 0, "\next. yard",
         "transition: CUT TO:\nscene: EXT. YARD"},
        {"scene heading then action", elements({{"scene", "INT. HOUSE"}}), 0, 0, "\nrain falls.",
         "scene: INT. HOUSE\naction: Rain falls."},
        {"Return in the middle of an action splits it", elements({{"action", "He runs home"}}), 1, 7, "\n",
         "action: He runs\naction:  home"},
        {"Return in an empty paragraph adds none", elements({{"action", "He runs."}, {"action", ""}}), 0, 0, "\n",
         "action: He runs.\naction: "},
        {"Shift-Return breaks the line inside the element", elements({{"action", "One"}}), 0, 0, "\rtwo",
         "action: One\ntwo"},
        {"Backspace at a paragraph's start joins it to the one before",
         elements({{"scene", "INT. HOUSE"}, {"action", "He waits."}}), 2, 0, "\b", "scene: INT. HOUSEHE WAITS.", 10},
        {"Backspace inside a paragraph deletes a character", elements({{"action", "Hello"}}), 0, 0, "\b\b",
         "action: Hel"},
    };
    for (const Scenario& scenario : scenarios)
        run(scenario);
}

TEST(TypingScenario, TabAndShiftTabFollowTheirTable)
{
    // Tab depends on the element's content as well as its type: a cue with text is followed by a
    // parenthetical, an empty one changes type itself. In the row "Hi." the caret is expected at
    // 5: three characters, the paragraph break, then the opening bracket. With two Tabs in an
    // empty dialogue, the first makes "()" and the second takes the brackets away again. Retyping
    // to a cue or heading capitalises the text; going back to action leaves the capitals.
    const Scenario scenarios[] = {
        {"character with text: a parenthetical follows", elements({{"character", "JOHN"}}), 0, 0, "\tquietly",
         "character: JOHN\nparenthetical: (quietly)"},
        {"empty character: becomes transition", elements({{"action", "x"}, {"character", ""}}), 0, 0, "\t",
         "action: x\ntransition: "},
        {"dialogue with text: a parenthetical follows", elements({{"dialogue", "Hi."}}), 0, 0, "\t",
         "dialogue: Hi.\nparenthetical: ()", 5},
        {"empty dialogue becomes a parenthetical with the caret inside",
         elements({{"character", "JOHN"}, {"dialogue", ""}}), 0, 0, "\tbeat", "character: JOHN\nparenthetical: (beat)"},
        {"empty brackets: Tab makes them dialogue again", elements({{"character", "JOHN"}, {"dialogue", ""}}), 0, 0,
         "\t\t", "character: JOHN\ndialogue: "},
        {"a parenthetical with words: a dialogue follows", elements({{"parenthetical", "(beat)"}}), 0, 0, "\tNo.",
         "parenthetical: (beat)\ndialogue: No."},
        {"scene heading gets its time part", elements({{"scene", "INT. HOUSE"}}), 0, 0, "\tday",
         "scene: INT. HOUSE - DAY"},
        {"a scene heading with a time part cycles to action", elements({{"scene", "INT. HOUSE - DAY"}}), 0, 0, "\t",
         "action: INT. HOUSE - DAY"},
        {"action becomes character", elements({{"action", "john"}}), 0, 0, "\t", "character: JOHN"},
        {"transition becomes scene", elements({{"transition", "IRIS OUT"}}), 0, 0, "\t", "scene: IRIS OUT"},
        {"another type becomes action", elements({{"lyrics", "la la"}}), 0, 0, "\t", "action: la la"},
        {"Shift-Tab: character to action", elements({{"character", "JOHN"}}), 0, 0, "\x02", "action: JOHN"},
        {"Shift-Tab: dialogue to scene", elements({{"dialogue", "int. house"}}), 0, 0, "\x02", "scene: INT. HOUSE"},
        {"Shift-Tab: transition to character", elements({{"transition", "FADE OUT"}}), 0, 0, "\x02",
         "character: FADE OUT"},
        {"Shift-Tab: action to scene", elements({{"action", "x"}}), 0, 0, "\x02", "scene: X"},
    };
    for (const Scenario& scenario : scenarios)
        run(scenario);
}

TEST(TypingScenario, TabOpensACharacterExtensionWhenAsked)
{
    // With the setting on, the first Tab supplies the space and opening bracket, and the typed
    // "V.O.)" closes it. The cue then has its extension, so the second Tab moves on to a
    // parenthetical. With the setting off, as in the table above, the first Tab already does that.
    run({"first Tab opens the extension, the second a parenthetical", elements({{"character", "JOHN"}}), 0, 0,
         "\tV.O.)\t", "character: JOHN (V.O.)\nparenthetical: ()"},
        true);
}

TEST(TypingScenario, TypedTextTakesTheRulesOfItsElement)
{
    // Typing can change an element's type, its letters or what follows it. "(beat" gains its
    // closing bracket, and the capital typed in "wait... Hm" is lowered because an ellipsis ends
    // no sentence. In the last row Return opens an action, Tab makes it a cue, and "john" comes
    // out as "JOHN (CONT'D)" because John was the last to speak before the action.
    const Scenario scenarios[] = {
        {"a scene heading typed into an action", elements({{"action", ""}}), 0, 0, "int. house - night",
         "scene: INT. HOUSE - NIGHT"},
        {"a cue is typed in capitals", elements({{"character", ""}}), 0, 0, "john", "character: JOHN"},
        {"sentences start with a capital", elements({{"action", ""}}), 0, 0, "he runs. she waits!",
         "action: He runs. She waits!"},
        {"after an ellipsis a sentence goes on in lower case", elements({{"action", ""}}), 0, 0, "wait... Hm",
         "action: Wait... hm"},
        {"a bracket makes a parenthetical", elements({{"dialogue", ""}}), 0, 0, "(beat", "parenthetical: (beat)"},
        {"a known transition at the end of an action", elements({{"action", ""}}), 0, 0,
         "cut to:", "transition: CUT TO:\nscene: "},
        {"a shot with its full stop", elements({{"action", ""}}), 0, 0, "close on the door.",
         "shot: CLOSE ON THE DOOR."},
        {"an act break", elements({{"action", ""}}), 0, 0, "act two ", "new-act: ACT TWO "},
        {"a speaker who goes on after an action is continued",
         elements({{"character", "JOHN"}, {"dialogue", "Hi."}, {"action", "He sits."}}), 0, 0, "\n\tjohn\nBye.",
         "character: JOHN\ndialogue: Hi.\naction: He sits.\ncharacter: JOHN (CONT'D)\ndialogue: Bye."},
    };
    for (const Scenario& scenario : scenarios)
        run(scenario);
}

TEST(TypingScenario, MendedFaults)
{
    // These rows mark the limits of the typing rules. "Actually", "Acting" and "Intense" begin
    // like an act break or a scene heading, and "Pancakes" and "Insertion" like shots, yet only
    // whole words count. A space inside a name has to survive while the cue is typed, so "mary
    // jane" stays two words; a trailing one is dropped when Return leaves the cue. The last row
    // builds its element directly, to put a line break in its text.
    const Scenario scenarios[] = {
        {"a word on its way does not retype dialogue", elements({{"character", "JOHN"}}), 0, 0, "\nActually, no.",
         "character: JOHN\ndialogue: Actually, no."},
        {"nor an action", elements({{"action", ""}}), 0, 0, "Acting is hard. Intense.",
         "action: Acting is hard. Intense."},
        {"a two-word name keeps its space", elements({{"character", ""}}), 0, 0, "mary jane\nHi.",
         "character: MARY JANE\ndialogue: Hi."},
        {"the space typed last goes when the writer leaves the cue", elements({{"character", ""}}), 0, 0, "mary \nHi.",
         "character: MARY\ndialogue: Hi."},
        {"an action that begins with a shot word is no shot", elements({{"action", ""}}), 0, 0,
         "Pancakes sizzle.\nInsertion...", "action: Pancakes sizzle.\naction: Insertion..."},
        {"a whole shot word still makes a shot", elements({{"dialogue", ""}}), 0, 0, "wide awake.",
         "shot: WIDE AWAKE."},
        {"an imported line break stays inside its element",
         {ScreenplayElement(1, u"action"_s, u"One\nTwo"_s)},
         0,
         0,
         " three",
         "action: One\nTwo three"},
    };
    for (const Scenario& scenario : scenarios)
        run(scenario);
}

TEST(TypingScenario, TheConfiguredTimeSeparatorMarksTheTimePart)
{
    Harness editor(elements({{"scene", "INT. HOUSE"}}));
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    // An en dash replaces the hyphen seen in the Tab table, so the test shows that adding the
    // separator and recognising it both follow the setting.
    settings.timeSeparator = u"\u2013"_s;
    editor.view().setScriptAssistSettings(settings);
    editor.caretAtEnd();

    editor.key(Qt::Key_Tab);
    editor.type(u"DAY"_s);
    editor.caretAtEnd();
    editor.key(Qt::Key_Tab);

    // The second Tab finds the time part and cycles the type; it appends no second separator.
    EXPECT_EQ(describe(editor.document.elements()), u"action: INT. HOUSE \u2013 DAY"_s);
}

TEST(TypingScenario, ElementsKeepTheirIds)
{
    Harness editor(elements({{"scene", "INT. HOUSE"}, {"action", "He waits."}}));
    // Offset 2 in element 2 is right after "He", so Return leaves "He" behind and carries "
    // waits." into a new paragraph.
    editor.caretAt(2, 2);

    play(editor, u"\nxy"_s);

    const QList<ScreenplayElement>& result = editor.document.elements();
    // The size is asserted before the list is indexed. The part before the split keeps id 2, so
    // whatever refers to that element by id still finds it; the part after it is the new element.
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].id(), 1);
    EXPECT_EQ(result[1].id(), 2);
    EXPECT_EQ(result[1].text(), u"He"_s);
    EXPECT_EQ(result[2].id(), 3); // the next id after the largest
    // The typed "x" opens the new action and is capitalised as the start of a sentence; "y"
    // follows it unchanged, ahead of the " waits." carried over.
    EXPECT_EQ(result[2].text(), u"Xy waits."_s);
}
