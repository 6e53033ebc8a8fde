#pragma once

#include "model/ScreenplayCharacterCueParser.h"
#include "model/ScreenplayElementList.h"
#include "navigator/NativeScreenplayAnalysis.h"

#include <QList>

#include <memory>
#include <optional>

class ScreenplayCueIndex;

// What the analysis reads of one element on its own, from its id, type and text alone: the costly part of an
// analysis (words, wrapped lines, heading and cue parsing). The analysis of a list gathers these in
// script order; a memo keeps them between versions of a script so that only changed elements are read.
struct ScreenplayAnalysisReading {
    enum class Kind : quint8 {
        other,
        scene,
        action,
        character,
        parenthetical,
        dialogue,
        note
    };

    // What only headings and cues have, apart: the gathering walks every element's reading, and small
    // readings keep that walk quick in a long script.
    struct Detail {
        QString text;                                 // a heading's text as stored
        QString heading;                              // and trimmed
        NativeScreenplayAnalysis::HeadingParts parts; // its location and time
        ScreenplayCharacterCue cue;                   // a character cue read apart
    };

    qint64 id = 0; // kept here, so that the gathering need not reach into each element
    Kind kind = Kind::other;
    bool blank = true; // nothing but white space
    int words = 0;
    int dialogueLines = 0; // a dialogue's wrapped lines at the dialogue width
    // A cue's name, hashed: gathering a few characters' cues passes the others by without reaching into
    // their detail.
    size_t cueNameHash = 0;
    std::shared_ptr<const Detail> detail; // for headings and cues

    static ScreenplayAnalysisReading read(const ScreenplayElement& element);

    // What a cue's dialogue adds to its character: the dialogue and parentheticals after it, up to
    // anything else. `at(j)` gives the reading at j of `count`.
    struct Spoken {
        int lines = 0;
        int words = 0;
        bool spoke = false;

        friend bool operator==(const Spoken&, const Spoken&) = default;
    };
    template<typename ReadingAt> static Spoken spokenAfter(qsizetype cue, qsizetype count, ReadingAt at)
    {
        Spoken spoken;
        for (qsizetype j = cue + 1; j < count; ++j) {
            const ScreenplayAnalysisReading& next = at(j);
            if (next.kind == Kind::parenthetical)
                continue;
            if (next.kind != Kind::dialogue)
                break;
            if (next.blank)
                continue;
            spoken.lines += next.dialogueLines;
            spoken.words += next.words;
            spoken.spoke = true;
        }
        return spoken;
    }
    // Whether `after` reads as `before` did: the same id, and the same type and text unit for unit; a
    // note, which the analysis holds whole, equal in every field.
    static bool readsSame(const ScreenplayElement& before, const ScreenplayElement& after);
    // The analysis of `elements`, given one reading per element.
    static NativeScreenplayAnalysis gather(const ScreenplayElementList& elements,
                                           const QList<ScreenplayAnalysisReading>& readings);

    // The analysis of `elements` from `before`, the analysis of the list they were edited from:
    // [begin, begin + gone.size()) of the old list, whose readings were `gone`, became [begin, newEnd).
    // Only the scenes the edit stands in and the characters whose cues or dialogue it touched are read
    // again (a letter in an action or a dialogue changes its scene and its cue's counts; one in a cue or
    // a heading reads that character's or that scene's cues), so a letter costs about the same in any
    // length of script. Nothing where the edit adds, takes away or moves a heading, touches a note, or
    // gives two characters names that sort alike: then the whole is gathered. Places and times that sort
    // alike are counted again over the scenes.
    // `cues`, kept with `before` between calls, is what `before`'s characters were counted from: the cues
    // the edit changed adjust it and the characters it touched are summed up from it (it is built on the
    // first edit to a cue or a heading). Where this gives nothing, the caller clears it.
    static std::optional<NativeScreenplayAnalysis>
    patch(const NativeScreenplayAnalysis& before, const ScreenplayElementList& elements,
          const QList<ScreenplayAnalysisReading>& readings, qsizetype begin, qsizetype newEnd,
          const QList<ScreenplayAnalysisReading>& gone, ScreenplayCueIndex& cues);
};
// Its pointer moves as a pointer does, so the memo's readings shift without copies.
Q_DECLARE_TYPEINFO(ScreenplayAnalysisReading, Q_RELOCATABLE_TYPE);
