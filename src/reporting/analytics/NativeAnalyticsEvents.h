#pragma once

#include "platform/NativeAnalytics.h"
#include "reporting/analytics/NativeAnalyticsEnum.h"

#include <QDateTime>

// The typed usage events: each builds its event's own properties; the capture point adds the rest.
// Durations run from `since` to the time of the call.
namespace NativeAnalyticsEvents {

void encryptionUnlockCompleted(NativeAnalytics& analytics, NativeAnalyticsUnlockMethod method, const QDateTime& since);
void encryptionOlderScriptsCompleted(NativeAnalytics& analytics, qint64 documents,
                                     NativeAnalyticsMigrationOutcome outcome, const QDateTime& since);
void encryptionOlderScriptsFailed(NativeAnalytics& analytics, NativeAnalyticsFailure failure, qint64 done,
                                  qint64 total);
void pairingFinished(NativeAnalytics& analytics, NativeAnalyticsPairingRole role, NativeAnalyticsPairingOutcome outcome,
                     const QDateTime& since);
void listenFailed(NativeAnalytics& analytics, NativeAnalyticsFailure failure, NativeAnalyticsVoices voices);
void sharedScriptOpened(NativeAnalytics& analytics, NativeAnalyticsSharedAccess access, NativeAnalyticsMemberRole role);
void sharedSyncRefused(NativeAnalytics& analytics, NativeAnalyticsRefusalReason reason);

} // namespace NativeAnalyticsEvents
