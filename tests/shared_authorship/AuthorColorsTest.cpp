/*
 * Checks the drawing of author colours beside the script and the reading that feeds it. The
 * overlay tests hand lines and coloured runs straight to the overlay and look at what it finds,
 * redraws and paints. In the driver tests, runs by user id come from TestSource through the model,
 * and the driver passes them on to its overlay. A read happens on a later turn of the event loop,
 * so these tests call nextTurn() before counting reads.
 */
#include "AuthorshipEditor.h"
#include "AuthorshipTestSupport.h"

#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeAuthorColorsDriver.h"
#include "shared_authorship_views/NativeAuthorColorsOverlay.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString artifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_authorship");
    // The folder has to exist before an image is saved, because QPixmap::save does not create it;
    // mkpath also succeeds when it is already there.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// At 161 characters this is long enough to wrap in a 520-wide editor, and it leaves room for a
// second author's run after character 40.
const QString longLine = u"She runs down the long corridor past every door, counting them aloud, and stops only "_qs
                         u"when the lights go out one by one behind her, leaving her alone in the dark."_qs;

// The extra lines take ids from 10 up, clear of 1 to 3, and start at list index 3. The empty third
// line is there on purpose: it must be counted and asked for like the others.
QList<ScreenplayElement> authorColorsScript(int extra = 0)
{
    QList<ScreenplayElement> lines{ScreenplayElement(1, u"scene"_qs, u"INT. HALL - NIGHT"_qs),
                                   ScreenplayElement(2, u"action"_qs, longLine),
                                   ScreenplayElement(3, u"action"_qs, QString())};
    for (int i = 0; i < extra; ++i)
        lines.append(ScreenplayElement(10 + i, u"action"_qs, QStringLiteral("Line %1.").arg(i)));
    return lines;
}

// Runs the event loop until a zero-delay call made now has run. The driver gathers the changes of one
// turn into one read the same way, so every read scheduled before this call has run by its end, and a
// read that was never scheduled is proven absent rather than merely not seen yet.
void nextTurn()
{
    // If the wait gives up, the pending call goes away with this object and cannot write to the
    // local flag afterwards.
    QObject context;
    bool reached = false;
    QTimer::singleShot(0, &context, [&] { reached = true; });
    // A failed ASSERT in a helper returns from the helper alone; the failure is recorded, but the
    // calling test carries on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, 10'000));
}

NativeAuthorColorsOverlay::Run run(qint64 from, qint64 to, const QColor& color, const QString& name = u"Ann"_qs)
{
    return {from, to, color, name};
}

TEST(AuthorColorsOverlay, LookupsFindTheLinesTouchingARangeItsEndIncluded)
{
    AuthorshipEditor editor(authorColorsScript());
    NativeAuthorColorsOverlay overlay(editor.view());
    // The overlay knows no lines until setElements() is called, even though the editor already
    // shows them.
    EXPECT_TRUE(overlay.lines({0, 10}).isEmpty());
    EXPECT_EQ(overlay.examined(), 0);
    overlay.setElements(authorColorsScript());
    const qsizetype second = 17 + 1;
    // The separator after the heading still belongs to it.
    const auto touching = overlay.lines({17, 0});
    ASSERT_EQ(touching.size(), 1);
    EXPECT_EQ(touching[0].first.id(), 1);
    const auto both = overlay.lines({17, 1});
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].second, second);
    // The range runs far past the end of the text and still gives just the three lines, the empty
    // one among them.
    EXPECT_EQ(overlay.unread({0, 400}).size(), 3);
}

TEST(AuthorColorsOverlay, OnlyChangedLinesAreRedrawnAndALongSpanRedrawsWhatIsVisible)
{
    AuthorshipEditor editor(authorColorsScript(70));
    NativeAuthorColorsOverlay overlay(editor.view());
    overlay.show();
    overlay.setElements(authorColorsScript(70));
    // Setting the same lines again finds no difference, and invalidated() tells of the latest call
    // alone.
    overlay.setElements(authorColorsScript(70));
    EXPECT_TRUE(overlay.invalidated().isEmpty());

    const QRect visible = overlay.visibleRegion().boundingRect();
    auto edited = authorColorsScript(70);
    // Sixty neighbouring lines change, indexes 3 to 62, and are still redrawn as one area of their
    // own.
    for (int i = 3; i < 3 + 60; ++i)
        edited[i].setText(edited[i].text() + u'!');
    overlay.setElements(edited);
    ASSERT_EQ(overlay.invalidated().size(), 1);
    EXPECT_NE(overlay.invalidated().first(), visible);

    auto more = edited;
    // One line more, 61 in all, and the overlay gives up the exact area and redraws everything
    // visible. The edits build on the previous ones, so exactly these lines differ.
    for (int i = 3; i < 3 + 61; ++i)
        more[i].setText(more[i].text() + u'?');
    overlay.setElements(more);
    ASSERT_EQ(overlay.invalidated().size(), 1);
    EXPECT_EQ(overlay.invalidated().first(), visible);
}

