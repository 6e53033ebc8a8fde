// The commands on the caret element as a whole, in an offscreen editor: retyping, the make-actions,
// dual dialogue, forced page breaks, and where Undo goes with and without a shared history.
#include "EditorTestSupport.h"

#include "editor/ScreenplaySharedUndo.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayParagraph.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// A shared history that only counts its calls. Undoing does not lower the number of steps, so a
// test sets the steps and the working state by hand and they stay put.
class FakeSharedUndo final : public ScreenplaySharedUndo {
public:
    bool hasUndoSteps() const override { return undoSteps > 0; }
    bool hasRedoSteps() const override { return redoSteps > 0; }
    bool isWorking() const override { return working; }
    void undo() override { ++undoCalls; }
    void redo() override { ++redoCalls; }

    int undoSteps = 0;
    int redoSteps = 0;
    bool working = false;
    int undoCalls = 0;
    int redoCalls = 0;
};

// One word per element, with "-" for an element on no side, so that a whole script's marks compare
// as one list.
QStringList sides(const QList<ScreenplayElement>& list)
{
    QStringList result;
    for (const ScreenplayElement& element : list)
        result.append(element.dualDialogue() ? element.dualDialogue()->text() : u"-"_s);
    return result;
}

} // namespace

TEST(ElementCommands, MakeParentheticalLeavesBracketsWithTheCaretInside)
{
    struct Case {
        const char* name;
        QList<ScreenplayElement> start;
        // An id from the start list, or 0 where the view has no element to put the caret in.
        qint64 caretElement;
        const char* expected;
    };
    const Case cases[] = {
        {"an empty action in the middle of the script",
         elements({{"character", "JOHN"}, {"action", ""}, {"dialogue", "Hi."}}), 2,
         "character: JOHN\nparenthetical: ()\ndialogue: Hi."},
        {"the final empty paragraph", elements({{"character", "JOHN"}, {"action", ""}}), 2,
         "character: JOHN\nparenthetical: ()"},
        {"an empty view", {}, 0, "parenthetical: ()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness editor(c.start);
        // An id of 0 cannot be looked up, so the caret goes to the end of the text, which in an
        // empty view is also its start.
        c.caretElement ? editor.caretAt(c.caretElement, 0) : editor.caretAtEnd();

        editor.view().makeParenthetical();
        editor.settle();

        EXPECT_EQ(describe(editor.document.elements()).toStdString(), std::string(c.expected));
        const ScreenplayTextRange content = editor.view().currentParagraphContentRange();
        // The caret stands between the brackets. After "JOHN" and its paragraph end the content
        // begins at 5, so the caret is at 6; in the empty view it is at 1.
        EXPECT_EQ(editor.view().selectedRange(), (ScreenplayTextRange{content.location + 1, 0}));
        EXPECT_EQ(editor.view().currentElementTypeName(), u"parenthetical"_s);
    }
}

// Runs each command on a fresh editor, so that no row sees the type an earlier one left. The
// sample text already has its brackets, so even the parenthetical command has nothing to add to
// it.
TEST(ElementCommands, MakeActionsRetypeTheWholeParagraphAndKeepItsText)
{
    const std::pair<void (ScreenplayTextView::*)(), const char*> actions[] = {
        {&ScreenplayTextView::makeSceneHeading, "scene"},          {&ScreenplayTextView::makeAction, "action"},
        {&ScreenplayTextView::makeCharacter, "character"},         {&ScreenplayTextView::makeDialogue, "dialogue"},
        {&ScreenplayTextView::makeTransition, "transition"},       {&ScreenplayTextView::makeShot, "shot"},
        {&ScreenplayTextView::makeParenthetical, "parenthetical"},
    };
    for (const auto& [action, type] : actions) {
        SCOPED_TRACE(type);
        Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"action", "(he waits)"}, {"action", "Rain."}}));
        // Inside the text rather than at its start: the command must retype the paragraph as a
        // whole, not from the caret on.
        editor.caretAt(2, 3);

        (editor.view().*action)();
        editor.settle();

        const QList<ScreenplayElement>& result = editor.document.elements();
        ASSERT_EQ(result.size(), 3);
        // Retyping keeps the element's identity; a new id would make it look like another line to
        // whatever matches elements by id.
        EXPECT_EQ(result[1].id(), 2);
        EXPECT_EQ(result[1].typeName(), QString::fromUtf8(type));
        // The command leaves the text; the tidier writes capitals where the type wants them.
        EXPECT_EQ(result[1].text().toLower(), u"(he waits)"_s);
        // Paragraph end included: the next paragraph is not touched.
        EXPECT_EQ(result[2].typeName(), u"action"_s);
        // Reads the type from the view's own paragraph as well, since the document could be right
        // while the text still carried the old type.
        const QTextBlock block = editor.view().document()->findBlock(int(editor.view().rangeForElement(2)->location));
        EXPECT_EQ(ScreenplayParagraph::elementTypeName(block), QString::fromUtf8(type));
    }
}

