/*
 * Starts the crash client first and the watchdog second, once consent is given.
 */
#include "app/NativeCrashReporting.h"

#include "app/NativeCrashReportClient.h"
#include "app/NativeMainThreadWatchdog.h"
#include "platform/Defaults.h"

NativeCrashReporting& NativeCrashReporting::shared()
{
    static auto* const instance = new NativeCrashReporting(Defaults::standard(), NativeMainThreadWatchdog::shared());
    return *instance;
}

NativeCrashReporting::NativeCrashReporting(Defaults& defaults, NativeMainThreadWatchdog& watchdog)
    : m_defaults(defaults)
    , m_watchdog(watchdog)
{}

bool NativeCrashReporting::start(std::optional<bool> enabled)
{
    // An explicit answer wins over the stored consent, and a missing stored one counts as yes.
    const bool allowed = enabled.value_or(m_defaults.boolValue(QString::fromLatin1(consentKey)).value_or(true));
    NativeCrashReportClient* client = m_client.load();
    if (!allowed || !client || client->isRunning())
        return false;
    if (!client->start())
        return false;
    // Only now, because the watchdog's breadcrumbs are dropped while the client is not running.
    m_watchdog.start();
    return true;
}
