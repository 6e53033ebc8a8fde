#include "platform/QuietDeadline.h"
#include "support/ManualClock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Changes at the given seconds, then the clock run on to 20 s: the seconds the action ran at, the action
// taking the change in as its owners do (it stops the deadline).
QList<double> runs(const QList<double>& changes, double quiet = 2, double longest = 5)
{
    const auto clock = std::make_shared<ManualClock>();
    const QDateTime start = clock->now();
    QList<double> ran;
    QuietDeadline* held = nullptr;
    QuietDeadline deadline(quiet, longest, clock, [&] {
        ran.append(double(start.msecsTo(clock->now())) / 1000);
        held->stop();
    });
    held = &deadline;
    double now = 0;
    for (const double at : changes) {
        clock->advance(at - now);
        now = at;
        deadline.changed(clock->now(), clock->now());
    }
    clock->advance(20 - now);
    EXPECT_FALSE(deadline.isArmed());
    return ran;
}

} // namespace

TEST(QuietDeadlineTest, RunsOnceQuietAndNeverLaterThanTheLongestWaitAfterTheFirstChange)
{
    struct Case {
        QList<double> changes;
        QList<double> ran;
    };
    const Case cases[] = {
        {{0}, {2}},                        // one change: quiet for two seconds
        {{0, 1, 1.5}, {3.5}},              // a burst: two seconds after its last change
        {{0, 1, 2, 3, 4, 4.5}, {5}},       // steady changes: five seconds after the first
        {{0, 1, 2, 3, 4, 4.5, 6}, {5, 8}}, // and the first after that starts the next wait
        {{0, 2.5}, {2, 4.5}},              // a change after the run waits again
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs(c.changes), c.ran) << ::testing::PrintToString(c.changes);
}

TEST(QuietDeadlineTest, StoppedOrGoneItNeverRuns)
{
    const auto clock = std::make_shared<ManualClock>();
    int ran = 0;
    QuietDeadline stopped(2, 5, clock, [&] { ++ran; });
    stopped.changed(clock->now(), clock->now());
    EXPECT_TRUE(stopped.isArmed());
    EXPECT_EQ(stopped.firstWaiting(), clock->now());
    stopped.stop();
    EXPECT_FALSE(stopped.firstWaiting());
    {
        QuietDeadline gone(2, 5, clock, [&] { ++ran; });
        gone.changed(clock->now(), clock->now());
    }
    clock->advance(10);
    EXPECT_EQ(ran, 0);
}

TEST(QuietDeadlineTest, WithoutAClockItRunsOnTheEventLoopAndMayBeLetGoFromItsOwnAction)
{
    auto deadline = std::make_unique<QuietDeadline>(0.01, 0.05, nullptr, std::function<void()>());
    bool ran = false;
    deadline = std::make_unique<QuietDeadline>(0.01, 0.05, nullptr, [&] {
        ran = true;
        deadline.reset(); // its owner goes with the action, as a storage replaced by its own seal does
    });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    deadline->changed(now, now);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
    EXPECT_FALSE(deadline);
}
