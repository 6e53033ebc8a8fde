#pragma once

#include "cloud/coordinator/NativeCloudPresenter.h"

#include <QString>

// The two questions asked before a script moves between this computer and the cloud: turning AutoSave on
// (the script goes to the cloud) and off (it becomes a file here, in a place the writer chooses next),
// and that save panel. The presenter shows them on the script's window.
struct NativeAutoSaveConfirmation {
    static NativeCloudAlert turningOn(const QString& title, bool hasFile);
    static NativeCloudAlert turningOff(const QString& title);
    // The save panel of the turn-off, starting in `directory` (empty: the panel's own).
    static NativeCloudSavePanel location(const QString& title, const QString& directory);
};
