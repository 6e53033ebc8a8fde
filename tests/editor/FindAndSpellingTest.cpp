// The text view's find bar (find, replace, Replace All as one step to undo) across a long script, and
// continuous spell checking with the screenplay's exceptions.
#include "EditorTestSupport.h"

#include "editor/ScreenplayFindBar.h"
#include "editor/ScreenplayTextFinder.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewSpelling.h"
#include "editor/ContinuousSpellChecking.h"
#include "editor/SpellCheckHighlighter.h"
#include "platform/Defaults.h"
#include "support/TestPaths.h"
#include "textservices/SpellChecker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// A script of about 120 pages: scenes in which MARA and JO talk.
QList<ScreenplayElement> longScript()
{
    // Each scene adds six elements, so scene n starts at index 6 * n, with MARA's cue at offset 2
    // and JO's at offset 4. Ids start at 1 and rise by one, which makes 3420 elements in all. The
    // tests count on this layout for their indices and totals, so a line added here changes them.
    QList<ScreenplayElement> list;
    qint64 id = 1;
    for (int scene = 0; scene < 570; ++scene) {
        list.append(ScreenplayElement(id++, u"scene"_s, u"INT. KITCHEN %1 - DAY"_s.arg(scene)));
        list.append(ScreenplayElement(id++, u"action"_s, u"Mara pours the tea and waits by the window."_s));
        list.append(ScreenplayElement(id++, u"character"_s, u"MARA"_s));
        list.append(ScreenplayElement(id++, u"dialogue"_s, u"Sit down. The tea is getting cold."_s));
        list.append(ScreenplayElement(id++, u"character"_s, u"JO"_s));
        list.append(ScreenplayElement(id++, u"dialogue"_s, u"I never liked tea."_s));
    }
    return list;
}

QStringList types(const QList<ScreenplayElement>& list)
{
    QStringList result;
    for (const ScreenplayElement& element : list)
        result.append(element.typeName());
    return result;
}

// Lists the underlined words in document order, repeats included. The highlighter gives each word
// as a start and a length within its own block, so the text is cut from the block and not from the
// whole document.
QStringList flagged(const ScreenplayTextView& view)
{
    SpellCheckHighlighter& highlighter = view.spelling()->services().highlighter();
    highlighter.flush();
    QStringList words;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (const auto& [start, length] : highlighter.flaggedWords(block))
            words.append(block.text().mid(start, length));
    }
    return words;
}

} // namespace

TEST(FindAndReplace, ReplaceAllOfACueNameIsOneStepAndKeepsTheElements)
{
    Harness editor(longScript());
    editor.settle();
    const QList<ScreenplayElement> before = editor.document.elements();
    // Guards the premise of the test: it is about a long script, and a shorter one would let it
    // pass without showing that.
    ASSERT_GE(editor.session.totalPages(), 115);
    const int edits = editor.document.editCount();

    // Without options the search ignores case, so "mara" finds both the cue "MARA" and the "Mara"
    // in the action: 2 in each of 570 scenes, 1140 in all.
    const int replaced = ScreenplayTextFinder::replaceAll(editor.view(), u"mara"_s, u"NORA"_s);
    editor.settle();

    EXPECT_EQ(replaced, 1140); // the cue and the action's "Mara" in every scene
    // All 1140 replacements must reach the document as a single edit. One edit for each would also
    // break the single undo further down.
    EXPECT_EQ(editor.document.editCount(), edits + 1);
    const QList<ScreenplayElement> after = editor.document.elements();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(types(after), types(before));
    // Ids must survive as well as types. Rebuilding the paragraphs with the right text but new ids
    // would pass the checks on size and types and fail here.
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].id(), before[i].id());
    EXPECT_EQ(after[2].text(), u"NORA"_s);
    // The replacement goes in exactly as given. It does not take on the case of the word it
    // replaces, so "Mara" in the action becomes "NORA" in capitals.
    EXPECT_EQ(after[1].text(), u"NORA pours the tea and waits by the window."_s);
    EXPECT_EQ(after.last().text(), u"I never liked tea."_s);

    // One undo brings every name back.
    editor.view().undo();
    editor.settle();
    EXPECT_EQ(describe(editor.document.elements()), describe(before));
    EXPECT_EQ(editor.view().toPlainText().count(u"NORA"_s), 0);
}

