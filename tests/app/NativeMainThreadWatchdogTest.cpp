#include "app/NativeMainThreadWatchdog.h"

#include "RecordingCrashReportClient.h"
#include "support/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Event = NativeMainThreadWatchdog::Event;
using Phase = NativeMainThreadWatchdog::Event::Phase;

constexpr quint64 ns(double seconds)
{
    return quint64(seconds * 1e9 + 0.5);
}

// The test thread is the main thread: while a test does not let events run, the main thread is
// blocked and the watchdog's answers wait, exactly as they would behind a long piece of work.
class NativeMainThreadWatchdogTest : public ::testing::Test {
protected:
    NativeMainThreadWatchdogTest()
    {
        client.start();
        // Leave answers of earlier tests' watchdogs behind.
        QCoreApplication::processEvents();
    }

    quint64 nanoseconds() const { return quint64(clock.now().toMSecsSinceEpoch() - startMSecs) * 1'000'000; }

    // Lets the main thread answer, then lets the checking thread report.
    void letMainThreadAnswer()
    {
        QCoreApplication::processEvents();
        clock.advance(0);
    }

    ManualClock clock;
    const qint64 startMSecs = clock.now().toMSecsSinceEpoch();
    RecordingCrashReportClient client;
    QList<Event> events;
    NativeMainThreadWatchdog watchdog{clock, [this] { return nanoseconds(); },
                                      [this](const Event& event) {
                                          events.append(event);
                                          NativeMainThreadWatchdog::breadcrumb(event, client);
                                      }};
};

} // namespace

TEST_F(NativeMainThreadWatchdogTest, mainThreadBusyForAFractionOfASecondIsNoStall)
{
    watchdog.start();
    clock.advance(0.25); // first check sent

    watchdog.during(NativeMainOperation::editing, [&] { clock.advance(0.3); });
    letMainThreadAnswer();
    clock.advance(0.25);
    letMainThreadAnswer();

    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(watchdog.recentStall(5));
    EXPECT_TRUE(client.breadcrumbs().isEmpty());
}

TEST_F(NativeMainThreadWatchdogTest, twoSecondBlockReportsBeganAndEndedWithBuckets)
{
    watchdog.start();
    clock.advance(0.25); // the check goes out at 0.25 s

    const int result = watchdog.during(NativeMainOperation::documentOpen, [&] {
        clock.advance(2.0);
        EXPECT_EQ(watchdog.hangTags().value(QStringLiteral("hang_operation")), QStringLiteral("document_open"));
        EXPECT_EQ(watchdog.hangTags().value(QStringLiteral("hang_operation_state")), QStringLiteral("running"));
        return 7;
    });
    letMainThreadAnswer();

    EXPECT_EQ(result, 7);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0], (Event{Phase::began, {NativeMainOperation::documentOpen, true, 0.5, ns(0.25), std::nullopt}}));
    EXPECT_EQ(events[1], (Event{Phase::ended, {NativeMainOperation::documentOpen, true, 2.0, ns(0.25), ns(2.25)}}));
    const auto crumbs = client.breadcrumbs();
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(crumbs[0].level, NativeBreadcrumb::Level::warning);
    EXPECT_EQ(crumbs[0].category, QStringLiteral("app.stall"));
    EXPECT_EQ(crumbs[0].type, QStringLiteral("info"));
    EXPECT_EQ(crumbs[0].data,
              (QVariantMap{{QStringLiteral("phase"), QStringLiteral("began")},
                           {QStringLiteral("operation"), QStringLiteral("document_open")},
                           {QStringLiteral("running"), true},
                           {QStringLiteral("ms"), qint64(500)}}));
    EXPECT_EQ(crumbs[1].level, NativeBreadcrumb::Level::info);
    EXPECT_EQ(crumbs[1].data.value(QStringLiteral("phase")), QStringLiteral("ended"));
    EXPECT_EQ(crumbs[1].data.value(QStringLiteral("ms")), qint64(2000));
    EXPECT_EQ(watchdog.recentStall(5), events[1].stall);
    for (int i = 0; i < 22; ++i) { // 5.5 s of an answering main thread
        clock.advance(0.25);
        letMainThreadAnswer();
    }
    EXPECT_FALSE(watchdog.recentStall(5));
    EXPECT_EQ(events.size(), 2);
}

TEST_F(NativeMainThreadWatchdogTest, stallRightAfterAnOperationBlamesItOnlyWhenItEndedAfterTheLastAnswer)
{
    watchdog.start();
    clock.advance(0.25);
    letMainThreadAnswer(); // answered at 0.25
    clock.advance(0.25);   // check sent at 0.5
    watchdog.during(NativeMainOperation::documentSave, [&] { clock.advance(0.1); });
    clock.advance(0.5);

    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].stall.operation, NativeMainOperation::documentSave);
    EXPECT_FALSE(events[0].stall.stillRunning);

    letMainThreadAnswer(); // answered at 1.1, after the operation ended
    clock.advance(0.15);   // check sent at 1.25
    clock.advance(0.5);
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[2].phase, Phase::began);
    EXPECT_FALSE(events[2].stall.operation);
    EXPECT_EQ(client.breadcrumbs().last().data.value(QStringLiteral("operation")), QStringLiteral("none"));
}

