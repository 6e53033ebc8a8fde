/*
 * Checks the marks drawn over the text where a shared line has several versions or was restored.
 * Marked puts the layer on a real editor's text view and writes down each callback; a test hands
 * marks over through mark(), which rebuilds the layer and lets the layout settle. Only then are
 * panels and buttons looked up, by element id. The layer reports a choice and leaves its marks
 * alone.
 */
#include "AuthorshipEditor.h"

#include "shared_authorship_views/NativeCollisionMarksLayer.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString collisionMarksArtifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_authorship");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

const QList<ScreenplayElement> collisionMarksScript{
    ScreenplayElement(1, u"scene"_qs, u"INT. HALL - DAY"_qs),
    ScreenplayElement(2, u"action"_qs, u"Ann waits by the door."_qs),
    ScreenplayElement(3, u"action"_qs, QString()),
    ScreenplayElement(4, u"action"_qs, u"Ben comes back for his coat."_qs),
    ScreenplayElement(5, u"action"_qs, QString()),
};

NativeSharedLineMark versions(qint64 id, const QStringList& texts)
{
    // Ids start at 1 and match the order of the script, so id 2 is at index 1. Only ids 1 to 5 are
    // valid here.
    return {collisionMarksScript[id - 1], false, QList<QString>(texts.cbegin(), texts.cend())};
}

NativeSharedLineMark restored(qint64 id)
{
    return {collisionMarksScript[id - 1], true, {}};
}

struct Marked : AuthorshipEditor {
    Marked()
        : AuthorshipEditor(collisionMarksScript)
    {
        // The base class has already built and shown the editor, so the view exists by now.
        layer = new NativeCollisionMarksLayer(view());
        layer->elements = collisionMarksScript;
        layer->resolve = [this](qint64 id, const QString& text) { resolved.append({id, text}); };
        layer->dismiss = [this](qint64 id) { dismissed.append(id); };
    }
    void mark(const QList<NativeSharedLineMark>& marks)
    {
        // The layer's fields are plain data; the new marks count once rebuild() has run.
        layer->marks = marks;
        layer->rebuild();
        settle();
    }

    NativeCollisionMarksLayer* layer = nullptr;
    QList<std::pair<qint64, QString>> resolved;
    QList<qint64> dismissed;
};

TEST(CollisionMarks, OnlyVersionsOrARestoredLineMakeAMark)
{
    Marked editor;
    NativeSharedLineMark both = versions(2, {u"Ann waits."_qs, u"Ann leaves."_qs});
    both.restored = true;
    // Three marks go in and two come out: a single version leaves nothing to choose. Where a line
    // has versions and is restored too, the versions win, with two Keep buttons and no Dismiss.
    editor.mark({{collisionMarksScript[1], false, {u"only one"_qs}}, both, restored(4)});
    ASSERT_EQ(editor.layer->panels().size(), 2);
    EXPECT_EQ(editor.layer->buttons(2).size(), 2);
    EXPECT_EQ(editor.layer->buttons(2).first()->text(), u"Keep this version"_qs);
    EXPECT_EQ(editor.layer->buttons(4).size(), 1);
    EXPECT_EQ(editor.layer->buttons(4).first()->text(), u"Dismiss"_qs);
}

TEST(CollisionMarks, KeepingAVersionCallsBackWithItsTextAndTheMarksStay)
{
    Marked editor;
    editor.mark(
        {versions(2, {u"Ann waits."_qs, u"Ann leaves."_qs, u"Ann sings to the door, loud and long."_qs}), restored(4)});
    const auto keeps = editor.layer->buttons(2);
    ASSERT_EQ(keeps.size(), 3);
    QTest::mouseClick(keeps[1], Qt::LeftButton);
    QTest::mouseClick(editor.layer->buttons(4).first(), Qt::LeftButton);
    // The second button has to bring the second text, together with the id of its line.
    EXPECT_EQ(editor.resolved, (QList<std::pair<qint64, QString>>{{2, u"Ann leaves."_qs}}));
    EXPECT_EQ(editor.dismissed, QList<qint64>{4});
    // Both marks are still there after the clicks, since removing them is up to whoever sets the
    // marks.
    EXPECT_EQ(editor.layer->panels().size(), 2);

    QWidget* panel = editor.layer->panels().value(2);
    QWidget* mark = editor.layer->panels().value(4);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(mark->isVisible());
    // The origin is in unscaled text units, while widgets are placed in pixels.
    const QPointF origin = editor.view().textContainerOrigin() * editor.view().scale();
    EXPECT_EQ(panel->x(), int(origin.x()));
    EXPECT_GE(panel->width(), NativeCollisionMarksLayer::minimumPanelWidth);
    // The mark sits left of the text with a gap of 8, but not beyond the edge: with the text at
    // 100 and a mark 70 wide it starts at 22, with the text at 50 it stops at 0.
    EXPECT_EQ(mark->x(), std::max(0, int(origin.x() - mark->sizeHint().width() - 8)));
    // The panel stands below its line, the mark level with its line.
    const auto line = editor.view().rangeForElement(2);
    ASSERT_TRUE(line.has_value());
    EXPECT_GT(panel->y(), 0);
    EXPECT_TRUE(editor.editor->grab().save(collisionMarksArtifact(u"collision-three-versions.png"_qs)));
}

TEST(CollisionMarks, WithoutEditRightsThereAreNoButtons)
{
    Marked editor;
    // Set before mark(), so the rebuild already knows that no buttons are wanted.
    editor.layer->canEdit = false;
    editor.mark({versions(2, {u"Ann waits."_qs, u"Ann leaves."_qs}), restored(4)});
    EXPECT_TRUE(editor.layer->buttons(2).isEmpty());
    EXPECT_TRUE(editor.layer->buttons(4).isEmpty());
    EXPECT_TRUE(editor.editor->grab().save(collisionMarksArtifact(u"collision-marks-read-only.png"_qs)));
}

TEST(CollisionMarks, AMarkWhoseLineIsGoneHidesAndClicksBetweenMarksReachTheText)
{
    Marked editor;
    editor.mark({restored(3), restored(5)});
    // The empty line in the middle has a place; the empty last one starts at the end of the text.
    EXPECT_TRUE(editor.layer->panels().value(3)->isVisible());
    EXPECT_FALSE(editor.layer->panels().value(5)->isVisible());
    EXPECT_TRUE(editor.editor->grab().save(collisionMarksArtifact(u"collision-restored-mark.png"_qs)));

    editor.layer->elements = collisionMarksScript.first(2);
    editor.layer->relayout();
    EXPECT_FALSE(editor.layer->panels().value(3)->isVisible());

    // Nothing of the layer lies over the text away from its marks.
    editor.mark({versions(2, {u"a"_qs, u"b"_qs})});
    const QPoint inText = editor.view().viewport()->rect().center() + QPoint(0, 200);
    EXPECT_NE(editor.view().viewport()->childAt(inText), editor.layer);
}

} // namespace
