/*
 * Checks the changes panel from the answers it shows to the way it moves. The fixture joins three
 * members, a source with queued answers, an attribution model and a five-line document; panel,
 * host and toolbar button are built on that one model, so a click on one shows in the others.
 * Tests queue answers first, open the panel, let the event loop bring the answers in, then compare
 * texts. The movement tests pause the host's animation at a set time and compare it with the
 * spring. Pictures are saved along the way but compared with nothing; only the save has to
 * succeed.
 */
#include "AuthorshipTestSupport.h"

#include "document/ScreenplayDocument.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeChangesPanel.h"
#include "shared_authorship_views/NativeChangesPanelHost.h"
#include "shared_authorship_views/NativeAnimationScope.h"
#include "shared_authorship_views/NativeChangesToolbarButton.h"
#include "shared_authorship_views/NativeSpring.h"
#include "support/TestPaths.h"
#include "window/ScreenplayWindowCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QGraphicsEffect>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString changesPanelArtifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_authorship");
    // Saving an image does not create missing folders, so the folder is made first; mkpath() also
    // succeeds when it already exists.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

const QList<ScreenplayElement> changesPanelScript{
    ScreenplayElement(1, u"action"_qs, u"A cold open."_qs),
    ScreenplayElement(2, u"scene"_qs, u"INT. HALL - DAY"_qs),
    ScreenplayElement(3, u"action"_qs, u"Ann waits by the door."_qs),
    ScreenplayElement(4, u"scene"_qs, u"EXT. YARD - NIGHT, UNDER THE LONG ROW OF DRIPPING TREES"_qs),
    ScreenplayElement(5, u"action"_qs, u"Ben runs."_qs),
};

// The host as drawn over the window's background. (A widget's own grab() draws a fading child wrongly.)
QImage picture(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and a half-faded panel lets what is behind it through.
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

// Whether the panel or the button's look is still on its way.
bool settling(NativeChangesPanelHost& host, const NativeChangesToolbarButton& button)
{
    // A paused animation does not count as running, so a test that pauses the motion has to resume
    // it before it waits on this.
    return host.motion().state() == QAbstractAnimation::Running
        || button.inkAnimation().state() == QAbstractAnimation::Running;
}

class ChangesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids are what the source answers with; the names are what the panel has to show for
        // them. The id "me" is the one TestPresence reports as the user, so it reads as "you" and
        // not as Mia.
        presence.publish({joined(u"ann"_qs, u"Ann"_qs), joined(u"me"_qs, u"Mia"_qs), joined(u"ben"_qs, u"Ben"_qs)});
        source = std::make_shared<TestSource>();
        model = std::make_unique<NativeAttributionModel>(presence, source);
        document = std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{});
        document->replaceElements(changesPanelScript);
    }

    // A shown panel, opened as the writer opens it, with its answers in.
    std::unique_ptr<NativeChangesPanel> shown(std::optional<qint64> selected = 3)
    {
        // Opened in the model before the panel exists, so the panel finds it open when it is
        // shown.
        model->setPanelOpen(true);
        // The panel posts to this test's centre.
        auto panel = std::make_unique<NativeChangesPanel>(*model, *document, &commands);
        panel->setSelectedElementID(selected);
        panel->resize(NativeChangesPanel::panelWidth, 640);
        // The panel asks as it shows; its answers are in once the model has named them.
        QSignalSpy named(model.get(), &NativeAttributionModel::lineChanged);
        panel->show();
        // wait() only sees signals that come after it is called. The count is checked first,
        // because the answers may already have come during show(), and waiting then would run into
        // the timeout.
        EXPECT_TRUE(named.count() >= 1 || named.wait(5000));
        return panel;
    }

    // The model is built with a reference to this, so it is declared before the model and
    // destroyed after it.
    TestPresence presence;
    std::shared_ptr<TestSource> source;
    std::unique_ptr<NativeAttributionModel> model;
    std::unique_ptr<ScreenplayDocument> document;
    ScreenplayWindowCommands commands;
};

// Each share is rounded by itself, so shares need not add up to 100: 1 of 200 is 0.5 and gives 1,
// 199 of 200 is 99.5 and gives 100, together 101. A total of zero gives 0 instead of a division by
// zero.
TEST(ChangesPanelRules, PercentagesRoundHalvesAwayFromZeroOneByOne)
{
    EXPECT_EQ(NativeChangesPanel::percent(1, 3), 33);
    EXPECT_EQ(NativeChangesPanel::percent(2, 3), 67);
    EXPECT_EQ(NativeChangesPanel::percent(1, 200), 1);
    EXPECT_EQ(NativeChangesPanel::percent(199, 200), 100);
    EXPECT_EQ(NativeChangesPanel::percent(1, 0), 0);
}

