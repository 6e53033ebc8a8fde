// The application's one Listen and Analysis opt-in, put together: the Privacy tab's section, the Analysis
// pane and Listen of a script window all follow it, and the settings switch changes it, as does the service
// refusing the account's reading.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"

#include "analysis/panel/NativeAnalysisPanel.h"
#include "document/ScreenplayDocument.h"
#include "listen/model/NativeListenModel.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "navigator/InspectorPane.h"
#include "settings/window/ListenAndAnalysisSettingsSection.h"
#include "settings/window/NativePrivacySettings.h"
#include "settings/window/NativeSettingsView.h"
#include "service/NativeCloudNotifications.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/SidePanelHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

} // namespace

TEST(QuirewellListenAndAnalysis, TheOptInDecidesTheSettingsSwitchTheAnalysisPaneAndListen)
{
    QuirewellApp app;
    // The application's own preferences object, held by reference: what is set here is what the
    // settings section and the script window follow.
    NativeListenAndAnalysisPreferences& optIn = app.assembly().listenAndAnalysis();
    app.launch({});
    ASSERT_TRUE(optIn.isEnabled()) << "on unless turned off";

    app.menuCommands().action(u"newScreenplay"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return onlyScriptWindow() != nullptr; }));
    ScreenplayDocumentWindow* window = onlyScriptWindow();
    ScreenplayDocumentView& view = *window->view();
    // The starting state, taken so that the absence of both items later is known to come from the
    // opt-in.
    EXPECT_TRUE(view.toolbarState().analysis.present);
    EXPECT_TRUE(view.toolbarState().listen.present);

    view.toggle(InspectorPane::Analysis);
    ASSERT_EQ(view.inspectorPane(), InspectorPane::Analysis);
    // The pane is chosen at once, but its panel may be built later, so the widget is waited for
    // before it is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<NativeAnalysisPanel*>() != nullptr; }))
        << "the application's analysis model and pane";
    NativeAnalysisPanel* panel = window->findChild<NativeAnalysisPanel*>();
    window->resize(1200, 760);
    // The side panel slides in; the picture waits until all of it shows.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The host is looked up anew on each pass and may be null. It is fully out once its parent
        // is at least as wide as it is: a 300 pixel host in a 120 pixel parent is still sliding,
        // in a 300 pixel one it has arrived.
        SidePanelHost* host = window->sidePanel();
        return panel->isVisible() && host && host->width() > 0 && host->parentWidget()->width() >= host->width();
    }));
    QCoreApplication::processEvents();
    savePicture(*window, u"script-window-analysis-pane.png"_s);

    NativeSettingsView& settings = app.settingsWindow();
    settings.show();
    settings.select(NativeSettingsView::Tab::privacy);
    // pane() gives the pane of the selected tab, so the Privacy tab has to be selected first or
    // the cast yields null.
    auto* privacy = qobject_cast<NativePrivacySettings*>(settings.pane());
    ASSERT_NE(privacy, nullptr);
    ListenAndAnalysisSettingsSection* section = privacy->listenSection();
    ASSERT_NE(section, nullptr) << "the Privacy tab shows the Listen and Analysis section";
    EXPECT_TRUE(section->toggle()->isChecked());
    QCoreApplication::processEvents();
    savePicture(settings, u"settings-privacy-listen-and-analysis.png"_s);

    // Turned off in the preferences: the switch, the pane, the toolbar and the menus follow.
    auto turningOff = optIn.setEnabled(false);
    EXPECT_FALSE(turningOff) << "signed out: this computer only";
    // No events are processed between setEnabled and these checks, so the switch, the pane and the
    // toolbar must have followed before the call returned.
    EXPECT_FALSE(section->toggle()->isChecked());
    EXPECT_EQ(view.inspectorPane(), std::nullopt);
    EXPECT_FALSE(view.showsSidePanel());
    EXPECT_FALSE(view.toolbarState().analysis.present);
    EXPECT_FALSE(view.toolbarState().listen.present);
    // With the opt-in off, a toggle leaves the inspector closed; it isn't kept for later either,
    // as the pane is asked for again after the switch is turned back on.
    view.toggle(InspectorPane::Listen);
    EXPECT_EQ(view.inspectorPane(), std::nullopt) << "Listen does not open";
    // The menu items are read after a refresh, here and again below, while the toolbar state needs
    // none.
    app.menuCommands().refresh();
    EXPECT_FALSE(app.menuCommands().action(u"toggleAnalysis"_s)->isVisible());
    EXPECT_FALSE(app.menuCommands().action(u"toggleListen"_s)->isVisible());

    // The settings switch turns them on again for every window.
    section->toggle()->click();
    // The other direction: a click on the check box has to reach the same preferences object that
    // changed it before.
    EXPECT_TRUE(optIn.isEnabled());
    EXPECT_TRUE(view.toolbarState().listen.present);
    view.toggle(InspectorPane::Listen);
    EXPECT_EQ(view.inspectorPane(), InspectorPane::Listen);
    app.menuCommands().refresh();
    EXPECT_TRUE(app.menuCommands().action(u"toggleAnalysis"_s)->isVisible());
    settings.hide();
    // Closing may delete the document, which empties the QPointer. The wait accepts that or a
    // document that still exists and reports itself closed.
    QPointer<ScreenplayDocument> closing(window->document());
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closing || closing->isClosed(); }));
    // Delivers waiting deleteLater() calls now, while the application object still exists, rather
    // than leaving them until after it has been destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Listen and Analysis turned off for the account elsewhere while the writer listens with the studio voices:
