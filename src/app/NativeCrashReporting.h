#pragma once

#include <atomic>
#include <optional>

class Defaults;
class NativeCrashReportClient;
class NativeMainThreadWatchdog;

// Starts crash reporting when the writer allows it, and with it the main-thread watchdog, which
// runs only while crash reporting runs. The client itself (report address, scrubbing, sending)
// belongs to the settings and diagnostics code; until it is set there is none and nothing starts.
class NativeCrashReporting {
public:
    // The writer's consent under this key; absent means allowed.
    static constexpr auto consentKey = "crashReports.send";

    // Over the standard defaults and the shared watchdog, with no client yet. Made on first use and kept until
    // the process ends, with the client it starts (QuirewellCrashReports::shared()).
    static NativeCrashReporting& shared();

    NativeCrashReporting(Defaults& defaults, NativeMainThreadWatchdog& watchdog);

    // The client stays owned by the caller and must outlive this object.
    void setClient(NativeCrashReportClient* client) { m_client.store(client); }
    NativeCrashReportClient* client() const { return m_client.load(); }

    // With `enabled` absent the stored consent decides. Answers false when crash reports are off,
    // the client already runs, there is no client or it cannot start; otherwise starts the client,
    // then the watchdog, and answers true.
    bool start(std::optional<bool> enabled = std::nullopt);

private:
    Defaults& m_defaults;
    NativeMainThreadWatchdog& m_watchdog;
    std::atomic<NativeCrashReportClient*> m_client = nullptr;
};
