// What the window shows after each change is what a whole drawing shows: the editor draws again only the
// stretch a change touched, so a stretch left out would leave old text on screen.

#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using EditorTest::Harness;

namespace {

// Builds 19 elements: a heading, then six rounds of action, character and dialogue. Ids count up
// from 1 in list order, so index 6 is the dialogue with id 7 and index 7 the action with id 8; the
// changes below pick their lines by these indices.
QList<ScreenplayElement> script()
{
    qint64 id = 1;
    QList<ScreenplayElement> elements{ScreenplayElement(id++, u"sceneHeading"_s, u"INT. HARBOUR OFFICE - NIGHT"_s)};
    for (int i = 0; i < 6; ++i) {
        elements.append(ScreenplayElement(id++, u"action"_s, u"Rain beats on the glass "_s + QString::number(i)));
        elements.append(ScreenplayElement(id++, u"character"_s, u"MARA"_s));
        elements.append(ScreenplayElement(id++, u"dialogue"_s, u"Nobody sails tonight."_s));
    }
    return elements;
}

// The areas the text's window drew, as the paint events asked.
class PaintedAreas final : public QObject {
public:
    explicit PaintedAreas(QWidget* viewport)
        : m_viewport(viewport)
    {
        // The filter sees each event before the viewport does, so the regions are gathered without
        // the view knowing of it.
        viewport->installEventFilter(this);
    }
    // Hands over the region gathered so far and leaves an empty one, so that each step sees only
    // its own paint events.
    QRegion take() { return std::exchange(m_painted, {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        // The event is passed on unconsumed; otherwise the viewport would never paint and the
        // screen would stay as it was.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_viewport;
    QRegion m_painted;
};

// The part of the text's window the writer sees (the text is as tall as its pages, the window is not), as it
// stands on the screen, and as a whole drawing of it now.
QRect seen(QWidget* viewport)
{
    return viewport->visibleRegion().boundingRect();
}

// Reads the pixels already on the screen, without asking the widget to paint, so a stretch that
// was left out still shows its old text. The visible area is moved into the window's coordinates
// because the shot is of the whole window.
QImage onScreen(QWidget* viewport)
{
    QWidget* window = viewport->window();
    const QImage shot = window->windowHandle()->screen()->grabWindow(window->winId()).toImage();
    const QRect area = seen(viewport).translated(viewport->mapTo(window, QPoint(0, 0)));
    return shot.copy(area).convertToFormat(QImage::Format_RGB32);
}

// QWidget::grab renders the area anew through a paint event. Both pictures are turned into one
// format because QImage counts images of different formats as unequal.
QImage drawnWhole(QWidget* viewport)
{
    return viewport->grab(seen(viewport)).toImage().convertToFormat(QImage::Format_RGB32);
}

// One step of the test. The steps share one harness and run in list order, so a step may rely on
// the text and the caret that the step before it left.
struct Change {
    const char* name;
    std::function<void(Harness&)> make;
    bool wholeWindow; // whether the change moves what follows it, so that everything below is drawn again
};

class EditorRedraw : public testing::TestWithParam<NativeEditorViewMode> {};

TEST_P(EditorRedraw, EachChangeLeavesOnScreenWhatAWholeDrawingShows)
{
    Harness harness(script(), GetParam());
    ScreenplayTextView& view = harness.view();
    QWidget* viewport = view.viewport();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewport->window()));
    harness.settle();
    // Starts listening once the opening has settled, so the window's first full drawing is not
    // counted as the first change's.
    PaintedAreas painted(viewport);

    const auto elementAt = [&](qsizetype i) { return harness.document.elements().at(i); };
    // Goes through setElements, as a change from outside the editor does: no undo step and no edit
    // is recorded.
    const auto replaceText = [&](qsizetype i, const QString& text) {
        QList<ScreenplayElement> elements = harness.document.elements().toList();
        elements[i].setText(text);
        harness.document.setElements(elements);
    };
    // The Backspace needs the caret where the Return left it, at the start of the split-off line;
    // once they are joined, the later indices hold again.
    const QList<Change> changes{
        {"letters typed in a line",
         [&](Harness& h) {
             h.caretAt(elementAt(6).id(), 4);
             h.type(u"ly"_s);
         },
         false},
        {"a Return in a line",
         [&](Harness& h) {
             h.caretAt(elementAt(7).id(), 3);
             h.key(Qt::Key_Return);
         },
         true},
        {"a Backspace that joins two lines", [&](Harness& h) { h.key(Qt::Key_Backspace); }, true},
        {"another writer's word at the end of a line",
         [&](Harness&) { replaceText(4, elementAt(4).text() + u" Now."_s); }, false},
        {"a line another writer made long enough to wrap",
         [&](Harness&) {
             // The line already ends in " Now." from the step before, so it grows from 30
             // characters to 89.
             replaceText(4, elementAt(4).text() + u" And the harbour master, soaked, climbs the stairs at last."_s);
         },
         true},
        {"the same line short again", [&](Harness&) { replaceText(4, u"Rain."_s); }, true},
        {"a line another writer added",
         [&](Harness&) {
             QList<ScreenplayElement> elements = harness.document.elements().toList();
             // Id 100 lies well clear of the script's own 1 to 19. The next step removes index 5
             // again, which is this same line.
             elements.insert(5, ScreenplayElement(100, u"action"_s, u"The door opens."_s));
             harness.document.setElements(elements);
         },
         true},
        {"a line another writer took away",
         [&](Harness&) {
             QList<ScreenplayElement> elements = harness.document.elements().toList();
             elements.removeAt(5);
             harness.document.setElements(elements);
         },
         true},
    };

    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    int step = 0;
    bool someChangeDrewAPart = false;
    for (const Change& change : changes) {
        change.make(harness);
        harness.settle();
        // Taken before the whole drawing below, whose own paint event would otherwise cover the
        // visible area and hide how little the change drew.
        const QRegion area = painted.take();
        const QImage screen = onScreen(viewport);
        const QImage whole = drawnWhole(viewport);
        painted.take(); // the whole drawing just made is the test's, not the window's
        const bool same = screen == whole;
        EXPECT_TRUE(same) << change.name << ": the window shows what it showed before the change";
        if (!same) {
            // The step number pairs the two pictures and counts from 0: a mismatch after the
            // Return saves redraw-1-screen.png and redraw-1-whole.png.
            screen.save(folder + u"/redraw-%1-screen.png"_s.arg(step));
            whole.save(folder + u"/redraw-%1-whole.png"_s.arg(step));
        }
        EXPECT_FALSE(area.isEmpty()) << change.name << ": nothing was drawn";
        // The bounding box counts the gaps between separate stretches too: with 600 pixels
        // visible, a change passes only if all it drew lies within fewer than 300.
        if (!change.wholeWindow && area.boundingRect().height() < seen(viewport).height() / 2)
            someChangeDrewAPart = true;
        ++step;
    }
    // Without this, an editor that drew everything after each change would pass the comparisons
    // above. One narrow drawing among the changes is enough.
    EXPECT_TRUE(someChangeDrewAPart) << "a change of a line's words draws that line, not the whole window";
    // Saved on success as well, under a name for each view mode so that the second run does not
    // overwrite the first.
    onScreen(viewport).save(
        folder + (GetParam() == NativeEditorViewMode::Page ? u"/redraw-page.png"_s : u"/redraw-speed.png"_s));
}

INSTANTIATE_TEST_SUITE_P(Views, EditorRedraw, testing::Values(NativeEditorViewMode::Normal, NativeEditorViewMode::Page),
                         [](const testing::TestParamInfo<NativeEditorViewMode>& info) {
                             return info.param == NativeEditorViewMode::Page ? std::string("Page")
                                                                             : std::string("Speed");
                         });

} // namespace
