/*
 * Turns availability, storage and the right to save into one comparable value, with no widget or
 * stored state involved.
 */
#include "window/NativeAutoSaveSwitchState.h"

NativeAutoSaveSwitchState NativeAutoSaveSwitchState::of(const NativeAutoSaveAvailability& availability,
                                                        NativeScriptStorage storage, bool canSave)
{
    using Kind = NativeAutoSaveAvailability::Kind;
    NativeAutoSaveSwitchState state;
    state.on = storage == NativeScriptStorage::Cloud;
    state.accessibleValue = state.on ? QStringLiteral("On") : QStringLiteral("Off");
    switch (availability.kind) {
    case Kind::Hidden:
        // Leaves with `shown` and `enabled` still false, though `on` and the accessible value
        // already follow the storage.
        return state;
    case Kind::Unavailable:
        state.help = availability.message;
        state.labelTertiary = true;
        break;
    case Kind::Available:
        state.help = state.on ? QStringLiteral("AutoSave is on. This script saves itself to Quirewell Cloud as you "
                                               "type, encrypted so only you can read it.")
                              : QStringLiteral("AutoSave is off. This script is a file on this computer, saved when "
                                               "you choose Save.");
        break;
    }
    state.shown = true;
    // An available AutoSave on a script that may not be saved still shows, with its usual label
    // and tooltip, but cannot be turned.
    state.enabled = availability.kind == Kind::Available && canSave;
    return state;
}
