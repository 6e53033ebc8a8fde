#pragma once

#include "service/NativeCollaborationEnums.h"

#include <QString>

#include <optional>

// The person looking at the share sheet; no role while none is at hand.
struct NativeShareSheetViewer {
    QString userId;
    std::optional<NativeSharedRole> role;
};
