// Canvas size, grid lines, colours, snapping, drag placement and restored-mark positions.
#include "BoardTestSupport.h"

#include "board/BeatBoardCardPlacement.h"
#include "board/BeatBoardGrid.h"
#include "board/BeatBoardPalette.h"
#include "board/NativeBeatBoardMetrics.h"
#include "board/NativeBoardRestoredMarks.h"

#include <cmath>
#include <limits>

namespace {

// The id is a key with its kind in front, "string:a" or "number:2", the form the placement and
// mark tests use for cards. Tests that don't care which card they get can leave it at the default.
NativeBeatCard cardAt(double x, double y, const QString& id = u"string:a"_s)
{
    NativeBeatCard card;
    card.id = id;
    card.x = x;
    card.y = y;
    return card;
}

} // namespace

// The board is at least 2400 × 1440 at scale 1 and grows to leave room past its farthest cards. A
// card at x 3000 gives 3000 + 424 = 3424, one at y 2000 gives 2000 + 318 = 2318, and the two axes
// may be set by different cards. The scale multiplies that result (3424 at 2 is 6848), while the
// viewport is compared unscaled: 3000 wins over 2400 × 0.5 = 1200. Cards at negative positions
// neither move the origin nor shrink the minimum.
TEST(NativeBeatBoardMetrics, CanvasSize)
{
    using NativeBeatBoardMetrics::canvasSize;
    struct Case {
        const char* name;
        QSizeF viewport;
        QList<NativeBeatCard> cards;
        double scale;
        QSizeF expected;
    };
    const Case cases[] = {
        {"no cards", {1000, 700}, {}, 1, {2400, 1440}},
        {"no cards at 0.5", {1000, 700}, {}, 0.5, {1200, 720}},
        {"the viewport wins", {3000, 2000}, {}, 0.5, {3000, 2000}},
        {"a card far right", {100, 100}, {cardAt(3000, 100)}, 1, {3424, 1440}},
        {"a card far right at 2", {100, 100}, {cardAt(3000, 100)}, 2, {6848, 2880}},
        {"right and low cards differ", {100, 100}, {cardAt(3000, 0), cardAt(0, 2000)}, 1, {3424, 2318}},
        {"negative cards", {100, 100}, {cardAt(-500, -500)}, 1.5, {3600, 2160}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvasSize(c.viewport, c.cards, c.scale), c.expected) << c.name;
}

// Zoom is a percentage held between 50 and 200, then divided by 100: 40 becomes 0.5 and 250
// becomes 2. NaN needs its own row because every ordering comparison with it is false, so a limit
// built on comparisons alone could let it through into the sizes.
TEST(NativeBeatBoardMetrics, ScaleOfZoom)
{
    const std::pair<double, double> cases[] = {
        {40, 0.5},
        {50, 0.5},
        {100, 1},
        {150, 1.5},
        {250, 2},
        {std::numeric_limits<double>::quiet_NaN(), 0.5},
        {-std::numeric_limits<double>::infinity(), 0.5},
        {std::numeric_limits<double>::infinity(), 2},
    };
    for (const auto& [zoom, scale] : cases)
        EXPECT_EQ(NativeBeatBoardMetrics::scale(zoom), scale) << zoom;
}

// A line lies at each multiple of the step, counted from 0, up to the first one that reaches the
// far edge. With a step of 30, 2400 gives 80 steps and so 81 lines, and 1440 gives 49. Index 0 and
// index 5 are major, index 4 is not.
TEST(BeatBoardGrid, Lines)
{
    const BeatBoardGrid grid{30};
    const auto vertical = grid.verticalLines(2400);
    const auto horizontal = grid.horizontalLines(1440);
    ASSERT_EQ(vertical.size(), 81);
    ASSERT_EQ(horizontal.size(), 49);
    EXPECT_EQ(vertical.back().at, 2400);
    EXPECT_TRUE(vertical[0].major);
    EXPECT_TRUE(vertical[5].major);
    EXPECT_EQ(vertical[5].at, 150);
    EXPECT_FALSE(vertical[4].major);

    EXPECT_EQ(BeatBoardGrid{10}.step(), 12);
    const auto small = grid.verticalLines(100);
    // 100 is no multiple of 30, so the lines run 0, 30, 60, 90 and one more at 120, past the edge.
    // An exact multiple such as 2400 gets no extra line.
    ASSERT_EQ(small.size(), 5);
    EXPECT_EQ(small.back().at, 120);
    // A zero area still has its lines at the origin; odd areas draw that one line and do not fail.
    EXPECT_EQ(grid.verticalLines(0).size(), 1);
    EXPECT_EQ(grid.horizontalLines(std::numeric_limits<double>::quiet_NaN()).size(), 1);
    EXPECT_EQ(grid.horizontalLines(-5).size(), 1);
}

TEST(BeatBoardPalette, Surfaces)
{
    // Colour words match by exact case: "Blue" and "Yellow" fall back to the neutral surface just
    // as "red" and an empty word do. An unknown word from a document is therefore drawn as a
    // neutral card and is no error.
    for (const QString& name : {u"white"_s, u""_s, u"red"_s, u"Blue"_s, u"Yellow"_s})
        EXPECT_EQ(BeatBoardPalette::surface(Vocabulary::value<BeatCardColor>(name)), BeatBoardPalette::neutralCard())
            << name.toStdString();
    EXPECT_EQ(BeatBoardPalette::surface(BeatCardColor::Yellow), QColor(234, 214, 109));
    EXPECT_EQ(BeatBoardPalette::surface(BeatCardColor::Green), QColor(139, 204, 105));
    EXPECT_EQ(BeatBoardPalette::surface(BeatCardColor::Blue), QColor(103, 173, 234));
    EXPECT_EQ(BeatBoardPalette::surface(BeatCardColor::Purple), QColor(169, 135, 221));
    // The text stands out from its surface: light on every neutral one, dark on the four coloured ones.
    for (const QString& name : {u"white"_s, u""_s, u"red"_s, u"Blue"_s})
        EXPECT_EQ(BeatBoardPalette::text(Vocabulary::value<BeatCardColor>(name)).red(), 255) << name.toStdString();
    // The same words in lower case are the recognised ones. Looking at the red channel is enough
    // to tell light text (255) from dark (0).
    for (const QString& name : {u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s})
        EXPECT_EQ(BeatBoardPalette::text(Vocabulary::value<BeatCardColor>(name)).red(), 0) << name.toStdString();
}

// The translation is in screen points, so it is divided by the scale before it is added; the sum
// is then rounded to an even number and kept at 12 or more. At scale 1, 100 + 5 = 105 rounds up to
// 106; at scale 2 a translation of 10 gives the same 105. A card at an odd 101 moves to 102 even
// when dropped where it started. At scale 0 a translation of 1 adds 100, as a scale of 0.01 would,
// so nothing is divided by zero.
TEST(BeatBoardCardPlacement, SnappedDrops)
{
    struct Case {
        const char* name;
        double x, y, scale;
        QPointF translation;
        QPointF expected;
    };
    const Case cases[] = {
        {"(5, 5) at scale 1", 100, 100, 1, {5, 5}, {106, 106}},
        {"(4, 4) at scale 1", 100, 100, 1, {4, 4}, {104, 104}},
        {"(10, 10) at scale 2", 100, 100, 2, {10, 10}, {106, 106}},
        {"far to the upper left", 100, 100, 1, {-900, -900}, {12, 12}},
        {"odd start, back to it", 101, 50, 1, {0, 0}, {102, 50}},
        {"a zero scale", 100, 100, 0, {1, 1}, {200, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeBeatBoardMetrics::snappedAfterDrag(c.x, c.y, c.translation, c.scale), c.expected) << c.name;
    }
}

// The placement reports and does not write: its card stays at (100, 100) throughout, and whoever
// receives onMove has to store the new position. The result of move and release tells the caller
// whether the gesture is a drag or still a click.
TEST(BeatBoardCardPlacement, CallbackOrderAndThreshold)
{
    QStringList calls;
    BeatBoardCardPlacement placement;
    placement.card = cardAt(100, 100);
    placement.onDragBegan = [&] { calls.append(u"began"_s); };
    placement.onDragMoved = [&](QPointF p) { calls.append(u"moved %1,%2"_s.arg(p.x()).arg(p.y())); };
    placement.onMove = [&](QPointF p) { calls.append(u"move %1,%2"_s.arg(p.x()).arg(p.y())); };

    // Under 2 points: no drag, the press stays a click.
    placement.press({0, 0});
    EXPECT_FALSE(placement.move({1, 1}));
    EXPECT_FALSE(placement.release({1, 1}));
    EXPECT_TRUE(calls.isEmpty());

    placement.press({0, 0});
    EXPECT_TRUE(placement.move({5, 5}));
    // While dragging, the origin follows the pointer unsnapped at 105, whereas onDragMoved reports
    // the snapped 106 for the same movement.
    EXPECT_EQ(placement.origin(), QPointF(105, 105));
    EXPECT_TRUE(placement.move({9, 9}));
    EXPECT_TRUE(placement.release({9, 10}));
    // onMove comes once, at the release, with the release point snapped: 109 rounds to 110 and 110
    // stays. The release adds no further "moved".
    EXPECT_EQ(calls, (QStringList{u"began"_s, u"moved 106,106"_s, u"moved 110,110"_s, u"move 110,110"_s}));
    EXPECT_EQ(placement.origin(), QPointF(100, 100));

    calls.clear();
    placement.press({0, 0});
    placement.move({0, 3});
    placement.release({0, 3});
    EXPECT_EQ(calls.first(), u"began"_s); // the next drag begins again

    calls.clear();
    placement.draggingEnabled = false;
    placement.press({0, 0});
    EXPECT_FALSE(placement.move({40, 40}));
    EXPECT_FALSE(placement.release({40, 40}));
    EXPECT_EQ(placement.origin(), QPointF(100, 100));
    EXPECT_TRUE(calls.isEmpty());
}

// Keys without a place, such as "string:gone", get no mark. The corner lies 174 right of and 8
// above the card's origin, and the scale applies to the sum: (300 + 174) × 0.5 = 237. A QSet has
// no stable iteration order, so the marks have to be sorted by key for the stacking to stay the
// same from one paint to the next. Both cards share one position here, so that hit has to choose
// between overlapping marks.
TEST(NativeBoardRestoredMarks, PlacesAndOrder)
{
    const NativeBoardPlaces places{{u"string:a"_s, {300, 200, u"A"_s}}, {u"number:2"_s, {300, 200, u"B"_s}}};
    const QSet<QString> restored{u"string:a"_s, u"number:2"_s, u"string:gone"_s};
    const std::pair<double, QPointF> cases[] = {{1, {474, 192}}, {0.5, {237, 96}}, {2, {948, 384}}};
    for (const auto& [scale, at] : cases) {
        const auto marks = NativeBoardRestoredMarks::marks(restored, places, scale);
        ASSERT_EQ(marks.size(), 2);
        EXPECT_EQ(marks[0].key, u"number:2"_s);
        EXPECT_EQ(marks[1].key, u"string:a"_s);
        EXPECT_EQ(marks[1].at, at);
        // Same size at every zoom; the later key lies on top.
        EXPECT_EQ(NativeBoardRestoredMarks::rect(marks[1]).size(), QSizeF(16, 16));
        EXPECT_EQ(NativeBoardRestoredMarks::hit(marks, at + QPointF(8, 8)), u"string:a"_s);
    }
}