TEST(FindAndReplace, FindWrapsAndReplaceTakesTheSelectedOccurrence)
{
    Harness editor(elements({{"scene", "INT. HALL - NIGHT"},
                             {"action", "A door. Another door."},
                             {"character", "MARA"},
                             {"dialogue", "Which door?"}}));
    ScreenplayTextView& view = editor.view();
    const QString text = view.toPlainText();
    const qsizetype first = text.indexOf(u"door"_s);
    const qsizetype second = text.indexOf(u"door"_s, first + 1);
    const qsizetype third = text.indexOf(u"door"_s, second + 1);
    view.setSelectedRange({0, 0});

    struct Step {
        bool backwards;
        qsizetype expected;
    };
    // Each step starts from the selection the step before it left, so their order matters. The
    // fourth runs past the last occurrence and wraps to the first; the fifth goes back from the
    // first and wraps to the last. The search word is in capitals to show that case is ignored.
    for (const Step& step : {Step{false, first}, Step{false, second}, Step{false, third}, Step{false, first},
                             Step{true, third}, Step{true, second}}) {
        ASSERT_TRUE(ScreenplayTextFinder::findNext(view, u"DOOR"_s, step.backwards));
        EXPECT_EQ(view.selectedRange(), (ScreenplayTextRange{step.expected, 4}));
    }
    // A search that finds nothing must leave the selection alone, because the replacement that
    // follows works on the occurrence selected by the last step.
    EXPECT_FALSE(ScreenplayTextFinder::findNext(view, u"window"_s));

    // The selection is the second "door": Replace changes it and moves on to the third.
    EXPECT_TRUE(ScreenplayTextFinder::replace(view, u"door"_s, u"gate"_s));
    editor.settle();
    EXPECT_EQ(editor.document.elements()[1].text(), u"A door. Another gate."_s);
    EXPECT_EQ(view.toPlainText().mid(view.selectedRange().location, 4), u"door"_s);
    // Not an occurrence: nothing is replaced, the next one is found.
    view.setSelectedRange({0, 3});
    // The selection covers "INT", so the result is false and the text stays the same. A true
    // result means that something was replaced, not that another occurrence was found.
    EXPECT_FALSE(ScreenplayTextFinder::replace(view, u"door"_s, u"gate"_s));
    EXPECT_EQ(describe(editor.document.elements()),
              u"scene: INT. HALL - NIGHT\naction: A door. Another gate.\ncharacter: MARA\ndialogue: Which door?"_s);

    // Forward-only writing refuses a Replace All that would shorten the script.
    view.setForwardOnlyActive(true);
    // "door" to "d" would take three characters away at each place. The refusal is reported as 0
    // replacements, and the next check finds both remaining occurrences still there.
    EXPECT_EQ(ScreenplayTextFinder::replaceAll(view, u"door"_s, u"d"_s), 0);
    EXPECT_EQ(ScreenplayTextFinder::matches(view.toPlainText(), u"door"_s).size(), 2);
    // An empty search word matches nothing, where a plain search would find it at every position.
    EXPECT_TRUE(ScreenplayTextFinder::matches(u"aaaa"_s, QString()).isEmpty());
    // Matches do not overlap: "aa" is found at 0 and 2 but not at 1, so the count agrees with what
    // Replace All can really replace.
    EXPECT_EQ(ScreenplayTextFinder::matches(u"aaaa"_s, u"aa"_s).size(), 2);
}

