/*
 * Finds the smallest middle part in which two texts differ by trimming their common start and end.
 */
#include "editor/NativeElementEdits.h"

#include "model/ScreenplayElement.h"

#include <algorithm>

namespace NativeElementEdits {

Splice splice(const QString& from, const QString& to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from.at(prefix) == to.at(prefix))
        ++prefix;
    if (prefix > 0 && from.at(prefix - 1).isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // The bound keeps the suffix from counting prefix units twice: "aa" to "aaa" has prefix 2 and
    // suffix 0, so "a" is inserted at 2.
    while (suffix < shorter - prefix && from.at(from.size() - 1 - suffix) == to.at(to.size() - 1 - suffix))
        ++suffix;
    while (suffix > 0 && from.at(from.size() - suffix).isLowSurrogate())
        --suffix;
    Splice result;
    result.index = prefix;
    result.remove = from.size() - prefix - suffix;
    result.insert = to.mid(prefix, to.size() - prefix - suffix);
    return result;
}

} // namespace NativeElementEdits
