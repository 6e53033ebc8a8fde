/*
 * Makes the application's long-lived objects, hands each the others it works with, and collects
 * them into one QuirewellServices for the rest of the program. The constructor makes the parts
 * that need little else; the larger services are made on first use by accessors, which reach their
 * dependencies through other accessors, so asking for one brings up what it stands on. live() runs
 * that chain to its end in a fixed order, adds the objects made only there, and keeps the result
 * for later calls. The services are handed on largely as plain pointers, so the assembly has to
 * outlive whatever uses them. Nothing here takes a lock: the checks for an object already made
 * count on calls coming from one thread at a time.
 */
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
#include "cloud/sharing/NativeShareSheetRequests.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "document/NativeCloudSyncPreferences.h"
#include "editor/AutocorrectPreferences.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "library/LibraryNotifications.h"
#include "listen/ListenWindowTools.h"
#include "listen/cache/NativeListenAudioCache.h"
#include "listen/planner/NativeListenPlannerSource.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"
#include "platform/Defaults.h"
#include "platform/SecurityKeychain.h"
#include "platform/NativeSystemClock.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayStores.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "service/encryption/NativeCloudDocumentLineage.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeKeyDirectories.h"
#include "shared_keys/NativeSafetyCodeCache.h"
#include "shared_keys/NativeWrapHoldLog.h"
#include "shared_keys/NativeWrapRunQueue.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_window/NativeSharedSignOutNotice.h"
#include "shared_window/NativeSharedSignOutRun.h"
#include "stats/WritingStatsStore.h"
#include "textservices/SpellChecker.h"
#include "window/DocumentWindowTools.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/ScreenplayWindowServices.h"

// Members are initialised in the order the class declares them, whatever the order of this list,
// so the declarations must keep what is read here ahead of its readers: the edges before the
// keychain, the keychain before the credential store, the support log before the wrap hold log,
// the notifications before the lineage, and the listen and analysis preferences before their
// switch. None of the accessors runs from here, so account, documents, encryption and cloud sync
// are still unmade when the constructor returns.
QuirewellAssembly::QuirewellAssembly(QuirewellAppEdges edges)
    : m_edges(std::move(edges))
    , m_supportLog(std::make_shared<NativeSupportLog>(&Defaults::standard()))
    , m_keychain(NativeKeychain::make(m_edges.keyring ? m_edges.keyring : std::make_shared<SecurityKeychain>(),
                                      &NativeMainThreadWatchdog::shared()))
    , m_credentials(std::make_shared<NativeCloudCredentialStore>(m_keychain))
    , m_cloudNotifications(std::make_unique<NativeCloudNotifications>())
    , m_windowCommands(std::make_unique<ScreenplayWindowCommands>())
    , m_windowServices(std::make_shared<ScreenplayWindowServices>())
    , m_libraryNotifications(std::make_unique<LibraryNotifications>())
    , m_unrecordedInvites(std::make_shared<NativeUnrecordedInvites>())
    , m_shareSheetRequests(std::make_unique<NativeShareSheetRequests>())
    , m_wrapHoldLog(std::make_shared<NativeWrapHoldLog>(*m_supportLog))
    , m_wrapRuns(std::make_shared<NativeWrapRunQueue>())
    , m_keyDirectories(std::make_unique<NativeKeyDirectories>())
    , m_intelligence(std::make_unique<NativeIntelligencePreferences>(Defaults::standard()))
    , m_autocorrect(std::make_unique<AutocorrectPreferences>(Defaults::standard()))
    , m_autosaveScheduler(std::make_unique<PeriodicAutosaveScheduler>(std::make_shared<NativeSystemClock>()))
    , m_stores(ScreenplayStores::application())
    , m_cloudSyncPreferences(std::make_unique<NativeCloudSyncPreferences>(Defaults::standard()))
    , m_safetyCodes(std::make_unique<NativeSafetyCodeCache>())
    , m_identityRequests(std::make_unique<NativeIdentityRequests>())
    , m_listenAudioCache(std::make_unique<NativeListenAudioCache>(NativeListenAudioCache::applicationDirectory()))
    , m_listenPlanner(std::make_unique<NativeListenPlannerSource>())
    , m_lineage(std::make_shared<NativeCloudDocumentLineage>(m_cloudNotifications.get()))
    , m_signedOutAutoSave(NativeAutoSaveCoordinating::signedOut())
    , m_analyticsPreferences(
          std::make_unique<NativeAnalyticsPreferences>(Defaults::standard(),
                                                       [this](bool consent) {
                                                           // These preferences exist from construction on, but
                                                           // the analytics only once analytics() has run; a
                                                           // consent change before that finds a null pointer
                                                           // and has no capture point to tell. The callback
                                                           // holds `this`, so the assembly must stay at its
                                                           // address for as long as the preferences live.
                                                           if (m_analytics)
                                                               m_analytics->capturePoint().setConsent(consent);
                                                       }))
    , m_crashReportPreferences(std::make_unique<NativeCrashReportingPreferences>(Defaults::standard()))
    , m_listenAndAnalysis(std::make_unique<NativeListenAndAnalysisPreferences>(Defaults::standard()))
    , m_listenAndAnalysisSwitch(ListenWindowTools::windowSwitch(*m_listenAndAnalysis))
    , m_launchSession(std::make_unique<NativeLaunchSession>())
    // Before the cloud sync, whose shared sessions' windows are given its hooks; live() installs it.
    , m_sharedWindows(std::make_unique<QuirewellSharedWindows>())
{}

