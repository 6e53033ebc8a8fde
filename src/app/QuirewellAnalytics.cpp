/*
 * Forwards usage events, identity changes and resets to one owned capture point. Events given as
 * texts first go through typed() and then take the same route as events with typed values. Stored
 * consent is only read here: consent() reports it, while configure() passes on the value its
 * caller gives, so a change of preference reaches the capture point only through a new configure()
 * call.
 */
#include "app/QuirewellAnalytics.h"

#include "platform/QuirewellAppInformation.h"
#include "reporting/analytics/NativeAnalyticsBatchClient.h"
#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "service/NativeAnalyticsFailureOf.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "reporting/analytics/NativeAnalyticsSchema.h"

QuirewellAnalytics::QuirewellAnalytics()
    : m_capture(std::make_unique<NativeAnalyticsCapture>(&NativeAppInfo::main,
                                                         [] { return std::make_unique<NativeAnalyticsBatchClient>(); }))
{}

// Defined here because the header only forward-declares the capture class, and the unique_ptr
// needs the complete type to delete it.
QuirewellAnalytics::~QuirewellAnalytics() = default;

void QuirewellAnalytics::setPreferences(NativeAnalyticsPreferences* preferences)
{
    m_preferences = preferences;
}

bool QuirewellAnalytics::consent() const
{
    // The QPointer turns null when the preferences object is destroyed, so this then answers false
    // instead of reading a dead object.
    return m_preferences && m_preferences->isEnabled();
}

void QuirewellAnalytics::configure(bool consent)
{
    m_capture->configure(QuirewellAppInformation::main(), consent);
}

void QuirewellAnalytics::capture(const QString& event, const NativeAnalyticsProperties& properties)
{
    m_capture->capture(event, properties);
}

void QuirewellAnalytics::capture(const QString& event, const QMap<QString, QString>& properties)
{
    m_capture->capture(event, typed(properties));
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
        // A key the schema does not list is passed on as a member.
        const Case of = kind == NativeAnalyticsSchema::properties().cend() ? Case::member : kind->kind;
        bool read = false;
        // Fails on empty text, fractions and values beyond 64 bits: under a count key "12" becomes
        // count(12), but "12.5" becomes member("12.5").
        const qint64 number = it.value().toLongLong(&read);
        // There is no default branch: a new kind without its own case would drop the property
        // silently.
        switch (of) {
        case Case::count:
            values.insert(it.key(),
                          read ? NativeAnalyticsValue::count(number) : NativeAnalyticsValue::member(it.value()));
            break;
        case Case::duration:
            values.insert(it.key(),
                          read ? NativeAnalyticsValue::duration(number) : NativeAnalyticsValue::member(it.value()));
            break;
        case Case::version:
            values.insert(it.key(), NativeAnalyticsValue::version(it.value()));
            break;
        case Case::member:
            values.insert(it.key(), NativeAnalyticsValue::member(it.value()));
            break;
        }
    }
    return values;
}

void QuirewellAnalytics::identify(const QString& userId)
{
    m_capture->identify(userId);
}

void QuirewellAnalytics::reset()
{
    m_capture->reset();
}
