#include "shared/engine/NativeLiveEdit.h"

#include "model/NativeElementSameLine.h"
#include "model/ScreenplayElementLines.h"

#include <algorithm>
#include <optional>

namespace NativeLiveEdit {

bool applies(const ScreenplayElementList& before, const ScreenplayElementList& after,
             const QList<NativeVisibleElement>& live, const QMap<qint64, NativeTextShadow>& shadows)
{
    const auto [prefix, suffix] = unchangedEnds(before, after);
    const qsizetype beforeEnd = before.size() - suffix;
    const qsizetype afterEnd = after.size() - suffix;
    if (prefix == beforeEnd && prefix == afterEnd)
        return true;

    if (before.isEmpty())
        return live.isEmpty();

    // The changed lines and their neighbours stand as one run in the live lines: it is looked for near where
    // it stood, as lines other writers added or took away above it move it.
    const qsizetype from = std::max<qsizetype>(prefix - 1, 0);
    const qsizetype to = std::min(beforeEnd + 1, before.size());
    const qint64 firstId = before[from].id();
    const qsizetype origin = std::clamp<qsizetype>(from, 0, std::max<qsizetype>(live.size() - 1, 0));
    std::optional<qsizetype> start;
    for (qsizetype d = 0; !start && (origin - d >= 0 || origin + d < live.size()); ++d) {
        if (origin + d < live.size() && live[origin + d].element.id() == firstId)
            start = origin + d;
        else if (d > 0 && origin - d >= 0 && live[origin - d].element.id() == firstId)
            start = origin - d;
    }
    if (!start || *start + (to - from) > live.size())
        return false;
    for (qsizetype i = from; i < to; ++i) {
        const NativeVisibleElement& there = live[*start + (i - from)];
        if (there.element.id() != before[i].id())
            return false;
        // A changed line as the edit found it, with no versions to choose from and no shadow.
        if (i >= prefix && i < beforeEnd
            && (shadows.contains(before[i].id()) || there.restored || there.versions.size() > 1
                || !NativeElementEdits::sameLine(there.element, before[i])))
            return false;
    }
    // A stretch at the very start or end: the live lines must start or end where the edit saw them.
    if (prefix == 0 && *start != 0)
        return false;
    if (suffix == 0 && *start + (to - from) != live.size())
        return false;
    // New lines need no check: an element edit gives every new line an id of its own.
    return true;
}

} // namespace NativeLiveEdit
