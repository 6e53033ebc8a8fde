#include "app/QuirewellApp.h"

#include "board/NativeBeatBoardView.h"
#include "app/NativeLaunchSession.h"
#include "app/QuirewellAppDelegate.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellLibraryCloud.h"
#include "app/QuirewellLocalLibrary.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"
#include "app/QuirewellResources.h"
#include "app/QuirewellTerminationGate.h"
#include "app/QuirewellWindowPlacement.h"
#include "app/QuirewellWindowActions.h"
#include "crypto_screens/CloudEncryptionNotices.h"
#include "crypto_screens/NativeEncryptionSheet.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "library/LocalDocumentControllerOpening.h"
#include "library/LocalDocumentLibrary.h"
#include "library/NativeCloudCopiesModel.h"
#include "library/NativeCloudCopiesSection.h"
#include "library/QuirewellBrandAssets.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "document/ScreenplayDocumentController.h"
#include "platform/Defaults.h"
#include "platform/ProcessMemory.h"
#include "platform/WindowPlacement.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/DocumentControllerOpening.h"
#include "recovery/ScreenplayStores.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"
#include "settings/window/NativeSettingsView.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeAccountKeyStore.h"
#include "document/NativeCloudSyncPreferences.h"
#include "editor/AutocorrectPreferences.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "window/ControlTabFocus.h"
#include "window/KeyboardFocusRing.h"
#include "window/ReturnPressesButtons.h"
#include "window/NativeAutoSaveSwitch.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayNavigatorWindows.h"
#include "window/titlepage/TitlePageWindows.h"
#include "window/ScreenplayWindowServices.h"
#include "window/ScriptAssistSettingsView.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include "listen/ListenWindowTools.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>

namespace {

// What a title bar takes beside the title: the window's icon, its buttons and their margins.
constexpr int aboutTitleBarRoom = 160;

} // namespace

QuirewellApp::QuirewellApp(std::function<void()> quit, QuirewellAppEdges edges)
    : QuirewellApp(std::make_unique<QuirewellAssembly>(std::move(edges)), nullptr, std::move(quit))
{
    // A long session frees large buffers on many threads: they go back to the system, not to arenas.
    ProcessMemory::returnFreedBlocks();
    // A writer who leaves the application leaves it idle: the free pages the allocator holds between live
    // blocks go back to the system. An opening scatters them: a shared script's opening left 20 MiB free
    // inside the main thread's arena, which neither the arena's top trimming nor a later block returned.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            ProcessMemory::giveBackFreePages();
    });
    // The application's scripts open in windows that carry its menu bar; they go with the application.
    m_liveDocuments = &m_assembly->documents();
    m_liveDocuments->setWindowPreparer([this](QMainWindow& window) { m_commands->install(window); });
    // The menus' library commands act on this application's library.
    m_assembly->localLibraryService()->setLibrary([this] { return &localLibrary(); });
    followScriptsClosing();
}

void QuirewellApp::followScriptsClosing()
{
    // A window closing never quits by itself: the library window stays the application's home.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(&documentController(), &ScreenplayDocumentController::documentRemoved, this, [this] {
        // Once the last script has gone the library comes back, unless the application is quitting.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_terminationGate->isWaiting() || !m_services.documents || m_services.documents->hasOpenDocuments())
                    return;
                if (m_libraryWindow && m_libraryWindow->isVisible())
                    return;
                showLibrary();
            },
            Qt::QueuedConnection);
    });
}

