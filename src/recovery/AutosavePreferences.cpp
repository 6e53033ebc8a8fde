/*
 * Holds the autosave choice, its interval and whether the first-run question was answered, loading
 * them from the defaults on construction. A setter updates its member, signals a difference, then
 * stores the choice and interval and applies them. Applying passes them to AutosaveInPlace and the
 * scheduler, if this object is meant to affect documents, and ends with changed().
 */
#include "recovery/AutosavePreferences.h"

#include "platform/Defaults.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/PeriodicAutosaveScheduler.h"

#include <algorithm>

AutosavePreferences::AutosavePreferences(Defaults& defaults, bool appliesToDocuments,
                                         PeriodicAutosaveScheduling* scheduler, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_appliesToDocuments(appliesToDocuments)
    , m_scheduler(scheduler)
{
    const QString intervalKey = QString::fromLatin1(intervalMinutesKey);
    m_onboardingCompleted = m_defaults.boolValue(QString::fromLatin1(onboardingCompletedKey)).value_or(false);
    // A stored value that does not read as a whole number counts as 0, and so as the shortest interval.
    const qint64 stored =
        m_defaults.contains(intervalKey) ? m_defaults.intValue(intervalKey).value_or(0) : defaultInterval;
    // Clamped as 64 bits before narrowing, so a stored 5000000000 becomes 120 instead of losing
    // its upper bits.
    m_intervalMinutes = int(std::clamp<qint64>(stored, minimumInterval, maximumInterval));
    m_enabled = m_onboardingCompleted && m_defaults.boolValue(QString::fromLatin1(enabledKey)).value_or(false);
    // Applied but not stored: reading the defaults never rewrites them.
    apply();
}

// Slots of isEnabledChanged run before the new choice is stored, so they should read it from this
// object and not from the defaults. An unchanged value is stored and applied again.
void AutosavePreferences::setEnabled(bool enabled)
{
    const bool differs = enabled != m_enabled;
    m_enabled = enabled;
    if (differs)
        Q_EMIT isEnabledChanged(enabled);
    storeAndApply();
}

// An out-of-range number takes two rounds: 500 is set and signalled, then the nested call sets and
// signals 120, stores it and applies it. The clamped number passes its own check, so the nesting
// ends there.
void AutosavePreferences::setIntervalMinutes(int minutes)
{
    const bool differs = minutes != m_intervalMinutes;
    m_intervalMinutes = minutes;
    if (differs)
        Q_EMIT intervalMinutesChanged(minutes);
    const int clamped = std::clamp(minutes, minimumInterval, maximumInterval);
    if (clamped != minutes)
        setIntervalMinutes(clamped);
    else
        storeAndApply();
}

// The interval and choice are stored before the completed flag, so the flag never vouches for an
// answer not yet written. Each of the three stores emits changed().
void AutosavePreferences::completeOnboarding(bool enabled, int intervalMinutes)
{
    setIntervalMinutes(std::clamp(intervalMinutes, minimumInterval, maximumInterval));
    setEnabled(enabled);
    const bool differs = !m_onboardingCompleted;
    m_onboardingCompleted = true;
    m_defaults.setBool(QString::fromLatin1(onboardingCompletedKey), true);
    if (differs)
        Q_EMIT onboardingCompletedChanged(true);
    storeAndApply();
}

void AutosavePreferences::storeAndApply()
{
    m_defaults.setBool(QString::fromLatin1(enabledKey), m_enabled);
    m_defaults.setInt(QString::fromLatin1(intervalMinutesKey), m_intervalMinutes);
    apply();
}

void AutosavePreferences::apply()
{
    if (m_appliesToDocuments) {
        AutosaveInPlace::setEnabled(m_enabled);
        if (m_scheduler)
            m_scheduler->configure(m_enabled, effectiveDelay());
    }
    Q_EMIT changed();
}
