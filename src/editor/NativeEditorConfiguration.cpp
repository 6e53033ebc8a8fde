/*
 * Holds the fixed table of choosable element kinds and looks kinds up in it. Both functions read
 * the same static list, so a kind added there shows up in the lookup as well.
 */
#include "editor/NativeEditorConfiguration.h"

namespace NativeEditorConfiguration {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order is the order in which callers that iterate over it present the kinds.
const QList<ScreenplayElementOption>& elementOptions()
{
    static const QList<ScreenplayElementOption> options = {
        {ElementType::General, QStringLiteral("General"), QStringLiteral("G")},
        {ElementType::Scene, QStringLiteral("Scene Heading"), QStringLiteral("S")},
        {ElementType::Action, QStringLiteral("Action"), QStringLiteral("A")},
        {ElementType::Character, QStringLiteral("Character"), QStringLiteral("C")},
        {ElementType::Parenthetical, QStringLiteral("Parenthetical"), QStringLiteral("P")},
        {ElementType::Dialogue, QStringLiteral("Dialogue"), QStringLiteral("D")},
        {ElementType::Transition, QStringLiteral("Transition"), QStringLiteral("T")},
        {ElementType::Shot, QStringLiteral("Shot"), QStringLiteral("H")},
        {ElementType::CastList, QStringLiteral("Cast List"), QStringLiteral("L")},
        {ElementType::Centered, QStringLiteral("Centered"), QStringLiteral("J")},
        {ElementType::Lyrics, QStringLiteral("Lyrics"), QStringLiteral("Y")},
        {ElementType::NewAct, QStringLiteral("New Act"), QStringLiteral("N")},
        {ElementType::EndOfAct, QStringLiteral("End of Act"), QStringLiteral("E")},
        {ElementType::Summary, QStringLiteral("Summary"), QStringLiteral("O")},
        {ElementType::Outline1, QStringLiteral("Outline 1"), QStringLiteral("1")},
        {ElementType::Outline2, QStringLiteral("Outline 2"), QStringLiteral("2")},
        {ElementType::Outline3, QStringLiteral("Outline 3"), QStringLiteral("3")},
        {ElementType::Note, QStringLiteral("Note"), QStringLiteral("4")},
        {ElementType::Sequence, QStringLiteral("Sequence"), QStringLiteral("Q")},
    };
    return options;
}

// Scans from the front and returns a copy of the first entry with this type. Each type is listed
// once, so the first is the only one; a type that is not listed gives nullopt.
std::optional<ScreenplayElementOption> elementOption(ElementType type)
{
    for (const ScreenplayElementOption& option : elementOptions()) {
        if (option.type == type)
            return option;
    }
    return std::nullopt;
}

} // namespace NativeEditorConfiguration
