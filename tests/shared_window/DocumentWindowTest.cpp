/*
 * Opens a shared script in a real document window and checks the widgets that appear around the
 * page. Both tests swap factories in the fixture's window services, make the document shared and
 * only then show the window, because the views they look up come from those factories. One test
 * feeds sync states to the shared window object and looks at the banner and the card; the other
 * clicks buttons and follows the side pane and the Changes panel. At the end the shared window
 * closes before its document, and the services are put back.
 */
#include "WindowTestSupport.h"

#include "shared_window/NativeSharedNoticeRow.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "shared_window/NativeSharedWindowViews.h"
#include "window/ScreenplayWindowServices.h"
#include "shared_authorship_views/NativeChangesPanelHost.h"
#include "shared_authorship_views/NativeChangesToolbarButton.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "window/ScreenplayDocumentView.h"
#include "window/DocumentWindowTools.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/SidePanelHost.h"
#include "support/TaskWait.h"

#include <QLabel>
#include <QTest>

namespace {

class SharedDocumentWindow : public SharedWindowTest {};

// Listen and Analysis switched on, so the window has its own side pane.
class ToolsOn final : public ListenAndAnalysisSwitch {
public:
    bool isOnThisComputer() const override { return true; }
    std::optional<bool> accountEnabled() const override { return true; }
};

// The shared views in a real document window: the banner above the page, the card over the content.
TEST_F(SharedDocumentWindow, TheDocumentWindowShowsTheSharedViews)
{
    ScreenplayWindowServices& services = *windowServices;
    const auto kept = services.sharedView;
    services.sharedView = &NativeSharedWindowViews::make;

    const auto doc = document(true);
    NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    NativeSharedWindow* window = NativeSharedWindow::of(*doc);
    QWidget* shown = showWindow(*doc, 1000, 700);
    ASSERT_TRUE(shown);

    ASSERT_TRUE(shown->findChild<NativeSharedStatusBanner*>());
    ASSERT_TRUE(shown->findChild<NativeSharedStatusBlock*>());
    ASSERT_TRUE(shown->findChild<NativeSharedStatusLabel*>());
    ASSERT_TRUE(shown->findChild<NativeSharedEditorNotice*>());

    window->refresh(state(NativeSharedSyncStatus::offline));
    window->setEditorNotice(QStringLiteral("That's too much text to add to a shared script at once."));
    drain();
    EXPECT_TRUE(shown->findChild<NativeSharedStatusBanner*>()->row()->isVisible());
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("document-window-offline.png"))));

    // The same window goes from offline to needing an update, so the views have to follow a later
    // change as well as the first state.
    window->refresh(state(NativeSharedSyncStatus::needsUpdate));
    drain();
    NativeSharedStatusBlock* block = shown->findChild<NativeSharedStatusBlock*>();
    EXPECT_TRUE(block->card()->isVisible());
    // Over half of the 1000 asked for as the window's width, so the block is no narrow strip.
    EXPECT_GT(block->width(), 500);
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("document-window-blocked.png"))));

    waitForTask(window->close());
    doc->close();
    services.sharedView = kept;
}

// The Changes button in a shared script's window: with the Analysis pane open, a click closes the pane and the
// Changes panel springs in beside the workspace; Close takes it away at once.
TEST_F(SharedDocumentWindow, TheChangesButtonTakesOverFromTheAnalysisPane)
{
    ScreenplayWindowServices& services = *windowServices;
    // The whole struct is copied because four of its fields change below; assigning the copy back
    // undoes them together.
    const auto kept = services;
    services.sharedView = &NativeSharedWindowViews::make;
    services.changesButton = &NativeSharedWindowViews::changesButton;
    services.analysisPanel = [](ScreenplayDocumentView&, QWidget* parent) {
        return new QLabel(QStringLiteral("Analysis"), parent);
    };
    ToolsOn tools;
    // The services hold a bare pointer to this local, so they must be restored before the test
    // body returns.
    services.listenAndAnalysis = &tools;

    const auto doc = document(true);
    NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    NativeSharedWindow* window = NativeSharedWindow::of(*doc);
    auto* shown = showWindow(*doc);
    ASSERT_TRUE(shown);
    auto* button = qobject_cast<NativeChangesToolbarButton*>(shown->toolbar()->changesButton());
    ASSERT_TRUE(button);
    auto* host = shown->findChild<NativeChangesPanelHost*>();
    ASSERT_TRUE(host);

    shown->view()->toggle(InspectorPane::Analysis);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->sidePanel() && shown->sidePanel()->isVisible(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    // Nothing waits between the click and these checks, so the pane has to close and the panel has
    // to start moving within the click itself.
    EXPECT_EQ(shown->view()->inspectorPane(), std::nullopt) << "the Analysis pane closes first";
    ASSERT_TRUE(host->panel());
    EXPECT_EQ(host->motion().state(), QAbstractAnimation::Running);
    EXPECT_TRUE(button->isActive());
    // The spring and the removal of the old pane's host each end in their own time, so both are
    // awaited before the final width is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return host->motion().state() != QAbstractAnimation::Running && shown->findChildren<SidePanelHost*>().isEmpty();
    }));
    EXPECT_EQ(host->width(), NativeChangesPanel::panelWidth);
    EXPECT_TRUE(host->panel()->isVisible());
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("document-window-changes-panel.png"))));

    QTest::mouseClick(host->panel()->closeButton(), Qt::LeftButton);
    // Again without a wait: closing leaves panel() null at once, so a panel pointer must not be
    // kept across the click.
    EXPECT_FALSE(host->panel());
    EXPECT_EQ(host->width(), 0);
    EXPECT_FALSE(button->isActive());

    waitForTask(window->close());
    doc->close();
    services = kept;
}

} // namespace
