#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>

// A shown line of a shared script that carries a mark: it came back after someone deleted it, or two
// writers rewrote it at once (each competing text in `versions`).
struct NativeSharedLineMark {
    ScreenplayElement element;
    bool restored = false;
    QList<QString> versions;

    friend bool operator==(const NativeSharedLineMark&, const NativeSharedLineMark&) = default;
};
