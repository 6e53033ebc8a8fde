#pragma once

#include "editor/ScreenplayTextView.h"

#include <QList>
#include <QString>

// How a search matches: letter case ignored unless `matchCase`; with `wholeWords` only where no letter,
// digit or mark of a word goes on at either end ("Mara" then finds "Mara" and "Mara's", not "marathon").
struct ScreenplayFindOptions {
    bool matchCase = false;
    bool wholeWords = false;
};

// Find and replace in the screenplay text view. A search starts after the selection (before it,
// backwards) and wraps around the script; a replacement keeps each paragraph's element (its id, type and
// page break), and Replace All is one edit of the text, so the document takes it as one step to undo.
// Every replacement passes the view's change gate.
namespace ScreenplayTextFinder {

// Where `needle` occurs in `text`, in order, without overlaps.
QList<ScreenplayTextRange> matches(const QString& text, const QString& needle, ScreenplayFindOptions options = {});

// Selects the next (or previous) occurrence and asks for it to be shown; false, with a beep, when
// there is none.
bool findNext(ScreenplayTextView& view, const QString& needle, bool backwards = false,
              ScreenplayFindOptions options = {});
// Replaces the selection when it is an occurrence, then finds the next one; false when nothing was
// replaced.
bool replace(ScreenplayTextView& view, const QString& needle, const QString& replacement,
             ScreenplayFindOptions options = {});
// Replaces every occurrence in one edit; the number replaced (0, with a beep, when there was none
// or the edit was refused).
int replaceAll(ScreenplayTextView& view, const QString& needle, const QString& replacement,
               ScreenplayFindOptions options = {});

} // namespace ScreenplayTextFinder
