/*
 * Keeps the elements' readings and the last analysis, and brings both up to date with each new
 * list. The readings are updated first; if none changed, the last analysis is handed out again,
 * else it is patched around the changed stretch. Where the patch gives up, the whole is gathered
 * from the readings.
 */
#include "navigator/ScreenplayAnalysisMemo.h"

#include "model/ScreenplayElementMemo.h"
#include "navigator/ScreenplayAnalysisReading.h"
#include "navigator/ScreenplayCueIndex.h"

#include <QMutex>
#include <QObject>

struct ScreenplayAnalysisMemo::State {
    ScreenplayElementMemo<ScreenplayAnalysisReading> readings;
    QList<ScreenplayAnalysisReading> gone; // the last edit's readings of the elements it changed
    ScreenplayCueIndex cues;               // what `last`'s characters were counted from, where kept
    std::shared_ptr<const NativeScreenplayAnalysis> last;
    bool patched = false;
};

ScreenplayAnalysisMemo::ScreenplayAnalysisMemo()
    : m_state(std::make_unique<State>())
{}

ScreenplayAnalysisMemo::~ScreenplayAnalysisMemo() = default;

NativeScreenplayAnalysis ScreenplayAnalysisMemo::analyze(const ScreenplayElementList& elements)
{
    return *analyzeShared(elements);
}

std::shared_ptr<const NativeScreenplayAnalysis>
ScreenplayAnalysisMemo::analyzeShared(const ScreenplayElementList& elements)
{
    State& state = *m_state;
    state.gone.clear();
    state.patched = false;
    const QList<ScreenplayAnalysisReading>& readings =
        state.readings.update(elements, &ScreenplayAnalysisReading::readsSame, &ScreenplayAnalysisReading::read,
                              [&state](const ScreenplayAnalysisReading& gone) { state.gone.append(gone); });
    const auto stretch = state.readings.lastStretch();
    if (state.last && stretch.empty())
        return state.last;
    if (state.last) {
        // The elements from `begin` up to `newEnd` took the place of those in `gone`: with begin
        // 5, newEnd 7 and one gone reading, everything after the edit moves by 1.
        std::optional<NativeScreenplayAnalysis> patched = ScreenplayAnalysisReading::patch(
            *state.last, elements, readings, stretch.begin, stretch.newEnd, state.gone, state.cues);
        if (patched) {
            state.patched = true;
            state.last = std::make_shared<const NativeScreenplayAnalysis>(std::move(*patched));
            return state.last;
        }
    }
    // The patch can give up after it has already moved the cue counts to the new list, so they are
    // dropped here and a later patch builds them afresh when it needs them.
    state.cues.clear();
    state.last =
        std::make_shared<const NativeScreenplayAnalysis>(ScreenplayAnalysisReading::gather(elements, readings));
    return state.last;
}

qsizetype ScreenplayAnalysisMemo::lastRead() const
{
    return m_state->readings.lastRead();
}

bool ScreenplayAnalysisMemo::lastPatched() const
{
    return m_state->patched;
}

ScreenplayAnalysisMemo::Analyzer ScreenplayAnalysisMemo::sharedAnalyzer()
{
    struct Locked {
        QMutex lock;
        ScreenplayAnalysisMemo memo;
    };
    // A std::function must be copyable and a mutex is not, so copies of the analyzer share one
    // memo and one lock.
    auto locked = std::make_shared<Locked>();
    return [locked](const ScreenplayElementList& elements) {
        // Held through the whole analysis, so a second caller with the same list waits and then
        // gets the first one's result.
        const QMutexLocker held(&locked->lock);
        return locked->memo.analyzeShared(elements);
    };
}

namespace ScreenplayAnalysisSharing {

// The document's analyzer, kept as a child of the document.
class Holder : public QObject {
    Q_OBJECT

public:
    explicit Holder(QObject& document)
        : QObject(&document)
        , analyzer(ScreenplayAnalysisMemo::sharedAnalyzer())
    {}

    const ScreenplayAnalysisMemo::Analyzer analyzer;
};

} // namespace ScreenplayAnalysisSharing

ScreenplayAnalysisMemo::Analyzer ScreenplayAnalysisMemo::analyzerFor(QObject& document)
{
    using ScreenplayAnalysisSharing::Holder;
    if (auto* found = document.findChild<Holder*>(QString(), Qt::FindDirectChildrenOnly))
        return found->analyzer;
    // The document deletes the holder as its child; a copy of the analyzer keeps the memo alive
    // beyond that.
    return (new Holder(document))->analyzer;
}

#include "ScreenplayAnalysisMemo.moc"
