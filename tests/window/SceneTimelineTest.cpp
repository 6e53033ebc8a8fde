// The scene timeline: its layout, the hosted row, the position scroller and the zoom slider; the chip
// widths of the outline strip's lane and the cache of scene weights.
#include "StripTestSupport.h"

#include "navigator/NativeScreenplayAnalysis.h"
#include "window/NativeSceneTimelineViewport.h"
#include "window/SceneOutlineStripMetrics.h"
#include "window/SceneTimelineContainerView.h"
#include "window/SceneTimelinePositionScroller.h"
#include "window/SceneTimelineWeights.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Part = SceneTimelinePositionScroller::Part;

namespace {

// A row whose width is read from its size hint. setNaturalWidth() changes the number and tells no
// one, so the viewport learns of it at its next update().
class Row final : public QWidget {
public:
    explicit Row(int width)
        : m_width(width)
    {}
    QSize sizeHint() const override { return {m_width, 20}; }
    void setNaturalWidth(int width) { m_width = width; }

private:
    int m_width;
};

// A viewport in a shown window, with its container sized by hand. The height of 37 is the row's 20
// and the scroller's 17. The viewport is a child of the window and is deleted with it.
struct Timeline {
    explicit Timeline(int width)
    {
        window.resize(width, 37);
        viewport = new NativeSceneTimelineViewport(&window);
        viewport->container()->setGeometry(0, 0, width, 37);
        window.show();
    }
    SceneTimelineContainerView& container() const { return *viewport->container(); }
    SceneTimelinePositionScroller& scroller() const { return *container().positionScroller(); }

    QWidget window;
    NativeSceneTimelineViewport* viewport = nullptr;
};

} // namespace

TEST(SceneTimelineContainerView, laysOutTheScrollerAndTheSlider)
{
    struct Case {
        int width;
        QRect scroller;
        QRect slider;
    };
    // The parts add up to the width: 10 + 132 + 8 + 80 + 10 = 240 and 10 + 476 + 8 + 96 + 10 =
    // 600. At 42 the scroller is down to nothing and the slider gets the 14 that remain. At 30
    // just 2 would remain, and the slider stays 10 wide.
    const QList<Case> cases{
        {240, {10, 20, 132, 17}, {150, 20, 80, 17}},
        {600, {10, 20, 476, 17}, {494, 20, 96, 17}},
        {42, {10, 20, 0, 17}, {18, 20, 14, 17}},
        {30, {10, 20, 0, 17}, {18, 20, 10, 17}},
    };
    for (const Case& c : cases) {
        SceneTimelineContainerView container;
        container.resize(c.width, 37);
        // Called by hand because the container is never shown, and Qt holds back the resize event
        // of a hidden widget.
        container.layoutControls();
        EXPECT_EQ(container.positionScroller()->geometry(), c.scroller) << c.width;
        EXPECT_EQ(container.zoomSlider()->geometry(), c.slider) << c.width;
        EXPECT_EQ(container.scrollView()->geometry(), QRect(0, 0, c.width, 20)) << c.width;
    }
}

TEST(SceneTimelineContainerView, zoomSliderSettings)
{
    SceneTimelineContainerView container;
    const QSlider& slider = *container.zoomSlider();

    // The values are percentages, so the zoom runs from 0.55 to 2.5 and starts at 1.
    EXPECT_EQ(slider.minimum(), 55);
    EXPECT_EQ(slider.maximum(), 250);
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(slider.accessibleName(), u"Zoom the scene timeline"_s);
    EXPECT_EQ(slider.accessibleDescription(), u"Change the proportional width of every scene"_s);
    EXPECT_EQ(container.positionScroller()->accessibleName(), u"Scroll the scene timeline"_s);
}

TEST(SceneTimelinePositionScroller, drawsAKnobOfAtLeast36Points)
{
    SceneTimelinePositionScroller scroller;
    // The track is 2 in from each end, so 200 leaves 196. A proportion of 0.05 would give a knob
    // of 9.8, which is raised to 36.
    scroller.resize(200, 17);

    scroller.setKnobProportion(0.05);
    EXPECT_DOUBLE_EQ(scroller.knobRect().width(), 36);
    scroller.setKnobProportion(0.5);
    scroller.setValue(1);
    // Half of the 196 is 98. At value 1 the knob starts at 2 + 98 and ends at 198, the end of the
    // track. Its height of 8 is centred in 17, hence 4.5.
    EXPECT_EQ(scroller.knobRect(), QRectF(2 + 98, 4.5, 98, 8));

    scroller.resize(20, 17); // shorter than the smallest knob: the knob fills the track
    EXPECT_DOUBLE_EQ(scroller.knobRect().width(), 16);
}

