#include "app/QuirewellServices.h"

#include "app/NativeCrashReporting.h"
#include "app/QuirewellAnalytics.h"
#include "app/QuirewellCrashReports.h"
#include "app/QuirewellDiagnostics.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellListen.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/NativeLaunchSession.h"
#include "app/NativeMainThreadWatchdog.h"
#include "app/NativeUpdateController.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellLocalLibrary.h"
#include "app/QuirewellRecovery.h"
#include "app/QuirewellSealedCopies.h"
#include "app/QuirewellSharedWindows.h"
#include "app/QuirewellAnalysisTools.h"
#include "app/QuirewellWritingStats.h"
#include "service/NativeKeychain.h"


void checkForUpdatesAsked(UpdateService* updates, NativeAnalytics* analytics)
{
    if (!updates || !updates->canCheckForUpdates())
        return;
    if (analytics)
        analytics->capture(QStringLiteral("update_check_started"),
                           {{QStringLiteral("source"), NativeAnalyticsValue::member(QStringLiteral("app_menu"))}});
    updates->checkForUpdates();
}

QuirewellServices QuirewellServices::live()
{
    QuirewellServices services;
    services.launchSession = &NativeLaunchSession::shared();
    services.watchdog = &NativeMainThreadWatchdog::shared();
    NativeKeychain::setOperationWatch(&NativeMainThreadWatchdog::shared());
    services.crashReporting = &NativeCrashReporting::shared();
    // Our crash-report client, the usage analytics, the network status and the diagnostics window.
    QuirewellCrashReports::shared().install();
    services.analytics = &QuirewellAnalytics::shared();
    services.networkStatus = &QuirewellDiagnostics::shared();
    services.diagnostics = &QuirewellDiagnostics::shared();
    services.account = &QuirewellAccount::shared();
    services.documents = &QuirewellDocuments::shared();
    services.localLibrary = &QuirewellLocalLibrary::shared();
    services.recovery = &QuirewellRecovery::shared();
    // Recovery copies and versions of private cloud scripts are kept sealed with the account key.
    QuirewellSealedCopies::installShared();
    services.updates = &NativeUpdateController::shared();
    services.pairingNotices = &QuirewellEncryption::shared();
    services.cloudSync = &QuirewellCloudSync::shared();
    services.listen = &QuirewellListen::shared();
    QuirewellDiagnostics::shared().install([] { return QuirewellEncryption::shared().encryptionController(); },
                                           services.cloudSync);
    // Made before the library window, which shows its cloud half only when a cloud library exists.
    QuirewellCloudSync::shared().cloudLibrary();
    // The scripts shared with the writer, for the links handed to the application.
    services.sharedLibrary = &QuirewellSharedLibrary::shared();
    // Shared script windows, their views and the shared part of signing out.
    services.sharedSession = &QuirewellSharedWindows::shared();
    QuirewellSharedWindows::shared().install(services);
    // Writing stats and sprints, and the Analysis pane of every script window.
    services.writingStats = &QuirewellWritingStats::shared();
    QuirewellWritingStats::shared().installWindowTools();
    QuirewellAnalysisTools::install(services);
    return services;
}
