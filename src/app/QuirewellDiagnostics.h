#pragma once

#include "app/QuirewellServices.h"

#include <functional>
#include <memory>

class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeDiagnosticsPresenter;
class NativeNetworkStatus;
class NativeSupportLog;

// The Send Diagnostics window over the application's sources (the encryption controller, the cloud
// library and its coordinator, the support log, the network status), and the network status's start.
class QuirewellDiagnostics final : public DiagnosticsService, public NetworkStatusService {
public:
    // The report reads the application's objects, each looked up when the window is shown: `encryption`,
    // `cloud` and its cloud library `library` (each may be null), and the support log, which outlives it and
    // which its upload's client keeps its failures in; the client posts to `notifications` (optional) and
    // signs in with the session token of `credentials`.
    QuirewellDiagnostics(std::function<NativeEncryptionController*()> encryption, CloudSyncService* cloud,
                         NativeSupportLog& supportLog, NativeCloudNotifications* notifications,
                         std::shared_ptr<NativeCloudCredentialStoring> credentials,
                         std::function<CloudDocumentLibrary*()> library = {});
    ~QuirewellDiagnostics() override;

    void show() override;
    void startMonitor() override;

    // The window's presenter.
    NativeDiagnosticsPresenter& presenter() { return *m_presenter; }

private:
    // Made on first use (the monitor's start or the first report), which starts watching.
    NativeNetworkStatus& networkStatus();

    std::unique_ptr<NativeNetworkStatus> m_networkStatus;
    std::unique_ptr<NativeDiagnosticsPresenter> m_presenter;
};