bool QuirewellApp::eventFilter(QObject* watched, QEvent* event)
{
    // The writer closed the library window with no script open: that is the quit on this desktop.
    if (event->type() == QEvent::Close && m_libraryWindow && watched == m_libraryWindow.get()
        && !m_terminationGate->isWaiting() && m_services.documents && !m_services.documents->hasOpenDocuments())
        QMetaObject::invokeMethod(
            this, [this] { m_quit(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

QuirewellApp::QuirewellApp(const QuirewellServices& services, std::function<void()> quit)
    : QuirewellApp(std::make_unique<QuirewellAssembly>(), &services, std::move(quit))
{}

QuirewellApp::QuirewellApp(std::unique_ptr<QuirewellAssembly> assembly, const QuirewellServices* given,
                           std::function<void()> quit)
    : m_assembly(std::move(assembly))
    , m_services(given ? *given : m_assembly->live())
    , m_quit(quit ? std::move(quit) : std::function<void()>(&QCoreApplication::quit))
    , m_delegate(std::make_unique<QuirewellAppDelegate>(m_services, m_desktop))
{
    const QuirewellServices& services = m_services;
    m_terminationGate = std::make_unique<QuirewellTerminationGate>(
        [this] {
            if (m_services.documents && m_services.documents->hasOpenDocuments()) {
                closeScriptsThenQuit();
                return QuirewellTerminationGate::Answer::later;
            }
            return m_delegate->applicationShouldTerminate() == QuirewellAppDelegate::TerminateReply::now
                ? QuirewellTerminationGate::Answer::now
                : QuirewellTerminationGate::Answer::later;
        },
        m_quit);
    m_desktop.setTerminationGate(m_terminationGate.get());
    m_desktop.setShowLibrary([this] { showLibrary(); });
    // Script windows reach the library window through the application.
    ScreenplayWindowServices& windowServices = m_assembly->windowServices();
    windowServices.showLibrary = [this] { showLibrary(); };
    windowServices.commands = &m_assembly->windowCommands();
    windowServices.cloudNotifications = &m_assembly->cloudNotifications();
    windowServices.autocorrect = &m_assembly->autocorrectPreferences();
    windowServices.intelligence = &m_assembly->intelligencePreferences();
    windowServices.navigatorWindow = [intelligence = windowServices.intelligence,
                                      commands = windowServices.commands](ScreenplayDocument& document) {
        return ScreenplayNavigatorWindows::make(document, intelligence, commands);
    };
    windowServices.spellChecker = [assembly = m_assembly.get()] { return assembly->spellChecker(); };
    windowServices.titlePageWindow = [assembly = m_assembly.get()](ScreenplayDocument& document) {
        return TitlePageWindows::make(document, assembly->spellChecker());
    };
    windowServices.scriptAssistSettings = &ScriptAssistSettingsView::make;
    windowServices.beatBoard = [](ScreenplayDocument& document, ScreenplayEditorSession& session,
                                  QWidget* parent) -> QWidget* {
        return new NativeBeatBoardView(document, &session, {}, parent);
    };
    windowServices.autoSaveSwitch = [assembly = m_assembly.get()](ScreenplayDocument& document,
                                                                  QWidget* parent) -> QWidget* {
        return new NativeAutoSaveSwitch(document, assembly->autoSaveCoordinating(), parent);
    };
    if (RecoveryService* recovery = services.recovery)
        windowServices.showEarlierVersions = [recovery](ScreenplayDocument& document) {
            recovery->showEarlierVersions(document);
        };
    windowServices.scriptWindowShown = [this] {
        launchSession().setSuppressesAutomaticLibrary(true);
        if (QWidget* library = QuirewellWindowActions::libraryWindow())
            library->hide();
    };
    // Listen: each window's model and pane, the opt-in it follows, its usage events.
    ListenWindowTools::install(windowServices, m_assembly->listenAndAnalysisSwitch(), m_assembly->listenAndAnalysis(),
                               services.account ? services.account->accessController() : nullptr, services.analytics,
                               m_assembly->listenAudioCache(),
                               {&m_assembly->supportLog(), &m_assembly->cloudNotifications()},
                               m_assembly->credentials(), m_assembly->listenPlanner());
    QuirewellBrandAssets::setPackageBundleLookup(&QuirewellResources::packageBundle);
    // Wherever Tab takes the keyboard, the control shows it.
    KeyboardFocusRing::install();
    // Ctrl+Tab, the way out of the script's text, goes on from whatever control it reached.
    ControlTabFocus::install();
    // Return presses the focused button, and a sheet's default one, outside dialogs too.
    ReturnPressesButtons::install();
    m_commands = std::make_unique<QuirewellMenuCommands>(
        services,
        QuirewellMenuCommands::ApplicationCommands{[this] { showAbout(); }, [this] { showSettings(); },
                                                   [this] { m_quit(); }, &m_assembly->windowCommands(),
                                                   [this] { showLibrary(); }});
    // The Writing Stats sheet blocks its script window, menu bar and all: Quit answers in the sheet itself.
    m_plainWritingStats = windowServices.writingStats;
    if (m_plainWritingStats)
        windowServices.writingStats = [this](ScreenplayDocument& document, std::function<void()> done) -> QWidget* {
            QWidget* sheet = m_plainWritingStats(document, std::move(done));
            if (sheet && m_commands)
                sheet->addAction(m_commands->action(QStringLiteral("quit")));
            return sheet;
        };
}

QuirewellApp::~QuirewellApp()
{
    m_desktop.setShowLibrary({});
    // The pieces over this application and its assembly go before them; a window still open reads none.
    ScreenplayWindowServices& windowServices = m_assembly->windowServices();
    windowServices.showLibrary = {};
    windowServices.commands = nullptr;
    windowServices.cloudNotifications = nullptr;
    windowServices.autocorrect = nullptr;
    windowServices.intelligence = nullptr;
    windowServices.navigatorWindow = {};
    windowServices.spellChecker = {};
    windowServices.titlePageWindow = {};
    windowServices.autoSaveSwitch = {};
    windowServices.scriptWindowShown = {};
    windowServices.showEarlierVersions = {};
    windowServices.beatBoard = {};
    if (m_plainWritingStats)
        windowServices.writingStats = m_plainWritingStats;
    ListenWindowTools::uninstall(windowServices);
    if (m_liveDocuments) {
        m_assembly->localLibraryService()->setLibrary({});
        m_liveDocuments->setWindowPreparer({});
        m_liveDocuments->release();
    }
}

QCoro::Task<void> QuirewellApp::closeScriptsThenQuit()
{
    QPointer<QuirewellApp> self(this);
    auto closing = m_services.documents->closeAll();
    const bool closed = co_await closing;
    if (!self)
        co_return;
    // Answered from the event loop, never from inside the request being asked about; once no script is
    // left the quit starts again and the delegate has its say.
    const auto answer = [self, closed] {
        if (!self)
            return;
        self->m_terminationGate->reply(false);
        if (closed)
            self->m_quit();
    };
    QMetaObject::invokeMethod(this, answer, Qt::QueuedConnection);
}

NativeLaunchSession& QuirewellApp::launchSession()
{
    // The delegate follows the services' session: given services without one, the assembly's.
    return m_services.launchSession ? *m_services.launchSession : m_assembly->launchSession();
}

ScreenplayDocumentController& QuirewellApp::documentController()
{
    return m_assembly->documents().controller();
}

LocalDocumentLibrary& QuirewellApp::localLibrary()
{
    if (!m_localLibrary) {
        m_localOpening =
            std::make_unique<LocalDocumentControllerOpening>(documentController(), m_assembly->libraryNotifications());
        LocalDocumentLibrary::Services services;
        services.opening = m_localOpening.get();
        services.notifications = &m_assembly->libraryNotifications();
        // New scripts ask the cloud first: it makes them when the writer wants them there and can.
        if (CloudSyncService* cloud = m_services.cloudSync)
            services.createCloudScript = [cloud](const QString& title, const std::optional<QString>& folderId) {
                return cloud->createScript(title, folderId, false);
            };
        m_localLibrary = std::make_unique<LocalDocumentLibrary>(std::move(services));
    }
    return *m_localLibrary;
}

LibraryWindow& QuirewellApp::libraryWindow()
{
    if (!m_libraryWindow) {
        m_libraryWindow = std::make_unique<LibraryWindow>(localLibrary(), m_assembly->autosavePreferences());
        m_libraryWindow->installEventFilter(this);
        m_commands->install(*m_libraryWindow);
        QuirewellLibraryCloud::attach(*m_libraryWindow, m_assembly->madeCloudLibrary(),
                                      m_services.account ? m_services.account->accessController() : nullptr,
                                      encryptionController(), m_assembly->madeSharedLibrary(),
                                      qobject_cast<NativeCloudSyncCoordinator*>(&m_assembly->autoSaveCoordinating()),
                                      m_services.updates, m_services.analytics, &m_assembly->cloudNotifications(),
                                      [this]() -> QWidget* {
                                          settingsWindow().select(NativeSettingsView::Tab::account);
                                          showSettings();
                                          return &settingsWindow();
                                      });
        if (NativeEncryptionController* encryption = encryptionController()) {
            UpdateService* updates = m_services.updates;
            NativeAnalytics* analytics = m_services.analytics;
            // The banner's check for updates is the writer's, as from the menu.
            auto* notices = new CloudEncryptionNotices(
                *encryption, [updates, analytics] { checkForUpdatesAsked(updates, analytics); });
            QuirewellLibraryCloud::followReadableCounts(*notices, m_assembly->madeCloudLibrary());
            m_libraryWindow->view().setCloudNotices(notices);
            // The encryption sheets wait for the first-run auto-save question and the sign-in.
            LocalLibraryView* view = &m_libraryWindow->view();
            auto* sheets = new NativeEncryptionSheetPresenter(*encryption, m_libraryWindow.get(), [view] {
                return view->showsAutosaveSetup() || view->showsAccessSetup();
            });
            connect(view, &LocalLibraryView::autosaveSetupChanged, sheets, &NativeEncryptionSheetPresenter::recheck);
            connect(view, &LocalLibraryView::accessSetupChanged, sheets, &NativeEncryptionSheetPresenter::recheck);
        }
        // The local copies of cloud scripts: the key unlocked here opens its account's copies.
        QPointer<NativeEncryptionController> encryption = encryptionController();
        auto* copies = new NativeCloudCopiesModel(
            ScreenplayStores::defaultDirectory(),
            [encryption]() -> std::optional<CloudLibraryDecryptionKey> {
                if (!encryption || !encryption->status().is(NativeEncryptionController::Status::Kind::unlocked))
                    return std::nullopt;
                return encryption->unlockKey();
            },
            [keychain = m_assembly->keychain()](const QString& userId) -> std::optional<E2EEAccountKey> {
                auto loaded = NativeAccountKeyStore(keychain, NativeCloudCredentialStore::service()).load(userId);
                return loaded ? *loaded : std::nullopt;
            },
            std::make_shared<DocumentControllerOpening>(&documentController()), m_libraryWindow.get());
        // A copy of a script still in the cloud opens the script itself, through the coordinator.
        if (CloudSyncService* cloud = m_services.cloudSync)
            copies->setCloudScriptOpener([cloud](QString documentId) { return cloud->openCloudScript(documentId); });
        m_libraryWindow->view().setCloudCopies(new NativeCloudCopiesSection(*copies));
    }
    return *m_libraryWindow;
}

NativeSettingsView& QuirewellApp::settingsWindow()
{
    if (!m_settingsWindow) {
        NativeSettingsView::Objects objects;
        objects.autosavePreferences = &m_assembly->autosavePreferences();
        objects.access = m_services.account ? m_services.account->accessController() : nullptr;
        objects.encryption = encryptionController();
        objects.preferences = &m_assembly->autocorrectPreferences();
        objects.analyticsPreferences = &m_assembly->analyticsPreferences();
        objects.crashReportPreferences = &m_assembly->crashReportPreferences();
        objects.intelligencePreferences = &m_assembly->intelligencePreferences();
        objects.listenAndAnalysis = &m_assembly->listenAndAnalysis();
        objects.cloudPreferences = &m_assembly->cloudSyncPreferences();
        objects.defaults = &Defaults::standard();
        DiagnosticsService* diagnostics = m_services.diagnostics;
        objects.showDiagnostics = [diagnostics] {
            if (diagnostics)
                diagnostics->show();
        };
        objects.showLibrary = [this] { showLibrary(); };
        m_settingsWindow = std::make_unique<NativeSettingsView>(std::move(objects));
        // Settings has no menu bar of its own: Quit answers there all the same, with no other window shown.
        if (m_commands)
            m_settingsWindow->addAction(m_commands->action(QStringLiteral("quit")));
    }
    return *m_settingsWindow;
}

NativeEncryptionController* QuirewellApp::encryptionController() const
{
    return m_services.pairingNotices ? m_services.pairingNotices->encryptionController() : nullptr;
}

void QuirewellApp::start()
{
    libraryWindow().show();
}

void QuirewellApp::launch(const QuirewellOpenRequest& request)
{
    m_terminationGate->install();
    m_windowPlacement = std::make_unique<QuirewellWindowPlacement>();
    m_windowPlacement->install();
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(), &QuirewellAppDelegate::applicationWillTerminate);
    libraryWindow();
    m_delegate->applicationDidFinishLaunching();
    m_delegate->openURLs(request.urls);
    if (!launchSession().suppressesAutomaticLibrary())
        start();
}

void QuirewellApp::handle(const QuirewellOpenRequest& request)
{
    if (!request.urls.isEmpty()) {
        m_delegate->openURLs(request.urls);
        return;
    }
    // A minimized window is not on the screen: with nothing else there, the writer asking for the application
    // again would otherwise get nothing at all.
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool anyVisible = std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && !window->isMinimized() && window->windowType() != Qt::Popup
            && window->windowType() != Qt::ToolTip;
    });
    m_delegate->applicationShouldHandleReopen(anyVisible);
}

void QuirewellApp::showSettings()
{
    NativeSettingsView& window = settingsWindow();
    WindowPlacement::bringForward(window);
}

void QuirewellApp::showLibrary()
{
    QuirewellWindowActions::showLibrary([this] { return &libraryWindow(); }, &launchSession());
}

void QuirewellApp::showAbout()
{
    // What the desktop's own about box holds: the mark, the name, the version with its build, and a line
    // saying what the program is.
    const NativeAppInfo info = NativeAppInfo::main();
    QString version = info.version.value_or(QCoreApplication::applicationVersion()).trimmed();
    if (info.build)
        version += QStringLiteral(" (%1)").arg(*info.build);
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Quirewell"), QStringLiteral("Quirewell"),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("aboutBox"));
    QFont heading = box->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    heading.setWeight(QFont::DemiBold);
    if (auto* name = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        name->setFont(heading);
    box->setInformativeText((version.isEmpty() ? QString() : QStringLiteral("Version %1\n").arg(version))
                            + QStringLiteral("A screenwriting application."));
    const QSize mark(64, 64);
    if (const std::optional<QuirewellBrandImage>& image = QuirewellBrandAssets::launchMarkImage())
        box->setIconPixmap(image->pixmap(mark, box->palette().color(QPalette::WindowText), box->devicePixelRatioF()));
    // The box is only as wide as its text, narrower than its own title with the title bar's icon and
    // buttons beside it, and the desktop then cuts the title: keep room for the whole title.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int title =
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle());
        grid->addItem(new QSpacerItem(title + aboutTitleBarRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
