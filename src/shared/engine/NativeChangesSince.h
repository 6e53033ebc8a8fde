#pragma once

#include "shared/authorship/NativeSceneChange.h"

#include <QList>

#include <variant>

// The scenes others changed since the script was last open here: not ready before the engine opened and
// caught up; nothing to compare with on a first opening here; else the changed scenes (maybe none).
struct NativeChangesSince {
    struct NotReady {
        friend bool operator==(const NotReady&, const NotReady&) = default;
    };
    struct FirstOpen {
        friend bool operator==(const FirstOpen&, const FirstOpen&) = default;
    };
    std::variant<NotReady, FirstOpen, QList<NativeSceneChange>> value;

    friend bool operator==(const NativeChangesSince&, const NativeChangesSince&) = default;
};
