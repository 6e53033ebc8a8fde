#pragma once

#include <QList>

class ScreenplayElement;
class ScreenplayScriptNote;

// A range in the whole script text: the element texts in order with one separator unit between two
// elements, counted in UTF-16 code units.
struct ScriptTextRange {
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const ScriptTextRange&, const ScriptTextRange&) = default;
};

// Converts between a note's anchor (element id, offset and length inside that element's text) and a
// range in the whole script text, for highlighting, FDX ranges and re-anchoring after edits.
namespace ScreenplayScriptNoteAnchoring {

// The note's range in the whole text, clamped into its element's text; an empty range at the end of the
// whole text when its element is gone.
ScriptTextRange globalRange(const ScreenplayScriptNote& note, const QList<ScreenplayElement>& elements);

// A copy of the note anchored to the element that holds the range's start (a start on the separator after
// an element belongs to that element), cut at that element's end. Unchanged with no elements.
ScreenplayScriptNote note(const ScreenplayScriptNote& note, ScriptTextRange range,
                          const QList<ScreenplayElement>& elements);

} // namespace ScreenplayScriptNoteAnchoring
