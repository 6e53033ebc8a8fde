#pragma once

#include "model/NativeElementSameLine.h"

#include <QString>

// Comparing one element with another unit for unit, and the splice that turns one text into another:
// how the editor tells a real change from none and carries the caret through an edit.
namespace NativeElementEdits {

struct Splice {
    qsizetype index = 0;  // length of the common prefix, never ending between the halves of a pair
    qsizetype remove = 0; // units removed after it
    QString insert;       // the text that takes their place

    friend bool operator==(const Splice&, const Splice&) = default;
};

// The one replacement that turns `from` into `to`: the common prefix, then the common suffix of what
// remains, neither splitting a surrogate pair.
Splice splice(const QString& from, const QString& to);

} // namespace NativeElementEdits
