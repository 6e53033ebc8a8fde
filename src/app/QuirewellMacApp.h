#pragma once

#include <QObject>

#include <memory>

class LibraryWindow;
class LocalDocumentLibrary;
class NativeLaunchSession;
class SettingsWindow;

// The application object: it holds the app-wide state objects (each made on first use and kept
// until the process ends) and the application's two windows, the library and the settings.
// It declares; launch work is the delegate's.
class QuirewellMacApp : public QObject {
    Q_OBJECT

public:
    QuirewellMacApp();
    ~QuirewellMacApp() override;

    NativeLaunchSession& launchSession();
    // The scripts on this computer, made on first use.
    LocalDocumentLibrary& localLibrary();

    // The single library window, made on first use.
    LibraryWindow& libraryWindow();
    // The single settings window, made on first use.
    SettingsWindow& settingsWindow();

    // Builds the windows and shows the library window.
    void start();

    void showSettings();

private:
    void installMenus(LibraryWindow& window);

    std::unique_ptr<LocalDocumentLibrary> m_localLibrary;
    std::unique_ptr<LibraryWindow> m_libraryWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};
