// The inline Script Assist suggestion in an offscreen editor: when a completion is offered, where its
// grey ghost text is drawn, and what Tab and Return do with it.
#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// Turns off just the window flag, so a test that uses these settings differs from one with the
// defaults in that single point.
ScriptAssistSettings withoutWindow()
{
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    settings.showWindow = false;
    return settings;
}

} // namespace

// Follows one suggestion from typing to taking. The suffix is what is still to be drawn, the
// replacement is the text the paragraph ends up with: "in" leaves "T. " as ghost, and Tab stores
// "INT. ", so the typed letters become capitals too.
TEST(ScriptAssistSuggestion, ASceneIntroShowsAsGhostTextOnTheCaretsBaselineAndTabTakesIt)
{
    Harness editor(elements({{"action", "He waits."}, {"scene", ""}}));
    ScreenplayTextView& view = editor.view();
    editor.caretAtEnd();

    editor.type(u"in"_s);
    editor.settle();

    // This has to be an ASSERT: the next lines dereference the optional, and an EXPECT would go on
    // with an empty one.
    ASSERT_TRUE(view.assistCompletion());
    EXPECT_EQ(view.assistCompletion()->suffix, u"T. "_s);
    EXPECT_EQ(view.assistCompletion()->replacement, u"INT. "_s);
    const std::optional<ScriptAssistGlyphRender> render = view.scriptAssistGlyphRender();
    ASSERT_TRUE(render);
    EXPECT_EQ(render->layout->text(), u"T. "_s);
    EXPECT_DOUBLE_EQ(render->ghostBaseline, render->liveBaseline);
    EXPECT_NEAR(render->bounds().left(), view.selectedRangeRect().left(), 0.5);
    // The point uses the caret's own centre for x, so the check is about height alone: the
    // baseline must lie between the caret's top and bottom.
    EXPECT_TRUE(
        view.selectedRangeRect().contains(QPointF(view.selectedRangeRect().center().x(), render->liveBaseline)));
    EXPECT_TRUE(view.assistSuggestionRect().contains(render->bounds()));

    // The writer sees grey letters right of the caret.
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    const QImage picture = view.grab().toImage();
    EXPECT_TRUE(picture.save(folder + u"/script-assist-ghost.png"_s));
    // The bounds are in the view's points and the picture is in pixels, hence the scale. Rounding
    // outward keeps the letters' soft edges, and the intersection keeps pixel() inside the
    // picture.
    const QRect ghost = QRectF(render->bounds().topLeft() * view.scale(), render->bounds().size() * view.scale())
                            .toAlignedRect()
                            .intersected(picture.rect());
    // Gives the lowest grey value in an area, 0 for black and 255 for white. An empty area gives
    // 255 as well, because neither loop runs. QRect's bottom and right still belong to the
    // rectangle, so both loops use <=.
    const auto darkest = [&picture](const QRect& area) {
        int value = 255;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                value = std::min(value, qGray(picture.pixel(x, y)));
        }
        return value;
    };
    // Typed letters left of the caret, ghost letters right of it and lighter. The text has the keyboard, so
    // the caret may stand at the ghost's left edge as it blinks: the ghost is read right of it.
    const QRect typed = ghost.translated(-ghost.width(), 0);
    // Cuts two points off the left, in whole pixels rounded up: at a scale of 1.5 that is 3
    // pixels.
    const QRect ghostLetters = ghost.adjusted(int(std::ceil(2 * view.scale())), 0, 0, 0);
    // Proves that something is drawn at all. With the next check it brackets the ghost: if the
    // darkest typed pixel is 0, the darkest ghost pixel must lie between 21 and 199.
    EXPECT_LT(darkest(ghostLetters), 200);
    EXPECT_GT(darkest(ghostLetters), darkest(typed) + 20);

    editor.key(Qt::Key_Tab);
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "action: He waits.\nscene: INT. ");
    // "INT. " has five characters, so the caret stands behind its trailing space, ready for the
    // place name.
    EXPECT_EQ(view.selectedRange().location, view.rangeForElement(2)->location + 5);
}

