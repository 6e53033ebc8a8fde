#include "shared/engine/NativeLiveEdit.h"

#include "model/NativeElementSameLine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace NativeLiveEdit {

bool applies(const ScreenplayElementList& before, const ScreenplayElementList& after,
             const QList<NativeVisibleElement>& live)
{
    using NativeElementEdits::sameLine;
    // The stretch the edit changes: whole chunks the two lists share are passed over at once.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = std::min(before.sharedPrefix(after), shorter);
    while (prefix < shorter && sameLine(before[prefix], after[prefix]))
        ++prefix;
    qsizetype suffix = before.sharedSuffix(after, shorter - prefix);
    while (suffix < shorter - prefix
           && sameLine(before[before.size() - 1 - suffix], after[after.size() - 1 - suffix]))
        ++suffix;
    const qsizetype beforeEnd = before.size() - suffix;
    const qsizetype afterEnd = after.size() - suffix;
    if (prefix == beforeEnd && prefix == afterEnd)
        return true;

    // The first place of each id in the live lines; a repeated id cannot be placed for certain.
    QHash<qint64, qsizetype> place;
    place.reserve(live.size());
    for (qsizetype i = 0; i < live.size(); ++i) {
        if (place.contains(live[i].element.id()))
            place.insert(live[i].element.id(), -1);
        else
            place.insert(live[i].element.id(), i);
    }
    const auto liveAt = [&](qint64 id) { return place.value(id, -2); };

    // The changed lines and their neighbours, one run in the live lines; the changed ones as they were.
    const qsizetype from = std::max<qsizetype>(prefix - 1, 0);
    const qsizetype to = std::min(beforeEnd + 1, before.size());
    std::optional<qsizetype> expected;
    for (qsizetype i = from; i < to; ++i) {
        const qsizetype at = liveAt(before[i].id());
        if (at < 0 || (expected && at != *expected))
            return false;
        if (i >= prefix && i < beforeEnd
            && (live[at].restored || live[at].versions.size() > 1 || !sameLine(live[at].element, before[i])))
            return false;
        expected = at + 1;
    }
    // A stretch at the very start or end: the live lines must start or end where the edit saw them.
    if (before.isEmpty())
        return live.isEmpty();
    if (prefix == 0 && liveAt(before.first().id()) != 0)
        return false;
    if (suffix == 0 && liveAt(before.last().id()) != live.size() - 1)
        return false;

    // A new line's id must not name a line someone else made meanwhile.
    QSet<qint64> known;
    for (qsizetype i = prefix; i < beforeEnd; ++i)
        known.insert(before[i].id());
    for (qsizetype j = prefix; j < afterEnd; ++j) {
        const qint64 id = after[j].id();
        if (!known.contains(id) && liveAt(id) != -2)
            return false;
    }
    return true;
}

} // namespace NativeLiveEdit
