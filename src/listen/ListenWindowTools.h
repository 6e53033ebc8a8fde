#pragma once

#include <memory>

class ListenSettingsMoving;
class NativeAccessController;
class NativeAnalytics;
struct ScreenplayWindowServices;

// What Listen gives the application: each script window's Listen model, the Listen pane, the window's view
// of the Listen-and-Analysis opt-in, and the move of a script's saved Listen settings when its id changes.
namespace ListenWindowTools {

// Installs the model maker, the opt-in and the panel maker; `access` (optional) lets the panel follow
// sign-in; the models record their usage events through `analytics` (optional, kept for good).
void install(ScreenplayWindowServices& services, NativeAccessController* access, NativeAnalytics* analytics);
// Takes them out again.
void uninstall(ScreenplayWindowServices& services);
// Moves the settings under "listen." + an old id to a new one, in the standard defaults.
std::shared_ptr<ListenSettingsMoving> settingsMover();
// Empties the studio audio cache in the background (signing out).
void clearAudio();

} // namespace ListenWindowTools