TEST(ScriptAssistSuggestion, OffersNothingWhereItDoesNotApply)
{
    // Each row breaks one condition for a suggestion. The dialogue and parenthetical rows have the
    // caret at the very end ("in" at 2, "(in" at 3), so the element's type is what rules them out;
    // the "IN" rows are scene headings, where the caret, the selection or a switch does.
    const struct {
        const char* name;
        QList<ScreenplayElement> start;
        qint64 caretElement;
        int caretOffset;
        qsizetype selection;
        bool enabled;
        ScriptAssistSettings settings;
    } cases[] = {
        {"in dialogue", elements({{"character", "MARA"}, {"dialogue", "in"}}), 2, 2, 0, true,
         ScriptAssistSettings::defaults()},
        {"in a parenthetical", elements({{"character", "MARA"}, {"parenthetical", "(in"}}), 2, 3, 0, true,
         ScriptAssistSettings::defaults()},
        {"with the caret inside the paragraph", elements({{"scene", "IN"}}), 1, 1, 0, true,
         ScriptAssistSettings::defaults()},
        {"with a selection", elements({{"scene", "IN"}}), 1, 0, 2, true, ScriptAssistSettings::defaults()},
        {"with Script Assist switched off", elements({{"scene", "IN"}}), 1, 2, 0, false,
         ScriptAssistSettings::defaults()},
        {"without the Script Assist window", elements({{"scene", "IN"}}), 1, 2, 0, true, withoutWindow()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each row keeps one row's switches and settings out of the next.
        Harness editor(c.start);
        editor.session.setScriptAssistEnabled(c.enabled);
        editor.view().setScriptAssistSettings(c.settings);
        const qsizetype start = editor.view().rangeForElement(c.caretElement)->location + c.caretOffset;

        editor.view().setSelectedRange({start, c.selection});
        // Called last, so the suggestion is worked out from the final selection, switch and
        // settings.
        editor.view().refreshScriptAssist();

        // The completion, its drawn form and its rectangle must go together; a rectangle left
        // behind would still claim space for a ghost that is no longer there.
        EXPECT_FALSE(editor.view().assistCompletion());
        EXPECT_FALSE(editor.view().scriptAssistGlyphRender());
        EXPECT_TRUE(editor.view().assistSuggestionRect().isNull());
    }
}

// Walks one suggestion through the ways it can go and come back. No settle() follows the arrow
// keys or the session's switch, so the view must react to them at once.
TEST(ScriptAssistSuggestion, LeavingTheEndOfTheParagraphOrSwitchingOffClearsIt)
{
    Harness editor(elements({{"scene", ""}}));
    ScreenplayTextView& view = editor.view();
    editor.caretAtEnd();
    editor.type(u"ex"_s);
    editor.settle();
    ASSERT_TRUE(view.assistCompletion());

    // The caret now stands between "E" and "X", no longer at the end of the paragraph.
    editor.key(Qt::Key_Left);
    EXPECT_FALSE(view.assistCompletion());
    EXPECT_TRUE(view.assistSuggestionRect().isNull());
    // Back at the end the suggestion returns although nothing was typed: it depends on where the
    // caret is, not on the last key.
    editor.key(Qt::Key_Right);
    EXPECT_TRUE(view.assistCompletion());

    editor.session.setScriptAssistEnabled(false);
    EXPECT_FALSE(view.assistCompletion());
    editor.session.setScriptAssistEnabled(true);
    EXPECT_TRUE(view.assistCompletion());

    // Without the window Tab does what it does without Script Assist: a scene heading becomes action.
    view.setScriptAssistSettings(withoutWindow());
    // New settings are followed by an explicit refresh here, unlike the session's switch above.
    view.refreshScriptAssist();
    EXPECT_FALSE(view.assistCompletion());
    editor.key(Qt::Key_Tab);
    editor.settle();
    // Tab changed the type alone; the two letters stay as the scene heading had stored them.
    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "action: EX");
}

TEST(ScriptAssistSuggestion, ReturnTakesTheCompletionAndGoesOnInTheSameElement)
{
    Harness editor(elements({{"scene", ""}}));
    editor.caretAtEnd();
    editor.type(u"ex"_s);

    // A single Return does two things: it completes "ex" to "EXT. " and opens the next element.
    // That is why "rain." lands in a new action, with a capital at its start.
    editor.key(Qt::Key_Return);
    editor.type(u"rain."_s);
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "scene: EXT. \naction: Rain.");
}

// An empty cue has no typed letters that could give a baseline, so it comes from the caret's top
// plus the font's ascent: a top of 100 and an ascent of 11 would put it at 111.
TEST(ScriptAssistSuggestion, AnEmptyCueIsAnchoredBelowTheCaretTopByTheFontsAscent)
{
    Harness editor(elements(
        {{"character", "MARA"}, {"dialogue", "Hi."}, {"character", "NED"}, {"dialogue", "Yo."}, {"character", ""}}));
    ScreenplayTextView& view = editor.view();
    editor.caretAtEnd();
    view.refreshScriptAssist();

    ASSERT_TRUE(view.assistCompletion());
    EXPECT_EQ(view.assistCompletion()->replacement, u"MARA"_s);
    const std::optional<ScriptAssistGlyphRender> render = view.scriptAssistGlyphRender();
    ASSERT_TRUE(render);
    const qreal ascent = QFontMetricsF(view.scriptAssistDrawingAttributes().font()).ascent();
    EXPECT_NEAR(render->liveBaseline, view.selectedRangeRect().top() + ascent, 0.01);

    editor.key(Qt::Key_Tab);
    editor.settle();
    // Looks at the end of the script alone, since the cue under test is the last element.
    EXPECT_TRUE(describe(editor.document.elements()).endsWith(u"character: MARA"_s));
}