// Nothing is queued in the source, so it keeps answering NotYet and the changes section stays at
// its progress sign. With no element selected, line and scene have nothing to report either.
TEST_F(ChangesPanelTest, WhileReadingTheChangesOnlyTheProgressShows)
{
    auto panel = shown(std::nullopt);
    EXPECT_EQ(panel->lineText(), u"Nothing written here yet."_qs);
    EXPECT_EQ(panel->sceneTexts(), QStringList{u"Nothing written here yet."_qs});
    EXPECT_EQ(panel->changesTexts(), QStringList{u"…"_qs});
    EXPECT_TRUE(panel->grab().save(changesPanelArtifact(u"changes-reading.png"_qs)));
    model->setPanelOpen(false); // stops the retries
}

TEST_F(ChangesPanelTest, AFirstOpeningSaysWhatWillShowNextTime)
{
    // The user's id comes last here but is named first in the sentence; the other two keep their
    // order.
    source->line = {u"ann"_qs, u"ben"_qs, u"me"_qs};
    source->since = {NativeChangesSince{NativeChangesSince::FirstOpening{}}};
    auto panel = shown();
    // Runs the event loop until the model has a final answer. FirstOpening counts as one, NotYet
    // does not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->changesRead(); }));
    EXPECT_EQ(panel->lineText(), u"Written by you, Ann and Ben."_qs);
    EXPECT_EQ(panel->changesTexts(),
              QStringList{u"From now on, what others change shows here the next time you open this script."_qs});
    EXPECT_TRUE(panel->grab().save(changesPanelArtifact(u"changes-first-opening.png"_qs)));
}

TEST_F(ChangesPanelTest, NothingChangedAndSharesWithTheirLegend)
{
    source->line = {u"ann"_qs, u"me"_qs};
    // Two and one make three, so the legend reads 67% and 33%. The entry "[bar]" stands for the
    // drawn bar, ahead of the legend.
    source->shares = {{u"me"_qs, 2}, {u"ann"_qs, 1}};
    // An empty list is an answer, that nothing changed, and is not the same as NotYet.
    source->since = {NativeChangesSince{QList<NativeSceneChange>()}};
    auto panel = shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->changesRead(); }));
    EXPECT_EQ(panel->lineText(), u"Written by you and Ann."_qs);
    EXPECT_EQ(panel->sceneTexts(), (QStringList{u"[bar]"_qs, u"You, 67%"_qs, u"Ann, 33%"_qs}));
    EXPECT_EQ(panel->changesTexts(), QStringList{u"Nothing changed since you last opened this script."_qs});
    EXPECT_TRUE(panel->grab().save(changesPanelArtifact(u"changes-nothing-changed-shares.png"_qs)));

    // Shares that add up to nothing show no bar.
    source->shares = {{u"me"_qs, 0}};
    document->replaceElements(changesPanelScript.first(4));
    (void)QTest::qWaitFor([&] { return panel->sceneTexts() == QStringList{u"Nothing written here yet."_qs}; });
    // The wait's result is ignored because this check decides, and on failure it prints the texts
    // actually shown.
    ASSERT_EQ(panel->sceneTexts(), QStringList{u"Nothing written here yet."_qs});
}

