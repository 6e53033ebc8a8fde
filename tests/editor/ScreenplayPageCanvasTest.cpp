// The page canvas: sizes for the page count and view mode, the normal view's page breaks, which page is
// in view and which holds the caret, the zoom, and pictures of the three views for people to look at.
#include "EditorTestSupport.h"

#include "editor/NativeEditorConfiguration.h"
#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::Harness;

namespace {

// Enough action lines to fill `pages` pages of 54 lines in page view.
QList<ScreenplayElement> pagesOfLines(int pages)
{
    // Ids run from 1 with no gaps, so tests can place the caret by id. Three pages give 3 * 27 - 2
    // = 79 elements, or 158 of the 162 lines; stopping two short keeps the last page from spilling
    // onto another.
    QList<ScreenplayElement> result;
    // Each action line takes a blank line before it: two lines of twelve points.
    for (int i = 1; i <= pages * 27 - 2; ++i)
        result.append(ScreenplayElement(i, u"action"_s, u"Line %1."_s.arg(i)));
    return result;
}

// One short scene that mixes six element types, so a picture shows their different indents
// together. The ids follow the order of the list, and the picture test puts the caret in element
// 5.
QList<ScreenplayElement> shortScript()
{
    return {
        ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR HOUSE - KITCHEN - NIGHT"_s),
        ScreenplayElement(2, u"action"_s, u"Rain on the window. Mara crosses the kitchen and stops at the door."_s),
        ScreenplayElement(3, u"character"_s, u"MARA"_s),
        ScreenplayElement(4, u"parenthetical"_s, u"(quietly)"_s),
        ScreenplayElement(5, u"dialogue"_s, u"Not yet. You said that last week, and the week before."_s),
        ScreenplayElement(6, u"character"_s, u"TOBIAS (O.S.)"_s),
        ScreenplayElement(7, u"dialogue"_s, u"Then this week I mean it."_s),
        ScreenplayElement(8, u"transition"_s, u"CUT TO:"_s),
        ScreenplayElement(9, u"scene"_s, u"EXT. HARBOUR - CONTINUOUS"_s),
        ScreenplayElement(10, u"action"_s, u"The boats knock against the pier."_s),
    };
}

} // namespace

// The view is built bare, without the harness, so these values come from its own constructor and
// not from a session or a loaded list.
TEST(ScreenplayTextView, StartsWithItsDefaults)
{
    ScreenplayTextView view;

    EXPECT_EQ(view.pageCount(), 1);
    EXPECT_EQ(view.viewMode(), NativeEditorViewMode::Page);
    EXPECT_TRUE(view.scriptAssistEnabled());
    EXPECT_TRUE(view.showsScriptNotes());
    EXPECT_EQ(view.nextElementID(), 1);
    EXPECT_EQ(view.logicalSize(), QSizeF(612, 792));
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(view.currentElementTypeName(), u"action"_s);
    // With no elements there is no id to report, yet the type name still falls back to action and
    // the caret still has the height of one twelve-point line.
    EXPECT_FALSE(view.currentElementID());
    EXPECT_EQ(view.selectedRangeRect().height(), 12);
}

TEST(ScreenplayTextView, PageGeometryFollowsThePageCount)
{
    struct Case {
        NativeEditorViewMode mode;
        int pages;
        int expectedPages;
        double expectedHeight;
    };
    // In page view three sheets of 792 points and the two gaps of 24 between them make 2376 + 48 =
    // 2424. The heights given for the other modes are not read, because the loop works those out
    // from the layout.
    const Case cases[] = {
        {NativeEditorViewMode::Page, 1, 1, 792},
        {NativeEditorViewMode::Page, 3, 3, 2424},
        {NativeEditorViewMode::Normal, 3, 3, 0},
        {NativeEditorViewMode::Speed, 3, 3, 0},
    };
    for (const Case& c : cases) {
        Harness editor(pagesOfLines(c.pages), c.mode);
        ScreenplayTextView& view = editor.view();
        EXPECT_EQ(view.pageCount(), c.expectedPages) << int(c.mode);
        if (c.mode == NativeEditorViewMode::Page) {
            EXPECT_EQ(view.logicalSize().height(), c.expectedHeight);
            EXPECT_EQ(view.logicalSize().width(), 612);
        } else {
            // Outside page view the height follows the text: the used height plus the top inset,
            // which is smaller in speed view, plus 72 points below. The three-page script is long
            // enough that the one-page minimum doesn't come into play.
            const double top = c.mode == NativeEditorViewMode::Speed ? 36 : 72;
            EXPECT_EQ(view.logicalSize().height(), view.layoutManager()->usedHeight() + top + 72);
        }
    }
    // Outside page view the view is never lower than a page, even when empty.
    Harness empty({}, NativeEditorViewMode::Normal);
    EXPECT_EQ(empty.view().logicalSize().height(), 792);
}

