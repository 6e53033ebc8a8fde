#include "platform/NativeScheduled.h"
#include "platform/NativeSystemClock.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

TEST(NativeScheduled, OnlyTheFirstCancelWithdrawsTheAction)
{
    int withdrawn = 0;
    NativeScheduled scheduled([&] { ++withdrawn; });
    EXPECT_FALSE(scheduled.isCancelled());

    scheduled.cancel();
    scheduled.cancel();

    EXPECT_TRUE(scheduled.isCancelled());
    EXPECT_EQ(withdrawn, 1);
}

// ---- the real clock: waits are for the action's own signal, bounded, never a fixed sleep

namespace {
constexpr int waitLimitMs = 10'000;
} // namespace

TEST(NativeSystemClock, ZeroNegativeAndNonsenseDelaysRunPromptlyOffTheMainThread)
{
    NativeSystemClock clock;
    for (const double delay : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        QSemaphore ran;
        std::atomic<QThread*> ranOn = nullptr;

        clock.after(delay, [&] {
            ranOn = QThread::currentThread();
            ran.release();
        });

        ASSERT_TRUE(ran.tryAcquire(1, waitLimitMs)) << "delay " << delay;
        EXPECT_NE(ranOn.load(), QCoreApplication::instance()->thread()) << "delay " << delay;
    }
}

TEST(NativeSystemClock, ActionCancelledBeforeItsDeadlineNeverRuns)
{
    NativeSystemClock clock;
    QSemaphore gate;
    QSemaphore laterRan;
    std::atomic<bool> cancelledRan = false;
    // Hold the clock's thread so that the cancel surely comes before the deadline is reached.
    clock.after(0, [&] { gate.tryAcquire(1, waitLimitMs); });

    const auto cancelled = clock.after(0, [&] { cancelledRan = true; });
    cancelled->cancel();
    clock.after(0, [&] { laterRan.release(); });
    gate.release();

    ASSERT_TRUE(laterRan.tryAcquire(1, waitLimitMs));
    EXPECT_FALSE(cancelledRan.load());
}

TEST(NativeSystemClock, DroppedHandleStillRunsAndLateCancelChangesNothing)
{
    NativeSystemClock clock;
    QSemaphore ran;
    std::atomic<int> runs = 0;

    std::weak_ptr<NativeScheduled> dropped = clock.after(0, [&] {
        ++runs;
        ran.release();
    });
    ASSERT_TRUE(ran.tryAcquire(1, waitLimitMs));
    const auto kept = clock.after(0, [&] { ran.release(); });
    ASSERT_TRUE(ran.tryAcquire(1, waitLimitMs));
    kept->cancel();

    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(kept->isCancelled());
}

TEST(NativeSystemClock, DestroyingTheClockDropsPendingActionsAndWhatTheyHold)
{
    auto held = std::make_shared<int>(7);
    bool ran = false;
    std::shared_ptr<NativeScheduled> handle;
    {
        NativeSystemClock clock;
        handle = clock.after(3600, [&ran, held] { ran = true; });
    }

    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
    handle->cancel(); // after the clock is gone: harmless
}