TEST_F(ChangesPanelTest, AChangedSceneGoesToItsFirstChangedLine)
{
    // Each entry holds the scene heading's id, the authors and the changed line ids. A missing
    // heading means the lines before the first scene, and a missing author is shown as Unknown.
    source->since = {NativeChangesSince{
        QList<NativeSceneChange>{{std::nullopt, {u"ben"_qs}, {1}}, {4, {u"ann"_qs, u"ben"_qs, std::nullopt}, {5}}}}};
    auto panel = shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->changesRead(); }));
    const QStringList rows = panel->changesTexts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], u"Before the first scene | Changed by Ben."_qs);
    EXPECT_EQ(rows[1],
              u"EXT. YARD - NIGHT, UNDER THE LONG ROW OF DRIPPING TREES | Changed by Ann, Ben and Unknown."_qs);
    EXPECT_TRUE(panel->grab().save(changesPanelArtifact(u"changes-changed-scenes.png"_qs)));

    QSignalSpy posted(&commands, &ScreenplayWindowCommands::posted);
    QTest::mouseClick(panel->changeRows()[1], Qt::LeftButton);
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].toString(), u"QuirewellGoToElement"_qs);
    // The command names the document it is meant for, next to the element to go to.
    EXPECT_EQ(posted[0][1].value<QObject*>(), document.get());
    EXPECT_EQ(posted[0][2].toMap().value(u"elementID"_qs).toLongLong(), 5);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(ChangesPanelTest, OnlyWhatTheSceneShowsOrTheElementCountBringsARefresh)
{
    source->since = {NativeChangesSince{QList<NativeSceneChange>()}};
    auto panel = shown();
    // Later counts are compared with this one, so refreshes made while the panel opened do not
    // matter.
    const int first = panel->refreshes();
    QList<ScreenplayElement> edited = changesPanelScript;
    edited[4].setText(u"Ben runs fast."_qs); // another scene
    document->replaceElements(edited);
    EXPECT_EQ(panel->refreshes(), first);
    edited[2].setText(u"Ann waits."_qs); // this scene
    document->replaceElements(edited);
    EXPECT_EQ(panel->refreshes(), first + 1);
    // The new line is empty and in the other scene, so only the step from five elements to six can
    // cause this refresh.
    edited.append(ScreenplayElement(6, u"action"_qs, QString()));
    document->replaceElements(edited);
    EXPECT_EQ(panel->refreshes(), first + 2);
    panel->setSelectedElementID(5);
    EXPECT_EQ(panel->refreshes(), first + 3);
}

// Both controls are checked through the model alone, since that is where the button and the host
// learn of the change.
TEST_F(ChangesPanelTest, TheSwitchAndCloseWriteTheModel)
{
    auto panel = shown();
    panel->colorsSwitch()->click();
    EXPECT_TRUE(model->authorColors());
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(model->panelOpen());
}

