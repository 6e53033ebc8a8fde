/*
 * Feeds elements and entries straight to the overlay, without a driver, and checks where carets,
 * labels, dots and selections land. Points first become text positions, counted from the element
 * list the overlay was given, and those positions are then measured in the view's layout. The
 * geometry is compared with the view's own caret, and one test reads the drawn pixels. Elements
 * have to be set before entries, since a point in an unknown element gets no placement.
 */
#include "PresenceEditorSupport.h"

#include "shared_adapters/presence/NativePresenceEntries.h"
#include "shared_adapters/presence/NativePresenceOverlay.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace PresenceTest;
using namespace Qt::StringLiterals;

namespace {

// Long enough to wrap over several lines, which the selection tests rely on.
const QString LongLine = u"She runs down the long corridor past every door, counting them aloud, "_s
                         u"and stops only when the lights go out one by one behind her, "_s
                         u"leaving her alone in the dark with the sound of her own breathing."_s;

QList<ScreenplayElement> overlayScript()
{
    // The id 2 appears twice on purpose. The emoji in the last element takes two UTF-16 units, at
    // offsets 13 and 14, and that element is 22 units long.
    return {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - NIGHT"_s), ScreenplayElement(2, u"action"_s, LongLine),
            ScreenplayElement(2, u"action"_s, u"A second line that reuses an id."_s),
            ScreenplayElement(3, u"character"_s, u"MAYA"_s),
            ScreenplayElement(4, u"dialogue"_s, u"Who's there? \U0001F600 Hello?"_s)};
}

struct Overlaid : Editor {
    Overlaid(const QList<ScreenplayElement>& elements = overlayScript())
        : Editor(elements)
    {
        // The viewport is the parent and owns the overlay, so it goes with the editor and needs no
        // destructor here.
        overlay = new NativePresenceOverlay(view().viewport());
        overlay->setTextView(&view());
        overlay->setGeometry(view().viewport()->rect());
        overlay->show();
        overlay->setElements(document->model().elements);
    }
    // The user must have a placement, since the lookup is not checked. Look it up again after new
    // entries instead of keeping the reference.
    const NativePresenceOverlay::Placement& placement(const QString& userId) const
    {
        return *overlay->placements().constFind(userId);
    }
    NativePresenceOverlay* overlay = nullptr;
};

TEST(PresenceOverlay, PointsBecomeTextPositions)
{
    Overlaid editor;
    const qsizetype second = editor.at(2, 0);
    const qsizetype dialogue = editor.at(4, 0);

    const struct {
        NativePresencePoint point;
        std::optional<qsizetype> position;
    } cases[] = {
        {{1, 4}, 4},
        {{2, 500}, second + LongLine.size()}, // past its end: the element's end
        {{2, -3}, second},                    // the first element of a repeated id
        {{4, 14}, dialogue + 13},             // inside a surrogate pair: before it
        {{4, 15}, dialogue + 15},
        {{99, 0}, std::nullopt},
    };
    // With the repeated id, the limit for {2, 500} is the end of the first such element, not of
    // the second.
    for (const auto& c : cases)
        EXPECT_EQ(editor.overlay->place(c.point), c.position) << c.point.elementId << ":" << c.point.offset;
}

TEST(PresenceOverlay, NewTextsMoveThePlacesAfterThem)
{
    Overlaid editor;
    const QList<ScreenplayElement> lines = overlayScript();
    // The lengths before the dialogue, each with one position for the line's end: 18 + 1 for the
    // scene, the long line + 1, 32 + 1 for the repeated id and 4 + 1 for the character.
    const qsizetype dialogue = 19 + LongLine.size() + 1 + 33 + 5;
    // Each case changes one line of the script as it was, so two lines differ from the list held before.
    const struct {
        const char* name;
        qsizetype changed;
        QString text;
        NativePresencePoint point;
        qsizetype position;
    } cases[] = {
        // The start of a line after the changed one, its lines' ids unchanged: the index is kept.
        {"shorter", 1, u"She runs."_s, {4, 0}, 19 + 10 + 33 + 5},
        {"longer", 1, LongLine + u" Again."_s, {4, 0}, dialogue + 7},
        {"last line", 4, u"Hello?"_s, {4, 6}, dialogue + 6},
        {"before the change", 3, u"MAYA (V.O.)"_s, {2, 1}, 19 + 1},
        {"after the change", 3, u"MAYA (V.O.)"_s, {4, 1}, dialogue + 7 + 1},
    };
    for (const auto& c : cases) {
        QList<ScreenplayElement> changed = lines;
        // Id and type are kept, so only the text differs. The view's document is left alone, which
        // means the positions below can come only from the overlay's own element list.
        changed[c.changed] = ScreenplayElement(changed[c.changed].id(), changed[c.changed].typeName(), c.text);
        editor.overlay->setElements(ScreenplayElementList(changed));
        EXPECT_EQ(editor.overlay->place(c.point), c.position) << c.name;
    }
    // A line that came: every line's place is read again.
    QList<ScreenplayElement> grown = lines;
    grown.insert(0, ScreenplayElement(7, u"action"_s, u"Rain."_s));
    editor.overlay->setElements(ScreenplayElementList(grown));
    EXPECT_EQ(editor.overlay->place({7, 2}), 2);
    // The new first line takes five characters and its end, so the scene now starts at 6.
    EXPECT_EQ(editor.overlay->place({1, 0}), 6);
}

// The overlay's points come from the starts it keeps, also after only some lines' texts changed: each is
// the point counted from the top would give, at every position, the ends of the lines and past the text.
TEST(PresenceOverlay, TextPositionsBecomeThePointsCountedFromTheTop)
{
    // One overlay goes through the cases in order, so each list is taken in on top of what the one
    // before left behind.
    Overlaid editor;
    const QList<ScreenplayElement> lines = overlayScript();
    QList<ScreenplayElement> shorter = lines;
    shorter[1] = ScreenplayElement(2, u"action"_s, u"She runs."_s);
    QList<ScreenplayElement> emptied = shorter;
    emptied[3] = ScreenplayElement(3, u"character"_s, QString());
    QList<ScreenplayElement> grown = emptied;
    grown.insert(0, ScreenplayElement(7, u"action"_s, u"Rain."_s));
    const struct {
        const char* name;
        QList<ScreenplayElement> lines;
    } cases[] = {
        {"as opened", lines}, {"a line shorter", shorter}, {"a line emptied", emptied}, {"a line added", grown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenplayElementList held(c.lines);
        editor.overlay->setElements(held);
        qint64 length = 0;
        for (const ScreenplayElement& line : c.lines)
            length += line.text().size() + 1;

        for (qint64 location = -2; location <= length + 2; ++location)
            EXPECT_EQ(editor.overlay->point(location), NativePresenceEntries::point(location, held)) << location;
    }
}

TEST(PresenceOverlay, CaretBarLabelAndDotFollowTheText)
{
    Overlaid editor;
    // Offset 29 is beyond the dialogue's 22 units, so the caret lands at the end of the text, the
    // same place the view's own caret is put next for comparison.
    editor.overlay->setEntries({entry("amy", "Amy", Qt::red, NativePresencePoint{4, 29}, std::nullopt, true)});
    editor.view().setSelectedRange({editor.view().textLength(), 0});
    const QRectF caret = editor.view().selectedRangeRect();

    const auto& shown = editor.placement("amy");
    EXPECT_NEAR(shown.bar.left(), caret.left(), 0.5);
    EXPECT_NEAR(shown.bar.top(), caret.top(), 0.5);
    EXPECT_EQ(shown.bar.width(), 2);
    EXPECT_EQ(shown.labelBox.bottom(), shown.bar.top());
    EXPECT_EQ(shown.labelBox.left(), shown.bar.left());
    ASSERT_TRUE(shown.dot.has_value());
    // The dot sits 96 points to the left of the caret but never closer than 2 to the left edge.
    EXPECT_EQ(shown.dot->left(), std::max(shown.bar.left() - 96, 2.0));
    EXPECT_EQ(shown.dot->center().y(), shown.bar.center().y());
    EXPECT_TRUE(shown.selection.isEmpty());
}

// A caret on an empty line stands on that line, where the writer's own caret would be: the text's end after
// a Return included, which is no character of the line before.
TEST(PresenceOverlay, ACaretOnAnEmptyLineStandsOnThatLine)
{
    // In the first case the caret's position is 18 + 1 = 19, which is also the text's length, so
    // no character there can be measured. The last case ends the text as well, but on a line that
    // has characters.
    const struct {
        const char* name;
        QList<ScreenplayElement> lines;
        NativePresencePoint caret;
    } cases[] = {
        {"an empty last line",
         {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - NIGHT"_s), ScreenplayElement(2, u"action"_s, QString())},
         {2, 0}},
        {"an empty last line after a long one",
         {ScreenplayElement(1, u"action"_s, LongLine), ScreenplayElement(2, u"action"_s, QString())},
         {2, 0}},
        {"an empty line between two",
         {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - NIGHT"_s), ScreenplayElement(2, u"action"_s, QString()),
          ScreenplayElement(3, u"action"_s, u"Rain."_s)},
         {2, 0}},
        {"the end of a last line with text",
         {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - NIGHT"_s), ScreenplayElement(2, u"action"_s, u"Rain."_s)},
         {2, 5}},
    };
    for (const auto& c : cases) {
        Overlaid editor(c.lines);
        editor.overlay->setEntries({entry("amy", "Amy", Qt::red, c.caret)});
        const auto at = editor.overlay->place(c.caret);
        ASSERT_TRUE(at) << c.name;
        // The writer's caret goes to the same position, and its rectangle is the reference for the
        // bar.
        editor.view().setSelectedRange({*at, 0});
        const QRectF own = editor.view().selectedRangeRect();

        ASSERT_TRUE(editor.overlay->placements().contains(u"amy"_s)) << c.name;
        const auto& shown = editor.placement("amy");
        EXPECT_NEAR(shown.bar.left(), own.left(), 0.5) << c.name;
        EXPECT_NEAR(shown.bar.top(), own.top(), 0.5) << c.name;
    }
}

TEST(PresenceOverlay, AnEmptyTextShowsASmallBarAtTheOrigin)
{
    Overlaid editor({ScreenplayElement(1, u"action"_s, QString())});
    editor.overlay->setEntries({entry("amy", "Amy", Qt::red, NativePresencePoint{1, 0})});

    // With no character to measure, the bar falls back to a fixed size, 2 by 12, where the text
    // begins.
    EXPECT_EQ(editor.placement("amy").bar, QRectF(editor.view().textContainerOrigin(), QSizeF(2, 12)));
}

TEST(PresenceOverlay, SelectionsOnlyWhenTheAnchorIsUsable)
{
    Overlaid editor;
    // Taken from the layout instead of written as a number, because the wrapping depends on the
    // font.
    const qsizetype lines = editor.view().document()->findBlock(int(editor.at(2, 0))).layout()->lineCount();
    ASSERT_GE(lines, 3);
    const struct {
        const char* name;
        std::optional<NativePresencePoint> anchor;
        qsizetype pieces;
    } cases[] = {
        {"every line", NativePresencePoint{2, 0}, lines},
        {"same place", NativePresencePoint{2, LongLine.size()}, 0},
        {"unknown element", NativePresencePoint{77, 0}, 0},
        {"none", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        editor.overlay->setEntries({entry("amy", c.name, Qt::blue, NativePresencePoint{2, LongLine.size()}, c.anchor)});
        EXPECT_EQ(editor.placement("amy").selection.size(), c.pieces) << c.name;
    }
}

TEST(PresenceOverlay, EditsMarkOnlyLaterCaretsStaleAndIdenticalEntriesCostNothing)
{
    Overlaid editor;
    QList<NativePresenceEntry> entries{entry("amy", "Amy", Qt::red, NativePresencePoint{1, 3}),
                                       entry("bob", "Bob", Qt::blue, NativePresencePoint{3, 2})};
    editor.overlay->setEntries(entries);

    QTextCursor cursor(editor.view().document());
    // The edit falls behind amy's caret at position 3 and ahead of bob's, so only bob's measured
    // place can have moved. The flags are read straight after, before the event loop gets a turn.
    cursor.setPosition(int(editor.at(2, 5)));
    cursor.insertText(u"x"_s);
    EXPECT_FALSE(editor.placement("amy").stale);
    EXPECT_TRUE(editor.placement("bob").stale);

    // Neither the time nor the view changes what is drawn, so a heartbeat with the same caret must
    // not cause a new measurement. The flag that stays set is the proof.
    entries[1].at = QDateTime::currentDateTimeUtc();
    entries[1].view = NativePresence::View::beatBoard;
    editor.overlay->setEntries(entries);
    EXPECT_TRUE(editor.placement("bob").stale); // nothing was measured

    // A colour is drawn, so this change does count: the entry is measured again and the flag
    // clears.
    entries[1].color = Qt::green;
    editor.overlay->setEntries(entries);
    EXPECT_FALSE(editor.placement("bob").stale);
    EXPECT_EQ(editor.placement("bob").color, QColor(Qt::green));
}

TEST(PresenceOverlay, WidthChangesMarkEveryCaretStale)
{
    Overlaid editor;
    editor.overlay->setEntries({entry("amy", "Amy", Qt::red, NativePresencePoint{1, 3})});

    // More height leaves the line breaks alone, whereas a single point of width can change them.
    editor.overlay->resize(editor.overlay->width(), editor.overlay->height() + 40);
    EXPECT_FALSE(editor.placement("amy").stale);
    editor.overlay->resize(editor.overlay->width() + 1, editor.overlay->height());
    EXPECT_TRUE(editor.placement("amy").stale);
}

TEST(PresenceOverlay, GoneCollaboratorsAreRemovedAndClicksPassThrough)
{
    Overlaid editor;
    editor.overlay->setEntries({entry("amy", "Amy", Qt::red, NativePresencePoint{1, 3}, std::nullopt, true),
                                entry("bob", "Bob", Qt::blue, NativePresencePoint{3, 2}),
                                entry("cy", "Cy", Qt::blue, NativePresencePoint{99, 2})});
    // Label boxes are in the view's unscaled points, and the scale turns them into viewport
    // pixels.
    const QPointF onAmy = editor.placement("amy").labelBox.center() * editor.view().scale();

    EXPECT_EQ(editor.overlay->placements().size(), 2);
    EXPECT_EQ(editor.overlay->typingAnnouncements(), QStringList{u"Amy is typing"_s});
    // Nothing may be found under the label, so a click there reaches the text and not the overlay.
    EXPECT_EQ(editor.view().viewport()->childAt(onAmy.toPoint()), nullptr);

    // The list replaces the one before, so leaving a person out is what removes the caret and the
    // typing message.
    editor.overlay->setEntries({entry("bob", "Bob", Qt::blue, NativePresencePoint{3, 2})});
    EXPECT_FALSE(editor.overlay->placements().contains("amy"));
    EXPECT_TRUE(editor.overlay->typingAnnouncements().isEmpty());
}

// How many pixels of a rectangle (in points) are close to a colour.
int pixelsNear(const QImage& image, const QRectF& points, qreal scale, const QColor& color)
{
    int count = 0;
    const QRect area =
        QRectF(points.topLeft() * scale, points.size() * scale).toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up, so a pixel off by 10 in each gives 30
            // and counts, while 20, 10 and 10 reach 40 and do not. That leaves room for smoothed
            // edges.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue())
                < 40)
                ++count;
        }
    }
    return count;
}

TEST(PresenceOverlay, FiveCollaboratorsDrawnOverTheEditor)
{
    Overlaid editor;
    const QList<NativePresenceEntry> people{
        entry("amy", "Amy Reyes", QColor("#d72332"), NativePresencePoint{1, 4}, std::nullopt, true),
        entry("bob", "Bob", QColor("#b3530f"), NativePresencePoint{2, 120}, NativePresencePoint{2, 20}),
        entry("cy", "Cy", QColor("#207e37"), NativePresencePoint{3, 4}),
        entry("dee", "Dee", QColor("#206ec8"), NativePresencePoint{4, 3}, std::nullopt, true),
        entry("eve", "Eve", QColor("#8357ce"), NativePresencePoint{4, 29}),
    };
    editor.overlay->setEntries(people);
    // Lets pending layout and paint work finish before the picture is taken.
    editor.settle();

    const QImage picture = editor.view().viewport()->grab().toImage();
    const QString folder = QwTest::artifactDir() + u"/shared_adapters"_s;
    QDir().mkpath(folder);
    // The saved picture shows the whole editor and is there to be looked at; the checks below read
    // the viewport's picture.
    EXPECT_TRUE(editor.editor->grab().save(folder + u"/presence-overlay.png"_s));

    // From points to image pixels: with a device ratio of 2 and a view scale of 1, the 2 point bar
    // is 4 pixels wide.
    const qreal scale = picture.devicePixelRatio() * editor.view().scale();
    for (const auto& person : people) {
        const auto& shown = editor.placement(person.userId);
        // Low minimums, because the exact number of matching pixels depends on font and smoothing.
        EXPECT_GT(pixelsNear(picture, shown.bar, scale, person.color), 4) << person.userId.toStdString();
        EXPECT_GT(pixelsNear(picture, shown.labelBox, scale, person.color), 20) << person.userId.toStdString();
        if (shown.dot)
            EXPECT_GT(pixelsNear(picture, *shown.dot, scale, person.color), 2) << person.userId.toStdString();
    }
    // The selection covers 100 characters of the long line and has to cross at least one wrap.
    EXPECT_GE(editor.placement("bob").selection.size(), 2);
}

} // namespace