// A paragraph of a type this program does not know keeps the type's text through the edits that keep
// its type: typing, a pasted line (which starts another paragraph of the same type) and joining the
// paragraph after it; Return starts an action, as after any type without a rule of its own.
TEST(ElementCommands, AParagraphOfAnUnknownTypeKeepsItsTypeTextThroughEdits)
{
    // The edit runs on a fresh two-paragraph script, "Years ago" with id 1 and "Rain." with id 2.
    // "Years ago" has nine characters, so offset 9 is its end.
    struct Case {
        const char* name;
        std::function<void(Harness&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"typed at its end",
         [](Harness& e) {
             e.caretAt(1, 9);
             e.type(u"!"_s);
         },
         "flashback: Years ago!\naction: Rain."},
        {"a pasted line",
         [](Harness& e) {
             e.caretAt(1, 9);
             // The line feed splits the paragraph: " and" stays with the first, and "then" becomes
             // a second one that takes over its type text.
             e.view().insertText(u" and\nthen"_s);
         },
         "flashback: Years ago and\nflashback: then\naction: Rain."},
        {"the next paragraph joined",
         [](Harness& e) {
             // Backspace at the start of the second paragraph joins it to the first, and the first
             // one's type is the one that survives.
             e.caretAt(2, 0);
             e.key(Qt::Key_Backspace);
         },
         "flashback: Years agoRain."},
        {"Return at its end",
         [](Harness& e) {
             e.caretAt(1, 9);
             e.key(Qt::Key_Return);
             // The typed word gives the new paragraph some text, so that the comparison shows
             // which type Return started.
             e.type(u"Now"_s);
         },
         "flashback: Years ago\naction: Now\naction: Rain."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness editor(elements({{"flashback", "Years ago"}, {"action", "Rain."}}));

        c.edit(editor);
        editor.settle();

        EXPECT_EQ(describe(editor.document.elements()).toStdString(), std::string(c.expected));
        // The enum has one value for types it does not know; the text beside it is what tells
        // "flashback" from another such type.
        EXPECT_EQ(editor.document.elements().first().type(), ElementType::Other);
    }
}

// The session carries the caret's type as the enum, and an unknown one as Other with the text its element
// stores; retyping another paragraph to that type stores the same text.
TEST(ElementCommands, TheSessionCarriesAnUnknownTypeWithItsTextAndRetypesWithIt)
{
    Harness editor(elements({{"flashback", "Years ago"}, {"action", "Rain."}}));

    editor.caretAt(1, 3);
    // Kept as a value of its own, so it still says "flashback" after the caret has moved on to the
    // action.
    const ElementTypeWord unknown = editor.session.selectedElementType();
    editor.caretAt(2, 1);
    const ElementTypeWord action = editor.session.selectedElementType();
    // Acts on the paragraph with the caret, by now the second one, as a choice made in the window
    // would.
    editor.session.setElementType(unknown);
    editor.settle();

    EXPECT_EQ(unknown.value(), ElementType::Other);
    EXPECT_EQ(unknown.text(), u"flashback"_s);
    EXPECT_EQ(action, ElementTypeWord(ElementType::Action));
    EXPECT_EQ(editor.session.selectedElementType(), unknown);
    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "flashback: Years ago\nflashback: Rain.");
}

// An empty view has a paragraph but no element behind it. The first command on it must draw an id,
// here 40, and move the counter on to 41 so that the next element does not get the same one. There
// is no settling in between: the id is there as soon as the command returns.
TEST(ElementCommands, RetypingAParagraphWithoutAnIdDrawsOne)
{
    Harness editor;
    editor.view().setNextElementID(40);
    ASSERT_FALSE(editor.view().currentElementID());

    editor.view().makeSceneHeading();

    EXPECT_EQ(editor.view().currentElementID(), 40);
    EXPECT_EQ(editor.view().nextElementID(), 41);
    EXPECT_EQ(editor.view().currentElementTypeName(), u"scene"_s);
}