TEST(NativeSceneTimelineViewport, widensANarrowRowAndKeepsTheScrollerHidden)
{
    Timeline t(400);
    // Declared after the timeline, so it is destroyed first and takes itself out of whatever hosts
    // it. In the other order a parent could delete an object that lives on the stack.
    Row row(150);

    t.viewport->update(&row, 1.0);

    // The document grows to fill the lane while the row keeps its natural width inside it.
    EXPECT_EQ(t.viewport->documentWidth(), 400);
    EXPECT_EQ(row.width(), 150);
    EXPECT_FALSE(t.scroller().isEnabled());
    EXPECT_EQ(t.scroller().alpha(), 0);
    EXPECT_FALSE(t.scroller().takesClicks());
    // A faded-out scroller still lies there, so it must let the mouse through to what is under it.
    EXPECT_TRUE(t.scroller().testAttribute(Qt::WA_TransparentForMouseEvents));

    // A scroll request with nowhere to go must not bring the scroller into view either.
    t.viewport->scroll(Part::IncrementPage);
    EXPECT_EQ(t.viewport->horizontalOffset(), 0);
    EXPECT_EQ(t.scroller().alpha(), 0);
}

TEST(NativeSceneTimelineViewport, scrollsAndShowsTheScrollerForAMoment)
{
    Timeline t(400);
    Row row(1400);
    t.viewport->update(&row, 1.0);
    ASSERT_TRUE(t.scroller().isEnabled());
    // The knob shows how much of the row is visible: 400 of 1400.
    EXPECT_DOUBLE_EQ(t.scroller().knobProportion(), 400.0 / 1400);

    t.viewport->scroll(Part::IncrementPage);
    // A page moves by 320, less than the visible 400, so part of the old view stays in sight. A
    // line moves by 24, which brings 320 back to 296.
    EXPECT_EQ(t.viewport->horizontalOffset(), 320);
    t.viewport->scroll(Part::DecrementLine);
    EXPECT_EQ(t.viewport->horizontalOffset(), 296);
    EXPECT_EQ(t.scroller().alpha(), 1);
    EXPECT_TRUE(t.container().scrollbarHideTimer()->isActive());
    EXPECT_EQ(t.container().scrollbarHideTimer()->interval(), 550);
    // The value is the offset over the distance that can be scrolled, 1400 - 400 = 1000, and not
    // over the row's whole width.
    EXPECT_DOUBLE_EQ(t.scroller().value(), 296.0 / 1000);

    // For the knob the direction goes the other way: the scroller's value is set first, and
    // scroll() then reads it to find the offset.
    t.scroller().setValue(1);
    t.viewport->scroll(Part::Knob);
    EXPECT_EQ(t.viewport->horizontalOffset(), 1000);
    t.viewport->scroll(Part::IncrementLine); // kept within the row
    EXPECT_EQ(t.viewport->horizontalOffset(), 1000);

    t.container().hidePositionScroller();
    // Hiding early has to stop the timer, or it would fire later for a scroller that is already
    // being hidden.
    EXPECT_FALSE(t.container().scrollbarHideTimer()->isActive());
}

TEST(NativeSceneTimelineViewport, aScrollOfTheRowShowsTheScroller)
{
    Timeline t(400);
    Row row(1400);
    t.viewport->update(&row, 1.0);
    ASSERT_EQ(t.scroller().alpha(), 0);

    // The scroll comes from the row and not from the scroller, yet it has to show the scroller and
    // move its knob: 200 of 1000 is 0.2.
    t.viewport->scrollTo(200);

    EXPECT_EQ(t.scroller().alpha(), 1);
    EXPECT_TRUE(t.scroller().takesClicks());
    EXPECT_DOUBLE_EQ(t.scroller().value(), 0.2);
}

