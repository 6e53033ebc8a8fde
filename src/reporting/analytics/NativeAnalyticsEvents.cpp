/*
 * Turns typed arguments into the property map of one event and passes it to
 * NativeAnalytics::capture(). The keys of each map must equal that event's row in
 * NativeAnalyticsSchema::events(), since one key too many or too few makes the schema refuse the
 * event. The functions keep no state and return nothing, so a caller does not learn whether an
 * event was dropped.
 */
#include "reporting/analytics/NativeAnalyticsEvents.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the clock while the map is being built, so the span ends just before capture() runs. The
// schema refuses a duration above 86,400,000 ms.
NativeAnalyticsValue elapsed(const QDateTime& since)
{
    return NativeAnalyticsValue::elapsed(since, QDateTime::currentDateTimeUtc());
}

} // namespace

void NativeAnalyticsEvents::encryptionUnlockCompleted(NativeAnalytics& analytics, NativeAnalyticsUnlockMethod method,
                                                      const QDateTime& since)
{
    analytics.capture(u"encryption_unlock_completed"_s,
                      {{u"unlock_method"_s, NativeAnalyticsValue::of(method)}, {u"duration_ms"_s, elapsed(since)}});
}

// The schema takes `documents` from 0 to 1,000,000; a count outside that range drops the event.
void NativeAnalyticsEvents::encryptionOlderScriptsCompleted(NativeAnalytics& analytics, qint64 documents,
                                                            NativeAnalyticsMigrationOutcome outcome,
                                                            const QDateTime& since)
{
    analytics.capture(u"encryption_older_scripts_completed"_s,
                      {{u"documents"_s, NativeAnalyticsValue::count(documents)},
                       {u"outcome"_s, NativeAnalyticsValue::of(outcome)},
                       {u"duration_ms"_s, elapsed(since)}});
}

// Carries no duration, as the schema row has only these three keys. Each count is checked on its
// own, so nothing compares `done` with `total`: 3 of 10 goes out as done 3, total 10.
void NativeAnalyticsEvents::encryptionOlderScriptsFailed(NativeAnalytics& analytics, NativeAnalyticsFailure failure,
                                                         qint64 done, qint64 total)
{
    analytics.capture(u"encryption_older_scripts_failed"_s,
                      {{u"failure"_s, NativeAnalyticsValue::of(failure)},
                       {u"done"_s, NativeAnalyticsValue::count(done)},
                       {u"total"_s, NativeAnalyticsValue::count(total)}});
}

// "role" is the side taken in the pairing, not the rank in a shared script, which
// sharedScriptOpened() sends as "member_role".
void NativeAnalyticsEvents::pairingFinished(NativeAnalytics& analytics, NativeAnalyticsPairingRole role,
                                            NativeAnalyticsPairingOutcome outcome, const QDateTime& since)
{
    analytics.capture(u"pairing_finished"_s,
                      {{u"role"_s, NativeAnalyticsValue::of(role)},
                       {u"outcome"_s, NativeAnalyticsValue::of(outcome)},
                       {u"duration_ms"_s, elapsed(since)}});
}

void NativeAnalyticsEvents::listenFailed(NativeAnalytics& analytics, NativeAnalyticsFailure failure,
                                         NativeAnalyticsVoices voices)
{
    analytics.capture(
        u"listen_failed"_s,
        {{u"failure"_s, NativeAnalyticsValue::of(failure)}, {u"voices"_s, NativeAnalyticsValue::of(voices)}});
}

void NativeAnalyticsEvents::sharedScriptOpened(NativeAnalytics& analytics, NativeAnalyticsSharedAccess access,
                                               NativeAnalyticsMemberRole role)
{
    analytics.capture(
        u"shared_script_opened"_s,
        {{u"access"_s, NativeAnalyticsValue::of(access)}, {u"member_role"_s, NativeAnalyticsValue::of(role)}});
}

void NativeAnalyticsEvents::sharedSyncRefused(NativeAnalytics& analytics, NativeAnalyticsRefusalReason reason)
{
    analytics.capture(u"shared_sync_refused"_s, {{u"refusal_reason"_s, NativeAnalyticsValue::of(reason)}});
}
