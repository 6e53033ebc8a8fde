#pragma once

#include "app/NativeCrashReportClient.h"
#include "platform/QuirewellAppInformation.h"

#include <memory>

class NativeCrashClient;
class NativeCrashReportingPreferences;
class NativeSupportLog;

// The shell's crash-report client: our own (settings area), started with the information resource's
// report address and release, the support log's codes and the watchdog's hang tags; the watchdog's
// breadcrumbs reach it. Also what the settings switch does: on starts crash reporting, off stops the
// watchdog, closes the client and deletes what waits to be sent.
class QuirewellCrashReports final : public NativeCrashReportClient {
public:
    // The application's, kept until the process ends rather than owned by the application's assembly: once
    // started it reports a crash while the application is taken down too (the application object, then the
    // QApplication and the static objects after it), which a client closing with the assembly would miss.
    // The crash reporting and the watchdog whose hang tags it sends stay with it.
    static QuirewellCrashReports& shared();

    // The program's information resource and the client's own pending folder.
    QuirewellCrashReports();
    // A build's information (its report address) and a pending folder of its own.
    QuirewellCrashReports(QuirewellAppInformation information, QString pendingFolder);
    ~QuirewellCrashReports() override;

    bool start() override;
    bool isRunning() const override;
    void addBreadcrumb(const NativeBreadcrumb& breadcrumb) override;

    void turnOff();
    // Wires itself to NativeCrashReporting::shared() and the writer's switch `preferences`; pending reports
    // of a run with the switch off are deleted. Reports carry the newest support codes of `supportLog`
    // (the application's), which the client holds from its start on, so that it outlives the assembly.
    void install(NativeCrashReportingPreferences& preferences, std::shared_ptr<NativeSupportLog> supportLog);

    NativeCrashClient& client() { return *m_client; }

private:
    QuirewellAppInformation m_information;
    std::unique_ptr<NativeCrashClient> m_client;
    std::shared_ptr<NativeSupportLog> m_supportLog;
};
