// The ruler bar: where the page and handles sit, the geometry a handle drag gives, and the writes and
// previews of a drag and of the arrow keys on a real document.
#include "StripTestSupport.h"

#include "support/TestPaths.h"
#include "window/ScreenplayRulerBar.h"
#include "window/ScreenplayRulerLayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace ScreenplayRulerLayout;
using StripTest::mouse;

static std::ostream& operator<<(std::ostream& out, const ScreenplayRulerGeometry& g)
{
    return out << "{" << g.indentLeft << ", " << g.elementWidth << ", " << g.firstLineIndent << "}";
}

namespace {

// A page at scale 1 whose left edge is the ruler's left end: x = (1.5 + inches) × 72.
const Placement flush{0, 612, 72};
double at(double inchesFromMargin)
{
    return (1.5 + inchesFromMargin) * 72;
}

} // namespace

TEST(ScreenplayRulerLayout, placesThePage)
{
    // Without an origin from the editor the page is centred, but never nearer than 12 points to the left end.
    EXPECT_EQ(placement(800, 1, std::nullopt), (Placement{94, 612, 72}));
    EXPECT_EQ(placement(612 + 24, 1, std::nullopt), (Placement{12, 612, 72}));
    EXPECT_EQ(placement(500, 1, std::nullopt), (Placement{12, 612, 72}));
    EXPECT_EQ(placement(500, 2, -30.0), (Placement{-30, 1224, 144}));

    const ScreenplayRulerGeometry geometry{1, 3, -0.5};
    EXPECT_DOUBLE_EQ(handleX(Handle::Left, flush, geometry), 2.5 * 72);
    EXPECT_DOUBLE_EQ(handleX(Handle::FirstLine, flush, geometry), 2 * 72);
    EXPECT_DOUBLE_EQ(handleX(Handle::Right, flush, geometry), 5.5 * 72);
}

TEST(ScreenplayRulerLayout, ticksMarkEighthsWithLongOnesOnWholeInches)
{
    const Placement page{20, 612, 72};
    const QList<std::pair<int, double>> lengths{{0, 7}, {1, 3}, {4, 5}, {8, 7}, {12, 5}, {16, 7}, {68, 5}};
    for (const auto& [index, length] : lengths)
        EXPECT_EQ(tickLength(index), length) << index;
    EXPECT_DOUBLE_EQ(tickX(68, page), 20 + 612);
    // The margin, 1.5 inches from the page edge, falls between the second and the third long tick.
    const double margin = page.pageLeft + leftMarginInches * page.inch;
    EXPECT_GT(margin, tickX(8, page));
    EXPECT_LT(margin, tickX(16, page));
}

