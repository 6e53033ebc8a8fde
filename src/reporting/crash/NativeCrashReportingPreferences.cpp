/*
 * Holds the crash-report switch in memory and in the defaults store, and runs the matching start
 * or stop action when it is set.
 */
#include "reporting/crash/NativeCrashReportingPreferences.h"

#include "platform/Defaults.h"

NativeCrashReportingPreferences::NativeCrashReportingPreferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_enabled(defaults.boolValue(QString::fromLatin1(key)).value_or(true))
{}

void NativeCrashReportingPreferences::setActions(std::function<void()> turnedOn, std::function<void()> turnedOff)
{
    m_turnedOn = std::move(turnedOn);
    m_turnedOff = std::move(turnedOff);
}

void NativeCrashReportingPreferences::setEnabled(bool enabled)
{
    // Stored before the action runs, so an action that asks isEnabled() gets the new value.
    m_enabled = enabled;
    m_defaults.setBool(QString::fromLatin1(key), enabled);
    if (enabled && m_turnedOn)
        m_turnedOn();
    else if (!enabled && m_turnedOff)
        m_turnedOff();
    Q_EMIT changed();
}
