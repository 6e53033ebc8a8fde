/*
 * Reads the switch once at construction and afterwards answers from memory, writing each
 * assignment through to the defaults.
 */
#include "layout/scriptassist/NativeIntelligencePreferences.h"

#include "platform/Defaults.h"

NativeIntelligencePreferences::NativeIntelligencePreferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_enabled = m_defaults.boolValue(QString::fromLatin1(key)).value_or(true);
}

void NativeIntelligencePreferences::setEnabled(bool enabled)
{
    // Sent first, so that listeners still read the old value; enabledChanged follows once the new
    // one is stored.
    Q_EMIT aboutToChange();
    const bool changed = m_enabled != enabled;
    m_enabled = enabled;
    m_defaults.setBool(QString::fromLatin1(key), enabled);
    if (changed)
        Q_EMIT enabledChanged(enabled);
}