TEST(NativeSceneTimelineViewport, keepsTheRelativePositionWhenTheRowChangesWidth)
{
    Timeline t(400);
    Row row(1400);
    t.viewport->update(&row, 1.0);
    t.viewport->scrollTo(500); // halfway

    row.setNaturalWidth(2400);
    t.viewport->update(&row, 2.0);

    EXPECT_EQ(t.viewport->documentWidth(), 2400);
    // The position is kept as a fraction. 500 of 1000 is half, and the wider row can scroll 2400 -
    // 400 = 2000, so half is now 1000. Keeping the offset in points would have jumped to another
    // scene.
    EXPECT_EQ(t.viewport->horizontalOffset(), 1000);
    EXPECT_EQ(t.container().zoomSlider()->value(), 200);
}

TEST(NativeSceneTimelineViewport, reportsTheZoomSlider)
{
    Timeline t(400);
    Row row(100);
    t.viewport->update(&row, 1.0);
    QSignalSpy zoomed(t.viewport, &NativeSceneTimelineViewport::zoomChanged);

    t.container().zoomSlider()->setValue(180);
    t.viewport->update(&row, 1.5); // the owner's re-render sets the slider, which reports nothing

    // One report for two changes of the slider. If update() reported as well, the owner's own zoom
    // would come back to it as if the user had asked for it.
    ASSERT_EQ(zoomed.size(), 1);
    EXPECT_DOUBLE_EQ(zoomed[0][0].toDouble(), 1.8);
    EXPECT_EQ(t.container().zoomSlider()->value(), 150);
}

TEST(NativeSceneTimelineViewport, reflowsWhenTheContainerResizes)
{
    Timeline t(400);
    Row row(600);
    t.viewport->update(&row, 1.0);
    t.viewport->scrollTo(200);

    // No update() follows: the container's resize alone must lay the row out again. The row of 600
    // now fits in 700, so the old offset of 200 falls back to 0.
    t.viewport->container()->resize(700, 37);

    EXPECT_EQ(t.viewport->documentWidth(), 700);
    EXPECT_EQ(t.viewport->horizontalOffset(), 0);
    EXPECT_FALSE(t.scroller().isEnabled());
}

