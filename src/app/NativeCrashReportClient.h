#pragma once

#include <QString>
#include <QVariantMap>

// One breadcrumb of a crash report: a short event that later reports carry.
struct NativeBreadcrumb {
    enum class Level {
        info,
        warning
    };

    Level level = Level::info;
    QString category;
    QString type;
    QVariantMap data;

    friend bool operator==(const NativeBreadcrumb&, const NativeBreadcrumb&) = default;
};

// The crash- and error-report client as the shell drives it. It sends nothing on its own account:
// the client built with the settings and diagnostics code sends reports; tests record in memory.
class NativeCrashReportClient {
public:
    virtual ~NativeCrashReportClient() = default;

    // Starts the client when it is configured (a report address); false when it cannot start.
    virtual bool start() = 0;
    virtual bool isRunning() const = 0;
    // Safe from any thread.
    virtual void addBreadcrumb(const NativeBreadcrumb& breadcrumb) = 0;
};