TEST(AuthorColorsOverlay, ColouringIsKeptPerTextAndPaintedOnEveryFragment)
{
    AuthorshipEditor editor(authorColorsScript(), {520, 400});
    auto* overlay = new NativeAuthorColorsOverlay(editor.view());
    overlay->show();
    overlay->setElements(authorColorsScript());
    const QColor ann(0xd7, 0x23, 0x32);
    const QColor ben(0x20, 0x6e, 0xc8);
    overlay->update(
        {{2, longLine, {run(0, 40, ann), run(40, longLine.size(), ben, u"Ben"_qs)}}, {99, u"x"_qs, {run(0, 1, ann)}}});
    EXPECT_EQ(overlay->recoloured(), 2);
    EXPECT_EQ(overlay->invalidated().size(), 1); // the unknown line invalidates nothing
    // The same colouring for the same text is recognised: the count stays at 2 and nothing is
    // redrawn.
    overlay->update({{2, longLine, {run(0, 40, ann), run(40, longLine.size(), ben, u"Ben"_qs)}}});
    EXPECT_EQ(overlay->recoloured(), 2);
    EXPECT_TRUE(overlay->invalidated().isEmpty());

    overlay->repaint();
    // The long line wraps: Ben's run covers several fragments, each with its own bar.
    EXPECT_GE(overlay->filled().size(), 3);
    // A second paint with nothing changed has to reuse the run rectangles already worked out.
    const int computed = overlay->runRectsComputed();
    overlay->repaint();
    EXPECT_EQ(overlay->runRectsComputed(), computed);
    EXPECT_TRUE(editor.editor->grab().save(artifact(u"author-colors-light.png"_qs)));

    // An edited line is not painted until its new colouring comes.
    auto edited = authorColorsScript();
    // The stored colouring belongs to the text without the extra full stop. Once the texts differ
    // it no longer applies, since its run positions could point at the wrong characters.
    edited[1].setText(longLine + u'.');
    overlay->setElements(edited);
    overlay->repaint();
    EXPECT_TRUE(overlay->filled().isEmpty());
    EXPECT_EQ(overlay->unread({0, 400}).size(), 3); // the edited line with the two never coloured
}

class AuthorColorsDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        presence.publish({joined(u"ann"_qs, u"Ann"_qs), joined(u"me"_qs, u"Mia"_qs)});
        source = std::make_shared<TestSource>();
        source->runs.insert(2, {{0, 40, u"ann"_qs}, {40, longLine.size(), u"me"_qs}});
        source->runs.insert(1, {{0, 5, std::nullopt}, {5, 17, u"gone"_qs}});
        model = std::make_unique<NativeAttributionModel>(presence, source);
    }

    TestPresence presence;
    std::shared_ptr<TestSource> source;
    std::unique_ptr<NativeAttributionModel> model;
};

