// The side panel: the width the window stores and how the edge drags it, which pane and tabs show, what
// the tabs and Close write, and the playing indicator.
#include "navigator/DocumentSidePanel.h"
#include "navigator/PlayingIndicator.h"
#include "navigator/SidePanelResize.h"
#include "platform/Defaults.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Travel is counted from where the drag began, not from the last call, and leftward travel is
// negative, so each width is the start width minus the travel, held between 290 and 520.
TEST(SidePanelResizeTest, DragsFromTheStartWidthWithinTheBounds)
{
    SidePanelResize resize(290, 520);
    // 340, 30 points left, then back 10 right: 360; the next drag starts from 360.
    EXPECT_EQ(resize.dragChanged(340, -30), 370);
    // The first call of a drag keeps the width it was given as the start; that start stays until
    // the drag ends.
    EXPECT_EQ(resize.startWidth(), 340);
    // The 370 passed here is ignored: 340 + 20 gives 360, where measuring from 370 would give 390.
    EXPECT_EQ(resize.dragChanged(370, -20), 360);
    resize.dragEnded();
    // Ending the drag must empty the start width, or the next drag would still measure from 340.
    EXPECT_FALSE(resize.startWidth());
    EXPECT_EQ(resize.dragChanged(360, 5), 355);
    resize.dragEnded();

    struct Case {
        double start;
        QList<double> travel;
        QList<double> widths;
    };
    // Only the result is clamped, never the travel. From 340, travel of 200 gives 140, held at
    // 290, and 51 gives 289, held again. From 520, one point left stays at 520 and one point right
    // of the start gives 519. Infinite or NaN travel must still end in a usable width.
    const Case cases[] = {
        {340, {-100, -400, -1000}, {440, 520, 520}},
        {340, {40, 200, 51}, {300, 290, 290}},
        {520, {-1, 1}, {520, 519}},
        {290, {qInf(), qQNaN()}, {290, 290}},
    };
    for (const Case& c : cases) {
        // A fresh drag for each case, so no start width carries over from the one before.
        SidePanelResize drag(290, 520);
        double width = c.start;
        for (qsizetype i = 0; i < c.travel.size(); ++i) {
            width = drag.dragChanged(width, c.travel[i]);
            EXPECT_EQ(width, c.widths[i]) << c.start << " " << c.travel[i];
        }
    }
}

// Clamping happens on reading and not on storing, so an out-of-range width survives in the
// settings while the panel gets one it can use.
TEST(DocumentSidePanelTest, StoredWidthReadsClampedAndStaysStored)
{
    QTemporaryDir folder;
    Defaults defaults(folder.filePath(u"defaults.ini"_s));
    // Nothing is stored yet, so this is the default width. A stored NaN below reads as the same
    // 340.
    EXPECT_EQ(DocumentSidePanel::readWidth(defaults), 340);
    struct Case {
        double stored;
        double read;
    };
    for (const Case& c : {Case{600, 520}, Case{100, 290}, Case{400, 400}, Case{qQNaN(), 340}}) {
        DocumentSidePanel::storeWidth(defaults, c.stored);
        EXPECT_EQ(DocumentSidePanel::readWidth(defaults), c.read) << c.stored;
    }
    DocumentSidePanel::storeWidth(defaults, 600);
    EXPECT_EQ(defaults.doubleValue(u"QuirewellSidePanelWidth"_s), 600);
}

// The choice is optional: no choice means Analysis where that pane is offered and Listen where it
// is not. A choice of Analysis also falls back to Listen when the pane is not offered.
TEST(DocumentSidePanelTest, ShownPaneAndIndicatorFollowTheChoice)
{
    using Pane = std::optional<InspectorPane>;
    EXPECT_EQ(DocumentSidePanel::shownPane(InspectorPane::Analysis, true), InspectorPane::Analysis);
    EXPECT_EQ(DocumentSidePanel::shownPane(std::nullopt, true), InspectorPane::Analysis);
    EXPECT_EQ(DocumentSidePanel::shownPane(InspectorPane::Listen, true), InspectorPane::Listen);
    EXPECT_EQ(DocumentSidePanel::shownPane(InspectorPane::Analysis, false), InspectorPane::Listen);
    EXPECT_EQ(DocumentSidePanel::shownPane(std::nullopt, false), InspectorPane::Listen);

    // The indicator needs both listening and a choice other than Listen; no choice counts as being
    // elsewhere.
    EXPECT_TRUE(DocumentSidePanel::showsPlayingIndicator(true, Pane(InspectorPane::Analysis)));
    EXPECT_TRUE(DocumentSidePanel::showsPlayingIndicator(true, std::nullopt));
    EXPECT_FALSE(DocumentSidePanel::showsPlayingIndicator(true, Pane(InspectorPane::Listen)));
    EXPECT_FALSE(DocumentSidePanel::showsPlayingIndicator(false, Pane(InspectorPane::Analysis)));
}

