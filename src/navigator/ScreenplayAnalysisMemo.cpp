#include "navigator/ScreenplayAnalysisMemo.h"

#include "model/ScreenplayElementMemo.h"
#include "navigator/ScreenplayAnalysisReading.h"

#include <QMutex>

struct ScreenplayAnalysisMemo::State {
    ScreenplayElementMemo<ScreenplayAnalysisReading> readings;
};

ScreenplayAnalysisMemo::ScreenplayAnalysisMemo()
    : m_state(std::make_unique<State>())
{
}

ScreenplayAnalysisMemo::~ScreenplayAnalysisMemo() = default;

NativeScreenplayAnalysis ScreenplayAnalysisMemo::analyze(const QList<ScreenplayElement>& elements)
{
    const QList<ScreenplayAnalysisReading>& readings
        = m_state->readings.update(elements, &ScreenplayAnalysisReading::readsSame, &ScreenplayAnalysisReading::read);
    return ScreenplayAnalysisReading::gather(elements, readings);
}

qsizetype ScreenplayAnalysisMemo::lastRead() const
{
    return m_state->readings.lastRead();
}

std::function<std::shared_ptr<const NativeScreenplayAnalysis>(const QList<ScreenplayElement>&)>
ScreenplayAnalysisMemo::sharedAnalyzer()
{
    struct Locked {
        QMutex lock;
        ScreenplayAnalysisMemo memo;
    };
    auto locked = std::make_shared<Locked>();
    return [locked](const QList<ScreenplayElement>& elements) {
        const QMutexLocker held(&locked->lock);
        return std::make_shared<const NativeScreenplayAnalysis>(locked->memo.analyze(elements));
    };
}
