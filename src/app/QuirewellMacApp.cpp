/*
 * Owns the application's long-lived objects and drives launching, reopening and the application
 * menu. The accessors make their object on the first call and return the same one afterwards. They
 * also chain: libraryWindow needs localLibrary, which needs documentController, so the first
 * request for the window builds all three. The constructor connects quitting and library window
 * requests to this object, launch runs the startup steps in order, and handle serves the requests
 * that come later.
 */
#include "app/QuirewellMacApp.h"

#include "app/NativeLaunchSession.h"
#include "app/QuirewellAppDelegate.h"
#include "app/QuirewellOpenRequest.h"
#include "app/QuirewellResources.h"
#include "app/QuirewellTerminationGate.h"
#include "app/QuirewellWindowActions.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentControllerOpening.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalRecentScreenplayRecording.h"
#include "library/QuirewellBrandAssets.h"
#include "model/ScreenplayDocumentController.h"
#include "platform/Defaults.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/AutosavePreferences.h"
#include "settings/SettingsWindow.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QApplication>
#include <QMenuBar>

#include <algorithm>

QuirewellMacApp::QuirewellMacApp()
    : QuirewellMacApp(QuirewellServices::live())
{
}

// m_desktop is declared before m_delegate, so it exists when the delegate is built with it and is
// destroyed after it.
QuirewellMacApp::QuirewellMacApp(const QuirewellServices& services)
    : m_delegate(std::make_unique<QuirewellAppDelegate>(services, m_desktop))
{
    // The gate's callback uses m_delegate, which is declared before the gate and so outlives it.
    // Every reply other than now is passed on as later.
    m_terminationGate = std::make_unique<QuirewellTerminationGate>([this] {
        return m_delegate->applicationShouldTerminate() == QuirewellAppDelegate::TerminateReply::now
                   ? QuirewellTerminationGate::Answer::now
                   : QuirewellTerminationGate::Answer::later;
    });
    m_desktop.setTerminationGate(m_terminationGate.get());
    QuirewellWindowActions::setLibraryWindowMaker([this] { return &libraryWindow(); });
    QuirewellBrandAssets::setPackageBundleLookup(&QuirewellResources::packageBundle);
}

QuirewellMacApp::~QuirewellMacApp()
{
    // The maker set in the constructor captures this object, so it is withdrawn before the members
    // it uses are destroyed.
    QuirewellWindowActions::setLibraryWindowMaker({});
}

NativeLaunchSession& QuirewellMacApp::launchSession()
{
    return NativeLaunchSession::shared();
}

ScreenplayDocumentController& QuirewellMacApp::documentController()
{
    if (!m_documentController) {
        // The services built so far; the others arrive with their areas.
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.defaults = &Defaults::standard();
        // Given as a function, so the setting is asked for at each use instead of being fixed when
        // the controller is made.
        services.autosavesInPlace = [] { return AutosaveInPlace::isEnabled(); };
        services.recentFiles = std::make_shared<LocalRecentScreenplayRecording>();
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
        services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        m_documentController = std::make_unique<ScreenplayDocumentController>(std::move(services));
    }
    return *m_documentController;
}

LocalDocumentLibrary& QuirewellMacApp::localLibrary()
{
    if (!m_localLibrary) {
        m_localOpening = std::make_unique<LocalDocumentControllerOpening>(documentController());
        LocalDocumentLibrary::Services services;
        // The library gets only a plain pointer; m_localOpening owns the object and must stay in
        // place as long as the library uses it.
        services.opening = m_localOpening.get();
        m_localLibrary = std::make_unique<LocalDocumentLibrary>(std::move(services));
    }
    return *m_localLibrary;
}

LibraryWindow& QuirewellMacApp::libraryWindow()
{
    if (!m_libraryWindow) {
        m_libraryWindow = std::make_unique<LibraryWindow>(localLibrary(), AutosavePreferences::shared());
        // Runs only when the window is made, since every call would add another application menu.
        installMenus(*m_libraryWindow);
    }
    return *m_libraryWindow;
}

SettingsWindow& QuirewellMacApp::settingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<SettingsWindow>();
    return *m_settingsWindow;
}

void QuirewellMacApp::start()
{
    // Makes the library window if launch has not done so; the settings window waits until it is
    // asked for.
    libraryWindow().show();
}

void QuirewellMacApp::launch(const QuirewellOpenRequest& request)
{
    // The gate goes in before the delegate's launch steps, so that a quit during them meets it.
    m_terminationGate->install();
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(), &QuirewellAppDelegate::applicationWillTerminate);
    // Builds the window without showing it, so it exists during the steps below even if it then
    // stays hidden.
    libraryWindow();
    m_delegate->applicationDidFinishLaunching();
    m_delegate->openURLs(request.urls);
    // Asked last, because scripts opened by the request can keep the library away.
    if (!launchSession().suppressesAutomaticLibrary())
        start();
}

void QuirewellMacApp::handle(const QuirewellOpenRequest& request)
{
    // A request with files or links ends here and never counts as a reopen.
    if (!request.urls.isEmpty()) {
        m_delegate->openURLs(request.urls);
        return;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Qt lists menus and tooltips among the top-level widgets, so with only an open menu on screen
    // this gives false. A minimized window still counts as visible.
    const bool anyVisible = std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip;
    });
    m_delegate->applicationShouldHandleReopen(anyVisible);
}

void QuirewellMacApp::showSettings()
{
    SettingsWindow& window = settingsWindow();
    window.show();
    // show alone may leave an already open window behind others, so it is also raised and given
    // the keyboard.
    window.raise();
    window.activateWindow();
}

void QuirewellMacApp::installMenus(LibraryWindow& window)
{
    // The application menu's standard items; the script menus arrive with the commands they run.
    QMenu* appMenu = window.menuBar()->addMenu(QStringLiteral("Quirewell"));
    QAction* settings = appMenu->addAction(QStringLiteral("Settings…"), this, &QuirewellMacApp::showSettings);
    // On macOS, Qt maps CTRL to the Command key, and the menu role lets it place the item in the
    // system's application menu.
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    appMenu->addSeparator();
    // Quitting goes through the termination gate, which asks the delegate first.
    QAction* quit = appMenu->addAction(QStringLiteral("Quit Quirewell"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
}
