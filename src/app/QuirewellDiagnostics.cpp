/*
 * Builds the diagnostics window's presenter from three things: a callback that gathers a report, a
 * callback that makes the upload client, and the credentials. With an encryption controller the
 * report comes from the live objects; without one it is put together from the few sources that
 * need none. Both paths share the one lazily made network status.
 */
#include "app/QuirewellDiagnostics.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeEncryptionController.h"
#include "settings/diagnostics/NativeDiagnosticsPresenter.h"
#include "settings/diagnostics/NativeNetworkStatus.h"

QuirewellDiagnostics::QuirewellDiagnostics(std::function<NativeEncryptionController*()> encryption,
                                           CloudSyncService* cloud, NativeSupportLog& supportLog,
                                           NativeCloudNotifications* notifications,
                                           std::shared_ptr<NativeCloudCredentialStoring> credentials,
                                           std::function<CloudDocumentLibrary*()> library)
{
    // A pointer, because capturing the reference by value in the callbacks would copy the log
    // itself.
    NativeSupportLog* const log = &supportLog;
    m_presenter = std::make_unique<NativeDiagnosticsPresenter>(
        [this, encryption = std::move(encryption), cloud, log, library = std::move(library)] {
            // Read on every report, so `cloud` must stay valid as long as the presenter can ask.
            const qint64 depth = cloud ? cloud->queueDepth() : 0;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            if (NativeEncryptionController* held = encryption ? encryption() : nullptr)
                return NativeDiagnostics::current(*held, library ? library() : nullptr, *log, networkStatus(), depth,
                                                  now);
            // Without a controller the report still carries the version, system, connection, log
            // entries and queue depth.
            NativeDiagnostics::Sources sources;
            sources.appInfo = NativeAppInfo::main();
            sources.os = NativeDiagnostics::runningOsVersion();
            sources.online = networkStatus().online();
            sources.entries = log->entries();
            sources.queueDepth = depth;
            return NativeDiagnostics::report(sources, now);
        },
        [log, notifications] {
            return NativeCloudAPIClient({log, notifications});
        },
        std::move(credentials));
}

// Defined here, where the types the header only forward-declares are complete.
QuirewellDiagnostics::~QuirewellDiagnostics() = default;

NativeNetworkStatus& QuirewellDiagnostics::networkStatus()
{
    if (!m_networkStatus)
        m_networkStatus = std::make_unique<NativeNetworkStatus>(true);
    return *m_networkStatus;
}

void QuirewellDiagnostics::show()
{
    m_presenter->show();
}

void QuirewellDiagnostics::startMonitor()
{
    // Called for its side effect: the first call makes the status, later ones change nothing.
    networkStatus();
}
