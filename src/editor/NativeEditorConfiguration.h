#pragma once

#include "model/ScreenplayElementType.h"

#include <QList>
#include <QString>

#include <optional>

// One element kind the writer can choose: its type, its label, and the one-character hint the element
// palette shows beside it.
struct ScreenplayElementOption {
    ElementType type;
    QString label;
    std::optional<QString> hotkey;

    friend bool operator==(const ScreenplayElementOption&, const ScreenplayElementOption&) = default;
};

// The one list of choosable element kinds, in menu order; the element picker, the palette and the
// "Change Element To" menu all show it.
namespace NativeEditorConfiguration {

const QList<ScreenplayElementOption>& elementOptions();
// The option of a type, if the list has one.
std::optional<ScreenplayElementOption> elementOption(ElementType type);

} // namespace NativeEditorConfiguration
