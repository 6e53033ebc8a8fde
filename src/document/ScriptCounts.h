#pragma once

#include "document/ScriptMeasure.h"
#include "model/QuirewellStats.h"
#include "model/ScreenplayElementList.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// A script's page and word counts: the measure that keeps them (with its cache between counts), the count
// each edit takes on the main thread, and the recount in the background for elements that changed without
// an edit (another writer's lines). At most one recount runs; requests made meanwhile lead to one more.
class ScriptCounts {
public:
    // Where a recount reads the elements it counts, and where it hands the stats it counted for them.
    struct Document {
        std::function<const ScreenplayElementList&()> elements;
        std::function<void(const ScreenplayElementList& counted, const QuirewellStats& stats)> counted;
    };

    ScriptCounts(ScriptMeasure measure, Document document);

    // Counts the elements as they now stand (an edit): one measurement more.
    QuirewellStats count(const ScreenplayElementList& elements);
    const ScriptMeasure& measure() const { return m_measure; }

    // Recounts the elements in the background.
    void recountSoon();
    bool isRecounting() const { return m_recounting; }

    // Takes a measure of these elements made elsewhere (the editor's page count) while this one has
    // measured nothing yet, so that the first edit or save after opening a long script does not measure it
    // all again. True when it was taken; a measure already in use is kept.
    bool seed(ScriptMeasure measure);
    bool holdsElements() const { return m_measure.holdsElements(); }
    // How many measurements were written (each edit counts one).
    int changes() const { return m_changes; }

private:
    QCoro::Task<void> recount(ScreenplayElementList elements, ScriptMeasure measure, int changes);

    ScriptMeasure m_measure;
    Document m_document;
    int m_changes = 0;
    bool m_recounting = false;
    bool m_recountAgain = false;
    // A recount that ends after its counts went drops what it counted.
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
