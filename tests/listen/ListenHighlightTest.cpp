/*
 * Checks that the editor lights the line being spoken, scrolls to it when it is out of view and
 * drops the highlight when nothing is spoken or its words change. In the first test a player on a
 * hand-moved clock announces the speaking element, and a connection passes its id to the text
 * view; the other tests mark elements in the view directly. Element ids tie the script, the plan's
 * inputs and the lit range together, so the script and the plan have to agree on them. Events are
 * processed after clock steps and edits, before the highlight is checked.
 */
#include "listen/player/NativeListenPlayer.h"
#include "listen/player/NativeListenVirtualOutput.h"

#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"

#include "EditorTestSupport.h"
#include "ListenFixtures.h"
#include "support/ManualClock.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>

#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Status = DocumentListenPlayer::Status;
using NativeListenAPI::Chunk;
using NativeListenAPI::Input;

namespace {

// A long script: scene 1 with elements 1–3, then many action lines, then scene 2 near the end.
QList<ScreenplayElement> longScript()
{
    QList<ScreenplayElement> elements{ScreenplayElement(1, u"scene"_s, u"INT. HALL - DAY"_s),
                                      ScreenplayElement(2, u"action"_s, u"A clock ticks."_s),
                                      ScreenplayElement(3, u"action"_s, u"Nobody moves."_s)};
    // Ids 100 to 179 stay clear of 1 to 5. Eighty lines put element 5 far below a view 600 pixels
    // high, so lighting it has to scroll.
    for (int n = 0; n < 80; ++n)
        elements.append(ScreenplayElement(100 + n, u"action"_s, u"Filler line %1."_s.arg(n)));
    elements.append(ScreenplayElement(4, u"scene"_s, u"EXT. ROOF - NIGHT"_s));
    elements.append(ScreenplayElement(5, u"action"_s, u"Wind."_s));
    return elements;
}

// One chunk for each scene. The headings 1 and 4 appear only as scene ids and the filler lines not
// at all, so the elements that can be lit are 2, 3 and 5.
NativeListenAPI::Plan twoScenes()
{
    Chunk first;
    first.sceneElementId = 1;
    first.inputs = {Input{2, u"NARRATOR"_s, u"v"_s, u"A clock ticks."_s},
                    Input{3, u"NARRATOR"_s, u"v"_s, u"Nobody moves."_s}};
    Chunk second;
    second.sceneElementId = 4;
    second.inputs = {Input{5, u"NARRATOR"_s, u"v"_s, u"Wind."_s}};
    return NativeListenAPI::Plan{{first, second}, 40, {}};
}

// Compares where the ranges start, not where they end; a missing range on either side counts as
// not lit.
bool lit(ScreenplayTextView& view, qint64 id)
{
    const auto range = view.rangeForElement(id);
    const auto spoken = view.spokenRange();
    return range && spoken && spoken->location == range->location;
}

} // namespace

TEST(ListenHighlightTest, TheSpokenLineFollowsThePlayerInTheEditor)
{
    EditorTest::Harness harness(longScript());
    ScreenplayEditorScrollView* scroll = harness.editor->findChild<ScreenplayEditorScrollView*>();
    ASSERT_TRUE(scroll);
    harness.editor->resize(900, 600);
    harness.editor->show();
    harness.settle();
    ScreenplayTextView& view = harness.view();

    ManualClock clock;
    NativeListenPlayer::Dependencies dependencies;
    dependencies.clock = &clock;
    // The output runs on the same clock as the player, so playback moves only when the test
    // advances that clock.
    dependencies.output = std::make_unique<NativeListenVirtualOutput>(clock);
    dependencies.loader = [](Chunk chunk,
                             QString) -> QCoro::Task<std::expected<NativeListenPlayer::LoaderAnswer, NativeAnyError>> {
        QList<NativeListenAPI::Segment> segments;
        // Half a second for each line: the first chunk gets 0 to 0.5 and 0.5 to 1.0, the second
        // only 0 to 0.5. The duration stays 1.0 for both, the length of the tone.
        for (qsizetype i = 0; i < chunk.inputs.size(); ++i)
            segments.append({i, 0.5 * double(i), 0.5 * double(i + 1)});
        co_return NativeListenPlayer::LoaderAnswer{ListenFixtures::oneSecond(), segments, 1.0};
    };
    NativeListenPlayer player(std::move(dependencies));
    // The view is the context object, so the connection ends with it.
    QObject::connect(&player, &DocumentListenPlayer::speakingElementChanged, &view,
                     [&] { view.markSpokenElement(player.speakingElementID()); });
    QList<int> scrolls;
    // Connected once the editor has settled, so that scrolling caused by its first layout is not
    // counted.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, [&](int value) { scrolls.append(value); });

    player.play(twoScenes(), u"doc"_s, longScript(), std::nullopt);
    QCoreApplication::processEvents();
    auto advance = [&](double seconds) {
        // Steps of 10 ms with the event loop run after each, so queued work keeps up with the
        // clock. Adding 0.01 twenty times can land just under 0.2; without the small slack a 21st
        // step would run.
        for (double done = 0; done < seconds - 1e-9; done += 0.01) {
            clock.advance(0.01);
            QCoreApplication::processEvents();
        }
    };

    advance(0.2); // 0.08 s in: the first line
    EXPECT_TRUE(lit(view, 2));
    EXPECT_TRUE(scrolls.isEmpty()) << "a line already well inside the view does not scroll";
    // Now 0.58 s in, past the 0.5 s where the second line starts.
    advance(0.5);
    EXPECT_TRUE(lit(view, 3));
    advance(0.6); // past the first chunk's end, in the 1.1 s gap before the next scene
    EXPECT_FALSE(view.spokenRange());
    // Now 2.18 s in. The second chunk starts at 1.0 + 1.1 = 2.1 s, so its only line has been
    // speaking for 0.08 s.
    advance(1.0);
    EXPECT_TRUE(lit(view, 5));
    ASSERT_FALSE(scrolls.isEmpty()) << "a line below the view scrolls it";
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    QDir().mkpath(QwTest::artifactDir() + u"/listen"_s);
    EXPECT_TRUE(harness.editor->grab().save(QwTest::artifactDir() + u"/listen/editor-spoken-line.png"_s));

    player.stop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.spokenRange());
    EXPECT_EQ(player.status(), Status::Idle);
}

