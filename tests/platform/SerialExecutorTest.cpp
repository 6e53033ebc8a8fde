/*
 * Checks a queue that runs its jobs one after another on a worker thread, the coroutine helpers
 * that await a job elsewhere, and the calls that tell and reach the main thread. Jobs write to
 * locals of the test, and a flush comes before those are read, so plain ints and vectors do
 * without a lock. Callbacks with a context and actions posted to the main thread arrive only when
 * its event loop turns, so those tests run the loop as well. Logging rules and the message handler
 * belong to the whole process, so the tests that set them put them back.
 */
#include "platform/Async.h"
#include "platform/MainThread.h"
#include "platform/SerialExecutor.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Asks the application object and not MainThread, which is itself under test here; a
// QCoreApplication must exist.
QThread* mainThread()
{
    return QCoreApplication::instance()->thread();
}

// Jobs that block until the test lets them go, so that work is still queued when the test acts.
struct Gate {
    QSemaphore semaphore;
    // The time limit turns a hang into a failed test. ASSERT_TRUE returns only from wait() itself,
    // so after a timeout the calling job still goes on.
    void wait() { ASSERT_TRUE(semaphore.tryAcquire(1, 10'000)) << "gate never opened"; }
    // The semaphore keeps a release that comes before the wait, so either side may be first; each
    // open() lets one wait() through.
    void open() { semaphore.release(); }
};

} // namespace

TEST(SerialExecutor, RunsJobsInPostingOrderOnOneWorkerThread)
{
    SerialExecutor executor;
    std::vector<int> order;
    QSet<QThread*> threads;

    for (int i = 0; i < 500; ++i)
        executor.post([&, i] {
            // Appended without a lock: this relies on the jobs not overlapping and on the flush
            // below coming before the list is read.
            order.push_back(i);
            threads.insert(QThread::currentThread());
        });
    executor.flush();

    std::vector<int> expected(500);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    // Fatal on failure, because the next line dereferences begin(), which an empty set does not
    // allow.
    ASSERT_EQ(threads.size(), 1);
    EXPECT_NE(*threads.begin(), mainThread());
}

TEST(SerialExecutor, JobPostedFromAJobRunsAfterThoseAlreadyQueued)
{
    SerialExecutor executor;
    std::vector<int> order;
    Gate secondQueued;

    executor.post([&] {
        secondQueued.wait(); // the nested post must come after job 2 is already queued
        order.push_back(1);
        executor.post([&] { order.push_back(3); });
    });
    executor.post([&] { order.push_back(2); });
    secondQueued.open();
    executor.flush();
    executor.flush(); // the first covers only jobs queued before it; the nested one may come later

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SerialExecutor, FlushWaitsForEveryJobQueuedBeforeIt)
{
    SerialExecutor executor;
    Gate gate;
    std::atomic<int> ran = 0;
    executor.post([&] {
        gate.wait();
        ++ran;
    });
    for (int i = 0; i < 10; ++i)
        executor.post([&] { ++ran; });

    // Opened from another thread, so the gate may open before or during the flush. Either way the
    // flush has to cover the held job and the ten behind it, 11 in all.
    std::thread opener([&] { gate.open(); });
    executor.flush();

    EXPECT_EQ(ran.load(), 11);
    // A std::thread destroyed while joinable ends the process. The check above is an EXPECT, which
    // does not return, so the join is always reached.
    opener.join();
}

TEST(SerialExecutor, FlushFromItsOwnJobReturnsInsteadOfDeadlocking)
{
    SerialExecutor executor;
    bool returned = false;

    executor.post([&] {
        // Called on the worker itself: waiting here for all the queue's work would mean waiting
        // for the very job that is asking.
        executor.flush();
        returned = true;
    });
    executor.flush();

    EXPECT_TRUE(returned);
}

TEST(SerialExecutor, DestructionRunsEveryQueuedJob)
{
    // Declared outside the inner scope, because jobs still count into it while the executor is
    // being destroyed.
    std::atomic<int> ran = 0;
    {
        SerialExecutor executor;
        Gate gate;
        executor.post([&] { gate.wait(); });
        for (int i = 0; i < 100; ++i)
            executor.post([&] { ++ran; });
        gate.open();
    }

    EXPECT_EQ(ran.load(), 100);
}

// An executor kept until the process ends (a shared service's queue) must not go on running a job while
// the process exits, through the exit-time cleanup of the libraries the job uses: the application's end
// waits for its jobs, as it waits for the global thread pool's.
TEST(SerialExecutor, TheApplicationsEndWaitsForTheJobsOfExecutorsThatOutliveIt)
{
    QProcess child;
    // Needs a process of its own, since the subject is what happens when the application ends; the
    // macro gives the program to run.
    child.start(QStringLiteral(QW_EXECUTOR_OUTLIVING_APPLICATION), {});
    ASSERT_TRUE(child.waitForFinished(60'000));

    // Checked apart from the exit code, which means nothing after a crash.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

TEST(SerialExecutor, CallbackGetsTheResultOnTheContextsThreadThroughTheEventLoop)
{
    SerialExecutor executor;
    QObject context;
    int result = 0;
    QThread* calledOn = nullptr;

    executor.post([] { return 42; }, &context,
                  [&](int value) {
                      result = value;
                      calledOn = QThread::currentThread();
                  });
    executor.flush();
    // The job has run by now, but its result waits as an event for the main thread, which has not
    // gone back to its loop. The starting 0 marks "not yet delivered" for the wait below.
    EXPECT_EQ(result, 0) << "delivered before the event loop turned";

    EXPECT_TRUE(QTest::qWaitFor([&] { return result != 0; }, 10'000));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(calledOn, mainThread());
}

TEST(SerialExecutor, CallbackIsDroppedWhenItsContextIsGone)
{
    SerialExecutor executor;
    Gate gate;
    auto* context = new QObject;
    bool called = false;
    bool voidCalled = false;

    executor.post(
        [&] {
            gate.wait();
            return 1;
        },
        context, [&](int) { called = true; });
    executor.post([] {}, context, [&] { voidCalled = true; });
    // Deleted while the first job is still held at the gate, so the context is gone before either
    // job has finished.
    delete context;
    gate.open();
    executor.flush();
    // A callback that must not come cannot be waited for, so pending events are run by hand to
    // give it its chance. Deferred deletions are sent separately, as processEvents() leaves them
    // out when no event loop is running.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(called);
    EXPECT_FALSE(voidCalled);
}

namespace {

// Where the awaited job ran and where the coroutine went on after it; null means that point was
// not reached.
struct Observed {
    QThread* jobThread = nullptr;
    QThread* resumedOn = nullptr;
};

// Both references are kept in the coroutine's frame, so the executor and the record must outlive
// the task; the caller sees to that by waiting for it in the same scope.
QCoro::Task<int> addOnExecutor(SerialExecutor& executor, int a, int b, Observed& observed)
{
    const int sum = co_await runOn(executor, [&observed, a, b] {
        observed.jobThread = QThread::currentThread();
        return a + b;
    });
    observed.resumedOn = QThread::currentThread();
    co_return sum;
}

QCoro::Task<void> touchInBackground(Observed& observed)
{
    co_await runInBackground([&observed] { observed.jobThread = QThread::currentThread(); });
    observed.resumedOn = QThread::currentThread();
}

} // namespace

TEST(Async, RunOnRunsOnTheExecutorAndResumesOnTheCallersThread)
{
    SerialExecutor executor;
    Observed observed;

    const int sum = waitForTask(addOnExecutor(executor, 40, 2, observed));

    EXPECT_EQ(sum, 42);
    EXPECT_NE(observed.jobThread, mainThread());
    EXPECT_EQ(observed.resumedOn, mainThread());
}

TEST(Async, RunInBackgroundRunsOffTheMainThreadAndResumesOnIt)
{
    Observed observed;

    waitForTask(touchInBackground(observed));

    // Checked first, because a null thread would also differ from the main thread and let the next
    // check pass for a job that did not run.
    ASSERT_NE(observed.jobThread, nullptr);
    EXPECT_NE(observed.jobThread, mainThread());
    EXPECT_EQ(observed.resumedOn, mainThread());
}

TEST(Async, MainThreadKeepsTurningWhileAwaiting)
{
    SerialExecutor executor;
    Gate gate;
    bool jobSawGateOpen = false;
    // Only a main-thread event can open the gate: if awaiting blocked the main thread, the job
    // would time out.
    QTimer::singleShot(0, [&] { gate.open(); });

    // Kept in a named variable, because a coroutine lambda reads its captures from the closure
    // object, which therefore has to live until the task is done.
    auto body = [&]() -> QCoro::Task<void> {
        co_await runOn(executor, [&] { jobSawGateOpen = gate.semaphore.tryAcquire(1, 10'000); });
    };
    waitForTask(body());

    EXPECT_TRUE(jobSawGateOpen);
}

TEST(MainThread, TellsTheMainThreadFromWorkers)
{
    SerialExecutor executor;
    // Both flags start at the opposite of what is expected, so a job that did not run fails the
    // test.
    bool workerIsMain = true;
    bool workerExpectation = false;

    executor.post([&] {
        workerIsMain = MainThread::isCurrent();
        workerExpectation = expectOffMainThread("test work");
    });
    executor.flush();

    EXPECT_TRUE(MainThread::isCurrent());
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(workerExpectation);
}

namespace {
// A message handler is a plain function pointer and cannot capture, so the messages go to a
// variable outside the test.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages.append(message);
}
} // namespace

TEST(MainThread, BlockingWorkOnTheMainThreadIsReported)
{
    capturedMessages.clear();
    // Turns on the category's debug messages, so that a report at that level is not filtered out
    // before it reaches the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("qw.platform.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    const bool offMain = expectOffMainThread("reading the index");

    // Restored before the checks, since a failing ASSERT would return and leave the capture in
    // place for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(offMain);
    ASSERT_EQ(capturedMessages.size(), 1);
    EXPECT_TRUE(capturedMessages.first().contains(QLatin1String("reading the index")));
}

TEST(MainThread, PostRunsTheActionOnTheMainThread)
{
    SerialExecutor executor;
    QThread* ranOn = nullptr;

    executor.post([&] { MainThread::post([&] { ranOn = QThread::currentThread(); }); });
    // Makes sure only that the action has been posted; running it takes the event loop, which
    // qWaitFor turns.
    executor.flush();

    EXPECT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 10'000));
    EXPECT_EQ(ranOn, mainThread());
}

namespace {

// A null executor selects runInBackground, so one coroutine covers both helpers.
QCoro::Task<QString> failingAwait(SerialExecutor* executor)
{
    auto failing = [] {
        throw std::bad_alloc();
        // Not reached, but it gives the lambda the return type int, so the awaited job is one with
        // a result.
        return 1;
    };
    try {
        if (executor) {
            auto task = runOn(*executor, std::move(failing));
            co_await task;
        } else {
            auto task = runInBackground(std::move(failing));
            co_await task;
        }
    } catch (const std::bad_alloc&) {
        co_return QStringLiteral("bad_alloc at the co_await");
    }
    co_return QStringLiteral("no exception");
}

} // namespace

// An exception leaving a worker thread would end the process, and every unsaved script with it.
TEST(Async, JobExceptionsReachTheAwaiterAndTheWorkerGoesOn)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qw.platform.warning=false"));
    SerialExecutor executor;
    QObject context;
    bool callbackCalled = false;

    EXPECT_EQ(waitForTask(failingAwait(&executor)), QStringLiteral("bad_alloc at the co_await"));
    EXPECT_EQ(waitForTask(failingAwait(nullptr)), QStringLiteral("bad_alloc at the co_await"));
    executor.post([] { throw std::runtime_error("plain job"); });
    executor.post([]() -> int { throw std::runtime_error("job with a callback"); }, &context,
                  [&](int) { callbackCalled = true; });
    std::atomic<bool> laterJobRan = false;
    // Queued behind three throwing jobs on the same executor, so it runs only if the worker got
    // past each of them.
    executor.post([&] { laterJobRan = true; });
    executor.flush();
    QCoreApplication::processEvents();

    EXPECT_TRUE(laterJobRan);
    EXPECT_FALSE(callbackCalled) << "a failed job has no result to hand on";
    QLoggingCategory::setFilterRules(QString());
}