TEST(ScreenplayRulerLayout, dragArithmetic)
{
    struct Case {
        const char* name;
        Handle handle;
        double x;
        ScreenplayRulerGeometry current;
        ScreenplayRulerGeometry expected;
    };
    const ScreenplayRulerGeometry action{0, 6, 0};
    const ScreenplayRulerGeometry indented{2, 3, 0};
    const QList<Case> cases{
        {"indent just below a half step rounds down", Handle::Left, at(2.374), action, {2.25, 3.75, 0}},
        {"indent at a half step rounds away from zero", Handle::Left, at(2.375), action, {2.5, 3.5, 0}},
        {"indent left of the margin", Handle::Left, at(-0.8), action, {0, 6, 0}},
        {"indent right of 5.25 inches", Handle::Left, at(5.6), action, {5.25, 0.75, 0}},
        {"indent keeps the right end", Handle::Left, at(1), indented, {1, 4, 0}},
        {"right end left of the indent", Handle::Right, at(1), indented, {2, 0.75, 0}},
        {"right end past 6 inches", Handle::Right, at(7), indented, {2, 4, 0}},
        {"right end to the quarter", Handle::Right, at(4.6), indented, {2, 2.5, 0}},
        {"first line far left", Handle::FirstLine, at(-1.5), indented, {2, 3, -0.5}},
        {"first line far right", Handle::FirstLine, at(7), indented, {2, 3, 3}},
        {"first line hanging", Handle::FirstLine, at(1.7), indented, {2, 3, -0.25}},
        {"location left of the ruler counts as its left end", Handle::Right, -400, indented, {2, 0.75, 0}},
        {"location right of the ruler counts as its right end", Handle::FirstLine, 5000, {0, 1, 0}, {0, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragged(c.handle, c.x, 800, flush, c.current), c.expected) << c.name;
}

namespace {

struct RulerFixture : StripTest::EditorFixture {
    RulerFixture()
        : EditorFixture(
            StripTest::elements({{"scene", "INT. HALL - DAY"}, {"character", "ANNA"}, {"dialogue", "Rain."}}))
        , ruler(document, session)
    {
        ruler.setScheduler(scheduled.scheduler());
        ruler.resize(800, ScreenplayRulerBar::barHeight);
        ruler.show();
    }

    double x(double inchesFromMargin) const
    {
        const Placement page = ruler.placement();
        return page.pageLeft + (1.5 + inchesFromMargin) * page.inch;
    }
    QPointF handle(ScreenplayRulerBar::Handle which) const { return ruler.handleRect(which).center(); }
    void drag(ScreenplayRulerBar::Handle which, QList<double> inches)
    {
        const QPointF start = handle(which);
        mouse(ruler, QEvent::MouseButtonPress, start);
        for (double i : inches)
            mouse(ruler, QEvent::MouseMove, {x(i), start.y()});
    }
    void release(double inches) { mouse(ruler, QEvent::MouseButtonRelease, {x(inches), ruler.height() / 2.0}); }

    StripTest::ManualScheduler scheduled;
    ScreenplayRulerBar ruler;
};

} // namespace

TEST(ScreenplayRulerBar, aDragPreviewsThenWritesOneUndoableEdit)
{
    RulerFixture f;
    f.select(3);
    ASSERT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{1, 3.5, 0}));

    // The indent moves right with the right end fixed, then past where the width allows, which pushes the
    // right end to 5.25 inches; coming back left in the same drag leaves the right end there.
    f.drag(ScreenplayRulerBar::Handle::Left, {2, 4.5});
    EXPECT_EQ(f.ruler.previewGeometry(), (ScreenplayRulerGeometry{4.5, 0.75, 0}));
    f.drag(ScreenplayRulerBar::Handle::Left, {3});
    EXPECT_EQ(f.ruler.previewGeometry(), (ScreenplayRulerGeometry{3, 2.25, 0}));
    EXPECT_EQ(f.element(3).indentLeft(), std::nullopt);

    f.release(3);
    EXPECT_EQ(f.element(3).indentLeft(), 3.0);
    EXPECT_EQ(f.element(3).elementWidth(), 2.25);
    EXPECT_EQ(f.element(3).firstLineIndent(), 0.0);
    EXPECT_EQ(f.scheduled.delays, QList<int>{80});
    EXPECT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{3, 2.25, 0}));

    QCoreApplication::processEvents(); // the editor takes the document's new elements
    f.scheduled.runAll();
    EXPECT_EQ(f.ruler.previewGeometry(), std::nullopt);
    EXPECT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{3, 2.25, 0}));

    f.document.undoStack()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.element(3).indentLeft(), std::nullopt);
    EXPECT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{1, 3.5, 0}));
}

TEST(ScreenplayRulerBar, theFirstLineHandleTakesTheTopEdge)
{
    RulerFixture f;
    f.select(3);

    f.drag(ScreenplayRulerBar::Handle::FirstLine, {1.5});
    f.release(1.5);

    EXPECT_EQ(f.element(3).firstLineIndent(), 0.5);
    EXPECT_EQ(f.element(3).indentLeft(), 1.0);
    EXPECT_EQ(f.ruler.handleRect(ScreenplayRulerBar::Handle::FirstLine).top(), 0);
    EXPECT_EQ(f.ruler.handleRect(ScreenplayRulerBar::Handle::Left).bottom(), ScreenplayRulerBar::barHeight);
}

