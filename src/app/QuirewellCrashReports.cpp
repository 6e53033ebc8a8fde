/*
 * Feeds one crash client: the options it starts with, the breadcrumbs it records and the deletion
 * of its pending reports. Call install before start, because start copies the support log stored
 * there into the options. Starting from the settings switch goes through NativeCrashReporting,
 * which has this object as its client, while switching off calls turnOff directly.
 */
#include "app/QuirewellCrashReports.h"

#include "app/NativeCrashReporting.h"
#include "app/NativeMainThreadWatchdog.h"
#include "platform/QuirewellAppInformation.h"
#include "reporting/support/NativeSupportLog.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "reporting/crash/NativeCrashClient.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"

#include <QDateTime>

QuirewellCrashReports& QuirewellCrashReports::shared()
{
    // Never deleted, so no destructor runs at exit.
    static auto* const instance = new QuirewellCrashReports;
    return *instance;
}

QuirewellCrashReports::QuirewellCrashReports()
    : QuirewellCrashReports(QuirewellAppInformation::main(), NativeCrashClient::defaultPendingFolder())
{}

QuirewellCrashReports::QuirewellCrashReports(QuirewellAppInformation information, QString pendingFolder)
    : m_information(std::move(information))
    , m_client(std::make_unique<NativeCrashClient>(std::move(pendingFolder)))
{}

QuirewellCrashReports::~QuirewellCrashReports() = default;

bool QuirewellCrashReports::start()
{
    // Without options the client is not started and the result is false. The hang tags go in as a
    // callable, so they are read when it is called, not here.
    const std::optional<NativeCrashOptions> options =
        NativeCrashOptions::make(NativeCrashOptions::dsnIn(m_information), NativeAppInfo(m_information), m_supportLog,
                                 [] { return NativeMainThreadWatchdog::shared().hangTags(); });
    return options && m_client->start(*options);
}

bool QuirewellCrashReports::isRunning() const
{
    return m_client->isRunning();
}

void QuirewellCrashReports::addBreadcrumb(const NativeBreadcrumb& breadcrumb)
{
    NativeCrashBreadcrumb crumb;
    crumb.category = breadcrumb.category;
    // An empty type becomes "default", and each level but warning becomes "info".
    crumb.type = breadcrumb.type.isEmpty() ? QStringLiteral("default") : breadcrumb.type;
    crumb.level =
        breadcrumb.level == NativeBreadcrumb::Level::warning ? QStringLiteral("warning") : QStringLiteral("info");
    crumb.data = breadcrumb.data;
    crumb.timestamp = QDateTime::currentDateTimeUtc();
    m_client->addBreadcrumb(crumb);
}

void QuirewellCrashReports::turnOff()
{
    // Stops the watchdog before closing the client its breadcrumbs go to.
    if (m_client->isRunning()) {
        NativeMainThreadWatchdog::shared().stop();
        m_client->close();
    }
    // Runs even when the client never started, so reports left by an earlier run go too.
    NativeCrashClient::discardPending(m_client->pendingFolder());
}

void QuirewellCrashReports::install(NativeCrashReportingPreferences& preferences,
                                    std::shared_ptr<NativeSupportLog> supportLog)
{
    m_supportLog = std::move(supportLog);
    NativeCrashReporting::shared().setClient(this);
    // The second action captures this, so the object must outlive the preferences' use of it.
    preferences.setActions([] { NativeCrashReporting::shared().start(); }, [this] { turnOff(); });
    if (!preferences.isEnabled())
        NativeCrashClient::discardPending(m_client->pendingFolder());
}