// This body runs while every member still exists, which is why the parting calls are made here and
// not left to the members' own destructors. The null checks matter because an assembly may go
// without cloudSync() or live() ever having been called.
QuirewellAssembly::~QuirewellAssembly()
{
    // The shared sessions, and whatever of them is still in flight, touch none of the objects below once
    // the application goes.
    if (m_cloudSync)
        m_cloudSync->leaveSharedSessions();
    // The cloud library's listings resume the shared library no more once it goes.
    if (m_cloudSync)
        m_cloudSync->setSharedLibrary(nullptr);
    // The script windows' tools made over this assembly's objects go with it.
    if (m_live)
        QuirewellAnalysisTools::uninstall(*m_windowServices);
}

// The preferences get a plain pointer to the assembly's one scheduler, the same one live() gives
// to recovery, so both act on a single timer source.
AutosavePreferences& QuirewellAssembly::autosavePreferences()
{
    if (!m_autosavePreferences)
        m_autosavePreferences =
            std::make_unique<AutosavePreferences>(Defaults::standard(), true, m_autosaveScheduler.get());
    return *m_autosavePreferences;
}

// The caller gets a share in the checker and may keep it longer than the assembly.
std::shared_ptr<SpellChecker> QuirewellAssembly::spellChecker()
{
    // Only a checker that was really made is remembered: if forWriter() gave null, the next call
    // would ask again.
    if (!m_spellChecker)
        m_spellChecker = SpellChecker::forWriter();
    return m_spellChecker;
}

// One store serves both the documents, which record into it, and the writing stats object made in
// live(); a second instance would split the two.
WritingStatsStore& QuirewellAssembly::writingStatsStore()
{
    // The store waits for its queue and reads its one stored value.
    if (!m_writingStatsStore)
        m_writingStatsStore = WritingStatsStore::application();
    return *m_writingStatsStore;
}

// For holders that may outlast the analytics: they get a weak pointer and must lock it before each
// use, where analytics() gives a plain reference.
std::weak_ptr<QuirewellAnalytics> QuirewellAssembly::analyticsHeld()
{
    // Called for its effect, not its result. Without it a first call would copy an empty pointer,
    // and that weak pointer would stay expired even after the analytics were made.
    analytics();
    return m_analytics;
}

QuirewellAnalytics& QuirewellAssembly::analytics()
{
    if (!m_analytics) {
        m_analytics = std::make_shared<QuirewellAnalytics>();
        // Set before the reference leaves this method, so no caller sees analytics without
        // preferences. The consent callback in the constructor is the other direction of the same
        // link.
        m_analytics->setPreferences(m_analyticsPreferences.get());
    }
    return *m_analytics;
}

// Stands low in the chain: of the other accessors it calls only analytics(), so encryption(),
// cloudSync() and sharedLibrary() can all call it without a circle.
QuirewellAccount& QuirewellAssembly::account()
{
    if (!m_account) {
        QuirewellAccount::Options options;
        options.analytics = &analytics();
        options.safetyCodes = m_safetyCodes.get();
        options.listenAudio = m_listenAudioCache.get();
        options.supportLog = m_supportLog.get();
        options.notifications = m_cloudNotifications.get();
        // The same keychain the credential store was made over, so an injected keyring reaches
        // both.
        options.keychain = m_keychain;
        m_account = std::make_unique<QuirewellAccount>(std::move(options));
    }
    return *m_account;
}

// Makes the stats store and the analytics first if need be. The window services passed along are
// shared and not yet complete: live() installs the writing stats and analysis tools into that same
// object later.
QuirewellDocuments& QuirewellAssembly::documents()
{
    if (!m_documents)
        m_documents = std::make_unique<QuirewellDocuments>(
            QuirewellDocuments::Recorders{m_stores, &writingStatsStore(), &analytics(), m_supportLog, m_lineage},
            m_windowServices);
    return *m_documents;
}

