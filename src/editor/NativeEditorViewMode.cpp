/*
 * Converts view modes to their raw texts and back, with rawValue() as the single table for both
 * directions.
 */
#include "editor/NativeEditorViewMode.h"

namespace NativeEditorViewModes {

QString rawValue(NativeEditorViewMode mode)
{
    switch (mode) {
    case NativeEditorViewMode::Normal:
        return QStringLiteral("normal");
    case NativeEditorViewMode::Page:
        return QStringLiteral("page");
    case NativeEditorViewMode::Speed:
        return QStringLiteral("speed");
    case NativeEditorViewMode::BeatBoard:
        return QStringLiteral("beatBoard");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("page");
}

std::optional<NativeEditorViewMode> fromRawValue(const QString& raw)
{
    // A mode missing from all() could be written but never read back.
    for (NativeEditorViewMode mode : all()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QList<NativeEditorViewMode> all()
{
    return {NativeEditorViewMode::Normal, NativeEditorViewMode::Page, NativeEditorViewMode::Speed,
            NativeEditorViewMode::BeatBoard};
}

} // namespace NativeEditorViewModes