// Its keys are the window's Edit menu's (tests/app): here the bar is opened as that menu's Find… does.
TEST(FindAndReplace, TheBarOpensAndReplacesAll)
{
    Harness editor(elements({{"scene", "INT. HALL - NIGHT"},
                             {"action", "A door. Another door."},
                             {"character", "MARA"},
                             {"dialogue", "Which door?"}}));
    // The focus checks below need an active window, and the view is focused first so that closing
    // the bar has somewhere to return to.
    QApplication::setActiveWindow(editor.editor.get());
    editor.view().setFocus();
    ScreenplayFindBar* bar = editor.editor->findBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());

    bar->open();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findField()->hasFocus());
    QTest::keyClicks(bar->findField(), u"door"_s);
    // Return in the find field runs the search and selects the occurrence in the script, while the
    // bar stays open for the replacement.
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    EXPECT_EQ(editor.view().textCursor().selectedText(), u"door"_s);
    QTest::keyClicks(bar->replaceField(), u"gate"_s);
    bar->button(u"Replace All"_s)->click();
    editor.settle();

    // Three are replaced: two in the action and one in the dialogue. The one already selected by
    // the search is counted with the rest.
    EXPECT_EQ(bar->status()->text(), u"3 replaced"_s);
    EXPECT_EQ(editor.document.elements()[3].text(), u"Which gate?"_s);
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    // Only a strip is saved: the editor's full width, and the bar's height plus 120 pixels of what
    // lies below it.
    EXPECT_TRUE(editor.editor->grab(QRect(QPoint(0, 0), QSize(editor.editor->width(), bar->height() + 120)))
                    .save(folder + u"/find-bar.png"_s));

    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    // Escape must hand the keyboard back to the script as well as hide the bar, or the writer's
    // next letters would not reach the text.
    EXPECT_TRUE(editor.view().hasFocus());
}

