#include "app/QuirewellDiagnostics.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeEncryptionController.h"
#include "settings/diagnostics/NativeDiagnosticsPresenter.h"
#include "settings/diagnostics/NativeNetworkStatus.h"


QuirewellDiagnostics& QuirewellDiagnostics::shared()
{
    static auto* const instance = new QuirewellDiagnostics;
    return *instance;
}

void QuirewellDiagnostics::install(std::function<NativeEncryptionController*()> encryption, CloudSyncService* cloud)
{
    NativeDiagnosticsPresenter::shared().configure(
        [encryption = std::move(encryption), cloud] {
            const qint64 depth = cloud ? cloud->queueDepth() : 0;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            if (NativeEncryptionController* held = encryption ? encryption() : nullptr)
                return NativeDiagnostics::current(*held, CloudDocumentLibrary::latest(), NativeSupportLog::shared(),
                                                  NativeNetworkStatus::shared(), depth, now);
            NativeDiagnostics::Sources sources;
            sources.appInfo = NativeAppInfo::main();
            sources.os = NativeDiagnostics::runningOsVersion();
            sources.online = NativeNetworkStatus::shared().online();
            sources.entries = NativeSupportLog::shared().entries();
            sources.queueDepth = depth;
            return NativeDiagnostics::report(sources, now);
        },
        [] { return NativeCloudAPIClient(); }, std::make_shared<NativeCloudCredentialStore>());
}

void QuirewellDiagnostics::show()
{
    NativeDiagnosticsPresenter::shared().show();
}

void QuirewellDiagnostics::startMonitor()
{
    NativeNetworkStatus::shared();
}