// the service refuses the next passage, the refusal reaches the application's cloud notifications, and the
// opt-in, the window's toolbar and its Listen pane follow it.
TEST(QuirewellListenAndAnalysis, TheServiceRefusingTheAccountsReadingTurnsTheOptInOff)
{
    // Declared before the assembly, which is given its address, so the service is destroyed last.
    ReferenceService service;
    ApplicationAssembly assembly({.service = &service, .signedInAs = u"writer@example.com"_s});
    QuirewellApp& app = assembly.launch();
    NativeListenAndAnalysisPreferences& optIn = app.assembly().listenAndAnalysis();
    // The account must have answered with true first; the false checked at the end is then a
    // change and not a starting value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return optIn.accountEnabled() == true; })) << "the launch asked the account";
    ScreenplayDocumentWindow* window = windowOf(newScreenplay(app));
    ASSERT_TRUE(window);
    window->resize(1200, 760);
    ScreenplayDocumentView& view = *window->view();
    type(*view.document(), u"INT. KITCHEN - NIGHT"_s);
    press(Qt::Key_Return);
    type(*view.document(), u"Rain on the window."_s);
    // Waits for both typed elements, because the list copied below is what the reading is given.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<ScreenplayElement>& elements = view.document()->model().elements;
        return elements.size() >= 2 && elements.constLast().text().contains(u"window"_s);
    }));
    view.toggle(InspectorPane::Listen);
    ASSERT_EQ(view.inspectorPane(), InspectorPane::Listen);
    auto* listen = dynamic_cast<NativeListenModel*>(&view.listenModel());
    ASSERT_TRUE(listen) << "the application's Listen model";
    // A copy, not a reference, so choosing the voices and playing work on the same elements
    // whatever happens to the document in between.
    const QList<ScreenplayElement> elements = view.document()->model().elements;
    // The engine choice is waited for and must end in the ready phase, so that a later refusal
    // comes from playing and not from setting up the voices.
    waitForTask(listen->choose(NativeListenModel::Engine::studio, elements));
    ASSERT_EQ(listen->phase().kind, NativeListenModel::Phase::Kind::ready) << listen->phase().message.toStdString();
    // Changes the account on the service's side only. The test doesn't tell the application, whose
    // opt-in is to change through the reading that follows. A status under 300 shows the service
    // accepted the change.
    ASSERT_LT(
        service
            .sendJson("POST", "/__control/listen", QJsonObject{{u"userId"_s, assembly.userId()}, {u"enabled"_s, false}})
            .status,
        300);
    // Set up before playing, because a spy records only the signals sent after it exists.
    QSignalSpy turnedOff(&app.assembly().cloudNotifications(), &NativeCloudNotifications::listenAndAnalysisTurnedOff);

    waitForTask(listen->play(elements, std::nullopt));

    // The play task may finish before the refusal has made its way to the notifications, so the
    // signal and the opt-in are each waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return turnedOff.count() > 0; })) << "the refusal reached the notifications";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !optIn.isEnabled(); }));
    // Counted after the opt-in has changed: one refusal should be announced once, and a repeat by
    // then would make this 2.
    EXPECT_EQ(turnedOff.count(), 1);
    EXPECT_EQ(optIn.accountEnabled(), false);
    // From here on the window is checked without touching it: the pane that was open closes by
    // itself, and Analysis goes too although only a reading was refused, since one opt-in governs
    // both.
    EXPECT_EQ(view.inspectorPane(), std::nullopt) << "the Listen pane closed";
    EXPECT_FALSE(view.showsSidePanel());
    EXPECT_FALSE(view.toolbarState().listen.present);
    EXPECT_FALSE(view.toolbarState().analysis.present);
    // The side panel slides out; the picture waits until it has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<SidePanelHost*>() == nullptr; }));
    // Lets the window lay itself out and repaint without the side panel before the picture is
    // taken.
    QCoreApplication::processEvents();
    savePicture(*window, u"script-window-listen-turned-off-by-the-service.png"_s);
    EXPECT_TRUE(closeWithoutSaving(window));
}
