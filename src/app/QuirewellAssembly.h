#pragma once

#include "app/QuirewellAppEdges.h"
#include "app/QuirewellServices.h"
#include "recovery/ScreenplayStores.h"

#include <memory>
#include <optional>

class AutocorrectPreferences;
class AutosavePreferences;
class CloudDocumentLibrary;
class LibraryNotifications;
class ListenAndAnalysisSwitch;
class NativeAnalyticsPreferences;
class NativeAutoSaveCoordinating;
class NativeCloudCredentialStore;
class NativeCloudDocumentLineage;
class NativeCloudNotifications;
class NativeCloudSyncPreferences;
class NativeCrashReportingPreferences;
class NativeIdentityRequests;
class NativeIntelligencePreferences;
class NativeKeyDirectories;
class NativeKeychain;
class NativeLaunchSession;
class NativeListenAndAnalysisPreferences;
class NativeListenAudioCache;
class NativeListenPlannerSource;
class NativeLocalCopySealing;
class NativeSafetyCodeCache;
class NativeShareSheetRequests;
class NativeSharedSignOutNotice;
class NativeSupportLog;
class NativeUnrecordedInvites;
class NativeUpdateController;
class NativeWrapHoldLog;
class NativeWrapRunQueue;
class PeriodicAutosaveScheduler;
class QuirewellAccount;
class QuirewellAnalytics;
class QuirewellCloudSync;
class QuirewellDiagnostics;
class QuirewellDocuments;
class QuirewellEncryption;
class QuirewellListen;
class QuirewellLocalLibrary;
class QuirewellRecovery;
class QuirewellSharedLibrary;
class QuirewellSharedWindows;
class NativeSharedSignOutRun;
class QuirewellWritingStats;
class ScreenplayRecoveryCoordinator;
class ScreenplayWindowCommands;
class SpellChecker;
struct ScreenplayWindowServices;
class WritingStatsStore;

// The application's objects, owned in one place: the preferences and stores of the areas below the
// application first, then the application's services over them. Members are made in the order the
// application needs them and destroyed in reverse; each part is handed what it needs, so two assemblies
// (two tests in one process) share nothing. QuirewellApp owns one.
//
// The application's services are made by live() in the application's order of assembly; each accessor
// below makes its service, and what it is made over, if live() has not yet (the application's documents
// are needed before live() when the application is given services of its own). Subsystems not moved here
// yet are still reached through their process-wide instances.
class QuirewellAssembly {
public:
    // `edges`: what the application takes from outside the program (none: the system's).
    explicit QuirewellAssembly(QuirewellAppEdges edges = {});
    ~QuirewellAssembly();

    QuirewellAssembly(const QuirewellAssembly&) = delete;
    QuirewellAssembly& operator=(const QuirewellAssembly&) = delete;

    // The writer's consent to usage analytics, over the standard defaults; it reaches the capture point of
    // the application's analytics once live() has made the services.
    NativeAnalyticsPreferences& analyticsPreferences() { return *m_analyticsPreferences; }
    // Whether and how often open scripts save themselves, over the standard defaults and applied to the
    // periodic autosave; made on first use (the library or settings window), which applies the stored choice.
    AutosavePreferences& autosavePreferences();
    // The writer's switch for crash reports, over the standard defaults.
    NativeCrashReportingPreferences& crashReportPreferences() { return *m_crashReportPreferences; }
    // The writer's Listen and Analysis opt-in, over the standard defaults.
    NativeListenAndAnalysisPreferences& listenAndAnalysis() { return *m_listenAndAnalysis; }
    // The script windows' view of that opt-in.
    ListenAndAnalysisSwitch& listenAndAnalysisSwitch() { return *m_listenAndAnalysisSwitch; }

    // The writer's writing-insights switch, over the standard defaults: the editors' guesses, the navigator's
    // and the Analysis pane's insights follow it.
    NativeIntelligencePreferences& intelligencePreferences() { return *m_intelligence; }
    // The writer's autocorrect list and switch, over the standard defaults; every script window types with it.
    AutocorrectPreferences& autocorrectPreferences() { return *m_autocorrect; }
    // The writer's spell checker, made on the first call (its dictionary loads then, not at launch); every
    // script window's text and title page check with it, and its ignored words last as long as it.
    std::shared_ptr<SpellChecker> spellChecker();
    // The repeating timer that asks the open scripts to autosave, on the system clock.
    PeriodicAutosaveScheduler& autosaveScheduler() { return *m_autosaveScheduler; }
    // The recovery copies and versions of this launch, in the application folder: every script keeps its
    // copies there, the recovery service offers and drains them, the cloud sync keeps merged versions there.
    const ScreenplayStores& stores() const { return m_stores; }
    // The offer of interrupted work and "Restore Unsaved Changes…"; none until live() has made the services.
    ScreenplayRecoveryCoordinator* recoveryCoordinator() const { return m_recoveryCoordinator.get(); }

