#pragma once

#include "model/ScreenplayElementList.h"

#include <QList>
#include <QString>

#include <memory>

// One scene of a script, from its heading to the next.
struct NativeParsedScene {
    qint64 id = 0;       // the heading element's id
    qsizetype index = 0; // the heading's position in the element list, from 0
    int number = 0;      // the scene's position among the headings, from 1
    QString heading;     // the heading's text, trimmed, as typed
    QString preview;     // the first action's text (else the first text of any kind), trimmed
    QString location;    // upper case
    QString time;        // upper case; empty when the heading names no time of day
    int words = 0;       // words of the heading and of every element up to the next heading

    friend bool operator==(const NativeParsedScene&, const NativeParsedScene&) = default;
};

// A script's scenes in order, in shared chunks: an edit that changes one scene of a long script copies
// its chunk, not every scene.
using NativeParsedSceneList = ChunkedList<NativeParsedScene>;
extern template class ChunkedList<NativeParsedScene>;

// What one speaking character does in a script.
struct NativeCharacterSummary {
    QString id;   // the name
    QString name; // the cue name, upper case, extensions removed
    qint64 firstElementID = 0;
    QList<qint64> elementIDs; // every cue with this name, in script order
    int cues = 0;
    int dialogueBlocks = 0; // cues followed by at least one non-empty dialogue
    int dialogueLines = 0;  // wrapped print lines of that dialogue
    int dialogueWords = 0;
    int scenes = 0;            // distinct scenes with a cue of this name
    int speakingScenes = 0;    // distinct scenes where such a cue is followed by dialogue
    QList<QString> extensions; // distinct, with their parentheses, in code-point order

    friend bool operator==(const NativeCharacterSummary&, const NativeCharacterSummary&) = default;
};

// A location or a time of day that scene headings name, with the number of scenes naming it.
struct NativeNavigatorTag {
    QString id; // kind, ":" and tag: "Location:KITCHEN"
    QString tag;
    QString kind; // "Location" or "Time"
    int count = 0;

    friend bool operator==(const NativeNavigatorTag&, const NativeNavigatorTag&) = default;
};

// A quick local reading of a script's elements: its scenes, its speaking characters, the locations and
// times of day of its headings, and its note elements. A plain value computed from the elements alone;
// every function here is pure and may run on any thread.
struct NativeScreenplayAnalysis {
    NativeParsedSceneList scenes;             // script order
    QList<NativeCharacterSummary> characters; // by name, as people sort ("MAN 2" before "MAN 10")
    QList<NativeNavigatorTag> tags;           // by tag text, as people sort
    QList<ScreenplayElement> notes;           // the "note" elements, script order

    friend bool operator==(const NativeScreenplayAnalysis&, const NativeScreenplayAnalysis&) = default;

    static NativeScreenplayAnalysis analyze(const QList<ScreenplayElement>& elements);
    // The same, shared, in the form the document's metrics take.
    static std::shared_ptr<const NativeScreenplayAnalysis> analyzeShared(const QList<ScreenplayElement>& elements);

    // The width in points of a scene's block on the scene timeline, from the wrapped lines and blank
    // lines of the elements in [sceneIndex, nextSceneIndex): 96 + 9 per line, kept within 128 and 420.
    // The caller keeps 0 <= sceneIndex <= nextSceneIndex <= elements.size().
    static double sceneTimelineWidth(const ScreenplayElementList& elements, qsizetype sceneIndex,
                                     qsizetype nextSceneIndex);
    // The same width with how many of the range's first elements it read: once the lines reach the widest
    // block the rest is not read, and cannot change the width.
    struct TimelineWidth {
        double width = 0;
        qsizetype read = 0;
    };
    static TimelineWidth sceneTimelineWidthRead(const ScreenplayElementList& elements, qsizetype sceneIndex,
                                                qsizetype nextSceneIndex);

    // The location and time of day of a heading, both upper case: the intro (INT., EXT., INT./EXT.,
    // I/E ...) goes, and the last " - " splits the rest.
    struct HeadingParts {
        QString location;
        QString time;
    };
    static HeadingParts parseSceneHeading(const QString& heading);
};
