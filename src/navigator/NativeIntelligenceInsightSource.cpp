/*
 * Answers with the duplicate locations found in a script, converted to the navigator's own insight
 * type, and with an empty list while the preference is off.
 */
#include "navigator/NativeIntelligenceInsightSource.h"

#include "layout/scriptassist/NativeIntelligenceInsights.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "model/ScreenplayElement.h"

NativeIntelligenceInsightSource::NativeIntelligenceInsightSource(NativeIntelligencePreferences& preferences,
                                                                 QObject* parent)
    : NavigatorInsightSource(parent)
    , m_preferences(preferences)
{
    // Passes the preference's signal on as this source's own, so that listeners know to ask again.
    // The preferences are held by reference and must outlive the calls made here.
    connect(&m_preferences, &NativeIntelligencePreferences::enabledChanged, this, &NavigatorInsightSource::changed);
}

bool NativeIntelligenceInsightSource::isEnabled() const
{
    return m_preferences.isEnabled();
}

QList<NavigatorInsight> NativeIntelligenceInsightSource::insights(const QList<ScreenplayElement>& elements) const
{
    if (!isEnabled())
        return {};
    QList<NavigatorInsight> found;
    for (const NativeIntelligenceInsight& insight : NativeIntelligenceInsights::duplicateLocations(elements))
        found.append({insight.elementIDs, insight.title, insight.detail});
    return found;
}
