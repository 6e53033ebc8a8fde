/*
 * Gives each joined member a palette colour by counting joined members in list order and wrapping
 * after eight. The result depends on the order of the list, so callers need the full member list,
 * not a filtered one, to get the same colours.
 */
#include "shared_adapters/presence/NativeCollaboratorColors.h"

#include "layout/ScreenplayFormatting.h"
#include "service/NativeSharedMember.h"

namespace NativeCollaboratorColors {

// Position k is the same hue in both lists, so a collaborator keeps theirs when the appearance changes.
const std::array<const char*, 8> light{"#d72332", "#b3530f", "#8a6907", "#207e37",
                                       "#127b7b", "#206ec8", "#8357ce", "#c42e97"};
const std::array<const char*, 8> dark{"#f87580", "#f47d27", "#c49710", "#2db44f",
                                      "#25afaf", "#58a2f6", "#b288f9", "#eb72c7"};

QHash<QString, QColor> colors(const QList<NativeSharedMember>& members, bool isDark)
{
    const auto& palette = isDark ? dark : light;
    QHash<QString, QColor> map;
    qsizetype position = 0;
    for (const auto& member : members) {
        const auto* joined = member.joined();
        if (!joined)
            continue;
        if (!map.contains(joined->userId))
            map.insert(joined->userId, color(QString::fromLatin1(palette[position % 8])));
        // Advances for repeated users too: with A, A, B, user B gets position 2, not 1. The ninth
        // joined position wraps to 8 % 8 = 0.
        ++position;
    }
    return map;
}

QColor color(const QString& hex)
{
    // "#d72332" gives 0xd72332, split into 215, 35 and 50. Text that does not parse yields 0,
    // which is black.
    const uint value = QStringView(hex).mid(1).toUInt(nullptr, 16);
    return QColor::fromRgb(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255));
}

bool isDark(const QPalette& palette)
{
    return ScreenplayFormatting::isDark(palette);
}

} // namespace NativeCollaboratorColors