// Stands in for the window: it holds the chosen pane and the stored width, and the panel reaches
// both only through the bindings. Tests can then tell what the panel wrote from what it merely
// shows.
class SidePanelWidgetTest : public ::testing::Test {
protected:
    // The bindings capture the fixture, so the panel must not outlive it; a test keeps the
    // returned pointer as a local. Each call replaces both content widgets, so the members
    // describe the latest panel.
    std::unique_ptr<DocumentSidePanel> makePanel(bool showsAnalysis, bool listening = false)
    {
        m_analysis = new QWidget;
        m_listen = new QWidget;
        // The width is clamped on its way to the panel, while m_storedWidth keeps the raw value
        // until the panel writes.
        auto panel = std::make_unique<DocumentSidePanel>(
            SidePanelBinding<std::optional<InspectorPane>>{[this] { return m_pane; },
                                                           [this](std::optional<InspectorPane> pane) {
                                                               m_pane = pane;
                                                               ++m_paneWrites;
                                                           }},
            SidePanelBinding<double>{[this] { return std::clamp(m_storedWidth, 290.0, 520.0); },
                                     [this](double width) { m_writes.append(m_storedWidth = width); }},
            listening, showsAnalysis, m_analysis, m_listen);
        // Wider than the column on purpose: the tests expect the panel to come out at its stored
        // width plus one, not at 400.
        panel->resize(400, 600);
        // A child widget reports itself visible only once its window is shown, and the pane checks
        // rely on that.
        panel->show();
        return panel;
    }

    std::optional<InspectorPane> m_pane = InspectorPane::Analysis;
    // Counts writes, so writing the value that is already there can be seen too.
    int m_paneWrites = 0;
    double m_storedWidth = 340;
    QList<double> m_writes;
    QWidget* m_analysis = nullptr;
    QWidget* m_listen = nullptr;
};

TEST_F(SidePanelWidgetTest, TabsAndCloseWriteThePaneAndShowOnePane)
{
    auto panel = makePanel(true);
    ASSERT_TRUE(panel->analysisTab());
    EXPECT_TRUE(panel->analysisTab()->isChecked());
    EXPECT_TRUE(m_analysis->isVisible());
    EXPECT_FALSE(m_listen->isVisible());
    EXPECT_EQ(panel->width(), 341); // the column and the edge's line

    // The selected tab stays selected and writes its pane again.
    panel->analysisTab()->click();
    EXPECT_EQ(m_pane, InspectorPane::Analysis);
    EXPECT_EQ(m_paneWrites, 1);

    panel->listenTab()->click();
    EXPECT_EQ(m_pane, InspectorPane::Listen);
    EXPECT_TRUE(m_listen->isVisible());
    EXPECT_FALSE(m_analysis->isVisible());
    EXPECT_FALSE(panel->analysisTab()->isChecked());

    // Close chooses no pane; until the window removes the panel it shows Analysis.
    EXPECT_EQ(panel->closeButton()->toolTip(), u"Close"_s);
    panel->closeButton()->click();
    EXPECT_EQ(m_pane, std::nullopt);
    EXPECT_TRUE(m_analysis->isVisible());
    // With no choice stored, the panel falls back to Analysis as shownPane does.
    EXPECT_EQ(panel->shownPaneView(), m_analysis);
}