    // Whether new scripts start in the cloud with AutoSave, over the standard defaults.
    NativeCloudSyncPreferences& cloudSyncPreferences() { return *m_cloudSyncPreferences; }
    // The safety codes of pairs of writers, kept until sign-out.
    NativeSafetyCodeCache& safetyCodes() { return *m_safetyCodes; }
    // The one way to the signed-in writer's identity key pair.
    NativeIdentityRequests& identityRequests() { return *m_identityRequests; }
    // Listen's studio audio, kept in the data folder.
    NativeListenAudioCache& listenAudioCache() { return *m_listenAudioCache; }
    // The planner every script window's Listen model plans with, made off the main thread on the first plan.
    NativeListenPlannerSource& listenPlanner() { return *m_listenPlanner; }
    // The writing histories every document records into; made with the documents.
    WritingStatsStore& writingStatsStore();

    // The usage analytics, with the writer's consent above; held weakly by what may outlive the assembly (a
    // shared session still opening when it goes).
    QuirewellAnalytics& analytics();
    std::weak_ptr<QuirewellAnalytics> analyticsHeld();
    // The account service; its launch restore starts when it is made.
    QuirewellAccount& account();
    // The application's open scripts.
    QuirewellDocuments& documents();
    // The encryption controller over the account, and its approval panel.
    QuirewellEncryption& encryption();
    // The cloud sync coordinator with its production parts, and the cloud library.
    QuirewellCloudSync& cloudSync();
    // The cloud sync's cloud library when it has been made, without making it.
    CloudDocumentLibrary* madeCloudLibrary() const;
    // The shared-with-you library (made after the cloud library).
    QuirewellSharedLibrary& sharedLibrary();
    // The shared-with-you library when it has been made, without making it.
    QuirewellSharedLibrary* madeSharedLibrary() const { return m_sharedLibrary.get(); }
    // What the script windows ask about AutoSave: the cloud sync's coordinator once it is made, else one
    // that hides AutoSave.
    NativeAutoSaveCoordinating& autoSaveCoordinating();
    // The shared part of signing out, the shared windows' (`beginSignOut`): the one running, if any.
    const NativeSharedSignOutRun& sharedSignOut() const;

    // The launch state: whether the library window keeps away while scripts open by themselves.
    NativeLaunchSession& launchSession() { return *m_launchSession; }
    // The software updates; none until live() has made the services.
    NativeUpdateController* updates() const { return m_updates.get(); }
    // The menus' and the delegate's local library service; none until live() has made the services.
    QuirewellLocalLibrary* localLibraryService() const { return m_localLibrary.get(); }

    // The record of the newest failures of calls to the service, over the standard defaults: every service
    // client the assembly makes, the open documents and the shared editors record into it, the diagnostics
    // window reads it and the crash reports' before-send hook holds it (the crash client outlives the
    // assembly).
    NativeSupportLog& supportLog() { return *m_supportLog; }
    // The keyring access of this assembly, over the edges' keyring or the system's, with a cache of its own:
    // every part that keeps a secret holds it, and a pool task that reads it keeps it alive.
    const std::shared_ptr<NativeKeychain>& keychain() const { return m_keychain; }
    // The session token's store over it, which every service client of the application signs in with.
    NativeCloudCredentialStore& credentials() { return *m_credentials; }
    // The notices of the cloud library and the service that parts far apart follow: the lineage posts each
    // listing it installs there, and every script window made while the application runs follows it.
    NativeCloudNotifications& cloudNotifications() { return *m_cloudNotifications; }

    // The window-command centre the script windows answer and the menus, navigators and panels post to.
    ScreenplayWindowCommands& windowCommands() { return *m_windowCommands; }
    // What every script window is handed: the document controller's windows and the parts they make hold
    // it, and read it at each use; live() and the application fill it in, each taking its own pieces out
    // again before what they point to goes.
    ScreenplayWindowServices& windowServices() { return *m_windowServices; }
    const std::shared_ptr<ScreenplayWindowServices>& sharedWindowServices() const { return m_windowServices; }
    // What the library window follows: rescans of the local list and the cloud list, and asks for the
    // sign-in sheet (from the cloud column and the shared script windows).
    LibraryNotifications& libraryNotifications() { return *m_libraryNotifications; }
    // Invites sent that a script's membership record could not take yet, for every shared session and
    // account of the run (a session or sign-out that outlives the assembly holds it too); the shared
    // sign-out forgets the signed-out writer's.
    NativeUnrecordedInvites& unrecordedInvites() { return *m_unrecordedInvites; }
    // The asks for a newly shared script's share sheet: the first share and the shared-with-you library's
    // notices ask, the script windows' share buttons answer.
    NativeShareSheetRequests& shareSheetRequests() { return *m_shareSheetRequests; }
    // The held key wraps reported to the support log, each once for the run, and the queue that keeps one
    // user's key-wrap runs from overlapping; both shared by the shared sessions and the shared library.
    NativeWrapHoldLog& wrapHoldLog() { return *m_wrapHoldLog; }
    const std::shared_ptr<NativeWrapRunQueue>& wrapRuns() const { return m_wrapRuns; }
    // The signed-in writers' key directories, one per writer for the shared library and every shared
    // session; the shared sign-out forgets the signed-out writer's.
    NativeKeyDirectories& keyDirectories() { return *m_keyDirectories; }

