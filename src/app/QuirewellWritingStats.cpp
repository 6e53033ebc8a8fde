/*
 * Connects one stats store to the script windows by filling in factories on their shared services.
 * The windows call those factories later, so the destructor clears the one that holds a pointer to
 * the store.
 */
#include "app/QuirewellWritingStats.h"

#include "stats/WritingStatsStore.h"
#include "stats/WritingStatsView.h"
#include "stats/sprint/WritingSprintMeasure.h"
#include "stats/sprint/WritingSprintWindowHook.h"

#include "document/ScreenplayDocument.h"
#include "platform/Defaults.h"
#include "window/ScreenplayWindowServices.h"

QuirewellWritingStats::~QuirewellWritingStats()
{
    // Null when installWindowTools was not called, so there is nothing to take back then.
    if (m_installed)
        m_installed->writingStats = {};
}

void QuirewellWritingStats::warmUp()
{
    // The assembly made the store, which waited for its queue and read its one stored value, before the
    // first window.
}

void QuirewellWritingStats::flush()
{
    m_store.flush();
}

void QuirewellWritingStats::installWindowTools(ScreenplayWindowServices& services)
{
    m_installed = &services;
    services.makeSprintMeasure = &WritingSprintMeasure::sharedMeasure;
    services.sprintControl = &WritingSprintWindowHook::make;
    services.writingStats = [store = &m_store](ScreenplayDocument& document, std::function<void()> done) -> QWidget* {
        // The sheet may outlive the document, so each reader goes through a QPointer and gives an
        // empty id or 0 once the script is gone.
        QPointer<ScreenplayDocument> source(&document);
        WritingStatsScript script{[source] { return source ? source->model().id : QString(); },
                                  [source] { return source ? source->model().stats.words : 0; },
                                  [source] { return source ? source->model().stats.pages : 0; }};
        return new WritingStatsView(
            std::move(script), *store, Defaults::standard(), [] { return QDateTime::currentDateTimeUtc(); },
            std::move(done));
    };
}
