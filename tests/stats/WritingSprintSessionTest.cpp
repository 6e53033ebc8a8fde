// Sprint counts and the session on a manual clock.
#include "stats/sprint/WritingSprintCounting.h"
#include "stats/sprint/WritingSprintSession.h"

#include "support/ManualClock.h"

#include "model/ScreenplayElement.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WritingSprintCountingTest, CountsLinesPagesScenesWords)
{
    // Words are split at whitespace alone: "INT. HOUSE - DAY" gives four, the dash among them, and
    // "one,two" counts as one, so the action gives four as well. The blank heading adds a line but
    // no scene, the line break makes the action two lines, and the omitted element adds nothing.
    QList<ScreenplayElement> elements{ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s),
                                      ScreenplayElement(2, u"scene"_s, u"   "_s),
                                      ScreenplayElement(3, u"action"_s, u"one,two  three\tfour\nfive"_s),
                                      ScreenplayElement(4, u"action"_s, u"left out entirely"_s)};
    elements[3].setOmitted(true);

    const WritingSprintStats stats = WritingSprintCounting::measure(elements);

    EXPECT_EQ(stats.scenes, 1);
    EXPECT_EQ(stats.words, 4 + 4);
    EXPECT_EQ(stats.lines, 1 + 1 + 2);
    EXPECT_EQ(stats.pages, 1);
    // An empty script still has one page.
    EXPECT_EQ(WritingSprintCounting::measure({}), (WritingSprintStats{0, 1, 0, 0}));
}

class WritingSprintSessionTest : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    WritingSprintSession session{clock};
};

TEST_F(WritingSprintSessionTest, StartsIdleAt25Minutes)
{
    EXPECT_EQ(session.phase(), WritingSprintPhase::idle);
    EXPECT_EQ(session.remainingSeconds(), 1500);
    EXPECT_EQ(session.displayedStats(), WritingSprintStats{});
}

TEST_F(WritingSprintSessionTest, DurationsClampAndOnlyWhileIdle)
{
    session.setDurationMinutes(0);
    EXPECT_EQ(session.durationMinutes(), 1);
    session.setDurationMinutes(500);
    // 500 is held to 180 minutes, which is 180 * 60 = 10800 seconds.
    EXPECT_EQ(session.remainingSeconds(), 10800);

    session.start({});
    // Has no effect, because the sprint is already running.
    session.setDurationMinutes(10);

    EXPECT_EQ(session.durationMinutes(), 180);
}

TEST_F(WritingSprintSessionTest, CountsAddedSinceTheStartNeverNegative)
{
    session.start({120, 3, 4, 900});

    session.update({130, 3, 5, 960}, clock->now());
    EXPECT_EQ(session.displayedStats(), (WritingSprintStats{10, 0, 1, 60}));
    // The counts are now at or below those at the start (words 850 against 900, pages 2 against
    // 3); each difference shows as 0 and not as a loss.
    session.update({100, 2, 4, 850}, clock->now());
    EXPECT_EQ(session.displayedStats(), WritingSprintStats{});
}

TEST_F(WritingSprintSessionTest, TheLastFifthOfASecondShowsOneAndTheEndCompletes)
{
    session.setDurationMinutes(1);
    session.start({});
    session.update({0, 0, 0, 7}, clock->now());

    // Leaves 0.2 s of the minute, which is rounded up, so the countdown shows 1 and not 0 while
    // the sprint is still running.
    clock->advance(59.8 - 0.0);
    session.tick(clock->now());
    EXPECT_EQ(session.remainingSeconds(), 1);
    EXPECT_EQ(session.phase(), WritingSprintPhase::active);

    // No tick follows: advancing the clock to the full 60 s must itself complete the sprint.
    clock->advance(0.2);

    EXPECT_EQ(session.phase(), WritingSprintPhase::complete);
    EXPECT_EQ(session.remainingSeconds(), 0);
    EXPECT_EQ(session.displayedStats().words, 7);
}

TEST_F(WritingSprintSessionTest, LateMeasurementsCountOnlyForChangesBeforeTheFinish)
{
    session.start({0, 0, 0, 10});
    clock->advance(30);
    const QDateTime before = clock->now();
    session.finish();
    const QDateTime finished = *session.finishedAt();

    // The time given is that of the change, not of the counting, so a count that arrives after the
    // finish can still enter the result: 40 - 10 = 30 words. The moment of the finish is included
    // (50 - 10 = 40); a change one millisecond later, or one with no time, alters nothing.
    session.update({0, 0, 0, 40}, before);
    EXPECT_EQ(session.finalStats().words, 30);
    session.update({0, 0, 0, 50}, finished);
    EXPECT_EQ(session.finalStats().words, 40);
    session.update({0, 0, 0, 90}, finished.addMSecs(1));
    session.update({0, 0, 0, 95}, std::nullopt);
    EXPECT_EQ(session.finalStats().words, 40);
}

TEST_F(WritingSprintSessionTest, VomitModeIsActiveOnlyDuringASprint)
{
    session.setVomitModeEnabled(true);
    EXPECT_FALSE(session.isVomitModeActive());

    session.start({});
    EXPECT_TRUE(session.isVomitModeActive());
    session.finish();
    EXPECT_FALSE(session.isVomitModeActive());
    // The setting outlives the sprint; only its effect ends.
    EXPECT_TRUE(session.vomitModeEnabled());
}

TEST_F(WritingSprintSessionTest, ResetAndRestart)
{
    session.setDurationMinutes(10);
    session.start({0, 0, 0, 5});
    clock->advance(100);
    // Starting again during a sprint begins a full one: 600 s remain, not the 500 left of the
    // first.
    session.start({0, 0, 0, 8});
    EXPECT_EQ(session.remainingSeconds(), 600);
    session.finish();

    session.reset();

    EXPECT_EQ(session.phase(), WritingSprintPhase::idle);
    EXPECT_EQ(session.remainingSeconds(), 600);
    EXPECT_EQ(session.finalStats(), WritingSprintStats{});
    EXPECT_EQ(WritingSprintSession::countdownText(-4), u"0:00"_s);
    // Minutes aren't carried over into hours, however long the sprint.
    EXPECT_EQ(WritingSprintSession::countdownText(10800), u"180:00"_s);
    EXPECT_EQ(WritingSprintSession::countdownText(59), u"0:59"_s);
}

} // namespace
