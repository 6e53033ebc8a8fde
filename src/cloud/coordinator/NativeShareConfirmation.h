#pragma once

#include "cloud/coordinator/NativeCloudPresenter.h"

#include <QString>

// The question asked before a script on this computer is shared for the first time: sharing moves it to
// the cloud (and its file to the Trash), which the writer should hear of before it happens, as when turning
// AutoSave on.
struct NativeShareConfirmation {
    static NativeCloudAlert sharingThisComputersScript(const QString& title, bool hasFile);
};
