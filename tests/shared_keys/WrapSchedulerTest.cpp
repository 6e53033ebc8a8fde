/*
 * Tests when the scheduler starts wrap runs, using a manual clock and a run body that tests can
 * hold at a gate and give scripted results. A trigger or a due timer leads through a queue shared
 * by the fixture's schedulers to the body, and its result goes to a listener that collects it.
 * Tests shut the gate before triggering to catch a run midway, then turn the event loop until the
 * counts show the expected state. Two separate tests cover the log of held wraps and the raw
 * values of holds.
 */
#include "shared_keys/NativeWrapHoldLog.h"
#include "shared_keys/NativeWrapRunQueue.h"
#include "shared_keys/NativeWrapScheduler.h"

#include "reporting/support/NativeSupportLog.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroFuture>

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Turns the event loop until `done` holds; a bounded number of turns, never a wait on the clock.
template<typename F> bool settle(F done)
{
    // The condition is checked before each turn, so nothing is processed if it holds already. One
    // that never comes true ends after 1000 turns and returns false, which fails the test instead
    // of hanging it.
    for (int turn = 0; turn < 1000 && !done(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

// A run body the test drives: each call counts, waits while the gate is shut, and answers the next
// scripted run (the empty run once the script is used up).
struct Runs {
    // Counted before the gate, while `finished` is counted after it, so started 1 and finished 0
    // means a run is being held.
    int started = 0;
    int finished = 0;
    std::deque<NativeWrapRun> script;
    std::shared_ptr<QPromise<void>> gate;

    // Affects runs that start from now on. One already waiting keeps the earlier promise.
    void shut()
    {
        gate = std::make_shared<QPromise<void>>();
        gate->start();
    }
    void open()
    {
        // The gate is taken out before it is finished, so later runs find none and a second open()
        // does nothing.
        if (const auto g = std::exchange(gate, nullptr))
            g->finish();
    }

    static QCoro::Task<NativeWrapRun> body(Runs* runs)
    {
        ++runs->started;
        // The local copy keeps the promise alive while the run waits, as open() drops the member.
        if (const auto gate = runs->gate)
            co_await gate->future();
        NativeWrapRun run;
        if (!runs->script.empty()) {
            run = runs->script.front();
            runs->script.pop_front();
        }
        ++runs->finished;
        co_return run;
    }

    // The body points back at this object, so it must stay in place for as long as a scheduler may
    // start a run.
    NativeWrapScheduler::Body asBody()
    {
        return [this] { return body(this); };
    }
};

NativeWrapRun uploadFailure()
{
    return NativeWrapRun{0, {}, 2, 2};
}

class WrapSchedulerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<NativeWrapRunQueue> queue = std::make_shared<NativeWrapRunQueue>();
    Runs runs;
    std::vector<NativeWrapRun> heard;

    // Without a body of its own a scheduler uses the fixture's `runs`. The schedulers made here
    // share one queue and one `heard` list, so results from different schedulers end up there in
    // order of arrival.
    std::shared_ptr<NativeWrapScheduler> scheduler(double interval = 120, QString user = QStringLiteral("ada"),
                                                   Runs* body = nullptr)
    {
        auto made = NativeWrapScheduler::make(user, clock, interval, (body ? body : &runs)->asBody(), queue);
        made->addListener([this](const NativeWrapRun& run) { heard.push_back(run); });
        return made;
    }

    // Advances the clock by `seconds` and lets any run it starts finish.
    void advance(double seconds)
    {
        clock->advance(seconds);
        drain();
    }
    static void drain()
    {
        // The condition is never true, so all 1000 turns are used. A count that is unchanged
        // afterwards shows that nothing more was about to start.
        settle([] { return false; });
    }
};

TEST_F(WrapSchedulerTest, TriggersDuringARunBringExactlyOneFollowUp)
{
    auto wraps = scheduler();
    runs.shut();
    wraps->trigger();
    ASSERT_TRUE(settle([&] { return runs.started == 1; }));

    // Five triggers during the held run merge into one follow-up: two runs in all, not six.
    for (int i = 0; i < 5; ++i)
        wraps->trigger();
    QCoreApplication::processEvents();
    runs.open();

    ASSERT_TRUE(settle([&] { return runs.finished == 2; }));
    drain();
    EXPECT_EQ(runs.started, 2);
    EXPECT_EQ(heard.size(), 2u);
    // Never started: no timed run follows.
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(WrapSchedulerTest, StartingTwiceRunsOnceAndNothingRunsAfterStop)
{
    auto wraps = scheduler();

    wraps->start();
    wraps->start();
    ASSERT_TRUE(settle([&] { return heard.size() == 1; }));
    EXPECT_EQ(runs.started, 1);
    EXPECT_EQ(clock->pendingCount(), 1);

    wraps->stop();
    EXPECT_EQ(clock->pendingCount(), 0);
    // Stopping is final: neither start() nor trigger() brings a run afterwards, even over 600
    // seconds, five full intervals.
    wraps->start();
    wraps->trigger();
    advance(600);
    EXPECT_EQ(runs.started, 1);
}

// After runs with failed uploads the next one comes sooner, three times at most; a clean run resets.
TEST_F(WrapSchedulerTest, FailedUploadsShortenTheNextDelays)
{
    struct Case {
        double interval;
        std::vector<bool> uploadFailures; // of the runs in turn, the first being the start
        std::vector<double> delays;       // before each following run
    };
    // Failures in a row give delays of 5, 15 and 45 seconds, and from the fourth on the full
    // interval. A clean run starts the series again, as in 5, 15, 120, 5. The interval is also the
    // upper limit: with 10 seconds the second delay is 10 and not 15.
    const std::vector<Case> cases{
        {120, {true, true, true, true, true}, {5, 15, 45, 120, 120}},
        {120, {true, true, false, true}, {5, 15, 120, 5}},
        {10, {true, true, true}, {5, 10, 10}},
        {120, {false, false}, {120, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << ", delays " << c.delays.size());
        // Assigned in place, so pointers to `runs` stay valid.
        runs = Runs{};
        for (bool failed : c.uploadFailures)
            runs.script.push_back(failed ? uploadFailure() : NativeWrapRun{});
        auto wraps = scheduler(c.interval);

        wraps->start();
        ASSERT_TRUE(settle([&] { return runs.finished == 1; }));
        for (size_t i = 0; i < c.delays.size(); ++i) {
            // Stops half a second short and then goes the rest of the way, which pins the delay
            // from both sides. For a delay of 5, no second run at 4.5 and one at 5.
            advance(c.delays[i] - 0.5);
            EXPECT_EQ(runs.started, int(i) + 1) << "too early before run " << i + 2;
            advance(0.5);
            EXPECT_EQ(runs.started, int(i) + 2) << "run " << i + 2 << " missing";
        }
        // The clock is shared by the cases, so a timer left over would start runs in the next one.
        wraps->stop();
    }
}

TEST_F(WrapSchedulerTest, ATriggerCancelsTheTimerAndTheNextOneCountsFromThatRun)
{
    auto wraps = scheduler();
    wraps->start();
    ASSERT_TRUE(settle([&] { return runs.finished == 1; }));
    advance(100);

    wraps->trigger();
    ASSERT_TRUE(settle([&] { return runs.finished == 2; }));
    // The trigger came at 100 seconds, so the next run is due at 220. This reaches 219, well past
    // 120, where the first timer would have fired had it not been cancelled.
    advance(119);
    EXPECT_EQ(runs.started, 2);
    advance(1);
    EXPECT_EQ(runs.started, 3);
    EXPECT_EQ(clock->pendingCount(), 1);
}

TEST_F(WrapSchedulerTest, StopDuringARunLetsItFinishAndRunsNoFollowUp)
{
    auto wraps = scheduler();
    runs.shut();
    runs.script.push_back(NativeWrapRun{3, {}, 0, 0});
    wraps->start();
    ASSERT_TRUE(settle([&] { return runs.started == 1; }));
    bool idle = false;
    // Everything is passed as a parameter and nothing captured: the lambda is a temporary that is
    // gone after this statement, while parameters live on in the coroutine frame.
    auto waiting = [](std::shared_ptr<NativeWrapScheduler> s, bool* idle) -> QCoro::Task<> {
        co_await s->idle();
        *idle = true;
    }(wraps, &idle);

    // Asks for a follow-up that stop() must then drop. The run in progress still finishes and its
    // result is still heard.
    wraps->trigger();
    wraps->stop();
    runs.open();

    ASSERT_TRUE(settle([&] { return idle; }));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].wrapped, 3);
    drain();
    EXPECT_EQ(runs.started, 1);
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(WrapSchedulerTest, IdleWaitsForTheFollowUpAndAnswersAtOnceWhenNothingRuns)
{
    auto wraps = scheduler();
    EXPECT_TRUE(waitForTask(QCoro::Task<bool>([](auto s) -> QCoro::Task<bool> {
        co_await s->idle();
        co_return true;
    }(wraps))));

    runs.shut();
    wraps->trigger();
    ASSERT_TRUE(settle([&] { return runs.started == 1; }));
    wraps->trigger();
    bool idle = false;
    auto waiting = [](std::shared_ptr<NativeWrapScheduler> s, bool* idle) -> QCoro::Task<> {
        co_await s->idle();
        *idle = true;
    }(wraps, &idle);
    runs.open();
    // The new gate goes up before the test turns the event loop again, so the second run stops at
    // it and `idle` can be checked between the two.
    runs.shut(); // the follow-up waits too

    ASSERT_TRUE(settle([&] { return runs.started == 2; }));
    drain();
    EXPECT_FALSE(idle);
    runs.open();
    ASSERT_TRUE(settle([&] { return idle; }));
    EXPECT_EQ(runs.finished, 2);
}

// The runs of one user never overlap, whichever scheduler starts them; other users' runs go alongside.
TEST_F(WrapSchedulerTest, RunsOfOneUserWaitForEachOther)
{
    Runs library;
    Runs other;
    auto session = scheduler(120, QStringLiteral("ada"));
    auto shelf = scheduler(120, QStringLiteral("ada"), &library);
    auto someoneElse = scheduler(120, QStringLiteral("ben"), &other);
    runs.shut();
    other.shut();

    session->trigger();
    ASSERT_TRUE(settle([&] { return runs.started == 1; }));
    shelf->trigger();
    someoneElse->trigger();
    ASSERT_TRUE(settle([&] { return other.started == 1; }));
    // Gives the waiting scheduler every chance to start, so the zero below means it is blocked and
    // not just late.
    drain();
    EXPECT_EQ(library.started, 0);

    runs.open();
    ASSERT_TRUE(settle([&] { return library.finished == 1; }));
    // Ben's run is still at its gate and keeps his place in the queue, while Ada's is free once
    // both of her runs are done.
    EXPECT_TRUE(queue->holds(QStringLiteral("ben")));
    EXPECT_FALSE(queue->holds(QStringLiteral("ada")));
    other.open();
    ASSERT_TRUE(settle([&] { return other.finished == 1; }));
}

TEST_F(WrapSchedulerTest, AStoppedSchedulerWaitingInTheQueueNeverStartsItsBody)
{
    Runs library;
    auto session = scheduler(120, QStringLiteral("ada"));
    auto shelf = scheduler(120, QStringLiteral("ada"), &library);
    runs.shut();
    // A result that would be recognised in `heard` if the body ran after all.
    library.script.push_back(NativeWrapRun{7, {}, 0, 0});
    session->trigger();
    ASSERT_TRUE(settle([&] { return runs.started == 1; }));
    shelf->trigger();
    drain();

    shelf->stop();
    runs.open();

    // The stopped scheduler still reports when its turn comes, but with an empty run, so two
    // results are heard though only one body ran.
    ASSERT_TRUE(settle([&] { return heard.size() == 2; }));
    EXPECT_EQ(library.started, 0);
    EXPECT_EQ(heard[1], NativeWrapRun{});
}

TEST(WrapHoldLogTest, ReportsEachHoldOncePerProcessAndNeverUnauthorized)
{
    NativeSupportLog support(nullptr);
    NativeWrapHoldLog log(support);
    const NativeHeldWrap older{QStringLiteral("doc"), QStringLiteral("ben"), NativeWrapHold::olderKey};
    const NativeHeldWrap invalid{QStringLiteral("doc"), QStringLiteral("ben"), NativeWrapHold::invalidKey};
    const NativeHeldWrap unauthorized{QStringLiteral("doc"), QStringLiteral("cy"), NativeWrapHold::unauthorized};

    // A repeat is dropped both within one call and across calls. The same script and user with a
    // different hold counts as new, which leaves two entries from these seven.
    log.report({older, unauthorized, older});
    log.report({older});
    log.report({invalid, unauthorized});

    QStringList names;
    for (const auto& entry : support.entries())
        names.append(entry.errorName);
    EXPECT_EQ(names,
              QStringList(
                  {QStringLiteral("wrap_held_silently.older_key"), QStringLiteral("wrap_held_silently.invalid_key")}));
}

TEST(WrapHoldTest, RawValuesReadBack)
{
    for (NativeWrapHold hold : {NativeWrapHold::invalidKey, NativeWrapHold::olderKey, NativeWrapHold::unauthorized})
        EXPECT_EQ(NativeWrapHolds::fromRawValue(NativeWrapHolds::rawValue(hold)), hold);
    // The log's entry names use this spelling, but it isn't a raw value, so reading it back gives
    // nothing.
    EXPECT_EQ(NativeWrapHolds::fromRawValue(QStringLiteral("older_key")), std::nullopt);
}

} // namespace
