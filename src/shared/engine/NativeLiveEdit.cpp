#include "shared/engine/NativeLiveEdit.h"

#include "model/NativeElementSameLine.h"
#include "model/ScreenplayElementLines.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace NativeLiveEdit {

namespace {

// A changed line as the edit found it, with no versions to choose from and no shadow.
bool standsAsFound(const NativeVisibleElement& there, const ScreenplayElement& found,
                   const QMap<qint64, NativeTextShadow>& shadows)
{
    return !shadows.contains(found.id()) && !there.restored && there.versions.size() <= 1
        && NativeElementEdits::sameLine(there.element, found);
}

} // namespace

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

    // A change of text alone (the same lines in the same order) is written into each line by its id, wherever
    // other writers' lines now stand around it: only the changed lines must stand as the edit found them.
    const auto sameIds = [&] {
        if (before.size() != after.size())
            return false;
        for (qsizetype i = prefix; i < beforeEnd; ++i)
            if (before[i].id() != after[i].id())
                return false;
        return true;
    };
    if (sameIds()) {
        QHash<qint64, qsizetype> changed;
        for (qsizetype i = prefix; i < beforeEnd; ++i)
            changed.insert(before[i].id(), i);
        QHash<qint64, int> seen;
        for (const NativeVisibleElement& there : live) {
            const auto found = changed.constFind(there.element.id());
            if (found == changed.cend())
                continue;
            if (++seen[there.element.id()] > 1 || !standsAsFound(there, before[*found], shadows))
                return false;
        }
        return seen.size() == changed.size();
    }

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
        if (i >= prefix && i < beforeEnd && !standsAsFound(there, before[i], shadows))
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