TEST(FindAndReplace, MatchCaseAndWholeWordsDecideWhatIsFoundAndCounted)
{
    // "Mara" stands at 0 in capitals, at 14 inside "marathon", at 24 before an apostrophe, at 36
    // in lower case and at 48 before a full stop. Each of these places tests one rule, and the
    // lists below hold these offsets, so a change to the sentence means counting them again.
    const QString text = u"MARA runs the marathon, Mara's way; mara waits. Mara."_s;
    const struct {
        const char* name;
        // The first flag is match case, the second whole words. Whole words alone drops only 14;
        // match case drops 0, 14 and 36, so adding whole words to it removes nothing more in this
        // sentence.
        ScreenplayFindOptions options;
        QList<qsizetype> at;
    } cases[] = {
        {"any case, inside words too", {}, {0, 14, 24, 36, 48}},
        {"case matched", {true, false}, {24, 48}},
        {"whole words: the apostrophe ends a word, the rest of marathon does not", {false, true}, {0, 24, 36, 48}},
        {"both", {true, true}, {24, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<qsizetype> at;
        for (const ScreenplayTextRange& range : ScreenplayTextFinder::matches(text, u"Mara"_s, c.options))
            at.append(range.location);
        EXPECT_EQ(at, c.at);
    }
    // Words in other scripts: a letter with its combining accent goes on the word, as does a letter
    // beyond the basic plane.
    EXPECT_TRUE(ScreenplayTextFinder::matches(u"Marae\u0301 Mara\U0001D400"_s, u"Mara"_s, {false, true}).isEmpty());
    EXPECT_EQ(ScreenplayTextFinder::matches(u"(Mara)"_s, u"Mara"_s, {false, true}).size(), 1);
}

TEST(FindAndReplace, ReplaceAllOfWholeWordsLeavesLongerWordsAndItsCountGoesWithAnUndo)
{
    // The bar's two options are kept in the shared defaults, so values left by an earlier run
    // would change the starting state that is checked below.
    Defaults::standard().remove(QString::fromLatin1(ScreenplayFindBar::matchCaseKey));
    Defaults::standard().remove(QString::fromLatin1(ScreenplayFindBar::wholeWordsKey));
    QList<ScreenplayElement> script;
    // Each of the 18 rounds gives one cue, one dialogue and one action, with ids 3i + 1 to 3i + 3,
    // so no id occurs twice.
    for (qint64 i = 0; i < 18; ++i) {
        script.append(ScreenplayElement(3 * i + 1, u"character"_s, u"MARA"_s));
        script.append(ScreenplayElement(3 * i + 2, u"dialogue"_s, u"Mara ran the marathon."_s));
        script.append(ScreenplayElement(3 * i + 3, u"action"_s, u"Mara's shoes."_s));
    }
    Harness editor(script);
    QApplication::setActiveWindow(editor.editor.get());
    ScreenplayFindBar* bar = editor.editor->findBar();
    bar->open();
    EXPECT_FALSE(bar->matchCaseBox()->isChecked());
    EXPECT_FALSE(bar->wholeWordsBox()->isChecked());
    QTest::keyClicks(bar->findField(), u"Mara"_s);
    QTest::keyClicks(bar->replaceField(), u"Kira"_s);

    // Both options are set by clicks, as a writer would set them. This also stores them, which the
    // second editor at the end depends on.
    bar->wholeWordsBox()->click();
    bar->matchCaseBox()->click();
    bar->button(u"Replace All"_s)->click();
    editor.settle();

    // 18 dialogues and 18 actions give 36. The 18 cues are ruled out by case, and "marathon" by
    // both options.
    EXPECT_EQ(bar->status()->text(), u"36 replaced"_s) << "the dialogue's Mara and the action's Mara's";
    EXPECT_EQ(editor.document.elements()[0].text(), u"MARA"_s) << "a cue in capitals is another case";
    EXPECT_EQ(editor.document.elements()[1].text(), u"Kira ran the marathon."_s);
    EXPECT_EQ(editor.document.elements()[2].text(), u"Kira's shoes."_s);
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(editor.editor->grab(QRect(QPoint(0, 0), QSize(editor.editor->width(), bar->height() + 120)))
                    .save(folder + u"/find-bar-whole-words.png"_s));

    editor.view().setFocus();
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    editor.settle();
    EXPECT_EQ(editor.document.elements()[1].text(), u"Mara ran the marathon."_s);
    // The count describes a replacement that has just been undone, so leaving it on the bar would
    // state something no longer true of the script.
    EXPECT_EQ(bar->status()->text(), QString()) << "the count went with the replacement";

    // The options stay for the next script's bar.
    Harness next(script);
    EXPECT_TRUE(next.editor->findBar()->matchCaseBox()->isChecked());
    EXPECT_TRUE(next.editor->findBar()->wholeWordsBox()->isChecked());
    // Removes what this test stored, so that other tests find both options off. The checks above
    // are all EXPECTs, which go on after a failure, so a failed one does not skip this cleanup.
    Defaults::standard().remove(QString::fromLatin1(ScreenplayFindBar::matchCaseKey));
    Defaults::standard().remove(QString::fromLatin1(ScreenplayFindBar::wholeWordsKey));
}

TEST(SpellingInTheScript, MisspeltWordsAreUnderlinedButHeadingsPartsAndKnownNamesAreNot)
{
    // MARA has two cues. KADRIX has two as well, one of them with "(CONT'D)", so the name counts
    // as repeated only if the extension is left out of the comparison. ZORBLEX has one. The
    // heading's "GARDN" shows that only the prefix of a heading is exempt, not the rest.
    Harness editor(elements({{"scene", "EXT. GARDN - DAY"},
                             {"character", "MARA"},
                             {"dialogue", "Pass me teh cup."},
                             {"character", "KADRIX"},
                             {"dialogue", "Here."},
                             {"character", "KADRIX (CONT'D)"},
                             {"dialogue", "Careful."},
                             {"character", "MARA"},
                             {"dialogue", "Thanks."},
                             {"character", "ZORBLEX"},
                             {"dialogue", "Hello."}}));
    // Without a working spell checker nothing would be flagged and the checks for empty lists
    // would pass for no reason, so the test stops here instead.
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.settle();

    // "EXT" and the cue names that appear again are not flagged; a name used once is.
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"GARDN"_s, u"teh"_s, u"ZORBLEX"_s}));

    // A second ZORBLEX makes it a name of the script: both cues lose their underline.
    editor.caretAtEnd();
    editor.key(Qt::Key_Return);
    // The new paragraph must be made a character cue before the name is typed, because only cues
    // count towards the script's names. In a dialogue the same word would be one more misspelling.
    editor.view().setCurrentElementType(ElementType::Character);
    editor.type(u"zorblex"_s);
    editor.key(Qt::Key_Return);
    editor.type(u"Hi."_s);
    editor.settle();
    editor.settle();
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"GARDN"_s, u"teh"_s}));

    // The underline never reaches the document: switching it off and on is no edit.
    const int edits = editor.document.editCount();
    SpellCheckHighlighter& highlighter = editor.view().spelling()->services().highlighter();
    highlighter.setEnabled(false);
    editor.settle();
    // While the highlighter is off it must report no words at all. Once on again it has to find
    // the same two without any edit to the script to prompt it.
    EXPECT_TRUE(flagged(editor.view()).isEmpty());
    highlighter.setEnabled(true);
    editor.settle();
    EXPECT_EQ(flagged(editor.view()).size(), 2);
    EXPECT_EQ(editor.document.editCount(), edits);
    EXPECT_EQ(editor.document.elements()[2].text(), u"Pass me teh cup."_s);
}