TEST(ElementCommands, ReadOnlyViewIgnoresElementCommands)
{
    Harness editor(elements({{"action", "Rain."}}));
    // The view learns of this through the document's changed signal, so the check that it is
    // read-only comes after settling.
    editor.document.setCanEdit(false);
    editor.settle();
    ASSERT_FALSE(editor.view().isEditable());
    // The caret still moves in a read-only view, so the commands below have a paragraph to act on
    // and are stopped only by the missing permission.
    editor.caretAt(1, 2);

    editor.view().makeCharacter();
    editor.view().insertScreenplayPageBreak();
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "action: Rain.");
    // A break set only in the paragraph's format would not show in the description above, which
    // holds types and texts, so the format is read directly.
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(editor.view().document()->firstBlock()));
    EXPECT_FALSE(editor.view().validateMenuItem(u"makeCharacter"_s));
}

// Walks one script through the states of the command: no block to pair with, a pair marked, the
// same pair cleared, and a pair only half marked. Ids 2 and 3 are the first block, 4 and 5 the
// second.
TEST(ElementCommands, DualDialogueMarksClearsAndMarksAgain)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"},
                             {"character", "MARA"},
                             {"dialogue", "Now."},
                             {"character", "TOMAS"},
                             {"dialogue", "Not yet."},
                             {"action", "Rain."}}));

    // The first block of the scene has none before it: a beep and nothing else.
    editor.caretAt(3, 1);
    editor.view().toggleDualDialogue();
    editor.settle();
    EXPECT_EQ(editor.document.editCount(), 0);

    // The caret is in the second block's dialogue. The command pairs that block with the one
    // before it: the earlier becomes left and the caret's own right, cue and dialogue alike.
    editor.caretAt(5, 2);
    editor.view().toggleDualDialogue();
    editor.settle();
    EXPECT_EQ(sides(editor.document.elements()),
              (QStringList{u"-"_s, u"left"_s, u"left"_s, u"right"_s, u"right"_s, u"-"_s}));
    // Marking changes the format of four paragraphs, and the caret must still be two characters
    // into the element it was in.
    EXPECT_EQ(editor.view().selectedRange().location, editor.view().rangeForElement(5)->location + 2);

    // Both blocks are marked now, so the same command takes the marks off both.
    editor.view().toggleDualDialogue();
    editor.settle();
    EXPECT_EQ(sides(editor.document.elements()), (QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}));

    // Only the left block marked: the pair is not dual yet, so the command marks both.
    QList<ScreenplayElement> halfMarked = editor.document.elements();
    // Indices 1 and 2 are the cue and dialogue with ids 2 and 3, the first block.
    halfMarked[1].setDualDialogue(DualDialogueSide::Left);
    halfMarked[2].setDualDialogue(DualDialogueSide::Left);
    editor.document.setElements(halfMarked);
    editor.settle();
    // This time the caret is in the block's cue rather than its dialogue; the result must be the
    // same.
    editor.caretAt(4, 1);
    editor.view().toggleDualDialogue();
    editor.settle();
    EXPECT_EQ(sides(editor.document.elements()),
              (QStringList{u"-"_s, u"left"_s, u"left"_s, u"right"_s, u"right"_s, u"-"_s}));
}

TEST(ElementCommands, PageBreakToggles)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"action", "Rain."}}));
    // In the middle of the text: the break belongs to the paragraph and goes before it, so "Rain."
    // is not split at the caret.
    editor.caretAt(2, 3);

    editor.view().insertScreenplayPageBreak();
    editor.settle();
    ASSERT_EQ(editor.document.elements()[1].pageBreakBefore(), true);
    // Asks only that the value is not true, which leaves open how an element without a break
    // stores that.
    EXPECT_NE(editor.document.elements()[0].pageBreakBefore(), true);

    editor.view().insertScreenplayPageBreak();
    editor.settle();
    EXPECT_NE(editor.document.elements()[1].pageBreakBefore(), true);
}

