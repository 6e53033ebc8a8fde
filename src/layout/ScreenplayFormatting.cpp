#include "layout/ScreenplayFormatting.h"

namespace ScreenplayFormatting {

ElementMetrics metrics(const QString& type)
{
    // A chain of exact comparisons against constant texts (length first), allocating nothing: this runs
    // for every element of every count.
    static const QString scene = QStringLiteral("scene"), action = QStringLiteral("action"),
                         character = QStringLiteral("character"), parenthetical = QStringLiteral("parenthetical"),
                         dialogue = QStringLiteral("dialogue"), transition = QStringLiteral("transition"),
                         general = QStringLiteral("general"), centered = QStringLiteral("centered"),
                         lyrics = QStringLiteral("lyrics"), newAct = QStringLiteral("new-act"),
                         endOfAct = QStringLiteral("end-of-act"), sequence = QStringLiteral("sequence"),
                         outline2 = QStringLiteral("outline-2"), outline3 = QStringLiteral("outline-3");
    if (type == action)
        return {1, 0, 0, 6.0, Qt::AlignLeft};
    if (type == dialogue)
        return {0, 0, 1.0, 3.5, Qt::AlignLeft};
    if (type == character)
        return {1, 0, 2.0, 3.75, Qt::AlignLeft};
    if (type == scene)
        return {2, 0, 0, 6.0, Qt::AlignLeft};
    if (type == parenthetical)
        return {0, -0.1, 1.5, 2.5, Qt::AlignLeft};
    if (type == transition)
        return {1, 0, 4.0, 1.6, Qt::AlignRight};
    if (type == general)
        return {0, 0, 0, 6.0, Qt::AlignLeft};
    if (type == centered)
        return {1, 0, 1.0, 4.0, Qt::AlignHCenter};
    if (type == lyrics)
        return {1, 0, 1.0, 3.5, Qt::AlignLeft};
    if (type == newAct || type == endOfAct)
        return {3, 0, 0, 6.0, Qt::AlignHCenter};
    if (type == sequence)
        return {2, 0, 0, 6.0, Qt::AlignHCenter};
    if (type == outline2)
        return {1, 0, 0.25, 5.75, Qt::AlignLeft};
    if (type == outline3)
        return {1, 0, 0.5, 5.5, Qt::AlignLeft};
    // "shot", "cast-list", "summary", "outline-1", "note" and every type not listed: as "action".
    return {1, 0, 0, 6.0, Qt::AlignLeft};
}

} // namespace ScreenplayFormatting
