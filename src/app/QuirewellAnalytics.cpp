#include "app/QuirewellAnalytics.h"

#include "platform/QuirewellAppInformation.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "service/NativeAnalyticsFailureOf.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "reporting/analytics/NativeAnalyticsSchema.h"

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
    NativeAnalyticsCapture::shared().capture(event, typed(properties));
}

QString QuirewellAnalytics::failureCategory(const NativeAnyError& error)
{
    return analyticsRawValue(NativeAnalyticsFailureOf::from(error));
}

NativeAnalyticsProperties QuirewellAnalytics::typed(const QMap<QString, QString>& properties)
{
    using Case = NativeAnalyticsSchema::Kind::Case;
    NativeAnalyticsProperties values;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const auto kind = NativeAnalyticsSchema::properties().constFind(it.key());
        const Case of = kind == NativeAnalyticsSchema::properties().cend() ? Case::member : kind->kind;
        bool read = false;
        const qint64 number = it.value().toLongLong(&read);
        switch (of) {
        case Case::count:
            values.insert(it.key(), read ? NativeAnalyticsValue::count(number) : NativeAnalyticsValue::member(it.value()));
            break;
        case Case::duration:
            values.insert(it.key(),
                          read ? NativeAnalyticsValue::duration(number) : NativeAnalyticsValue::member(it.value()));
            break;
        case Case::version: values.insert(it.key(), NativeAnalyticsValue::version(it.value())); break;
        case Case::member: values.insert(it.key(), NativeAnalyticsValue::member(it.value())); break;
        }
    }
    return values;
}

void QuirewellAnalytics::identify(const QString& userId)
{
    NativeAnalyticsCapture::shared().identify(userId);
}

void QuirewellAnalytics::reset()
{
    NativeAnalyticsCapture::shared().reset();
}