// The second argument says whether the layout may be consulted. Without it a count can only raise
// the number of pages; with it the laid-out text decides and the count passed in has no effect.
// The order of calls matters, since each one starts from the page count the last one left.
TEST(ScreenplayTextView, ACountWithoutLayoutNeverLowersThePageCount)
{
    Harness editor(pagesOfLines(3));
    ScreenplayTextView& view = editor.view();

    view.updatePageGeometry(1, false);
    EXPECT_EQ(view.pageCount(), 3);
    view.updatePageGeometry(5, false);
    EXPECT_EQ(view.pageCount(), 5) << "without layout the model's count stands in";
    view.updatePageGeometry(5, true);
    // This call has to follow the raise to 5, as it shows that a layout can bring the count down
    // again.
    EXPECT_EQ(view.pageCount(), 3) << "laid out, the pages are those the text fills";
    view.updatePageGeometry(1, true);
    EXPECT_EQ(view.pageCount(), 3);
}

TEST(ScreenplayTextView, NormalViewBreaksEveryPage)
{
    Harness one({ScreenplayElement(1, u"action"_s, u"Short."_s)}, NativeEditorViewMode::Normal);
    // Asking for the offsets comes before the cache check on purpose: a script of one page has no
    // breaks, and the empty result doesn't count as cached.
    EXPECT_TRUE(one.view().continuousPageBreakOffsets().isEmpty());
    EXPECT_FALSE(one.view().hasCachedPageBreakOffsets());

    Harness three(pagesOfLines(3), NativeEditorViewMode::Normal);
    // Offsets are measured from the top of the text column, 72 points below the sheet's edge, so
    // the first break is at 792 - 72 = 720. The next is a full 792 further on, at 1512, without
    // the 24-point gap that page view adds.
    EXPECT_EQ(three.view().continuousPageBreakOffsets(), (QList<qreal>{720, 1512}));
    EXPECT_TRUE(three.view().hasCachedPageBreakOffsets());

    Harness page(pagesOfLines(3), NativeEditorViewMode::Page);
    EXPECT_TRUE(page.view().continuousPageBreakOffsets().isEmpty());
}

TEST(ScreenplayTextView, PageInViewAndTheCaretsPage)
{
    Harness editor(pagesOfLines(3));
    ScreenplayTextView& view = editor.view();

    // Page 1 spans -72 to 720 below the column's top, page 2 744 to 1536.
    EXPECT_EQ(view.pageInView(700 + 72, 1000 + 72), 2);
    // The static function takes positions in the text column, while the view's own method takes
    // them with the top inset of 72 included. From 700 to 1000, page 1 covers only 20 points and
    // page 2 covers 256, so the answer is 2.
    EXPECT_EQ(ScreenplayPageInView::page(700, 1000, 0, NativeEditorViewMode::Page, 3), 2);
    // A page count of zero still gives page 1, so the indicator has a number to show. The beat
    // board has no pages, and there the function returns no value.
    EXPECT_EQ(ScreenplayPageInView::page(0, 100, 0, NativeEditorViewMode::Page, 0), 1);
    EXPECT_FALSE(ScreenplayPageInView::page(0, 100, 0, NativeEditorViewMode::BeatBoard, 3));

    editor.caretAt(1, 0);
    EXPECT_EQ(view.currentPage(), 1);
    // A page holds about 27 of these elements, so page 3 begins near element 55 and element 60
    // lies well inside it.
    editor.caretAt(60, 0);
    EXPECT_EQ(view.currentPage(), 3);
    // The caret is still in element 60, but the beat board has no pages, so both the caret's page
    // and the page in view fall back to 1.
    view.setViewMode(NativeEditorViewMode::BeatBoard);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(view.pageInView(2000, 2400), 1);
}

