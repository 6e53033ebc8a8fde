#include "app/QuirewellWritingStats.h"

#include "stats/WritingStatsStore.h"
#include "stats/WritingStatsView.h"
#include "stats/sprint/WritingSprintMeasure.h"
#include "stats/sprint/WritingSprintWindowHook.h"

#include "document/ScreenplayDocument.h"
#include "platform/Defaults.h"
#include "window/ScreenplayWindowServices.h"

void QuirewellWritingStats::warmUp()
{
    // The store waits for its queue and reads its one stored value; made now, before the first window.
    WritingStatsStore::shared();
}

void QuirewellWritingStats::flush()
{
    WritingStatsStore::shared().flush();
}

void QuirewellWritingStats::installWindowTools()
{
    ScreenplayWindowServices& services = ScreenplayWindowServices::installed();
    services.makeSprintMeasure = &WritingSprintMeasure::sharedMeasure;
    services.sprintControl = &WritingSprintWindowHook::make;
    services.writingStats = [](ScreenplayDocument& document, std::function<void()> done) -> QWidget* {
        QPointer<ScreenplayDocument> source(&document);
        WritingStatsScript script{[source] { return source ? source->model().id : QString(); },
                                  [source] { return source ? source->model().stats.words : 0; },
                                  [source] { return source ? source->model().stats.pages : 0; }};
        return new WritingStatsView(
            std::move(script), WritingStatsStore::shared(), Defaults::standard(),
            [] { return QDateTime::currentDateTimeUtc(); }, std::move(done));
    };
}