TEST(SidePanelPaneTest, AScrollingPaneFillsTheHeightBelowTheTabsAndCutsNothingItHasRoomFor)
{
    // The Analysis pane scrolls its findings; its own size hint is far shorter than the window.
    auto* analysis = new QScrollArea;
    // Lets the findings widget follow the viewport's size, so the stretch below has spare height
    // to take.
    analysis->setWidgetResizable(true);
    auto* findings = new QWidget;
    auto* column = new QVBoxLayout(findings);
    QList<QLabel*> rows;
    for (int index = 1; index <= 12; ++index) {
        rows.append(new QLabel(u"Finding %1: a scene heading without a location"_s.arg(index)));
        column->addWidget(rows.last());
    }
    column->addStretch(1);
    analysis->setWidget(findings);
    // The bindings refer to this local, so it is declared before the panel and outlives it.
    std::optional<InspectorPane> pane = InspectorPane::Analysis;
    DocumentSidePanel panel(SidePanelBinding<std::optional<InspectorPane>>{
                                [&] { return pane; }, [&](std::optional<InspectorPane> p) { pane = p; }},
                            SidePanelBinding<double>{[] { return 340.0; }, [](double) {}}, false, true, analysis,
                            new QWidget);
    panel.resize(341, 760);
    panel.show();
    // Positions are read only after the window is exposed and pending events have run, when the
    // layout has settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::processEvents();

    ASSERT_TRUE(analysis->isVisible());
    // With a tall hint the pane could reach the bottom without being stretched, and the next check
    // would prove nothing.
    EXPECT_LT(analysis->sizeHint().height(), 400) << "the fault needs a short hint";
    const QPoint bottom = analysis->mapTo(&panel, QPoint(0, analysis->height()));
    EXPECT_GE(bottom.y(), panel.height() - 1) << "the pane stops " << panel.height() - bottom.y() << " px short";
    // Twelve one-line findings fit in 760 px: every one shows whole in the visible part of the pane.
    const QRect visible = analysis->viewport()->rect();
    for (QLabel* row : rows) {
        // The row's rectangle in viewport coordinates; a row cut at any side is not contained in
        // the viewport's own rectangle.
        const QRect shown(row->mapTo(analysis->viewport(), QPoint()), row->size());
        EXPECT_TRUE(visible.contains(shown)) << row->text().toStdString();
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString();
    }
    EXPECT_TRUE(panel.grab().save(QwTest::artifactDir() + u"/side-panel-analysis-full-height.png"_s));
}

TEST_F(SidePanelWidgetTest, WithoutAnalysisOnlyListenIsOffered)
{
    auto panel = makePanel(false);
    EXPECT_FALSE(panel->analysisTab());
    EXPECT_TRUE(m_listen->isVisible());
    EXPECT_FALSE(m_analysis->isVisible());
    EXPECT_FALSE(panel->listenTab()->isChecked()); // the pane is still analysis
}

TEST_F(SidePanelWidgetTest, DraggingTheEdgeWritesEveryWidthWithinTheRange)
{
    m_storedWidth = 600; // shows as 520 and stays stored until a drag
    auto panel = makePanel(true);
    EXPECT_EQ(panel->width(), 521);
    EXPECT_EQ(m_storedWidth, 600);

    // The drag starts from the shown 520, not the stored 600: 520 - 50 is 470, 520 + 500 is held
    // at 520, and 520 - 100 is 420.
    panel->dragEdge(50);
    panel->dragEdge(-500);
    panel->dragEdge(100);
    panel->endEdgeDrag();
    EXPECT_EQ(m_writes, (QList<double>{470, 520, 420}));
    EXPECT_EQ(panel->width(), 421);
    // A new drag starts from the last written width: 420 + 30 is 450.
    panel->dragEdge(-30);
    EXPECT_EQ(m_writes.last(), 450);
}

TEST_F(SidePanelWidgetTest, PlayingIndicatorShowsOnListenWhileAnotherTabIsSelected)
{
    double now = 0;
    PlayingIndicator standalone(nullptr, [&] { return now; });
    EXPECT_DOUBLE_EQ(PlayingIndicator::barHeight(0, 0), 3);
    EXPECT_NEAR(PlayingIndicator::barHeight(M_PI / 10, 0), 9, 1e-9);
    for (double t : {0.0, 0.31, 1.7, 12.25})
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(PlayingIndicator::barHeight(t, i), 3);
            EXPECT_LE(PlayingIndicator::barHeight(t, i), 9);
        }

    auto panel = makePanel(true, true);
    PlayingIndicator* indicator = panel->playingIndicator();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->accessibleName(), u"Playing"_s);
    // Reduced motion stops the animation but leaves the indicator in place, so playing can still
    // be seen.
    panel->setReduceMotion(true);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_FALSE(indicator->isAnimating());
    panel->setReduceMotion(false);

    panel->listenTab()->click();
    EXPECT_FALSE(indicator->isVisible());
    // A hidden indicator must stop animating as well.
    EXPECT_FALSE(indicator->isAnimating());
    panel->analysisTab()->click();
    EXPECT_TRUE(indicator->isVisible());
    panel->setListening(false);
    EXPECT_FALSE(indicator->isVisible());
}

} // namespace
