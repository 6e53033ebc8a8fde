#pragma once

#include "navigator/NativeScreenplayAnalysis.h"

#include <functional>
#include <memory>

// Analyses successive versions of one script, reading again only the elements whose type or text
// changed since the last version: a letter typed in a long script costs the reading of one element and
// a quick gathering of the kept readings. The result equals NativeScreenplayAnalysis::analyze. One caller
// at a time.
class ScreenplayAnalysisMemo {
public:
    ScreenplayAnalysisMemo();
    ~ScreenplayAnalysisMemo();

    NativeScreenplayAnalysis analyze(const QList<ScreenplayElement>& elements);
    // How many elements the last analysis read afresh.
    qsizetype lastRead() const;

    // The form the document's metrics take, with a memo of its own behind a lock (the metrics may
    // analyse on the main thread and in the background): one for each window's metrics.
    static std::function<std::shared_ptr<const NativeScreenplayAnalysis>(const QList<ScreenplayElement>&)>
    sharedAnalyzer();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