TEST_F(AuthorColorsDriverTest, TenChangesInOneTurnGiveOneReadAndRunsAreNamed)
{
    AuthorshipEditor editor(authorColorsScript(), {520, 400});
    NativeAuthorColorsDriver driver(editor.view(), *editor.document, *model);
    EXPECT_FALSE(driver.isOn());
    model->setAuthorColors(true);
    for (int i = 0; i < 10; ++i)
        driver.changed();
    nextTurn();
    EXPECT_EQ(driver.reads(), 1);
    // One question carries all three lines; the driver does not ask line by line.
    ASSERT_EQ(source->askedRuns.size(), 1);
    EXPECT_EQ(source->askedRuns.first().size(), 3);
    // Line 3 had no answer: it is asked for again at the next read.
    driver.changed();
    nextTurn();
    ASSERT_EQ(source->askedRuns.size(), 2);
    EXPECT_EQ(source->askedRuns.last().size(), 1);
    EXPECT_EQ(source->askedRuns.last().first().id, 3);
    driver.overlay().repaint();
    EXPECT_FALSE(driver.overlay().filled().isEmpty());
    EXPECT_TRUE(editor.editor->grab().save(artifact(u"author-colors-driver.png"_qs)));

    model->setAuthorColors(false);
    EXPECT_FALSE(driver.isOn());
    EXPECT_FALSE(driver.overlay().isVisible());
    // While the colours are off, a change leads to no read, so the count of questions stays at 2.
    driver.changed();
    nextTurn();
    EXPECT_EQ(source->askedRuns.size(), 2);
}

TEST_F(AuthorColorsDriverTest, AMemberChangeRereadsWhileOnAndTheDarkPaletteIsUsedInTheDark)
{
    AuthorshipEditor editor(authorColorsScript(), {520, 400});
    QPalette dark = editor.editor->palette();
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    editor.editor->setPalette(dark);
    model->setAuthorColors(true);
    // The switch was already on when the driver was made, so it has to take up the current state
    // and not wait for the next change.
    NativeAuthorColorsDriver driver(editor.view(), *editor.document, *model);
    EXPECT_TRUE(driver.isOn());
    nextTurn();
    const int reads = driver.reads();
    // The same two people in another order already count as a member change and lead to exactly
    // one more read.
    presence.publish({joined(u"me"_qs, u"Mia"_qs), joined(u"ann"_qs, u"Ann"_qs)});
    nextTurn();
    EXPECT_EQ(driver.reads(), reads + 1);
    driver.overlay().repaint();
    EXPECT_TRUE(editor.editor->grab().save(artifact(u"author-colors-dark.png"_qs)));
    // After stop() even a real change of members causes no read.
    driver.stop();
    presence.publish({joined(u"ann"_qs, u"Ann"_qs)});
    nextTurn();
    EXPECT_EQ(driver.reads(), reads + 1);
}

// Another model (a new session's): the colours go off, the old model's switch no longer counts and the new
// one's does, reading through the new model's source; a stopped driver stays stopped.
TEST_F(AuthorColorsDriverTest, ANewModelTurnsTheColoursOffAndItsSwitchRulesFromThen)
{
    AuthorshipEditor editor(authorColorsScript(), {520, 400});
    model->setAuthorColors(true);
    NativeAuthorColorsDriver driver(editor.view(), *editor.document, *model);
    nextTurn();
    ASSERT_TRUE(driver.overlay().isVisible());
    const qsizetype oldAsked = source->askedRuns.size();

    auto freshSource = std::make_shared<TestSource>();
    // Both sources give the same runs, so only their records of questions show which model the
    // driver reads through.
    freshSource->runs = source->runs;
    NativeAttributionModel fresh(presence, freshSource);
    driver.setModel(fresh);
    EXPECT_FALSE(driver.isOn());
    EXPECT_FALSE(driver.overlay().isVisible());
    // The old model is already on, so it is switched off first; setting it to true alone might
    // signal nothing and the check would be empty.
    model->setAuthorColors(false);
    model->setAuthorColors(true);
    nextTurn();
    EXPECT_FALSE(driver.isOn()) << "the old model's switch is not followed";

    fresh.setAuthorColors(true);
    nextTurn();
    EXPECT_TRUE(driver.isOn());
    EXPECT_EQ(freshSource->askedRuns.size(), 1);
    EXPECT_EQ(source->askedRuns.size(), oldAsked);
    // The old model is destroyed while the driver runs on, so a later change must not reach back
    // to it.
    model.reset();
    driver.changed();
    nextTurn();
    EXPECT_TRUE(driver.isOn());

    driver.stop();
    NativeAttributionModel later(presence, freshSource);
    later.setAuthorColors(true);
    // A model that is already on does not restart a stopped driver, and neither does switching it
    // off and on again.
    driver.setModel(later);
    EXPECT_FALSE(driver.isOn());
    later.setAuthorColors(false);
    later.setAuthorColors(true);
    EXPECT_FALSE(driver.isOn());
}

} // namespace