TEST(SceneOutlineStripMetrics, fitsChipWidthsToTheLane)
{
    struct Case {
        const char* name;
        QList<double> weights;
        double zoom;
        double lane;
        QList<double> expected;
    };
    // The weights are multiplied by the zoom and, if the sum is short of the lane, stretched to
    // fill it. 512 × 2.5 = 1280 passes 1000, so 128 stays at 320. 512 × 1.5 = 768 doesn't, so the
    // chips end at 250, 500 and 250 as with no zoom. An empty list gives an empty result, with no
    // division by a zero sum.
    const QList<Case> cases{
        {"stretched to fill the lane", {128, 256, 128}, 1.0, 1000, {250, 500, 250}},
        {"zoomed past the lane", {128, 256, 128}, 2.5, 1000, {320, 640, 320}},
        {"exactly the lane", {128, 256, 128}, 1.0, 512, {128, 256, 128}},
        {"more zoom below the lane changes nothing", {128, 256, 128}, 1.5, 1000, {250, 500, 250}},
        {"no scenes", {}, 1.0, 1000, {}},
    };
    for (const Case& c : cases) {
        const QList<double> widths = SceneOutlineStripMetrics::fittedSceneWidths(c.weights, c.zoom, c.lane);
        ASSERT_EQ(widths.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << c.name << " " << i;
    }
    // Uneven shares still add up to the lane exactly.
    const QList<double> thirds = SceneOutlineStripMetrics::fittedSceneWidths({128, 128, 128}, 1.0, 1000);
    // Compared with strict equality, unlike the cases above: three times a rounded third may miss
    // 1000 by a hair, and the lane must be filled without a gap.
    EXPECT_EQ(thirds[0] + thirds[1] + thirds[2], 1000);
}

TEST(SceneOutlineStripMetrics, keepsSceneRangesWithinTheElementList)
{
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    // Each range ends where the next heading starts, and the last ends with the list.
    EXPECT_EQ(SceneOutlineStripMetrics::sceneRanges({0, 3, 5}, 8), (Ranges{{0, 3}, {3, 5}, {5, 8}}));
    // An analysis made before a fast delete names headings past the end of the list.
    EXPECT_EQ(SceneOutlineStripMetrics::sceneRanges({0, 3, 5}, 4), (Ranges{{0, 3}, {3, 4}, {4, 4}}));
    // With no elements both ranges are empty, but there is still one for each heading, so the
    // ranges keep matching the chips by index.
    EXPECT_EQ(SceneOutlineStripMetrics::sceneRanges({2, 6}, 0), (Ranges{{0, 0}, {0, 0}}));
    EXPECT_EQ(SceneOutlineStripMetrics::sceneRanges({}, 3), Ranges{});
}

namespace {

// A weight that shows the range it measured: 100 × start + end.
struct CountingMeasure {
    double operator()(const QList<ScreenplayElement>& elements, qsizetype start, qsizetype end)
    {
        // The bounds are checked on each call, so a test that uses this measure also proves that
        // no range reaches outside the list.
        EXPECT_LE(0, start);
        EXPECT_LE(start, end);
        EXPECT_LE(end, elements.size());
        ++*calls;
        return 100.0 * double(start) + double(end);
    }
    // Shared between copies, so the test reads the right count even if the weights measure with a
    // copy of this object.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
};

} // namespace

TEST(SceneTimelineWeights, measuresOnlyTheScenesThatChanged)
{
    CountingMeasure measure;
    SceneTimelineWeights weights(measure);
    QList<ScreenplayElement> elements = StripTest::elements(
        {{"scene", "INT. A"}, {"action", "One."}, {"scene", "INT. B"}, {"action", "Two."}, {"scene", "INT. C"}});
    // Each scene is the id of its heading and its position in the list; where it ends follows from
    // the next one.
    const QList<SceneTimelineWeights::Scene> scenes{{1, 0}, {3, 2}, {5, 4}};

    // Scene B runs from 2 to 4, so it weighs 100 × 2 + 4 = 204.
    EXPECT_EQ(weights.weights(elements, scenes), (QList<double>{2, 204, 405}));
    EXPECT_EQ(weights.lastMeasuredCount(), 3);

    // The same list again: nothing is measured.
    EXPECT_EQ(weights.weights(elements, scenes), (QList<double>{2, 204, 405}));
    EXPECT_EQ(weights.lastMeasuredCount(), 0);

    // A keystroke in scene B measures scene B alone.
    elements[3].setText(u"Two!"_s);
    // The result isn't compared because this measure sees positions and not texts: the weights
    // come out the same, and the count alone shows the new measuring.
    weights.weights(elements, scenes);
    EXPECT_EQ(weights.lastMeasuredCount(), 1);

    // A copy of the list with equal texts (no shared storage) measures nothing.
    QList<ScreenplayElement> copied;
    // Built element by element because assigning the list would share its storage. The weights
    // therefore have to recognise a scene by its content.
    for (const ScreenplayElement& e : elements)
        copied.append(ScreenplayElement(e.id(), e.typeName(), e.text()));
    weights.weights(copied, scenes);
    EXPECT_EQ(weights.lastMeasuredCount(), 0);
    // Three at first, none for the same list, one for the edit and none for the copy.
    EXPECT_EQ(*measure.calls, 4);
}

TEST(SceneTimelineWeights, anAnalysisThatLagsBehindADeleteStaysWithinTheList)
{
    CountingMeasure measure;
    SceneTimelineWeights weights(measure);
    const QList<ScreenplayElement> elements =
        StripTest::elements({{"scene", "INT. A"}, {"action", "One."}, {"scene", "INT. B"}});

    // The analysis still names the headings of a longer script.
    const QList<double> result = weights.weights(elements, {{1, 0}, {3, 2}, {7, 6}, {9, 8}});

    EXPECT_EQ(result, (QList<double>{2, 203, 303, 303}));
}

namespace WeightEditCases {

// Every scene's weight counted afresh.
QList<double> freshWeights(const QList<ScreenplayElement>& elements, const QList<SceneTimelineWeights::Scene>& scenes)
{
    // The object is made for this one call and has nothing remembered, so each scene is measured.
    // That makes it the reference for the weights that are kept.
    return SceneTimelineWeights(&NativeScreenplayAnalysis::sceneTimelineWidth).weights(elements, scenes);
}

// Reads the headings straight from the list, so these tests need no analysis and the positions are
// right after an insertion or a removal.
QList<SceneTimelineWeights::Scene> scenesOf(const QList<ScreenplayElement>& elements)
{
    QList<SceneTimelineWeights::Scene> scenes;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements[i].type() == ElementType::Scene)
            scenes.append({elements[i].id(), i});
    }
    return scenes;
}

} // namespace WeightEditCases