// With no element to carry it, the break lives in the format of the empty paragraph. The document
// hears of it only when the typed text becomes its first element, which must then bring the break
// along.
TEST(ElementCommands, PageBreakInAnEmptyViewOnlyChangesWhatTypingStartsWith)
{
    Harness editor;

    editor.view().insertScreenplayPageBreak();
    editor.settle();

    EXPECT_EQ(editor.document.editCount(), 0);
    EXPECT_TRUE(ScreenplayParagraph::pageBreakBefore(editor.view().document()->firstBlock()));
    editor.type(u"Rain."_s);
    editor.settle();
    ASSERT_EQ(editor.document.elements().size(), 1);
    EXPECT_EQ(editor.document.elements()[0].pageBreakBefore(), true);
}

TEST(ElementCommands, WithoutASharedHistoryTheViewDeclinesUndo)
{
    Harness editor(elements({{"action", "Rain."}}));
    editor.caretAtEnd();
    // Makes one edit in the document, the step that the key below takes back.
    editor.type(u"!"_s);
    editor.settle();

    // By declining, the view leaves these two actions to whoever else can take them, while it
    // still answers for its own commands.
    EXPECT_FALSE(editor.view().respondsToAction(u"undo"_s));
    EXPECT_FALSE(editor.view().respondsToAction(u"redo"_s));
    EXPECT_TRUE(editor.view().respondsToAction(u"insertScreenplayPageBreak"_s));
    EXPECT_TRUE(editor.view().respondsToAction(u"makeShot"_s));
    // The document's own undo still takes the key.
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    editor.settle();
    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "action: Rain.");
}

TEST(ElementCommands, SharedHistoryTakesUndoAndRedo)
{
    Harness editor(elements({{"action", "Rain."}}));
    FakeSharedUndo history;
    editor.view().setSharedUndo(&history);
    ASSERT_TRUE(editor.view().respondsToAction(u"undo"_s));

    // The state of the history and the view, then what the two menu items must say to it.
    struct Row {
        int undoSteps;
        int redoSteps;
        bool working;
        bool editable;
        bool undoEnabled;
        bool redoEnabled;
    };
    // An item is enabled only with a step of its own kind, while the history is idle and the view
    // editable. The last three rows have the same steps, 1 and 2: both items are on in the first,
    // and turning one condition round switches both off in each of the others.
    const Row rows[] = {
        {0, 0, false, true, false, false}, {1, 0, false, true, true, false},   {1, 2, false, true, true, true},
        {1, 2, true, true, false, false},  {1, 2, false, false, false, false},
    };
    for (const Row& row : rows) {
        history.undoSteps = row.undoSteps;
        history.redoSteps = row.redoSteps;
        history.working = row.working;
        editor.view().setEditable(row.editable);
        EXPECT_EQ(editor.view().validateMenuItem(u"undo"_s), row.undoEnabled);
        EXPECT_EQ(editor.view().validateMenuItem(u"redo"_s), row.redoEnabled);
    }

    // Undo starts the shared step on a later turn and leaves the document's history alone.
    editor.view().setEditable(true);
    // The history still has the last row's steps and is idle, so making the view editable again
    // was all it needed. Undo comes by the key and redo by a direct call, and both must reach the
    // shared history.
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    editor.view().redo();
    EXPECT_EQ(history.undoCalls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(history.undoCalls, 1);
    EXPECT_EQ(history.redoCalls, 1);

    editor.view().setEditable(false);
    // Events are processed after this as well, since a step wrongly queued would raise the count
    // only on a later turn.
    editor.view().undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(history.undoCalls, 1);

    // Detached: the document's undo again.
    editor.view().setSharedUndo(nullptr);
    EXPECT_FALSE(editor.view().respondsToAction(u"undo"_s));
}

// The item needs both the permission and an editable view. Each is taken away while the other
// holds, so each refusal can have only one cause.
TEST(ElementCommands, ScriptNoteItemFollowsPermissionAndEditing)
{
    Harness editor(elements({{"action", "Rain."}}));
    EXPECT_TRUE(editor.view().validateMenuItem(u"insertScreenplayScriptNote"_s));

    editor.view().setAllowsScriptNotes(false);
    EXPECT_FALSE(editor.view().validateMenuItem(u"insertScreenplayScriptNote"_s));

    editor.view().setAllowsScriptNotes(true);
    editor.view().setEditable(false);
    EXPECT_FALSE(editor.view().validateMenuItem(u"insertScreenplayScriptNote"_s));
}
