/*
 * Sends Listen's start and failure events, both tagged with the kind of voices in use; a null
 * analytics pointer drops them.
 */
#include "listen/ListenAnalytics.h"

#include "platform/NativeAnalytics.h"
#include "reporting/analytics/NativeAnalyticsEvents.h"
#include "service/NativeAnalyticsFailureOf.h"

using namespace Qt::StringLiterals;

namespace ListenAnalytics {

namespace {

// Both events take their tag from here, so a start and its failure carry the same value for the
// same flag.
NativeAnalyticsVoices voices(bool studio)
{
    return studio ? NativeAnalyticsVoices::studio : NativeAnalyticsVoices::onDevice;
}

} // namespace

void listenFailed(NativeAnalytics* analytics, const NativeAnyError& error, bool studio)
{
    if (!analytics)
        return;
    NativeAnalyticsEvents::listenFailed(*analytics, NativeAnalyticsFailureOf::from(error), voices(studio));
}

void listenStarted(NativeAnalytics* analytics, bool studio)
{
    if (!analytics)
        return;
    analytics->capture(u"listen_started"_s, {{u"voices"_s, NativeAnalyticsValue::of(voices(studio))}});
}

} // namespace ListenAnalytics
