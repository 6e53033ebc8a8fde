/*
 * Loads the autosave choice from the defaults once, at construction, and answers later reads from
 * memory. completeOnboarding() changes the members first, then writes them through store(), which
 * also announces the change.
 */
#include "library/AutosavePreferences.h"

#include "platform/Defaults.h"

#include <algorithm>

AutosavePreferences& AutosavePreferences::shared()
{
    // Allocated once and not deleted, so references to it stay valid during application shutdown.
    static AutosavePreferences* instance = new AutosavePreferences(Defaults::standard());
    return *instance;
}

AutosavePreferences::AutosavePreferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_onboardingCompleted = m_defaults.boolValue(QString::fromLatin1(onboardingCompletedKey)).value_or(false);
    m_enabled = m_defaults.boolValue(QString::fromLatin1(enabledKey)).value_or(true);
    // Bounded before narrowing to int: a stored 0 reads as 1 and a stored 500 as 120.
    m_intervalMinutes = int(std::clamp<qint64>(
        m_defaults.intValue(QString::fromLatin1(intervalMinutesKey)).value_or(15), minimumInterval, maximumInterval));
}

void AutosavePreferences::completeOnboarding(bool enabled, int intervalMinutes)
{
    m_intervalMinutes = std::clamp(intervalMinutes, minimumInterval, maximumInterval);
    m_enabled = enabled;
    store();
    m_onboardingCompleted = true;
    m_defaults.setBool(QString::fromLatin1(onboardingCompletedKey), true);
    // The answered flag has to be set before this call, because store() emits changed() and
    // listeners that ask savesInPlace() get a result that depends on the flag.
    store();
}

void AutosavePreferences::store()
{
    m_defaults.setBool(QString::fromLatin1(enabledKey), m_enabled);
    m_defaults.setInt(QString::fromLatin1(intervalMinutesKey), m_intervalMinutes);
    Q_EMIT changed();
}
