#pragma once

#include <QList>
#include <QString>

#include <optional>

// The four ways of showing a script, with the raw texts the menus, the window command and the editor's
// view state exchange.
enum class NativeEditorViewMode {
    Normal,    // "normal": continuous text with a line where each page breaks
    Page,      // "page": separate pages on a canvas
    Speed,     // "speed": continuous text without page margins
    BeatBoard, // "beatBoard": the index-card board; the text flows as in speed view
};

namespace NativeEditorViewModes {

QString rawValue(NativeEditorViewMode mode);
// The mode of exactly one of the four raw texts, letter case included; none for any other text.
std::optional<NativeEditorViewMode> fromRawValue(const QString& raw);
// Every mode, in menu order.
QList<NativeEditorViewMode> all();

} // namespace NativeEditorViewModes
