#pragma once

#include "app/QuirewellAppEdges.h"
#include "app/QuirewellDesktop.h"
#include "app/QuirewellServices.h"

#include <QObject>

#include <functional>
#include <memory>

class LibraryWindow;
class LocalDocumentControllerOpening;
class LocalDocumentLibrary;
class NativeLaunchSession;
class QuirewellAppDelegate;
class QuirewellDocuments;
class QuirewellMenuCommands;
class QuirewellTerminationGate;
class QuirewellWindowPlacement;
class ScreenplayDocument;
class ScreenplayDocumentController;
class NativeSettingsView;
class QuirewellAssembly;
class QWidget;
struct QuirewellOpenRequest;

// The application object: it holds the application delegate, the application's assembly of objects
// (made first and gone last; the few still process-wide are kept until the process ends), the
// application's two windows, the library and the settings, and the menu bar that every window carries.
// It declares; launch work is the delegate's.
//
// A quit first closes the open scripts, each after its close check (the writer may keep one open,
// and then nothing quits); the delegate is asked once none is left.
class QuirewellApp : public QObject {
    Q_OBJECT

public:
    // With the application's own services, those of its assembly over `edges`; `quit` as below.
    explicit QuirewellApp(std::function<void()> quit = {}, QuirewellAppEdges edges = {});
    // With `services` in place of the assembly's; `quit` asks the application to quit (the desktop's
    // request), the application's own by default.
    explicit QuirewellApp(const QuirewellServices& services, std::function<void()> quit = {});
    ~QuirewellApp() override;

    // The application's objects, made before everything else here and destroyed after it.
    QuirewellAssembly& assembly() { return *m_assembly; }

    NativeLaunchSession& launchSession();
    QuirewellAppDelegate& appDelegate() { return *m_delegate; }

    // The single library window, made on first use.
    LibraryWindow& libraryWindow();
    // The single settings window, made on first use.
    NativeSettingsView& settingsWindow();

    // Builds the windows and shows the library window.
    void start();

    // Launching: quits go through the delegate, the delegate finishes launching, the request opens,
    // and the library window shows unless scripts being opened keep it away.
    void launch(const QuirewellOpenRequest& request);

    // A later launch's request: its files and links open; an empty one asks for the application
    // again, which shows the library when no window is visible.
    void handle(const QuirewellOpenRequest& request);

    void showSettings();
    // Clears the launch state's hold on the library window, then brings it forward, made again if it went.
    void showLibrary();

    QuirewellMenuCommands& menuCommands() { return *m_commands; }

    // The open scripts: the application's document service's controller.
    ScreenplayDocumentController& documentController();
    // The scripts on this computer, made on first use; they open through the document controller.
    LocalDocumentLibrary& localLibrary();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuirewellApp(std::unique_ptr<QuirewellAssembly> assembly, const QuirewellServices* services,
                 std::function<void()> quit);

    QCoro::Task<void> closeScriptsThenQuit();
    // Closing the last script brings the library back; closing the library with no script open quits.
    void followScriptsClosing();
    // The application's encryption controller, when the services have one.
    NativeEncryptionController* encryptionController() const;
    void showAbout();

    std::unique_ptr<QuirewellAssembly> m_assembly;
    QuirewellServices m_services;
    std::function<void()> m_quit;
    QuirewellDocuments* m_liveDocuments = nullptr;
    QuirewellDesktop m_desktop;
    std::unique_ptr<QuirewellAppDelegate> m_delegate;
    std::unique_ptr<QuirewellTerminationGate> m_terminationGate;
    std::unique_ptr<QuirewellWindowPlacement> m_windowPlacement;
    std::unique_ptr<QuirewellMenuCommands> m_commands;
    std::unique_ptr<LocalDocumentControllerOpening> m_localOpening;
    std::unique_ptr<LocalDocumentLibrary> m_localLibrary;
    std::unique_ptr<LibraryWindow> m_libraryWindow;
    std::unique_ptr<NativeSettingsView> m_settingsWindow;
    // The script windows' Writing Stats sheet as the services made it, before Quit was added to it.
    std::function<QWidget*(ScreenplayDocument&, std::function<void()>)> m_plainWritingStats;
};
