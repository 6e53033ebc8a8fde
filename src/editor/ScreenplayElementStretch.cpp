/*
 * Verifies a splice by comparing the sizes first, then the kept lines from the front and from the
 * back, and last the replaced lines in the middle.
 */
#include "editor/ScreenplayElementStretch.h"

#include "model/ScreenplayElementLines.h"

bool isListBefore(const ScreenplayElementList& list, const ElementSplice& stretch, const ScreenplayElementList& now)
{
    // Turns negative when the list is shorter than both kept ends together; that can't equal a
    // size, so such a list is refused before an index is used.
    const qsizetype middle = list.size() - stretch.prefix - stretch.suffix;
    if (middle != stretch.before.size() || now.size() != stretch.prefix + stretch.after.size() + stretch.suffix)
        return false;
    qsizetype prefix = 0;
    for (;;) {
        prefix = std::min(list.sharedPrefixFrom(now, prefix), stretch.prefix);
        if (prefix == stretch.prefix)
            break;
        // The shared run ended here, which need not mean a difference: equal lines may lie in
        // separate storage, so this pair is compared by content.
        if (!sameLine(list.at(prefix), now.at(prefix)))
            return false;
        ++prefix;
    }
    qsizetype suffix = 0;
    for (;;) {
        suffix = list.sharedSuffixFrom(now, suffix, stretch.suffix);
        if (suffix == stretch.suffix)
            break;
        if (!sameLine(list.at(list.size() - 1 - suffix), now.at(now.size() - 1 - suffix)))
            return false;
        ++suffix;
    }
    return sameLines(list.mid(stretch.prefix, middle), stretch.before);
}
