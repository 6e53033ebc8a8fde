#pragma once

#include "shared/authorship/NativeSceneChange.h"

#include <QList>

#include <variant>

// The scenes others changed since the script was last open here: not yet before the engine opened and
// caught up; nothing to compare with on a first opening here; else the changed scenes (maybe none).
struct NativeChangesSince {
    struct NotYet {
        friend bool operator==(const NotYet&, const NotYet&) = default;
    };
    struct FirstOpening {
        friend bool operator==(const FirstOpening&, const FirstOpening&) = default;
    };
    std::variant<NotYet, FirstOpening, QList<NativeSceneChange>> value;

    friend bool operator==(const NativeChangesSince&, const NativeChangesSince&) = default;
};