TEST(ScreenplayRulerBar, aNewSelectionDropsThePreviewMidDrag)
{
    RulerFixture f;
    f.select(3);
    f.drag(ScreenplayRulerBar::Handle::Right, {3});
    ASSERT_TRUE(f.ruler.previewGeometry());

    // A new type for the same paragraph keeps the drag going.
    f.session.setElementType(ElementType::Action);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.session.selectedElementID(), 3);
    EXPECT_TRUE(f.ruler.previewGeometry());

    f.select(1);

    EXPECT_EQ(f.ruler.previewGeometry(), std::nullopt);
    EXPECT_EQ(f.ruler.shownGeometry(), f.session.selectedGeometry());
}

TEST(ScreenplayRulerBar, writesNothingWithoutASelectedElementOrWhileTheScriptIsFrozen)
{
    for (const bool frozen : {false, true}) {
        RulerFixture f;
        // A session without an editor has no selected element.
        ScreenplayEditorSession unattached;
        ScreenplayRulerBar lone(f.document, unattached);
        lone.setScheduler(f.scheduled.scheduler());
        lone.resize(800, ScreenplayRulerBar::barHeight);
        ScreenplayRulerBar& ruler = frozen ? f.ruler : lone;
        if (frozen) {
            f.select(3);
            f.document.freezes().setShareProgress(NativeShareProgress::sharing());
        }
        const QuirewellDocumentModel before = f.document.model();
        const ScreenplayRulerGeometry shown = ruler.shownGeometry();
        const Placement page = ruler.placement();
        const double y = ruler.handleRect(ScreenplayRulerBar::Handle::Right).center().y();
        const double x = page.pageLeft + (1.5 + shown.indentLeft + 2) * page.inch;

        mouse(ruler, QEvent::MouseButtonPress, ruler.handleRect(ScreenplayRulerBar::Handle::Right).center());
        mouse(ruler, QEvent::MouseMove, {x, y});
        EXPECT_EQ(ruler.previewGeometry()->elementWidth, 2) << frozen;
        mouse(ruler, QEvent::MouseButtonRelease, {x, y});
        f.scheduled.runAll();

        EXPECT_EQ(f.document.model(), before) << frozen;
        EXPECT_EQ(ruler.previewGeometry(), std::nullopt) << frozen;
        EXPECT_EQ(ruler.shownGeometry(), shown) << frozen;
    }
}

TEST(ScreenplayRulerBar, offersHelpAndAName)
{
    RulerFixture f;
    EXPECT_EQ(f.ruler.accessibleName(), u"Screenplay ruler"_s);
    EXPECT_EQ(ScreenplayRulerBar::helpText(ScreenplayRulerBar::Handle::FirstLine),
              u"Drag to change the first-line indent"_s);
    EXPECT_EQ(ScreenplayRulerBar::helpText(ScreenplayRulerBar::Handle::Left), u"Drag to change the paragraph indent"_s);
    EXPECT_EQ(ScreenplayRulerBar::helpText(ScreenplayRulerBar::Handle::Right), u"Drag to change the paragraph width"_s);
}