TEST_F(NativeMainThreadWatchdogTest, operationStartingDuringAStallTakesItOver)
{
    watchdog.start();
    clock.advance(0.25);
    clock.advance(0.5); // stall begins at 0.75 with nothing to blame

    watchdog.during(NativeMainOperation::analysis, [&] { clock.advance(0.25); });
    letMainThreadAnswer();

    ASSERT_EQ(events.size(), 2);
    EXPECT_FALSE(events[0].stall.operation);
    EXPECT_EQ(events[1].stall.operation, NativeMainOperation::analysis);
    EXPECT_TRUE(events[1].stall.stillRunning);
}

TEST_F(NativeMainThreadWatchdogTest, workOffTheMainThreadRunsUntagged)
{
    int result = 0;
    std::thread([&] { result = watchdog.during(NativeMainOperation::printing, [] { return 42; }); }).join();
    watchdog.start();

    clock.advance(0.75);

    EXPECT_EQ(result, 42);
    ASSERT_EQ(events.size(), 1);
    EXPECT_FALSE(events[0].stall.operation);
}

TEST_F(NativeMainThreadWatchdogTest, startsOnceAndStopsDroppingTheStallInProgress)
{
    watchdog.start();
    watchdog.start();
    EXPECT_EQ(clock.pendingCount(), 1);

    clock.advance(0.75); // a stall is in progress
    watchdog.stop();
    letMainThreadAnswer();
    clock.advance(1);

    EXPECT_EQ(clock.pendingCount(), 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].phase, Phase::began);
    EXPECT_FALSE(watchdog.recentStall(5));

    watchdog.start();
    clock.advance(0.75);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(NativeMainThreadWatchdogTest, noBreadcrumbsWhileTheClientIsNotRunning)
{
    client.setRunning(false);
    watchdog.start();

    clock.advance(1.0);
    letMainThreadAnswer();

    EXPECT_EQ(events.size(), 2);
    EXPECT_TRUE(client.breadcrumbs().isEmpty());
}

TEST_F(NativeMainThreadWatchdogTest, hangTagsDescribeTheSituation)
{
    auto tags = watchdog.hangTags();
    EXPECT_EQ(tags.value(QStringLiteral("hang_operation")), QStringLiteral("none"));
    EXPECT_EQ(tags.value(QStringLiteral("hang_operation_state")), QStringLiteral("none"));
    EXPECT_EQ(tags.value(QStringLiteral("memory_pressure")), QStringLiteral("normal"));
    EXPECT_EQ(tags.value(QStringLiteral("since_wake")), QStringLiteral("no_wake"));
    EXPECT_EQ(tags.value(QStringLiteral("app_state")), QStringLiteral("active"));
    EXPECT_EQ(tags.size(), 5);

    watchdog.setAppState(NativeMainThreadWatchdog::AppState::hidden);
    watchdog.setMemoryPressure(NativeMainThreadWatchdog::MemoryPressure::critical);
    watchdog.noteSystemWake();
    tags = watchdog.hangTags();
    EXPECT_EQ(tags.value(QStringLiteral("app_state")), QStringLiteral("hidden"));
    EXPECT_EQ(tags.value(QStringLiteral("memory_pressure")), QStringLiteral("critical"));

    const QList<std::pair<double, QString>> ages = {{0, QStringLiteral("under_10s")},
                                                    {10, QStringLiteral("under_1m")},
                                                    {50, QStringLiteral("under_10m")},
                                                    {540, QStringLiteral("over_10m")}};
    for (const auto& [advance, expected] : ages) {
        clock.advance(advance);
        EXPECT_EQ(watchdog.hangTags().value(QStringLiteral("since_wake")), expected) << advance;
    }
}

TEST(NativeMainThreadWatchdogBucket, coarsensDurations)
{
    const QList<std::pair<double, qint64>> cases = {{0.25, 200}, {0.5, 500},   {0.999, 900},  {1.2, 1000},
                                                    {2.0, 2000}, {9.99, 9500}, {12.3, 10000}, {-1, 0}};
    for (const auto& [seconds, ms] : cases)
        EXPECT_EQ(NativeMainThreadWatchdog::bucket(seconds), ms) << seconds;
}

TEST_F(NativeMainThreadWatchdogTest, documentsTagTheirWorkByTheOperationsText)
{
    MainOperationWatch& fromDocuments = watchdog;
    watchdog.start();
    clock.advance(0.25);
    bool ranUntagged = false;

    fromDocuments.during(QLatin1StringView("document_save"), [&] { clock.advance(1.0); });
    letMainThreadAnswer();
    fromDocuments.during(QLatin1StringView("not_an_operation"), [&] { ranUntagged = true; });

    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events[0].stall.operation, NativeMainOperation::documentSave);
    EXPECT_TRUE(ranUntagged);
}
