#pragma once

#include <QList>
#include <QString>

// A character cue read apart: the speaker's name and the parenthesised extensions at its end.
struct ScreenplayCharacterCue {
    // Upper case, extensions removed; empty when the cue holds nothing but extensions.
    QString name;
    // Each trailing parenthesised group as written (upper-cased), continuation markers left out, in the
    // order they stand; a repeated group is kept each time.
    QList<QString> extensions;

    friend bool operator==(const ScreenplayCharacterCue&, const ScreenplayCharacterCue&) = default;
};

// Reads character cues the same way wherever names are learned from a script (the analysis, Script
// Assist). Pure: any thread may call it.
namespace ScreenplayCharacterCueParser {

// "john (v.o.) (cont'd)" reads as JOHN with the extension "(V.O.)". Groups that do not stand at the end
// stay in the name: "JOHN (V.O.) SMITH" has no extensions.
ScreenplayCharacterCue parse(const QString& text);

// Whether one parenthesised extension is a continuation marker the editor adds by itself: "(CONT)",
// "(CONT'D)" or "(CONTINUED)", in any case, with any spaces, with a typographic apostrophe or not.
bool isAutomaticContinuation(const QString& extension);

} // namespace ScreenplayCharacterCueParser
