#pragma once

#include "reporting/crash/NativeCrashEvent.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeSupportLog;
class QuirewellAppInformation;
struct NativeAppInfo;

// How the crash-report client is started: where reports go, which release they belong to, what it
// collects (no personal data, no performance tracing, no request tracking, app hangs of 2 s), and the
// two hooks every report and breadcrumb pass through.
struct NativeCrashOptions {
    static constexpr auto dsnKey = "QuirewellCrashReportDSN";

    using HangTags = std::function<QMap<QString, QString>()>;

    QString dsn;
    QString environment;
    QString releaseName;
    std::optional<QString> dist;
    bool sendDefaultPii = false;
    bool attachStacktrace = true;
    int maxBreadcrumbs = 30;
    double tracesSampleRate = 0;
    bool enableAutoPerformanceTracing = false;
    bool enableNetworkBreadcrumbs = false;
    bool enableNetworkTracking = false;
    bool enableCaptureFailedRequests = false;
    bool enableFileIOTracing = false;
    bool enableCoreDataTracing = false;
    bool enableLogs = false;
    bool enableAppHangTracking = true;
    double appHangTimeoutInterval = 2.0;
    // The system's own diagnostics reports: nothing on this desktop sends them.
    bool enableSystemDiagnostics = true;
    bool enableSystemDiagnosticsRawPayload = false;
    bool enableAutoSessionTracking = false;
    std::function<NativeCrashEvent(NativeCrashEvent)> beforeSend;
    std::function<std::optional<NativeCrashBreadcrumb>(NativeCrashBreadcrumb)> beforeBreadcrumb;

    // The trimmed report address of the information resource; nothing when missing, not a text or blank.
    static std::optional<QString> dsnIn(const QuirewellAppInformation& information);
    // Nothing without an address. The before-send hook adds the newest support codes of `supportLog`
    // (none: no codes), which it holds for as long as it can run, and, for an app hang, `hangTags()`, then
    // scrubs.
    static std::optional<NativeCrashOptions> make(const std::optional<QString>& dsn, const NativeAppInfo& appInfo,
                                                  std::shared_ptr<NativeSupportLog> supportLog, HangTags hangTags);
};