TEST(ScreenplayTextView, TheCaretRectangleStandsOnItsLine)
{
    Harness editor({ScreenplayElement(1, u"scene"_s, u"INT. HOUSE"_s), ScreenplayElement(2, u"action"_s, u"Go."_s)});
    editor.caretAt(2, 2);

    const QRectF caret = editor.view().selectedRangeRect();

    // On the action's line, below the scene heading.
    const QTextBlock action = editor.view().document()->findBlockByNumber(1);
    // Line rectangles are relative to the text column, so the top inset of 72 is added to compare
    // them with the caret's rectangle in the view.
    EXPECT_NEAR(caret.top(), 72 + editor.view().layoutManager()->lineRect(action, 0).top(), 0.01);
    EXPECT_GT(caret.top(), 72 + 12);
    // The column starts at 108, and the caret stands after two characters of 7.1875 points, so its
    // left edge is near 122.4.
    EXPECT_NEAR(caret.left(), 108 + 2 * 7.1875, 0.5);
    EXPECT_EQ(caret.height(), 12);
}

TEST(ScreenplayCanvasView, PlacesTheTextViewForTheViewMode)
{
    Harness editor(pagesOfLines(1));
    editor.editor->resize(1000, 700);
    editor.settle();
    ScreenplayTextView& view = editor.view();
    const qreal scale = view.scale();
    // Widget sizes are in pixels and page sizes in points, so the viewport's width is divided by
    // the scale before the two are compared. A viewport of 1000 pixels at 4/3 shows 750 points,
    // which leaves the page (750 - 612) / 2 = 69 from the left.
    const qreal visible = editor.editor->scrollView()->viewport()->width() / scale;
    const qreal centred = std::floor((visible - 612) / 2);

    EXPECT_NEAR(view.x(), centred * scale, 1.0);
    EXPECT_EQ(view.textContainerInset(), QPointF(108, 72));

    // In page view the widget itself is moved to the centre. Here it starts at 0 and fills the
    // viewport, and the centring moves into the text inset, so the column stays in the same place
    // on screen.
    editor.session.setViewMode(NativeEditorViewMode::Normal);
    EXPECT_EQ(view.x(), 0);
    EXPECT_NEAR(view.logicalSize().width(), visible, 1.0);
    EXPECT_EQ(view.textContainerInset(), QPointF(centred + 108, 72));

    editor.session.setViewMode(NativeEditorViewMode::Speed);
    EXPECT_EQ(view.textContainerInset(), QPointF(centred + 108, 36));

    // A viewport narrower than a page scrolls sideways and keeps the canvas a page wide.
    editor.editor->resize(500, 700);
    editor.settle();
    EXPECT_EQ(editor.editor->scrollView()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // At the default scale of 4/3, 500 pixels show at most 375 points, well under the 612 of a
    // page.
    EXPECT_NEAR(editor.editor->canvas()->logicalWidth(), 612, 0.001);
}

TEST(ScreenplayEditorSession, ZoomMagnifiesTheCanvas)
{
    Harness editor(pagesOfLines(1));
    ScreenplayTextView& view = editor.view();
    EXPECT_NEAR(view.scale(), 4.0 / 3.0, 1e-9) << "100 percent";

    // The zoom is held between 75 and 300 percent, and the scale is the zoom times 4/3: 75 percent
    // gives exactly one pixel per point, 300 percent gives four.
    editor.session.setZoom(50);
    EXPECT_EQ(editor.session.zoom(), 75);
    EXPECT_NEAR(view.scale(), 1.0, 1e-9);
    EXPECT_EQ(view.width(), 612);

    editor.session.setZoom(500);
    EXPECT_EQ(editor.session.zoom(), 300);
    EXPECT_NEAR(view.scale(), 4.0, 1e-9);
    EXPECT_EQ(view.width(), 612 * 4);
    EXPECT_EQ(view.height(), 792 * 4);

    double zoom = 100;
    editor.session.setZoom(zoom);
    // From 100, steps of ten give 90 and 80; the next would be 70 and is held at 75, and a further
    // step stays there.
    for (double expected : {90.0, 80.0, 75.0, 75.0}) {
        editor.session.setZoom(editor.session.zoom() - 10);
        EXPECT_EQ(editor.session.zoom(), expected);
    }
}

TEST(ScreenplayEditorSession, TheIndicatorFollowsTheCaretOrTheScroll)
{
    Harness editor(pagesOfLines(3));
    editor.editor->resize(900, 500);
    editor.settle();
    editor.caretAt(1, 0);
    editor.type(u"x"_s);
    editor.runScheduled();
    EXPECT_EQ(editor.session.currentPage(), 1);
    EXPECT_EQ(editor.session.totalPages(), editor.view().pageCount());
    EXPECT_GE(editor.session.totalPages(), 3);
    EXPECT_EQ(editor.session.pageSource(), ScreenplayEditorSession::PageSource::Caret);

    // Scrolling alone shows the page in view.
    QScrollBar* bar = editor.editor->scrollView()->verticalScrollBar();
    // The scroll bar counts pixels, so the position in points is multiplied by the scale. Page 3
    // starts at 2 * (792 + 24) = 1632, so a viewport whose top is at 1700 lies wholly inside it.
    bar->setValue(int(1700 * editor.view().scale()));
    editor.runScheduled();
    EXPECT_EQ(editor.session.pageSource(), ScreenplayEditorSession::PageSource::Scroll);
    EXPECT_EQ(editor.session.currentPage(), 3);

    // Typing and scrolling within one frame: the caret wins.
    bar->setValue(int(900 * editor.view().scale()));
    editor.type(u"y"_s);
    editor.runScheduled();
    EXPECT_EQ(editor.session.pageSource(), ScreenplayEditorSession::PageSource::Caret);

    // The editor's own scrolls never move the indicator to the viewport.
    editor.session.beginProgrammaticScroll();
    bar->setValue(0);
    editor.session.endProgrammaticScroll();
    editor.runScheduled();
    EXPECT_EQ(editor.session.pageSource(), ScreenplayEditorSession::PageSource::Caret);

    // Zeros are raised to 1, so the indicator never shows page 0 of 0.
    editor.session.updatePageLocation(0, 0);
    EXPECT_EQ(editor.session.currentPage(), 1);
    EXPECT_EQ(editor.session.totalPages(), 1);
}

TEST(ScreenplayEditorSession, RulerGeometry)
{
    EXPECT_EQ(ScreenplayRulerGeometry::ofType(ElementType::Transition), (ScreenplayRulerGeometry{4.0, 1.5, 0}));
    EXPECT_EQ(ScreenplayRulerGeometry::ofType(ElementType::Parenthetical).firstLineIndent, 0);
    ScreenplayElement wide(1, u"action"_s, u"x"_s);
    wide.setIndentLeft(5.5);
    const ScreenplayRulerGeometry geometry = ScreenplayRulerGeometry::of(wide);
    // A left indent of 5.5 is cut back to 5.25, which together with the width of at most 0.75
    // keeps the element within 6.
    EXPECT_EQ(geometry.indentLeft, 5.25);
    EXPECT_LE(geometry.elementWidth, 0.75);

    // This session has no editor attached, so there is no page origin to report, but the scale can
    // still be worked out from the zoom: 1.5 * 4/3 = 2.
    ScreenplayEditorSession session;
    session.updateRulerViewport();
    EXPECT_FALSE(session.rulerPageOriginX());
    session.setZoom(150);
    session.updateRulerViewport();
    EXPECT_DOUBLE_EQ(session.rulerPageScale(), 2.0);
}

TEST(NativeEditorViewMode, RawValues)
{
    for (NativeEditorViewMode mode : NativeEditorViewModes::all())
        EXPECT_EQ(NativeEditorViewModes::fromRawValue(NativeEditorViewModes::rawValue(mode)), mode);
    EXPECT_EQ(NativeEditorViewModes::rawValue(NativeEditorViewMode::BeatBoard), u"beatBoard"_s);
    // Matching is exact, including case: "beatBoard" is accepted and "beatboard" is not.
    for (const char* raw : {"Normal", "PAGE", "", "scene-view", "beatboard"})
        EXPECT_FALSE(NativeEditorViewModes::fromRawValue(QString::fromUtf8(raw))) << raw;
    EXPECT_EQ(NativeEditorViewModes::all(),
              (QList<NativeEditorViewMode>{NativeEditorViewMode::Normal, NativeEditorViewMode::Page,
                                           NativeEditorViewMode::Speed, NativeEditorViewMode::BeatBoard}));
}

TEST(NativeEditorConfiguration, NineteenElementKinds)
{
    const QList<ScreenplayElementOption>& options = NativeEditorConfiguration::elementOptions();
    // An assertion that stops the test, because the indexed reads below need a list of this
    // length.
    ASSERT_EQ(options.size(), 19);
    EXPECT_EQ(options.first(), (ScreenplayElementOption{ElementType::General, u"General"_s, u"G"_s}));
    EXPECT_EQ(options[7], (ScreenplayElementOption{ElementType::Shot, u"Shot"_s, u"H"_s}));
    EXPECT_EQ(options.last(), (ScreenplayElementOption{ElementType::Sequence, u"Sequence"_s, u"Q"_s}));
    // Sets drop duplicates, so sizes of 19 further down show that no two options share a type or a
    // hotkey.
    QSet<ElementType> types;
    QSet<QString> hotkeys;
    for (const ScreenplayElementOption& option : options) {
        types.insert(option.type);
        hotkeys.insert(*option.hotkey);
    }
    EXPECT_EQ(types.size(), 19);
    EXPECT_EQ(hotkeys.size(), 19);
    EXPECT_EQ(NativeEditorConfiguration::elementOption(ElementType::EndOfAct)->label, u"End of Act"_s);
    // Names are case-sensitive here too: the element lists use "scene", and the capitalised form
    // leads to a type that has no option.
    EXPECT_FALSE(NativeEditorConfiguration::elementOption(elementTypeFromName(u"Scene"_s)));
}

TEST(ScreenplayPageCanvas, SavesPicturesOfTheThreeViews)
{
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    for (const auto& [mode, name] :
         {std::pair{NativeEditorViewMode::Normal, "normal"}, std::pair{NativeEditorViewMode::Page, "page"},
          std::pair{NativeEditorViewMode::Speed, "speed"}}) {
        Harness editor(shortScript(), mode);
        editor.editor->resize(900, 1100);
        // At 75 percent a point is one pixel, so the 612 by 792 page fits inside the 900 by 1100
        // editor.
        editor.session.setZoom(75);
        editor.settle();
        // Offset 8 in element 5 is just after "Not yet.", so the caret is in the middle of a
        // dialogue line.
        editor.caretAt(5, 8);

        const QImage picture = editor.editor->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        const QString path = folder + u"/%1-view.png"_s.arg(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();

        // Something was drawn on the page: dark text on light paper.
        int dark = 0;
        // Every second pixel in both directions is enough, a quarter of the picture. The low
        // threshold only tells a drawn page from a blank one; whether the page looks right is left
        // to the people who open the saved files.
        for (int y = 0; y < picture.height(); y += 2) {
            for (int x = 0; x < picture.width(); x += 2) {
                if (qGray(picture.pixel(x, y)) < 100)
                    ++dark;
            }
        }
        EXPECT_GT(dark, 200) << name;
    }
}