// The keyboard works the handles as the pointer does: Tab reaches the ruler, Up and Down choose a handle
// (a screen reader hears which), Left and Right move it a quarter inch, each step one undoable edit, and a
// step that would go past a handle's range writes nothing.
TEST(ScreenplayRulerBar, theArrowKeysChooseAHandleAndMoveItAQuarterInchAStep)
{
    RulerFixture f;
    f.select(3);
    ASSERT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{1, 3.5, 0}));
    EXPECT_TRUE(f.ruler.focusPolicy() & Qt::TabFocus);
    QUndoStack& undo = *f.document.undoStack();
    const int stepsBefore = undo.index();
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(&f.ruler, k);
        QCoreApplication::processEvents(); // the editor takes the document's new elements
        f.scheduled.runAll();
    };
    const auto geometry = [&] {
        const ScreenplayElement& e = f.element(3);
        return ScreenplayRulerGeometry{e.indentLeft().value_or(-1), e.elementWidth().value_or(-1),
                                       e.firstLineIndent().value_or(-1)};
    };

    const struct Step {
        Qt::Key key;
        ScreenplayRulerBar::Handle handle; // the keyboard's handle after the key
        ScreenplayRulerGeometry stored;    // the element's geometry after it
    } steps[] = {
        {Qt::Key_Right, ScreenplayRulerBar::Handle::FirstLine, {1, 3.5, 0.25}},
        {Qt::Key_Down, ScreenplayRulerBar::Handle::Left, {1, 3.5, 0.25}},
        {Qt::Key_Right, ScreenplayRulerBar::Handle::Left, {1.25, 3.25, 0.25}}, // the right end stays
        {Qt::Key_Left, ScreenplayRulerBar::Handle::Left, {1, 3.5, 0.25}},
        {Qt::Key_Down, ScreenplayRulerBar::Handle::Right, {1, 3.5, 0.25}},
        {Qt::Key_Left, ScreenplayRulerBar::Handle::Right, {1, 3.25, 0.25}},
        {Qt::Key_Down, ScreenplayRulerBar::Handle::FirstLine, {1, 3.25, 0.25}}, // round to the top again
        {Qt::Key_Up, ScreenplayRulerBar::Handle::Right, {1, 3.25, 0.25}},
    };
    int edits = 0;
    for (const Step& step : steps) {
        const ScreenplayRulerGeometry was = f.ruler.shownGeometry();
        key(step.key);
        EXPECT_EQ(f.ruler.keyboardHandle(), step.handle) << int(step.key);
        EXPECT_EQ(f.ruler.accessibleDescription(), ScreenplayRulerBar::keyboardText(step.handle));
        EXPECT_EQ(f.ruler.shownGeometry(), step.stored) << int(step.key);
        EXPECT_EQ(geometry(), step.stored) << int(step.key); // the first step writes all three values
        edits += f.ruler.shownGeometry() != was;
    }
    EXPECT_EQ(undo.index() - stepsBefore, edits);
    EXPECT_EQ(edits, 4);

    // The paragraph indent cannot go left of the margin: a step there writes nothing.
    key(Qt::Key_Down); // the first line
    key(Qt::Key_Down); // the paragraph indent
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Left);
    EXPECT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{0, 4.25, 0.25}));
    const int atMargin = undo.index();
    key(Qt::Key_Left);
    EXPECT_EQ(undo.index(), atMargin);
    EXPECT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{0, 4.25, 0.25}));

    // The focus ring shows which handle the arrows move.
    f.ruler.window()->activateWindow();
    f.ruler.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.ruler.window()));
    ASSERT_TRUE(f.ruler.hasFocus());
    EXPECT_TRUE(f.ruler.grab().save(QwTest::artifactDir() + u"/ruler-keyboard-handle.png"_s));

    while (undo.index() > stepsBefore)
        undo.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ruler.shownGeometry(), (ScreenplayRulerGeometry{1, 3.5, 0}));
}

TEST(ScreenplayRulerBar, theArrowKeysWriteNothingWithoutASelectedElement)
{
    RulerFixture f;
    ScreenplayEditorSession unattached;
    ScreenplayRulerBar lone(f.document, unattached);
    lone.setScheduler(f.scheduled.scheduler());
    lone.resize(800, ScreenplayRulerBar::barHeight);
    const QuirewellDocumentModel before = f.document.model();
    for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left})
        QTest::keyClick(&lone, k);
    EXPECT_EQ(f.document.model(), before);
    EXPECT_EQ(lone.previewGeometry(), std::nullopt);
}