// In a long script the names follow each edit of a cue, wherever it stands: a name typed away from its
// second cue is flagged on the one left, a new name once is flagged, and a name typed back is a name of
// the script again.
TEST(SpellingInTheScript, CueNamesFollowEachEditOfALongScript)
{
    QList<ScreenplayElement> script = longScript();
    // These are JO's cues in scenes 100 and 400, at indices 604 and 2404. Two cues make KADRIX a
    // known name, so the script starts with nothing flagged, and JO still has 568 others.
    script[6 * 100 + 4].setText(u"KADRIX"_s);
    script[6 * 400 + 4].setText(u"KADRIX"_s);
    // The cue is remembered by its id. Its place in the text may shift as names of other lengths
    // are typed, while the id stays the same.
    const qint64 second = script[6 * 400 + 4].id();
    Harness editor(script);
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.settle();
    EXPECT_TRUE(flagged(editor.view()).isEmpty());

    // The cases run in order on the same cue, each replacing the name the one before it left. The
    // cue in scene 100 stays KADRIX throughout, so it is flagged whenever this one says something
    // else, and it comes first because the words are listed in document order.
    const struct {
        const char* typed;
        QStringList flags;
    } cases[] = {
        {"ZORBLE", {u"KADRIX"_s, u"ZORBLE"_s}},
        {"KADRI", {u"KADRIX"_s}}, // Script Assist is completing it to KADRIX: no misspelling yet
        {"KADRIX", {}},
        {"JO", {u"KADRIX"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Looked up anew in every round, since the last name may have had another length: KADRIX
        // has six letters, KADRI five and JO two.
        const ScreenplayTextRange range = *editor.view().rangeForElement(second);
        editor.view().setSelectedRange({range.location, range.length - 1}); // the cue's text, not its end
        editor.type(QString::fromLatin1(c.typed));
        editor.settle();
        editor.settle();
        EXPECT_EQ(flagged(editor.view()), c.flags);
    }
}

// Extensions are marks of the screenplay, not words: none is underlined, while the words of the same
// letters elsewhere still are.
TEST(SpellingInTheScript, ACuesExtensionsAreNeverUnderlined)
{
    Harness editor(elements({{"scene", "INT. HALL - NIGHT"},
                             {"character", "MARA (V.O.)"},
                             {"dialogue", "Wait."},
                             {"character", "MARA (O.S.) (CONT'D)"},
                             {"dialogue", "Prelap, he sayd."},
                             {"character", "MARA (PRELAP)"},
                             {"dialogue", "Now."}}));
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.settle();

    // "PRELAP" in the last cue is exempt while "Prelap" in the dialogue is flagged, so the
    // exemption depends on where the word stands and not on a list of allowed words.
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"Prelap"_s, u"sayd"_s}));
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    editor.editor->resize(760, 420);
    EXPECT_TRUE(editor.editor->grab().save(folder + u"/cue-extensions-unmarked.png"_s));
}

