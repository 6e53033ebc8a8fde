#pragma once

#include "model/ScreenplayCharacterCueParser.h"
#include "model/ScreenplayElement.h"
#include "navigator/NativeScreenplayAnalysis.h"

#include <QList>

#include <memory>

// What the analysis reads of one element on its own, from its id, type and text alone: the costly part of an
// analysis (words, wrapped lines, heading and cue parsing). The analysis of a list gathers these in
// script order; a memo keeps them between versions of a script so that only changed elements are read.
struct ScreenplayAnalysisReading {
    enum class Kind : quint8 { other, scene, action, character, parenthetical, dialogue, note };

    // What only headings and cues have, apart: the gathering walks every element's reading, and small
    // readings keep that walk quick in a long script.
    struct Detail {
        QString text;                                   // a heading's text as stored
        QString heading;                                // and trimmed
        NativeScreenplayAnalysis::HeadingParts parts;   // its location and time
        ScreenplayCharacterCue cue;                     // a character cue read apart
    };

    qint64 id = 0; // kept here, so that the gathering need not reach into each element
    Kind kind = Kind::other;
    bool blank = true; // nothing but white space
    int words = 0;
    int dialogueLines = 0; // a dialogue's wrapped lines at the dialogue width
    std::shared_ptr<const Detail> detail; // for headings and cues

    static ScreenplayAnalysisReading read(const ScreenplayElement& element);
    // Whether `after` reads as `before` did: the same id, and the same type and text unit for unit.
    static bool readsSame(const ScreenplayElement& before, const ScreenplayElement& after);
    // The analysis of `elements`, given one reading per element.
    static NativeScreenplayAnalysis gather(const QList<ScreenplayElement>& elements,
                                           const QList<ScreenplayAnalysisReading>& readings);
};
// Its pointer moves as a pointer does, so the memo's readings shift without copies.
Q_DECLARE_TYPEINFO(ScreenplayAnalysisReading, Q_RELOCATABLE_TYPE);