TEST_F(ChangesPanelTest, TheButtonOpensAfterClosingTheOtherPaneAndTheHostGivesWayToIt)
{
    int onOpens = 0;
    // The callback is where the window would close its other pane. The count shows that it runs on
    // opening only: it stays at 1 after the second click.
    NativeChangesToolbarButton button(*model, [&] { ++onOpens; });
    NativeChangesPanelHost host(*model, *document, &commands);
    host.resize(NativeChangesPanel::panelWidth, 480);
    host.show();
    // The host makes no panel until the model is open.
    EXPECT_FALSE(host.panel());
    EXPECT_TRUE(button.grab().save(changesPanelArtifact(u"changes-button-inactive.png"_qs)));

    button.click();
    EXPECT_EQ(onOpens, 1);
    EXPECT_TRUE(model->panelOpen());
    EXPECT_TRUE(button.isActive());
    ASSERT_TRUE(host.panel());
    EXPECT_TRUE(host.panel()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    EXPECT_EQ(host.width(), NativeChangesPanel::panelWidth);
    EXPECT_TRUE(button.grab().save(changesPanelArtifact(u"changes-button-active.png"_qs)));

    button.click();
    EXPECT_EQ(onOpens, 1);
    EXPECT_FALSE(model->panelOpen());
    EXPECT_FALSE(button.isActive());
    // The panel outlives the click until it has moved out, so its absence and the zero width can
    // be checked only after the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    EXPECT_FALSE(host.panel());
    EXPECT_EQ(host.width(), 0);

    // Another pane opening closes the panel; closing it again does not bring the panel back.
    button.click();
    // The other pane wins over an open panel by closing it in the model, which is why closing that
    // pane later brings nothing back.
    host.setOtherPanelOpen(true);
    EXPECT_FALSE(model->panelOpen());
    EXPECT_FALSE(host.panel());
    host.setOtherPanelOpen(false);
    EXPECT_FALSE(host.panel());

    // Wanted while the other pane is open: shown once it closes.
    host.setOtherPanelOpen(true);
    // Here the request comes after the pane opened. The host holds the panel back but leaves the
    // model open, so the panel appears when the pane closes.
    model->setPanelOpen(true);
    EXPECT_FALSE(host.panel());
    host.setOtherPanelOpen(false);
    EXPECT_TRUE(host.panel());
    model->setPanelOpen(false);
}

TEST(NativeSpringTest, SettlesAtOneOvershootingOnlyWhenUnderdamped)
{
    struct Case {
        NativeSpring spring;
        double overshootAtMost;
    };
    for (const Case& c : {Case{{0.32, 1.0}, 0.0}, Case{{0.32, 0.86}, 0.01}, Case{{0.24, 0.85}, 0.01}}) {
        SCOPED_TRACE(c.spring.dampingFraction);
        const int settle = c.spring.settleMilliseconds();
        EXPECT_GT(settle, 300);
        EXPECT_LT(settle, 700);
        EXPECT_EQ(c.spring.value(0), 0);
        // settleMilliseconds() counts milliseconds while value() takes seconds, hence the division
        // by 1000.0 here and in the loop.
        EXPECT_NEAR(c.spring.value(settle / 1000.0), 1, 1e-3);
        double highest = 0;
        double previous = 0;
        bool monotone = true;
        for (int ms = 1; ms <= settle; ++ms) {
            const double v = c.spring.value(ms / 1000.0);
            highest = std::max(highest, v);
            monotone = monotone && v >= previous;
            previous = v;
        }
        // The tiny extra allows for floating-point rounding where no overshoot is permitted.
        EXPECT_LE(highest - 1, c.overshootAtMost + 1e-12);
        // Compares two truths, so it fails both when the critically damped spring turns back and
        // when an underdamped one does not.
        EXPECT_EQ(monotone, c.overshootAtMost == 0.0) << "only the underdamped spring turns back";
        // Halfway through its response the spring has covered most of the way.
        EXPECT_GT(c.spring.value(c.spring.response / 2), 0.5);
    }
}

TEST_F(ChangesPanelTest, TheButtonSpringsThePanelInFromTheTrailingEdgeAndOutAgain)
{
    NativeChangesToolbarButton button(*model, [] {});
    NativeChangesPanelHost host(*model, *document, &commands);
    // Starts at width zero, as a closed host stands, so all the width seen later comes from the
    // movement.
    host.resize(0, 480);
    host.show();

    button.click();
    ASSERT_TRUE(host.panel());
    // The host uses the same animation object for every move, so this reference also serves for
    // the way out and the turn back.
    QVariantAnimation& motion = host.motion();
    ASSERT_EQ(motion.state(), QAbstractAnimation::Running);
    EXPECT_EQ(motion.duration(), NativeChangesToolbarButton::toggleSpring.settleMilliseconds());
    // The button's look follows with an ease-out of 0.15 s.
    EXPECT_EQ(button.inkAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(button.inkAnimation().duration(), 150);
    EXPECT_EQ(button.inkAnimation().easingCurve().type(), QEasingCurve::OutCubic);

    // A moment into the move: the slot is part open, the panel keeps its width with its leading edge at the
    // slot's (so its trailing part is still beyond the edge) and is part faded in.
    motion.pause();
    // Paused and set by hand, the motion stands at exactly 60 ms however slow the machine is.
    motion.setCurrentTime(60);
    const double at60 = NativeChangesToolbarButton::toggleSpring.value(0.060);
    EXPECT_GT(host.width(), 0);
    EXPECT_LT(host.width(), NativeChangesPanel::panelWidth);
    // A width is whole pixels, so it may be off by one; the opacity is a fraction and has to match
    // almost exactly.
    EXPECT_NEAR(host.width(), NativeChangesPanel::panelWidth * at60, 1);
    EXPECT_EQ(host.panel()->geometry(), QRect(0, 0, NativeChangesPanel::panelWidth, host.height()));
    EXPECT_NEAR(host.panelOpacity(), at60, 1e-9);
    EXPECT_TRUE(picture(host).save(changesPanelArtifact(u"changes-panel-entering.png"_qs)));
    // Without this the wait below would end at once, since a paused motion does not count as
    // running.
    motion.resume();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    EXPECT_EQ(host.width(), NativeChangesPanel::panelWidth);
    EXPECT_EQ(host.shownFraction(), 1);
    EXPECT_EQ(host.panelOpacity(), 1);
    EXPECT_EQ(host.panel()->graphicsEffect(), nullptr) << "drawn straight once in";
    EXPECT_EQ(button.inkColor().rgba(), button.activeColor().rgba());

    // Out again: the panel stays while it moves out and fades, then goes.
    button.click();
    EXPECT_FALSE(model->panelOpen());
    // The model is closed already, but the host has to keep the panel alive to have something to
    // move out.
    ASSERT_TRUE(host.panel());
    ASSERT_EQ(motion.state(), QAbstractAnimation::Running);
    motion.pause();
    motion.setCurrentTime(60);
    // The way out runs the same spring from one down to zero, so at 60 ms what is left is one
    // minus the share covered on the way in.
    EXPECT_NEAR(host.width(), NativeChangesPanel::panelWidth * (1 - at60), 1);
    EXPECT_NEAR(host.panelOpacity(), 1 - at60, 1e-9);
    motion.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    EXPECT_FALSE(host.panel());
    EXPECT_EQ(host.width(), 0);
    EXPECT_EQ(button.inkColor().rgba(), button.restingColor().rgba());

    // Pressed again while it leaves, it turns back from where it is.
    button.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    button.click();
    motion.pause();
    motion.setCurrentTime(60);
    // The width 60 ms into the way out. The next click must start from it, with no jump to either
    // end.
    const int leaving = host.width();
    button.click();
    EXPECT_TRUE(model->panelOpen());
    EXPECT_EQ(host.width(), leaving);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    EXPECT_EQ(host.width(), NativeChangesPanel::panelWidth);
    model->setPanelOpen(false);
}

TEST_F(ChangesPanelTest, CloseAndTheOtherPaneTakeThePanelAwayAtOnce)
{
    NativeChangesToolbarButton button(*model, [] {});
    NativeChangesPanelHost host(*model, *document, &commands);
    host.resize(0, 480);
    host.show();

    // Close, once the panel is in and halfway through its move in alike.
    for (const bool halfway : {false, true}) {
        SCOPED_TRACE(halfway);
        button.click();
        if (!halfway)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
        ASSERT_TRUE(host.panel());
        QTest::mouseClick(host.panel()->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(model->panelOpen());
        EXPECT_FALSE(host.panel()) << "gone with no movement";
        EXPECT_EQ(host.width(), 0);
        // A motion left running would go on setting the width of a host whose panel is gone.
        EXPECT_NE(host.motion().state(), QAbstractAnimation::Running);
        EXPECT_FALSE(button.isActive()) << "the button shows the panel closed at once";
        // The button may still be changing color, and the next round should start from rest.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    }

    // The other pane opening inside the window's own panel spring: the panel still goes at once.
    button.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    {
        // The scope lasts until the closing brace, so the pane opens with a window spring in
        // force. The host must not take that spring for its own panel's leaving.
        const NativeAnimationScope windowPanel(NativeSpring{0.32, 1.0});
        host.setOtherPanelOpen(true);
    }
    EXPECT_FALSE(model->panelOpen());
    EXPECT_FALSE(host.panel());
    EXPECT_EQ(host.width(), 0);

    // Wanted while that pane is open, the panel comes back in the window's spring when the pane closes.
    model->setPanelOpen(true);
    EXPECT_FALSE(host.panel());
    {
        // This time the host does follow the scope: the duration checked below is that of the
        // window's spring, not of the button's.
        const NativeAnimationScope windowPanel(NativeSpring{0.32, 1.0});
        host.setOtherPanelOpen(false);
    }
    ASSERT_TRUE(host.panel());
    EXPECT_EQ(host.motion().state(), QAbstractAnimation::Running);
    EXPECT_EQ(host.motion().duration(), (NativeSpring{0.32, 1.0}).settleMilliseconds());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settling(host, button); }));
    EXPECT_EQ(host.width(), NativeChangesPanel::panelWidth);
    EXPECT_TRUE(host.grab().save(changesPanelArtifact(u"changes-panel-in.png"_qs)));
    model->setPanelOpen(false);
}

} // namespace

