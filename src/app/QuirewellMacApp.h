#pragma once

#include "app/QuirewellDesktop.h"
#include "app/QuirewellServices.h"

#include <QObject>

#include <memory>

class LibraryWindow;
class NativeLaunchSession;
class QuirewellAppDelegate;
class QuirewellTerminationGate;
class SettingsWindow;
struct QuirewellOpenRequest;

// The application object: it holds the application delegate, the app-wide state objects (each made
// on first use and kept until the process ends) and the application's two windows, the library and
// the settings. It declares; launch work is the delegate's.
class QuirewellMacApp : public QObject {
    Q_OBJECT

public:
    // With the application's own services.
    QuirewellMacApp();
    explicit QuirewellMacApp(const QuirewellServices& services);
    ~QuirewellMacApp() override;

    NativeLaunchSession& launchSession();
    QuirewellAppDelegate& appDelegate() { return *m_delegate; }

    // The single library window, made on first use.
    LibraryWindow& libraryWindow();
    // The single settings window, made on first use.
    SettingsWindow& settingsWindow();

    // Builds the windows and shows the library window.
    void start();

    // Launching: quits go through the delegate, the delegate finishes launching, the request opens,
    // and the library window shows unless scripts being opened keep it away.
    void launch(const QuirewellOpenRequest& request);

    // A later launch's request: its files and links open; an empty one asks for the application
    // again, which shows the library when no window is visible.
    void handle(const QuirewellOpenRequest& request);

    void showSettings();

private:
    void installMenus(LibraryWindow& window);

    QuirewellDesktop m_desktop;
    std::unique_ptr<QuirewellAppDelegate> m_delegate;
    std::unique_ptr<QuirewellTerminationGate> m_terminationGate;
    std::unique_ptr<LibraryWindow> m_libraryWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};
