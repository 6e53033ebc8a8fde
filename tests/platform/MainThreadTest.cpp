#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

TEST(MainThreadTest, RunIsAtOnceOnTheMainThreadAndOnItsNextTurnFromAnother)
{
    bool ranAtOnce = false;
    MainThread::run([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);

    // From a worker, through onMain as a clock's timer would call it: the action runs on the main thread.
    std::atomic<bool> ranOnMain = false;
    std::atomic<bool> ranElsewhere = false;
    const std::function<void()> action =
        MainThread::onMain([&] { (MainThread::isCurrent() ? ranOnMain : ranElsewhere) = true; });
    QThread* worker = QThread::create([action] { action(); });
    worker->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ranOnMain.load(); }));
    worker->wait();
    EXPECT_FALSE(ranElsewhere);
    delete worker;
}
