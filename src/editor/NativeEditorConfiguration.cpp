#include "editor/NativeEditorConfiguration.h"

namespace NativeEditorConfiguration {

const QList<ScreenplayElementOption>& elementOptions()
{
    static const QList<ScreenplayElementOption> options = {
        {QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("G")},
        {QStringLiteral("scene"), QStringLiteral("Scene Heading"), QStringLiteral("S")},
        {QStringLiteral("action"), QStringLiteral("Action"), QStringLiteral("A")},
        {QStringLiteral("character"), QStringLiteral("Character"), QStringLiteral("C")},
        {QStringLiteral("parenthetical"), QStringLiteral("Parenthetical"), QStringLiteral("P")},
        {QStringLiteral("dialogue"), QStringLiteral("Dialogue"), QStringLiteral("D")},
        {QStringLiteral("transition"), QStringLiteral("Transition"), QStringLiteral("T")},
        {QStringLiteral("shot"), QStringLiteral("Shot"), QStringLiteral("H")},
        {QStringLiteral("cast-list"), QStringLiteral("Cast List"), QStringLiteral("L")},
        {QStringLiteral("centered"), QStringLiteral("Centered"), QStringLiteral("J")},
        {QStringLiteral("lyrics"), QStringLiteral("Lyrics"), QStringLiteral("Y")},
        {QStringLiteral("new-act"), QStringLiteral("New Act"), QStringLiteral("N")},
        {QStringLiteral("end-of-act"), QStringLiteral("End of Act"), QStringLiteral("E")},
        {QStringLiteral("summary"), QStringLiteral("Summary"), QStringLiteral("O")},
        {QStringLiteral("outline-1"), QStringLiteral("Outline 1"), QStringLiteral("1")},
        {QStringLiteral("outline-2"), QStringLiteral("Outline 2"), QStringLiteral("2")},
        {QStringLiteral("outline-3"), QStringLiteral("Outline 3"), QStringLiteral("3")},
        {QStringLiteral("note"), QStringLiteral("Note"), QStringLiteral("4")},
        {QStringLiteral("sequence"), QStringLiteral("Sequence"), QStringLiteral("Q")},
    };
    return options;
}

std::optional<ScreenplayElementOption> elementOption(const QString& type)
{
    for (const ScreenplayElementOption& option : elementOptions()) {
        if (option.type == type)
            return option;
    }
    return std::nullopt;
}

} // namespace NativeEditorConfiguration