// The order in which the two accessor calls among these arguments run is not fixed by the
// language. It makes no difference, since account() itself asks for the analytics and each
// accessor makes its object once.
QuirewellEncryption& QuirewellAssembly::encryption()
{
    if (!m_encryption)
        m_encryption =
            std::make_unique<QuirewellEncryption>(account(), &analytics(), m_identityRequests.get(), m_supportLog.get(),
                                                  m_cloudNotifications.get(), m_keychain);
    return *m_encryption;
}

// The braces evaluate the parts from left to right. On a fresh assembly the first call therefore
// makes the stats store, the analytics, the documents, the account and the encryption, in that
// order, and the cloud sync last. None of those may call back into cloudSync(), because
// m_cloudSync is still null until the end.
QuirewellCloudSync& QuirewellAssembly::cloudSync()
{
    if (!m_cloudSync)
        m_cloudSync = std::make_unique<QuirewellCloudSync>(QuirewellCloudSync::Parts{documents(),
                                                                                     &account(),
                                                                                     &encryption(),
                                                                                     m_cloudSyncPreferences.get(),
                                                                                     analyticsHeld(),
                                                                                     m_identityRequests.get(),
                                                                                     m_listenAudioCache.get(),
                                                                                     m_unrecordedInvites,
                                                                                     m_shareSheetRequests.get(),
                                                                                     m_wrapHoldLog,
                                                                                     m_wrapRuns,
                                                                                     m_supportLog.get(),
                                                                                     m_cloudNotifications.get(),
                                                                                     m_keyDirectories.get(),
                                                                                     m_lineage,
                                                                                     m_stores.versions,
                                                                                     m_edges.cloudClock,
                                                                                     m_sharedWindows->windowHooks(),
                                                                                     m_sharedWindows->signOut(),
                                                                                     m_credentials});
    return *m_cloudSync;
}

QuirewellSharedLibrary& QuirewellAssembly::sharedLibrary()
{
    if (!m_sharedLibrary) {
        m_sharedLibrary = std::make_unique<QuirewellSharedLibrary>(
            QuirewellSharedLibrary::Parts{cloudSync(), encryption(), account(), &analytics(), m_identityRequests.get(),
                                          m_shareSheetRequests.get(), m_wrapHoldLog, m_wrapRuns, m_supportLog.get(),
                                          m_keyDirectories.get(), m_cloudNotifications.get(), m_credentials});
        // m_cloudSync can be used directly here because cloudSync() was called for the parts just
        // above. The two now refer to each other, and the destructor breaks this direction of the
        // link before either is destroyed.
        m_cloudSync->setSharedLibrary(m_sharedLibrary.get());
    }
    return *m_sharedLibrary;
}

// Only looks and never makes anything: the answer is null while no cloud sync exists, or while the
// cloud sync reports no library.
CloudDocumentLibrary* QuirewellAssembly::madeCloudLibrary() const
{
    return m_cloudSync ? m_cloudSync->madeCloudLibrary() : nullptr;
}

// Needs no check for a first use, since the shared windows object is made in the constructor.
const NativeSharedSignOutRun& QuirewellAssembly::sharedSignOut() const
{
    return *m_sharedWindows->signOut();
}

// Chosen afresh at each call. Before the cloud sync exists, and while it has no coordinator yet,
// callers get the signed-out one; once madeCoordinator() gives one, the next call returns that. A
// reference kept from an early call would go on naming the signed-out coordinator.
NativeAutoSaveCoordinating& QuirewellAssembly::autoSaveCoordinating()
{
    if (m_cloudSync) {
        if (NativeAutoSaveCoordinating* coordinator = m_cloudSync->madeCoordinator())
            return *coordinator;
    }
    return *m_signedOutAutoSave;
}