// Paused on a line, the highlight stays on it through edits elsewhere, moving with its words; typing
// into the lit words takes it away.
TEST(ListenHighlightTest, ThePausedHighlightStaysOnItsWordsUntilTheyChange)
{
    EditorTest::Harness harness(longScript());
    harness.editor->resize(900, 600);
    harness.editor->show();
    harness.settle();
    ScreenplayTextView& view = harness.view();
    // No player takes part: the mark is set once and not renewed, so the view alone has to keep it
    // on its words.
    view.markSpokenElement(3);
    ASSERT_TRUE(lit(view, 3));
    // Reads the words at the range as it is at each call, which shows a highlight that kept its
    // old position after an edit. There must be a spoken range when it is called.
    const auto litText = [&] {
        QTextCursor cursor(view.document());
        cursor.setPosition(int(view.spokenRange()->location));
        cursor.setPosition(int(view.spokenRange()->end()), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_TRUE(litText().startsWith(u"Nobody moves."_s)) << litText().toStdString();

    // Typing in the line before it: the highlight moves along with its words.
    QTextCursor before(view.document());
    // After the first letter of "A clock ticks.": the four letters typed there push element 3 four
    // positions on, and the lit range has to follow.
    before.setPosition(int(view.rangeForElement(2)->location) + 1);
    view.setTextCursor(before);
    QTest::keyClicks(&view, u"lock"_s);
    harness.settle();
    ASSERT_TRUE(view.spokenRange());
    EXPECT_TRUE(lit(view, 3));
    EXPECT_TRUE(litText().startsWith(u"Nobody moves."_s)) << litText().toStdString();
    QDir().mkpath(QwTest::artifactDir() + u"/listen"_s);
    EXPECT_TRUE(harness.editor->grab().save(QwTest::artifactDir() + u"/listen/editor-spoken-line-after-an-edit.png"_s));

    // Typing into the lit words: the highlight goes.
    QTextCursor inside(view.document());
    // After the six letters of "Nobody", so the lit words themselves become "Nobody ever moves."
    inside.setPosition(int(view.spokenRange()->location) + 6);
    view.setTextCursor(inside);
    QTest::keyClicks(&view, u" ever"_s);
    harness.settle();
    EXPECT_FALSE(view.spokenRange());
    const QList<QTextEdit::ExtraSelection> shown = view.extraSelections();
    // The range being gone is not enough: the selections the view draws are searched by colour
    // too, as the list may hold others than the highlight.
    EXPECT_TRUE(std::none_of(shown.cbegin(), shown.cend(), [&](const QTextEdit::ExtraSelection& s) {
        return s.format.background().color() == ScreenplayTextView::spokenColor(view.palette());
    })) << "nothing lit";
    EXPECT_TRUE(harness.editor->grab().save(QwTest::artifactDir() + u"/listen/editor-spoken-line-edited.png"_s));
}

TEST(ListenHighlightTest, MarkingTwiceOrNoneAndThePaletteColours)
{
    EditorTest::Harness harness(longScript());
    ScreenplayTextView& view = harness.view();

    view.markSpokenElement(2);
    // The second mark has to replace the first; added to it, the count below would be 2.
    view.markSpokenElement(2);
    const auto spoken = [&] {
        int count = 0;
        for (const auto& selection : view.extraSelections())
            count += selection.format.background().color() == ScreenplayTextView::spokenColor(view.palette());
        return count;
    };
    EXPECT_EQ(spoken(), 1);
    // No element has this id. Marking it takes away the highlight of element 2 instead of leaving
    // it behind.
    view.markSpokenElement(999);
    EXPECT_EQ(spoken(), 0);
    view.markSpokenElement(std::nullopt);
    EXPECT_FALSE(view.spokenRange());

    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    // The window colour decides the strength: 0.26 on black, 0.32 on white. QColor keeps alpha in
    // 16 bits, so neither fraction is held exactly and the comparison needs a tolerance.
    EXPECT_NEAR(ScreenplayTextView::spokenColor(dark).alphaF(), 0.26, 1e-4);
    EXPECT_NEAR(ScreenplayTextView::spokenColor(light).alphaF(), 0.32, 1e-4);
    EXPECT_EQ(harness.document.editCount(), 0) << "the highlight is never an edit";
}
