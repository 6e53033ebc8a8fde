#pragma once

#include <QString>

// One line as the window shows it.
struct NativeLineText {
    qint64 id = 0; // element id
    QString text;

    friend bool operator==(const NativeLineText&, const NativeLineText&) = default;
};
