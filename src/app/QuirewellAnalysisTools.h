#pragma once

class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeIntelligencePreferences;
class NativeListenAndAnalysisPreferences;
class NativeSupportLog;
struct QuirewellServices;
struct ScreenplayWindowServices;

// Puts the Analysis model and pane into the script windows' `services`: each window's model talks to the
// service with the session token of `credentials` (which outlives the windows), unlocks notes with the encryption controller's account key,
// and asks the writer's Listen and Analysis opt-in (`optIn`, which outlives the windows) before sending
// script text; the pane's insights follow the writing-insights switch `intelligence` (which outlives them too).
// The models' service failures go to `supportLog`, and a model whose script has no id the service takes
// yet asks for the cloud library's lineage through `notifications` (each optional).
namespace QuirewellAnalysisTools {
void install(ScreenplayWindowServices& window, const QuirewellServices& services,
             NativeListenAndAnalysisPreferences& optIn, NativeIntelligencePreferences& intelligence,
             NativeSupportLog* supportLog, NativeCloudNotifications* notifications,
             NativeCloudCredentialStoring& credentials);
// Takes them out of `window` again.
void uninstall(ScreenplayWindowServices& window);
} // namespace QuirewellAnalysisTools