// Builds everything on the first call and returns the same object on later ones. The order of the
// steps carries meaning: several of them read members directly, not through an accessor, and rely
// on an earlier step having made them.
const QuirewellServices& QuirewellAssembly::live()
{
    // m_live is filled only at the very end, so nothing called during the building may ask for
    // live(): it would find this empty and start the building again.
    if (m_live)
        return *m_live;
    QuirewellServices services;
    services.launchSession = m_launchSession.get();
    services.watchdog = &NativeMainThreadWatchdog::shared();
    services.crashReporting = &NativeCrashReporting::shared();
    // Our crash-report client and the usage analytics (the network status and the diagnostics window
    // follow once the cloud sync they report on is made).
    QuirewellCrashReports::shared().install(*m_crashReportPreferences, m_supportLog);
    services.analytics = &analytics();
    services.account = &account();
    services.documents = &documents();
    m_localLibrary = std::make_unique<QuirewellLocalLibrary>();
    services.localLibrary = m_localLibrary.get();
    m_recoveryCoordinator =
        std::make_unique<ScreenplayRecoveryCoordinator>(ScreenplayRecoveryCoordinator::Services{m_stores, {}, {}, {}});
    // Takes the recovery coordinator by dereferencing it, so that must be made first. The
    // documents and the account already exist from the steps above.
    m_recovery = std::make_unique<QuirewellRecovery>(QuirewellRecovery::application(
        m_stores, documents(), account(), *m_recoveryCoordinator, *m_autosaveScheduler, *m_launchSession));
    services.recovery = m_recovery.get();
    // Recovery copies and versions of private cloud scripts are kept sealed with the account key.
    m_copySealing =
        QuirewellSealedCopies::install(m_stores, encryption().controller(), m_recoveryCoordinator.get(), &documents());
    // Reads the member directly; it is set because analytics() ran earlier in this method.
    m_updates = NativeUpdateController::application(m_analytics.get(), m_edges.updates);
    services.updates = m_updates.get();
    // The encryption object fills this role itself; there is no separate presenter to own.
    services.pairingNotices = &encryption();
    services.cloudSync = &cloudSync();
    m_listen = std::make_unique<QuirewellListen>(
        *m_listenAndAnalysis, NativeCloudAPIClient::Reports{m_supportLog.get(), m_cloudNotifications.get()});
    services.listen = m_listen.get();
    // The callbacks copy the encryption and cloud sync pointers as they are now, so both must be
    // made before this step; a null copied here would stay null. What they ask for is looked up at
    // each call, so a cloud library made after this step is still found.
    m_diagnostics = std::make_unique<QuirewellDiagnostics>(
        [encryption = m_encryption.get()] { return encryption->encryptionController(); }, services.cloudSync,
        *m_supportLog, m_cloudNotifications.get(), m_credentials,
        [cloud = m_cloudSync.get()] { return cloud->madeCloudLibrary(); });
    // One object serves both as the network status and as the diagnostics, so the two entries must
    // be changed together.
    services.networkStatus = m_diagnostics.get();
    services.diagnostics = m_diagnostics.get();
    // Made before the library window, which shows its cloud half only when a cloud library exists.
    m_cloudSync->cloudLibrary();
    // The scripts shared with the writer, for the links handed to the application.
    services.sharedLibrary = &sharedLibrary();
    // Shared script windows' hooks, their views and the shared part of signing out.
    services.sharedSession = m_sharedWindows.get();
    m_sharedSignOutNotice = std::make_unique<NativeSharedSignOutNotice>();
    // Dereferences the cloud sync, account and encryption members, and hands over the shared
    // library's pointer, so it has to come after all four are made. The writing stats entry of
    // `services` is filled in only after this call.
    m_sharedWindows->install(services,
                             {.signedOutNotice = m_sharedSignOutNotice.get(),
                              .libraryNotifications = m_libraryNotifications.get(),
                              .unrecordedInvites = m_unrecordedInvites,
                              .coordinator = &m_cloudSync->coordinator(),
                              .access = &m_account->controller(),
                              .encryption = &m_encryption->controller(),
                              .sharedLibrary = m_sharedLibrary.get(),
                              .safetyCodes = m_safetyCodes.get(),
                              .shareSheets = m_shareSheetRequests.get(),
                              .supportLog = m_supportLog.get(),
                              .notifications = m_cloudNotifications.get(),
                              .keyDirectories = m_keyDirectories.get(),
                              .credentials = m_credentials,
                              .windowServices = m_windowServices});
    // Writing stats and sprints, and the Analysis pane of every script window.
    m_writingStats = std::make_unique<QuirewellWritingStats>(writingStatsStore());
    services.writingStats = m_writingStats.get();
    m_writingStats->installWindowTools(*m_windowServices);
    // Comes after the writing stats entry is set, so the tools are given services that include it.
    // The destructor undoes this step.
    QuirewellAnalysisTools::install(*m_windowServices, services, *m_listenAndAnalysis, *m_intelligence,
                                    m_supportLog.get(), m_cloudNotifications.get(), *m_credentials);
    // Setting this also tells the destructor that the analysis tools were installed and have to be
    // taken out again, so it belongs after the install.
    m_live = services;
    return *m_live;
}