    // The application's services, made on the first call in the order the application's launch needs
    // them (the same services on every call).
    const QuirewellServices& live();

private:
    const QuirewellAppEdges m_edges;

    // The areas' notices and logs
    // Made first and destroyed last: parts deep in the areas below post to them and hold them.
    std::shared_ptr<NativeSupportLog> m_supportLog;
    std::shared_ptr<NativeKeychain> m_keychain;
    std::shared_ptr<NativeCloudCredentialStore> m_credentials;
    std::unique_ptr<NativeCloudNotifications> m_cloudNotifications;
    std::unique_ptr<ScreenplayWindowCommands> m_windowCommands;
    std::shared_ptr<ScreenplayWindowServices> m_windowServices;
    std::unique_ptr<LibraryNotifications> m_libraryNotifications;
    std::shared_ptr<NativeUnrecordedInvites> m_unrecordedInvites;
    std::unique_ptr<NativeShareSheetRequests> m_shareSheetRequests;
    std::shared_ptr<NativeWrapHoldLog> m_wrapHoldLog;
    std::shared_ptr<NativeWrapRunQueue> m_wrapRuns;
    std::unique_ptr<NativeKeyDirectories> m_keyDirectories;

    // The lower areas' shared objects, in construction order; those made by live() are made at their place
    // in the application's order of assembly. Every part below may hold them, so they go last.
    std::unique_ptr<NativeIntelligencePreferences> m_intelligence;
    std::unique_ptr<AutocorrectPreferences> m_autocorrect;
    std::shared_ptr<SpellChecker> m_spellChecker;
    std::unique_ptr<PeriodicAutosaveScheduler> m_autosaveScheduler;
    ScreenplayStores m_stores;
    std::unique_ptr<ScreenplayRecoveryCoordinator> m_recoveryCoordinator;
    std::shared_ptr<NativeLocalCopySealing> m_copySealing;
    std::unique_ptr<NativeSharedSignOutNotice> m_sharedSignOutNotice;
    std::unique_ptr<NativeCloudSyncPreferences> m_cloudSyncPreferences;
    std::unique_ptr<NativeSafetyCodeCache> m_safetyCodes;
    std::unique_ptr<NativeIdentityRequests> m_identityRequests;
    std::unique_ptr<NativeListenAudioCache> m_listenAudioCache;
    std::unique_ptr<NativeListenPlannerSource> m_listenPlanner;
    std::unique_ptr<WritingStatsStore> m_writingStatsStore;
    std::shared_ptr<NativeCloudDocumentLineage> m_lineage;
    std::unique_ptr<NativeAutoSaveCoordinating> m_signedOutAutoSave;

    // The lower areas' objects, in construction order.
    std::unique_ptr<NativeAnalyticsPreferences> m_analyticsPreferences;
    std::unique_ptr<NativeCrashReportingPreferences> m_crashReportPreferences;
    std::unique_ptr<AutosavePreferences> m_autosavePreferences;
    std::unique_ptr<NativeListenAndAnalysisPreferences> m_listenAndAnalysis;
    std::unique_ptr<ListenAndAnalysisSwitch> m_listenAndAnalysisSwitch;

    // The application's services over them, made by live() (the launch state with the assembly: the
    // application follows it with services of its own too; the shared windows' side with the assembly too,
    // since the cloud sync's sessions hand its hooks to their windows, and installed by live()).
    std::unique_ptr<NativeLaunchSession> m_launchSession;
    std::shared_ptr<QuirewellAnalytics> m_analytics;
    std::unique_ptr<QuirewellAccount> m_account;
    std::unique_ptr<QuirewellDocuments> m_documents;
    std::unique_ptr<QuirewellLocalLibrary> m_localLibrary;
    std::unique_ptr<QuirewellRecovery> m_recovery;
    std::unique_ptr<NativeUpdateController> m_updates;
    std::unique_ptr<QuirewellEncryption> m_encryption;
    std::unique_ptr<QuirewellCloudSync> m_cloudSync;
    std::unique_ptr<QuirewellListen> m_listen;
    std::unique_ptr<QuirewellDiagnostics> m_diagnostics;
    std::unique_ptr<QuirewellSharedLibrary> m_sharedLibrary;
    std::unique_ptr<QuirewellSharedWindows> m_sharedWindows;
    std::unique_ptr<QuirewellWritingStats> m_writingStats;
    std::optional<QuirewellServices> m_live;
};
