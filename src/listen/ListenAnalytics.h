#pragma once

#include <QString>

class NativeAnalytics;
class NativeAnyError;

// The usage events of Listen, sent through the application's analytics. The failure kinds here stand in
// for the analytics area's own classification of errors until that area provides it.
namespace ListenAnalytics {

// "canceled", "network", "timeout", "server", "expired", "update_required", "configuration",
// "unsupported" or "unknown".
QString failureKind(const NativeAnyError& error);
// "on_device" or "studio".
QString voices(bool studio);

// "listen_failed" with "failure" and "voices"; nothing without analytics.
void listenFailed(NativeAnalytics* analytics, const NativeAnyError& error, bool studio);
// "listen_started" with "voices".
void listenStarted(NativeAnalytics* analytics, bool studio);

} // namespace ListenAnalytics
