#include "app/QuirewellMacApp.h"

#include "app/NativeLaunchSession.h"
#include "app/QuirewellResources.h"
#include "library/AutosavePreferences.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentLibrary.h"
#include "library/QuirewellBrandAssets.h"
#include "settings/SettingsWindow.h"

#include <QApplication>
#include <QMenuBar>

QuirewellMacApp::QuirewellMacApp()
{
    QuirewellBrandAssets::setPackageBundleLookup(&QuirewellResources::packageBundle);
}

QuirewellMacApp::~QuirewellMacApp() = default;

NativeLaunchSession& QuirewellMacApp::launchSession()
{
    return NativeLaunchSession::shared();
}

LocalDocumentLibrary& QuirewellMacApp::localLibrary()
{
    if (!m_localLibrary)
        m_localLibrary = std::make_unique<LocalDocumentLibrary>(LocalDocumentLibrary::Services{});
    return *m_localLibrary;
}

LibraryWindow& QuirewellMacApp::libraryWindow()
{
    if (!m_libraryWindow) {
        m_libraryWindow = std::make_unique<LibraryWindow>(localLibrary(), AutosavePreferences::shared());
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
    libraryWindow().show();
}

void QuirewellMacApp::showSettings()
{
    SettingsWindow& window = settingsWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void QuirewellMacApp::installMenus(LibraryWindow& window)
{
    // The application menu's standard items; the script menus arrive with the commands they run.
    QMenu* appMenu = window.menuBar()->addMenu(QStringLiteral("Quirewell"));
    QAction* settings = appMenu->addAction(QStringLiteral("Settings…"), this, &QuirewellMacApp::showSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    appMenu->addSeparator();
    QAction* quit = appMenu->addAction(QStringLiteral("Quit Quirewell"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
}