TEST(ScriptAssistSuggestion, AnActionParagraphIsOfferedATransitionThatRetypesIt)
{
    Harness editor(elements({{"action", "He leaves."}, {"action", ""}}));
    editor.caretAtEnd();
    editor.type(u"smash"_s);
    editor.settle();

    ASSERT_TRUE(editor.view().assistCompletion());
    // The completion carries a type of its own, so taking it changes the element as well as its
    // text.
    EXPECT_EQ(editor.view().assistCompletion()->resultingType, ElementType::Transition);
    editor.key(Qt::Key_Tab);
    editor.settle();

    // The completion is typed into the action, so the known transition also opens a scene heading; the
    // caret stays at the end of what was taken.
    EXPECT_EQ(describe(editor.document.elements()).toStdString(),
              "action: He leaves.\ntransition: SMASH CUT TO:\nscene: ");
    // "SMASH CUT TO:" has 13 characters. The caret is measured from element 2, the transition, and
    // not from the new scene heading below it.
    EXPECT_EQ(editor.view().selectedRange().location, editor.view().rangeForElement(2)->location + 13);
}

// Two empty cues can get completions that compare equal. A view that skipped its update on an
// equal completion would leave the ghost at the first cue.
TEST(ScriptAssistSuggestion, TheSameGuessInAnotherEmptyCueMovesItsGhost)
{
    Harness editor(elements({{"character", "MARA"},
                             {"dialogue", "Hi."},
                             {"character", "NED"},
                             {"dialogue", "Yo."},
                             {"character", ""},
                             {"action", "He waits."},
                             {"character", ""}}));
    ScreenplayTextView& view = editor.view();
    editor.caretAt(5, 0);
    view.refreshScriptAssist();
    ASSERT_TRUE(view.assistCompletion());
    // Copied by value, because the refresh for the second cue replaces what the view holds.
    const ScriptAssistCompletion first = *view.assistCompletion();
    const QRectF before = view.assistSuggestionRect();

    editor.caretAt(7, 0);
    view.refreshScriptAssist();

    ASSERT_TRUE(view.assistCompletion());
    EXPECT_EQ(*view.assistCompletion(), first);
    // The new top must lie below the old bottom, so the ghost has moved by more than its own
    // height.
    EXPECT_GT(view.assistSuggestionRect().top(), before.bottom());
}

// Escape puts the guessed name of an empty cue away: no ghost is drawn, Tab then does what it does in an
// empty cue without a suggestion (the cue becomes a transition), and typing brings suggestions back.
TEST(ScriptAssistSuggestion, EscapePutsTheGuessAwayUntilTheWriterTypesOrMoves)
{
    // Three editors start from this script, and the last part compares against a fresh copy to
    // show that nothing changed.
    const auto script = [] {
        return elements(
            {{"character", "MARA"}, {"dialogue", "Hi."}, {"character", "NED"}, {"dialogue", "Yo."}, {"character", ""}});
    };
    Harness editor(script());
    ScreenplayTextView& view = editor.view();
    editor.caretAtEnd();
    view.refreshScriptAssist();
    ASSERT_TRUE(view.assistCompletion());
    ASSERT_FALSE(view.assistSuggestionRect().isNull());

    editor.key(Qt::Key_Escape);
    editor.settle();

    EXPECT_FALSE(view.assistCompletion());
    EXPECT_FALSE(view.scriptAssistGlyphRender());
    EXPECT_TRUE(view.assistSuggestionRect().isNull()) << "no ghost is drawn";
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(editor.editor->grab().save(folder + u"/script-assist-escaped.png"_s));
    // A refresh with nothing changed (the page count, a width change) keeps it away.
    view.refreshScriptAssist();
    EXPECT_FALSE(view.assistCompletion());

    editor.key(Qt::Key_Tab);
    editor.settle();
    EXPECT_EQ(editor.document.elements().last().typeName(), u"transition"_s)
        << "Tab as in an empty cue without a guess";

    // Typing in the cue brings suggestions back.
    Harness typing(script());
    typing.caretAtEnd();
    typing.view().refreshScriptAssist();
    typing.key(Qt::Key_Escape);
    typing.type(u"n"_s);
    typing.settle();
    ASSERT_TRUE(typing.view().assistCompletion());
    // The name differs from the guess that was put away: an empty cue here is offered MARA, while
    // "n" leads to NED. So typing gives a new completion and does not just bring the old one back.
    EXPECT_EQ(typing.view().assistCompletion()->replacement, u"NED"_s);

    // So does moving away and back, and Escape without a suggestion changes nothing.
    Harness moving(script());
    moving.caretAtEnd();
    moving.view().refreshScriptAssist();
    moving.key(Qt::Key_Escape);
    // Offset 2 is in the middle of "MARA", where no suggestion is offered, so the Escape below has
    // nothing to put away.
    moving.caretAt(1, 2);
    moving.view().refreshScriptAssist();
    moving.key(Qt::Key_Escape);
    EXPECT_EQ(describe(moving.document.elements()), describe(script()));
    moving.caretAtEnd();
    moving.view().refreshScriptAssist();
    EXPECT_TRUE(moving.view().assistCompletion());
}