// Tab goes round the panel's own controls (the close button, the Author colors switch) and never stops
// on its scroller, which shows nothing of the keyboard and which a screen reader hears as a filler.
TEST_F(ChangesPanelTest, TabMeetsTheControlsButNotTheScroller)
{
    source->since = {NativeChangesSince{NativeChangesSince::FirstOpening{}}};
    auto panel = shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->changesRead(); }));
    // Keyboard focus needs an active window; without one focusWidget() returns null and the loop
    // below stops at its first check.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    // The focus chain is a ring that also holds widgets Tab skips. The walk goes on to the first
    // one that accepts Tab and ends at the panel itself if there is none.
    QWidget* first = panel->nextInFocusChain();
    while (first != panel.get() && !(first->focusPolicy() & Qt::TabFocus))
        first = first->nextInFocusChain();
    first->setFocus(Qt::TabFocusReason);

    QStringList stops;
    // Eight steps are more than the panel's own controls need, so the round closes and a scroller
    // anywhere in it would be met.
    for (int step = 0; step < 8; ++step) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        // The class name is noted before Tab is pressed, so the starting widget counts as a stop
        // too.
        stops << QString::fromLatin1(focus->metaObject()->className());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_FALSE(stops.contains(u"QScrollArea"_qs)) << stops.join(u", "_qs).toStdString();
    EXPECT_TRUE(panel->grab().save(changesPanelArtifact(u"changes-tab-round.png"_qs)));
}
