// A window's metrics: the analysis at once, then a quarter of a second after the elements stop changing,
// and sprint counts only where the window asks for them.
#include "support/DocumentTestSupport.h"

#include "document/ScreenplayDocumentMetrics.h"

#include <QSignalSpy>

namespace {

class DocumentMetricsTest : public DocumentTest {
protected:
    // Builds the replaced clock and measuring functions. The functions capture the shared logs and
    // not the fixture, since measuring can run on another thread and must find its log alive.
    ScreenplayDocumentMetrics::Measures measures()
    {
        ScreenplayDocumentMetrics::Measures measures;
        measures.clock = m_clock;
        measures.analyze = [log = m_analysed](const QList<ScreenplayElement>& elements) {
            QMutexLocker lock(&log->mutex);
            log->lists.append(elements);
            // The tests count analyses and compare their input, so no result is needed and the
            // pointer stays null.
            return std::shared_ptr<const NativeScreenplayAnalysis>();
        };
        measures.measureSprint = [sprints = m_sprints](const QList<ScreenplayElement>& elements) {
            ++*sprints;
            // The figures follow from the list's length, so they tell which list was counted: two
            // elements give 2, 1, 1, 6 and four give 4, 1, 1, 12.
            return WritingSprintStats{int(elements.size()), 1, 1, int(elements.size()) * 3};
        };
        return measures;
    }

    QList<QList<ScreenplayElement>> analysed() const
    {
        // Locks as the recording side does and answers a copy, so the caller can compare it while
        // a later analysis adds to the log.
        QMutexLocker lock(&m_analysed->mutex);
        return m_analysed->lists;
    }

    struct AnalysisLog {
        QMutex mutex;
        QList<QList<ScreenplayElement>> lists;
    };
    std::shared_ptr<AnalysisLog> m_analysed = std::make_shared<AnalysisLog>();
    std::shared_ptr<std::atomic<int>> m_sprints = std::make_shared<std::atomic<int>>(0);
};

TEST_F(DocumentMetricsTest, AnalysisIsReadyAtOnceAndSprintCountsFollowInTheBackground)
{
    ScreenplayDocumentMetrics metrics(elements({u"INT. DOCK - DAY"_s, u"Gulls."_s}), true, measures());

    EXPECT_EQ(analysed().size(), 1);
    waitUntil([&] { return metrics.sprintStats() != WritingSprintStats{}; });

    EXPECT_EQ(metrics.sprintStats(), (WritingSprintStats{2, 1, 1, 6}));
    // The first count is not a change of the script, so the time of change keeps its starting
    // value.
    EXPECT_EQ(metrics.sprintStatsChangedAt(), ScreenplayDocumentMetrics::distantPast());
}

TEST_F(DocumentMetricsTest, BurstOfUpdatesCostsOneAnalysisOfTheLastList)
{
    ScreenplayDocumentMetrics metrics(elements({u"A"_s}), true, measures());
    // Waits for the count made at construction. Otherwise it could still be under way during the
    // burst and the final total of two would not be certain.
    waitUntil([&] { return *m_sprints == 1; });
    QSignalSpy analysisChanged(&metrics, &ScreenplayDocumentMetrics::analysisChanged);

    metrics.update(elements({u"A"_s, u"B"_s}), m_clock->now());
    m_clock->advance(0.1);
    metrics.update(elements({u"A"_s, u"B"_s, u"C"_s}), m_clock->now());
    m_clock->advance(0.1);
    const QDateTime lastChange = m_clock->now();
    metrics.update(elements({u"A"_s, u"B"_s, u"C"_s, u"D"_s}), lastChange);
    // By now 0.44 seconds have passed since the first update but only 0.24 since the last, so the
    // quarter second is measured from the last one and nothing may have run.
    m_clock->advance(0.24);
    QCoreApplication::processEvents();
    EXPECT_EQ(analysed().size(), 1);

    // Completes 0.25 seconds after the last update.
    m_clock->advance(0.01);
    waitUntil([&] { return analysisChanged.count() == 1; });

    EXPECT_EQ(analysed().size(), 2);
    EXPECT_EQ(analysed().last(), elements({u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(metrics.sprintStats(), (WritingSprintStats{4, 1, 1, 12}));
    EXPECT_EQ(metrics.sprintStatsChangedAt(), lastChange);
    EXPECT_EQ(*m_sprints, 2);
}

TEST_F(DocumentMetricsTest, EqualListNeitherMeasuresNorCancelsAPendingUpdate)
{
    ScreenplayDocumentMetrics metrics(elements({u"A"_s}), false, measures());
    QSignalSpy analysisChanged(&metrics, &ScreenplayDocumentMetrics::analysisChanged);

    metrics.update(elements({u"A"_s, u"B"_s}), m_clock->now());
    m_clock->advance(0.2);
    // The same list arrives 0.2 seconds into the wait. The step of 0.05 below completes the first
    // wait; had this call restarted it, the analysis would not be due until 0.45.
    metrics.update(elements({u"A"_s, u"B"_s}), m_clock->now());
    m_clock->advance(0.05);
    waitUntil([&] { return analysisChanged.count() == 1; });

    EXPECT_EQ(analysed().size(), 2);
    EXPECT_EQ(metrics.sprintStats(), WritingSprintStats{});
    EXPECT_EQ(metrics.sprintStatsChangedAt(), ScreenplayDocumentMetrics::distantPast());
    // The false given at construction switches sprint counting off, both at the start and after an
    // update.
    EXPECT_EQ(*m_sprints, 0);
}

} // namespace
