#pragma once

#include <QtGlobal>

// A caret in a shared script: the line's element id and the offset in it, in UTF-16 code units.
struct NativePresencePoint {
    qint64 elementId = 0;
    qint64 offset = 0;
    friend bool operator==(const NativePresencePoint&, const NativePresencePoint&) = default;
};
