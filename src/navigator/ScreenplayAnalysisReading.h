#pragma once

#include "model/ScreenplayCharacterCueParser.h"
#include "model/ScreenplayElement.h"
#include "navigator/NativeScreenplayAnalysis.h"

#include <QList>

// What the analysis reads of one element on its own, from its type and text alone: the costly part of an
// analysis (words, wrapped lines, heading and cue parsing). The analysis of a list gathers these in
// script order; a memo keeps them between versions of a script so that only changed elements are read.
struct ScreenplayAnalysisReading {
    enum class Kind : quint8 { other, scene, action, character, parenthetical, dialogue, note };

    Kind kind = Kind::other;
    QString trimmed; // the text without white space at its ends; empty for a blank element
    int words = 0;
    int dialogueLines = 0;                      // a dialogue's wrapped lines at the dialogue width
    NativeScreenplayAnalysis::HeadingParts heading; // a scene heading's location and time
    ScreenplayCharacterCue cue;                 // a character cue read apart

    static ScreenplayAnalysisReading read(const ScreenplayElement& element);
    // Whether `after` reads as `before` did: the same type and text, unit for unit.
    static bool readsSame(const ScreenplayElement& before, const ScreenplayElement& after);
    // The analysis of `elements`, given one reading per element.
    static NativeScreenplayAnalysis gather(const QList<ScreenplayElement>& elements,
                                           const QList<ScreenplayAnalysisReading>& readings);
};
// Its texts and lists move as their pointers do, so the memo's readings shift without copies.
Q_DECLARE_TYPEINFO(ScreenplayAnalysisReading, Q_RELOCATABLE_TYPE);