// A clock kept in a static goes after the application object, when no deferred delete is delivered any
// more: its timers, and what their actions hold, must go all the same (under the sanitizers, a leak fails
// the child too).
TEST(NativeSystemClock, ClockOutlivingTheApplicationStillReleasesArmedActions)
{
    QProcess child;
    child.start(QStringLiteral(QW_CLOCK_OUTLIVING_APPLICATION), {});
    ASSERT_TRUE(child.waitForFinished(60'000));

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// A clock kept until the process ends (a shared service's) must not go on firing while the process
// exits: its thread ends with the application object, after the action running then, and the actions
// that never run let go of what they hold.
TEST(NativeSystemClock, ItsThreadEndsWithTheApplicationAfterTheActionRunningThen)
{
    QProcess child;
    child.start(QStringLiteral(QW_CLOCK_ENDING_WITH_APPLICATION), {});
    ASSERT_TRUE(child.waitForFinished(60'000));

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

TEST(NativeSystemClock, NowIsTheSystemTimeInUtc)
{
    NativeSystemClock clock;
    const QDateTime before = QDateTime::currentDateTimeUtc();

    const QDateTime now = clock.now();

    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTimeUtc());
}

// ---- the manual clock the other areas' tests rely on

namespace {
struct Firing {
    QString name;
    qint64 atMs;
    bool operator==(const Firing&) const = default;
};
void PrintTo(const Firing& f, std::ostream* os)
{
    *os << f.name.toStdString() << "@" << f.atMs;
}
} // namespace

class ManualClockTest : public ::testing::Test {
protected:
    ManualClock clock;
    QList<Firing> fired;
    qint64 elapsedMs() const { return clock.now().toMSecsSinceEpoch() - start; }
    NativeSharedClock::Action record(const QString& name)
    {
        return [this, name] { fired.append({name, elapsedMs()}); };
    }
    const qint64 start = clock.now().toMSecsSinceEpoch();
};

TEST_F(ManualClockTest, FiresInDeadlineOrderWithTiesInSchedulingOrder)
{
    clock.after(2, record(QStringLiteral("c")));
    clock.after(1, record(QStringLiteral("a")));
    clock.after(1, record(QStringLiteral("b")));
    clock.after(5, record(QStringLiteral("late")));

    clock.advance(3);

    EXPECT_EQ(fired, (QList<Firing>{{"a", 1000}, {"b", 1000}, {"c", 2000}}));
    EXPECT_EQ(elapsedMs(), 3000);
    EXPECT_EQ(clock.pendingCount(), 1);
}

TEST_F(ManualClockTest, ActionsScheduledByFiredActionsFireInTheSameAdvanceWhenDue)
{
    clock.after(1, [this] {
        fired.append({QStringLiteral("first"), elapsedMs()});
        clock.after(0.5, record(QStringLiteral("chained")));
        clock.after(10, record(QStringLiteral("beyond")));
    });
    clock.after(2, record(QStringLiteral("second")));

    clock.advance(3);

    EXPECT_EQ(fired, (QList<Firing>{{"first", 1000}, {"chained", 1500}, {"second", 2000}}));
    EXPECT_EQ(clock.pendingCount(), 1);
}

TEST_F(ManualClockTest, CancelledActionsNeverFire)
{
    const auto cancelled = clock.after(1, record(QStringLiteral("cancelled")));
    clock.after(1, record(QStringLiteral("kept")));
    // An action may cancel another one that is due in the same advance.
    std::shared_ptr<NativeScheduled> victim;
    clock.after(2, [&] { victim->cancel(); });
    victim = clock.after(2, record(QStringLiteral("victim")));

    cancelled->cancel();
    clock.advance(5);

    EXPECT_EQ(fired, (QList<Firing>{{"kept", 1000}}));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ManualClockTest, ZeroAndNegativeDelaysFireOnAdvanceByZero)
{
    clock.after(0, record(QStringLiteral("zero")));
    clock.after(-1, record(QStringLiteral("negative")));
    EXPECT_TRUE(fired.isEmpty()) << "fired during after()";

    clock.advance(0);

    EXPECT_EQ(fired, (QList<Firing>{{"zero", 0}, {"negative", 0}}));
}

TEST_F(ManualClockTest, DecimalStepsAddUpExactlyAndDroppedHandlesStillFire)
{
    (void)clock.after(0.3, record(QStringLiteral("debounce")));

    clock.advance(0.1);
    clock.advance(0.1);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(0.1);

    EXPECT_EQ(fired, (QList<Firing>{{"debounce", 300}}));
}

TEST_F(ManualClockTest, CancelAfterFiringChangesNothing)
{
    const auto handle = clock.after(1, record(QStringLiteral("once")));
    clock.advance(1);

    handle->cancel();
    clock.advance(1);

    EXPECT_EQ(fired, (QList<Firing>{{"once", 1000}}));
    EXPECT_TRUE(handle->isCancelled());
}
