#include "layout/ScreenplayFormatting.h"

namespace ScreenplayFormatting {

ElementMetrics metrics(const QString& type)
{
    // A chain of exact comparisons: this runs for every element of every count, so it allocates nothing.
    if (type == u"scene")
        return {2, 0, 0, 6.0, Qt::AlignLeft};
    if (type == u"action")
        return {1, 0, 0, 6.0, Qt::AlignLeft};
    if (type == u"character")
        return {1, 0, 2.0, 3.75, Qt::AlignLeft};
    if (type == u"parenthetical")
        return {0, -0.1, 1.5, 2.5, Qt::AlignLeft};
    if (type == u"dialogue")
        return {0, 0, 1.0, 3.5, Qt::AlignLeft};
    if (type == u"transition")
        return {1, 0, 4.0, 1.6, Qt::AlignRight};
    if (type == u"shot")
        return {1, 0, 0, 6.0, Qt::AlignLeft};
    if (type == u"general")
        return {0, 0, 0, 6.0, Qt::AlignLeft};
    if (type == u"centered")
        return {1, 0, 1.0, 4.0, Qt::AlignHCenter};
    if (type == u"lyrics")
        return {1, 0, 1.0, 3.5, Qt::AlignLeft};
    if (type == u"cast-list")
        return {1, 0, 0, 6.0, Qt::AlignLeft};
    if (type == u"new-act" || type == u"end-of-act")
        return {3, 0, 0, 6.0, Qt::AlignHCenter};
    if (type == u"sequence")
        return {2, 0, 0, 6.0, Qt::AlignHCenter};
    if (type == u"summary" || type == u"outline-1" || type == u"note")
        return {1, 0, 0, 6.0, Qt::AlignLeft};
    if (type == u"outline-2")
        return {1, 0, 0.25, 5.75, Qt::AlignLeft};
    if (type == u"outline-3")
        return {1, 0, 0.5, 5.5, Qt::AlignLeft};
    return {1, 0, 0, 6.0, Qt::AlignLeft};
}

} // namespace ScreenplayFormatting
