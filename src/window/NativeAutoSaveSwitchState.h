#pragma once

#include "document/NativeAutoSaveAvailability.h"
#include "document/NativeScriptStorage.h"

#include <QString>

// What the AutoSave switch of a script window shows: worked out from the coordinator's availability,
// where the script lives and whether it may be saved. The switch reads "on" exactly when the script lives
// in the cloud; turning it only asks the coordinator, so a cancelled or refused move leaves it as it was.
struct NativeAutoSaveSwitchState {
    bool shown = false; // nothing at all while AutoSave is hidden
    bool on = false;
    bool enabled = false;
    bool labelTertiary = false; // the label steps back while AutoSave is unavailable
    QString help;               // the tooltip
    QString accessibleValue;    // "On" or "Off"

    static NativeAutoSaveSwitchState of(const NativeAutoSaveAvailability& availability, NativeScriptStorage storage,
                                        bool canSave);

    friend bool operator==(const NativeAutoSaveSwitchState&, const NativeAutoSaveSwitchState&) = default;
};
