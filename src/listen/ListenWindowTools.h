#pragma once

#include "service/NativeCloudAPIClient.h"

#include <memory>

class ListenAndAnalysisSwitch;
class ListenSettingsMoving;
class NativeAccessController;
class NativeCloudCredentialStoring;
class NativeListenAndAnalysisPreferences;
class NativeListenAudioCache;
class NativeListenPlannerSource;
class NativeAnalytics;
struct ScreenplayWindowServices;

// What Listen gives the application: each script window's Listen model, the Listen pane, the window's view
// of the Listen-and-Analysis opt-in, and the move of a script's saved Listen settings when its id changes.
namespace ListenWindowTools {

// A script window's view of the opt-in `preferences`.
std::unique_ptr<ListenAndAnalysisSwitch> windowSwitch(NativeListenAndAnalysisPreferences& preferences);
// Installs the model maker, the opt-in's window view `optIn` and the panel maker; the models ask
// `preferences` before sending script text; `access` (optional) lets the panel follow sign-in; the models
// record their usage events through `analytics` (optional), keep the studio's audio in `cache` and their
// clients report to `reports` (each optional), sign in with the session token of `credentials`, and plan
// with `planner`. What is handed in outlives the windows.
void install(ScreenplayWindowServices& services, ListenAndAnalysisSwitch& optIn,
             NativeListenAndAnalysisPreferences& preferences, NativeAccessController* access,
             NativeAnalytics* analytics, NativeListenAudioCache& cache, NativeCloudAPIClient::Reports reports,
             NativeCloudCredentialStoring& credentials, NativeListenPlannerSource& planner);
// Takes them out again.
void uninstall(ScreenplayWindowServices& services);
// Moves the settings under "listen." + an old id to a new one, in the standard defaults.
std::shared_ptr<ListenSettingsMoving> settingsMover();
// Empties the studio audio cache in the background (signing out).
void clearAudio(NativeListenAudioCache& cache);

} // namespace ListenWindowTools
