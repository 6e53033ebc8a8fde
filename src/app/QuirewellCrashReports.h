#pragma once

#include "app/NativeCrashReportClient.h"
#include "platform/QuirewellAppInformation.h"

#include <memory>

class NativeCrashClient;
class NativeCrashReportingPreferences;

// The shell's crash-report client: our own (settings area), started with the information resource's
// report address and release, the support log's codes and the watchdog's hang tags; the watchdog's
// breadcrumbs reach it. Also what the settings switch does: on starts crash reporting, off stops the
// watchdog, closes the client and deletes what waits to be sent. The application's assembly owns the
// application's.
class QuirewellCrashReports final : public NativeCrashReportClient {
public:
    // The program's information resource and the client's own pending folder.
    QuirewellCrashReports();
    // A build's information (its report address) and a pending folder of its own.
    QuirewellCrashReports(QuirewellAppInformation information, QString pendingFolder);
    ~QuirewellCrashReports() override;

    bool start() override;
    bool isRunning() const override;
    void addBreadcrumb(const NativeBreadcrumb& breadcrumb) override;

    void turnOff();
    // Wires itself to NativeCrashReporting::shared() and the writer's switch `preferences` (which must
    // outlive it) until it goes; pending reports of a run with the switch off are deleted.
    void install(NativeCrashReportingPreferences& preferences);

    NativeCrashClient& client() { return *m_client; }

private:
    QuirewellAppInformation m_information;
    std::unique_ptr<NativeCrashClient> m_client;
    NativeCrashReportingPreferences* m_preferences = nullptr;
};
