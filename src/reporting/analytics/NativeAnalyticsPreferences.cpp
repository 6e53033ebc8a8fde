/*
 * Reads the stored consent at construction, without calling the callback, and passes later changes
 * on to the defaults, the callback and the changed() signal, in that order.
 */
#include "reporting/analytics/NativeAnalyticsPreferences.h"

#include "platform/Defaults.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"

NativeAnalyticsPreferences::NativeAnalyticsPreferences(Defaults& defaults, Consent consent, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_consent(std::move(consent))
    , m_enabled(defaults.boolValue(QString::fromLatin1(key)).value_or(false))
{}

void NativeAnalyticsPreferences::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_defaults.setBool(QString::fromLatin1(key), enabled);
    if (m_consent)
        m_consent(enabled);
    Q_EMIT changed();
}
