#pragma once

#include <QtGlobal>

// A stretch of the editor's text, in UTF-16 code units: where a view's edit of the element list happened.
struct EditedRange {
    qsizetype location = 0;
    qsizetype length = 0;

    friend bool operator==(const EditedRange&, const EditedRange&) = default;
};

// How an edit of the element list joins the undo history: as a step of its own, as the first keystroke of
// a run of typing, or as a later keystroke of the same run, which joins the run's one step ("Typing").
enum class UndoJoin {
    Alone,
    StartsTyping,
    ContinuesTyping
};
