#include "app/QuirewellAnalytics.h"

#include "platform/QuirewellAppInformation.h"
#include "settings/analytics/NativeAnalyticsCapture.h"
#include "settings/analytics/NativeAnalyticsPreferences.h"

QuirewellAnalytics& QuirewellAnalytics::shared()
{
    static auto* const instance = new QuirewellAnalytics;
    return *instance;
}

bool QuirewellAnalytics::consent() const
{
    return NativeAnalyticsPreferences::shared().isEnabled();
}

void QuirewellAnalytics::configure(bool consent)
{
    NativeAnalyticsCapture::shared().configure(QuirewellAppInformation::main(), consent);
}

void QuirewellAnalytics::capture(const QString& event, const NativeAnalyticsProperties& properties)
{
    NativeAnalyticsCapture::shared().capture(event, properties);
}

void QuirewellAnalytics::capture(const QString& event, const QMap<QString, QString>& properties)
{
    NativeAnalyticsProperties values;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        values.insert(it.key(), NativeAnalyticsValue::member(it.value()));
    NativeAnalyticsCapture::shared().capture(event, values);
}

void QuirewellAnalytics::identify(const QString& userId)
{
    NativeAnalyticsCapture::shared().identify(userId);
}

void QuirewellAnalytics::reset()
{
    NativeAnalyticsCapture::shared().reset();
}