// Kept from keystroke to keystroke, the weights are those counted afresh, whichever scene the keystroke
// lands in; only the scene typed in is measured again.
TEST(SceneTimelineWeights, aKeystrokeWeighsAsAFreshCount)
{
    QList<ScreenplayElement> elements;
    // Scenes have one to four actions in turn, which gives 42 elements. The ids step by ten for
    // each scene, so they never meet.
    for (int s = 0; s < 12; ++s) {
        elements.append(ScreenplayElement(s * 10 + 1, u"scene"_s, u"INT. ROOM %1"_s.arg(s)));
        for (int k = 2; k < 2 + s % 4 + 1; ++k)
            elements.append(ScreenplayElement(s * 10 + k, u"action"_s, u"Something happens here."_s));
    }
    const QList<SceneTimelineWeights::Scene> scenes = WeightEditCases::scenesOf(elements);
    SceneTimelineWeights weights(&NativeScreenplayAnalysis::sceneTimelineWidth);
    // Fills the memory before typing starts; without it the first keystroke would measure all
    // twelve scenes.
    weights.weights(elements, scenes);
    // An action in the first scene, one in the middle, the last element and finally the very first
    // heading, so both ends of the list are covered.
    for (const qsizetype at : {qsizetype(1), elements.size() / 2, elements.size() - 1, qsizetype(0)}) {
        SCOPED_TRACE(at);
        for (int key = 0; key < 60; ++key) {
            elements[at].setText(elements[at].text() + u"and on "_s);
            ASSERT_EQ(weights.weights(elements, scenes), WeightEditCases::freshWeights(elements, scenes));
            // At most one and not exactly one, which leaves room for a keystroke that needs no
            // measuring, as the next test shows.
            EXPECT_LE(weights.lastMeasuredCount(), 1);
        }
    }
}

// A scene's chip is as wide as it gets after a few dozen lines, and only those lines are read: an edit past
// them in a long scene measures nothing, an edit among them or one that shortens the scene measures it again,
// and every weight is the one counted afresh.
TEST(SceneTimelineWeights, anEditPastWhatALongScenesWidthReadMeasuresNothing)
{
    // Position 0 is the long scene's heading, 1 to 400 are its actions, and 401 and 402 are the
    // short scene.
    QList<ScreenplayElement> elements{ScreenplayElement(1, u"scene"_s, u"INT. WRITERS ROOM - NIGHT"_s)};
    for (int k = 0; k < 400; ++k)
        elements.append(ScreenplayElement(100 + k, u"action"_s, u"W0N%1 W1N%1"_s.arg(k)));
    elements.append(ScreenplayElement(2, u"scene"_s, u"EXT. STREET - DAY"_s));
    elements.append(ScreenplayElement(3, u"action"_s, u"Rain."_s));
    const QList<SceneTimelineWeights::Scene> scenes = WeightEditCases::scenesOf(elements);
    // Made without a measure, so its own default is compared with sceneTimelineWidth() throughout
    // this test. The first call also fills the memory that the cases build on.
    SceneTimelineWeights weights;
    ASSERT_EQ(weights.weights(elements, scenes), WeightEditCases::freshWeights(elements, scenes));

    struct Case {
        const char* name;
        std::function<void(QList<ScreenplayElement>&)> edit;
        int measured;
    };
    // The cases run in order on one list, and each starts from the text the last one left.
    const QList<Case> cases{
        {"a letter at the long scene's end", [](auto& e) { e[400].setText(e[400].text() + u"x"_s); }, 0},
        {"a letter in its middle", [](auto& e) { e[200].setText(e[200].text() + u"x"_s); }, 0},
        {"a letter in its first lines", [](auto& e) { e[2].setText(e[2].text() + u" and more"_s); }, 1},
        {"a letter in the short scene", [](auto& e) { e[402].setText(e[402].text() + u"x"_s); }, 1},
        {"its first lines made one", [](auto& e) { e[1].setText(u""_s); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        c.edit(elements);

        EXPECT_EQ(weights.weights(elements, scenes), WeightEditCases::freshWeights(elements, scenes));
        // An exact count, so measuring too much fails as well as missing a change.
        EXPECT_EQ(weights.lastMeasuredCount(), c.measured);
    }

    // Cut down to a few lines, the scene is read whole again and narrows.
    elements.remove(5, 395);
    const QList<SceneTimelineWeights::Scene> shorter = WeightEditCases::scenesOf(elements);
    const QList<double> now = weights.weights(elements, shorter);
    EXPECT_EQ(now, WeightEditCases::freshWeights(elements, shorter));
    EXPECT_LT(now[0], 420);
}
