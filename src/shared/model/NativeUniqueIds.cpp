#include "shared/model/NativeUniqueIds.h"

#include "shared/model/NativeIdSet.h"

#include <array>
#include <utility>

namespace NativeUniqueIds {

namespace {
// The newest first. Two: the list before an edit and the one after it.
thread_local std::array<ScreenplayElementList, 2> kept;
} // namespace

void keep(const ScreenplayElementList& list)
{
    if (kept[0].sharesStorageWith(list))
        return;
    kept[1] = std::exchange(kept[0], list);
}

bool holds(const ScreenplayElementList& list)
{
    for (const ScreenplayElementList& known : kept)
        if (known.sharesStorageWith(list))
            return true;
    NativeIdSet ids(list.size());
    for (const ScreenplayElement& line : list)
        if (!ids.insert(line.id()))
            return false;
    keep(list);
    return true;
}

} // namespace NativeUniqueIds
