#include "app/QuirewellAssembly.h"

#include "app/NativeCrashReporting.h"
#include "app/NativeLaunchSession.h"
#include "app/NativeMainThreadWatchdog.h"
#include "app/NativeUpdateController.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellAnalysisTools.h"
#include "app/QuirewellAnalytics.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellCrashReports.h"
#include "app/QuirewellDiagnostics.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellListen.h"
#include "app/QuirewellLocalLibrary.h"
#include "app/QuirewellRecovery.h"
#include "app/QuirewellSealedCopies.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellSharedWindows.h"
#include "app/QuirewellWritingStats.h"
#include "editor/AutocorrectPreferences.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "library/LibraryNotifications.h"
#include "listen/ListenWindowTools.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"
#include "platform/Defaults.h"
#include "platform/NativeSystemClock.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayStores.h"
#include "service/NativeKeychain.h"
#include "shared_window/NativeSharedSignOutNotice.h"
#include "window/DocumentWindowTools.h"
#include "window/ScreenplayWindowCommands.h"

QuirewellAssembly::QuirewellAssembly()
    : m_windowCommands(std::make_unique<ScreenplayWindowCommands>())
    , m_libraryNotifications(std::make_unique<LibraryNotifications>())
    , m_intelligence(std::make_unique<NativeIntelligencePreferences>(Defaults::standard()))
    , m_autocorrect(std::make_unique<AutocorrectPreferences>(Defaults::standard()))
    , m_autosaveScheduler(std::make_unique<PeriodicAutosaveScheduler>(std::make_shared<NativeSystemClock>()))
    , m_analyticsPreferences(
          std::make_unique<NativeAnalyticsPreferences>(Defaults::standard(),
                                                       [this](bool consent) {
                                                           if (m_analytics)
                                                               m_analytics->capturePoint().setConsent(consent);
                                                       }))
    , m_crashReportPreferences(std::make_unique<NativeCrashReportingPreferences>(Defaults::standard()))
    , m_listenAndAnalysis(std::make_unique<NativeListenAndAnalysisPreferences>(Defaults::standard()))
    , m_listenAndAnalysisSwitch(ListenWindowTools::windowSwitch(*m_listenAndAnalysis))
    , m_launchSession(std::make_unique<NativeLaunchSession>())
{}

QuirewellAssembly::~QuirewellAssembly()
{
    // The script windows' tools made over this assembly's objects go with it.
    if (m_live)
        QuirewellAnalysisTools::uninstall();
}

AutosavePreferences& QuirewellAssembly::autosavePreferences()
{
    if (!m_autosavePreferences)
        m_autosavePreferences =
            std::make_unique<AutosavePreferences>(Defaults::standard(), true, m_autosaveScheduler.get());
    return *m_autosavePreferences;
}

const QuirewellServices& QuirewellAssembly::live()
{
    if (m_live)
        return *m_live;
    QuirewellServices services;
    services.launchSession = m_launchSession.get();
    services.watchdog = &NativeMainThreadWatchdog::shared();
    NativeKeychain::setOperationWatch(&NativeMainThreadWatchdog::shared());
    services.crashReporting = &NativeCrashReporting::shared();
    // Our crash-report client and the usage analytics (the network status and the diagnostics window
    // follow once the cloud sync they report on is made).
    QuirewellCrashReports::shared().install(*m_crashReportPreferences);
    m_analytics = &QuirewellAnalytics::shared();
    m_analytics->setPreferences(m_analyticsPreferences.get());
    services.analytics = m_analytics;
    services.account = &QuirewellAccount::shared();
    services.documents = &QuirewellDocuments::shared();
    m_localLibrary = std::make_unique<QuirewellLocalLibrary>();
    services.localLibrary = m_localLibrary.get();
    m_recoveryCoordinator = std::make_unique<ScreenplayRecoveryCoordinator>(
        ScreenplayRecoveryCoordinator::Services{ScreenplayStores::shared(), {}, {}, {}});
    m_recovery = std::make_unique<QuirewellRecovery>(
        QuirewellRecovery::application(*m_recoveryCoordinator, *m_autosaveScheduler, *m_launchSession));
    services.recovery = m_recovery.get();
    // Recovery copies and versions of private cloud scripts are kept sealed with the account key.
    m_copySealing = QuirewellSealedCopies::installShared(*m_recoveryCoordinator);
    m_updates = NativeUpdateController::application(m_analytics);
    services.updates = m_updates.get();
    services.pairingNotices = &QuirewellEncryption::shared();
    services.cloudSync = &QuirewellCloudSync::shared();
    m_listen = std::make_unique<QuirewellListen>(*m_listenAndAnalysis);
    services.listen = m_listen.get();
    m_diagnostics = std::make_unique<QuirewellDiagnostics>(
        [] { return QuirewellEncryption::shared().encryptionController(); }, services.cloudSync);
    services.networkStatus = m_diagnostics.get();
    services.diagnostics = m_diagnostics.get();
    // Made before the library window, which shows its cloud half only when a cloud library exists.
    QuirewellCloudSync::shared().cloudLibrary();
    // The scripts shared with the writer, for the links handed to the application.
    services.sharedLibrary = &QuirewellSharedLibrary::shared();
    // Shared script windows, their views and the shared part of signing out.
    m_sharedWindows = std::make_unique<QuirewellSharedWindows>();
    services.sharedSession = m_sharedWindows.get();
    m_sharedSignOutNotice = std::make_unique<NativeSharedSignOutNotice>();
    m_sharedWindows->install(
        services,
        {.signedOutNotice = m_sharedSignOutNotice.get(), .libraryNotifications = m_libraryNotifications.get()});
    // Writing stats and sprints, and the Analysis pane of every script window.
    m_writingStats = std::make_unique<QuirewellWritingStats>();
    services.writingStats = m_writingStats.get();
    m_writingStats->installWindowTools();
    QuirewellAnalysisTools::install(services, *m_listenAndAnalysis, *m_intelligence);
    m_live = services;
    return *m_live;
}
