#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <optional>

// The unit of beat-card positions: points ("px") or rem (16 points). Readers convert every script's cards
// to points, so the rest of the program only ever sees points.
enum class NativeBoardUnit {
    Rem,
    Px
};

namespace NativeBoardUnits {

QString text(NativeBoardUnit unit);
// Only the exact texts "rem" and "px" name a unit.
std::optional<NativeBoardUnit> fromText(const QString& text);

// The recorded unit when it names one; otherwise the unit inferred from the cards' "x" and "y"
// numbers, or `fallback` when they settle nothing.
NativeBoardUnit unit(const JSONArray& cards, const std::optional<QString>& recorded, NativeBoardUnit fallback);

// The cards with every finite numeric "x" and "y" converted to points.
JSONArray inPoints(const JSONArray& cards, NativeBoardUnit unit);

} // namespace NativeBoardUnits
