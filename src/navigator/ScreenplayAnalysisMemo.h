#pragma once

#include "model/ScreenplayElementList.h"
#include "navigator/NativeScreenplayAnalysis.h"

#include <functional>
#include <memory>

class QObject;

// Analyses successive versions of one script, reading again only the elements whose type or text
// changed since the last version: a letter typed in a long script costs the reading of one element and,
// where it leaves headings, cues and notes alone, a change to the last analysis around it; other edits
// gather the kept readings again. The result equals NativeScreenplayAnalysis::analyze. One caller at a
// time.
class ScreenplayAnalysisMemo {
public:
    using Analyzer = std::function<std::shared_ptr<const NativeScreenplayAnalysis>(const ScreenplayElementList&)>;

    ScreenplayAnalysisMemo();
    ~ScreenplayAnalysisMemo();

    NativeScreenplayAnalysis analyze(const ScreenplayElementList& elements);
    // The same, shared: a list that reads as the last one did gives the last analysis itself.
    std::shared_ptr<const NativeScreenplayAnalysis> analyzeShared(const ScreenplayElementList& elements);
    // How many elements the last analysis read afresh, and whether it changed the last analysis around
    // the edit rather than gathering the whole again.
    qsizetype lastRead() const;
    bool lastPatched() const;

    // The form the document's metrics take, with a memo of its own behind a lock (the metrics may
    // analyse on the main thread and in the background).
    static Analyzer sharedAnalyzer();
    // The one analyzer of a document's script, made on first use and kept with the document: the document
    // window's metrics and the navigator's analyse the same list after the same pause, and the second
    // gets the first's analysis. Main thread.
    static Analyzer analyzerFor(QObject& document);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
