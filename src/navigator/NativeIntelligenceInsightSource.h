#pragma once

#include "navigator/NavigatorInsightContent.h"

class NativeIntelligencePreferences;

// The navigator's writing insights: duplicate locations, behind the insights switch. Main thread only.
class NativeIntelligenceInsightSource : public NavigatorInsightSource {
    Q_OBJECT

public:
    explicit NativeIntelligenceInsightSource(NativeIntelligencePreferences& preferences, QObject* parent = nullptr);

    bool isEnabled() const override;
    QList<NavigatorInsight> insights(const QList<ScreenplayElement>& elements) const override;

private:
    NativeIntelligencePreferences& m_preferences;
};
