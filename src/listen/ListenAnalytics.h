#pragma once

class NativeAnalytics;
class NativeAnyError;

// The usage events of Listen, sent through the application's analytics. A failure is named by the
// analytics area's own classification of errors.
namespace ListenAnalytics {

// "listen_failed" with "failure" and "voices" ("on_device" or "studio"); nothing without analytics.
void listenFailed(NativeAnalytics* analytics, const NativeAnyError& error, bool studio);
// "listen_started" with "voices".
void listenStarted(NativeAnalytics* analytics, bool studio);

} // namespace ListenAnalytics
