#pragma once

#include "app/QuirewellServices.h"

#include <functional>

// The Send Diagnostics window over the application's sources (the encryption controller, the cloud
// library and its coordinator, the support log, the network status), and the network status's start.
class QuirewellDiagnostics final : public DiagnosticsService, public NetworkStatusService {
public:
    static QuirewellDiagnostics& shared();

    // Points the presenter at the application's objects, each looked up when the window is shown;
    // `cloud` may be null.
    void install(std::function<NativeEncryptionController*()> encryption, CloudSyncService* cloud);

    void show() override;
    void startMonitor() override;
};