TEST(SpellingInTheScript, ScenePrefixesAndCueNames)
{
    struct Case {
        QString heading;
        int prefix;
    };
    // The length is counted from the start of the heading, so leading blanks are included: two
    // blanks and "est." make 6. The dot is optional and case does not matter. "INTERIOR" gives 0
    // because a prefix must be a word of its own, and an empty heading gives 0 too.
    for (const Case& c :
         {Case{u"INT. HOUSE"_s, 4}, Case{u"EXT HOUSE"_s, 3}, Case{u"INT./EXT. CAR"_s, 9}, Case{u"I/E CAR"_s, 3},
          Case{u"  est. city"_s, 6}, Case{u"INTERIOR HOUSE"_s, 0}, Case{QString(), 0}})
        EXPECT_EQ(ScreenplayTextViewSpelling::scenePrefixLength(c.heading), c.prefix) << c.heading.toStdString();
    // The name is trimmed, put in capitals and stripped of its extension, so that different
    // spellings of one cue are counted as the same name.
    EXPECT_EQ(ScreenplayTextViewSpelling::cueName(u" Mara (V.O.)"_s), u"MARA"_s);
    EXPECT_EQ(ScreenplayTextViewSpelling::cueName(u"JO"_s), u"JO"_s);
}

TEST(SpellingInTheScript, ASuggestionIsTypedIntoTheElement)
{
    Harness editor(elements({{"scene", "INT. HALL - NIGHT"}, {"character", "MARA"}, {"dialogue", "Pass me teh cup."}}));
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.settle();
    ScreenplayTextView& view = editor.view();
    const qsizetype teh = view.toPlainText().indexOf(u"teh"_s);
    view.setSelectedRange({teh + 1, 0});
    // The rectangle includes the offset of the text container, and addSuggestions() expects a
    // point without it, so the origin is taken off. The caret stands after the "t", which puts the
    // point inside the word.
    const QPointF over = view.selectedRangeRect().center() - view.textContainerOrigin();

    QMenu menu;
    menu.addAction(u"Cut"_s);
    // The menu already holds an entry, since suggestions are added to a menu that exists. The
    // result is true only if there was something to offer at that point.
    ASSERT_TRUE(view.spelling()->addSuggestions(menu, over.toPoint()));
    QAction* the = nullptr;
    // The suggestion is found by its text, so the test does not depend on how many the spell
    // checker offers or in which order.
    for (QAction* action : menu.actions()) {
        if (action->text() == u"the")
            the = action;
    }
    ASSERT_TRUE(the);
    // A script the writer may not change keeps its word.
    view.setEditable(false);
    // The same action is triggered twice, first with the view locked. Whether the script may be
    // changed must therefore be asked when the action runs, not when the menu is filled.
    the->trigger();
    editor.settle();
    EXPECT_EQ(editor.document.elements()[2].text(), u"Pass me teh cup."_s);
    view.setEditable(true);
    the->trigger();
    editor.settle();

    EXPECT_EQ(editor.document.elements()[2].text(), u"Pass me the cup."_s);
    // Only the word changes. The element stays a dialogue, and the underline goes without any
    // further step.
    EXPECT_EQ(editor.document.elements()[2].typeName(), u"dialogue"_s);
    EXPECT_TRUE(flagged(view).isEmpty());
}
