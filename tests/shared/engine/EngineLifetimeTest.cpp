#include "EngineTestSupport.h"

#include "automerge/AutomergeHost.h"

#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The Automerge engine of the engine's thread, held weakly.
std::weak_ptr<AutomergeHost> threadHost(NativeSharedDocumentEngine& engine)
{
    std::weak_ptr<AutomergeHost> host;
    Probe::onEngine(engine, [&] { host = *AutomergeHost::forThisThread(); });
    return host;
}

// Sets how many engine threads are kept for the test's length.
struct ThreadsKept {
    explicit ThreadsKept(int count)
        : before(NativeSharedDocumentEngine::threadsKept())
    {
        NativeSharedDocumentEngine::endKeptThreads();
        NativeSharedDocumentEngine::setThreadsKept(count);
    }
    ~ThreadsKept()
    {
        NativeSharedDocumentEngine::endKeptThreads();
        NativeSharedDocumentEngine::setThreadsKept(before);
    }
    const int before;
};

} // namespace

TEST(EngineLifetime, TimersHoldTheEngineWeaklyAndDieWithIt)
{
    const ThreadsKept none(0);
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    const auto host = threadHost(*engine);
    Probe::scheduleSave(*engine);
    Probe::uploadFailed(*engine, NativeAnyError(NativeSharedSyncError::offline()));
    EXPECT_EQ(parts.clock->pendingCount(), 2);
    std::weak_ptr<NativeSharedDocumentEngine> weak = engine;

    engine.reset();

    EXPECT_TRUE(weak.expired());
    // The thread's JavaScript engine is gone too, not left to the thread's end where it would race
    // the process's exit.
    EXPECT_TRUE(host.expired());
    EXPECT_EQ(parts.clock->pendingCount(), 0);
    parts.clock->advance(120);
}

TEST(EngineLifetime, TheLastHolderMayLetGoOnTheEnginesOwnThread)
{
    const ThreadsKept none(0);
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    const auto host = threadHost(*engine);
    QStringList trace;
    Gate gate;
    // Timer work in flight holds the engine; the test's own reference goes first.
    Probe::background(*engine, trace, gate);
    QObject onEngineThread;
    onEngineThread.moveToThread(engine->thread());
    std::weak_ptr<NativeSharedDocumentEngine> weak = engine;
    engine.reset();
    EXPECT_FALSE(weak.expired());

    QMetaObject::invokeMethod(
        &onEngineThread, [gate]() mutable { gate.release(); }, Qt::BlockingQueuedConnection);

    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(trace, QStringList{u"timer work ends"_s});
    // The thread is waited for and deleted from this thread's event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.expired());
}

TEST(EngineLifetime, AKeptThreadCarriesItsAutomergeEngineToTheNextEngine)
{
    const ThreadsKept one(1);
    EngineParts parts;
    auto first = NativeSharedDocumentEngine::make(parts.options());
    QThread* const thread = first->thread();
    const auto host = threadHost(*first);
    first.reset();
    // The engine is gone, its thread and the thread's Automerge engine kept.
    EXPECT_FALSE(host.expired());

    EngineParts nextParts;
    auto next = NativeSharedDocumentEngine::make(nextParts.options());
    EXPECT_EQ(next->thread(), thread);
    EXPECT_EQ(threadHost(*next).lock(), host.lock());
    // A second engine while the first runs gets a thread of its own.
    EngineParts otherParts;
    auto other = NativeSharedDocumentEngine::make(otherParts.options());
    EXPECT_NE(other->thread(), thread);
    const auto otherHost = threadHost(*other);
    EXPECT_NE(otherHost.lock(), host.lock());

    next.reset();
    other.reset();
    // One thread is kept; the other ended with its Automerge engine.
    EXPECT_FALSE(host.expired());
    EXPECT_TRUE(otherHost.expired());

    NativeSharedDocumentEngine::endKeptThreads();
    EXPECT_TRUE(host.expired());
}

TEST(EngineLifetime, AThreadIsKeptWhenItsEngineEndsOnIt)
{
    const ThreadsKept one(1);
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    QThread* const thread = engine->thread();
    const auto host = threadHost(*engine);
    QStringList trace;
    Gate gate;
    Probe::background(*engine, trace, gate);
    QObject onEngineThread;
    onEngineThread.moveToThread(thread);
    std::weak_ptr<NativeSharedDocumentEngine> weak = engine;
    engine.reset();

    QMetaObject::invokeMethod(
        &onEngineThread, [gate]() mutable { gate.release(); }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(trace, QStringList{u"timer work ends"_s});
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.expired());
    // The object that lived on the thread goes back to this one before the thread ends.
    QMetaObject::invokeMethod(
        &onEngineThread, [&] { onEngineThread.moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);

    EngineParts nextParts;
    auto next = NativeSharedDocumentEngine::make(nextParts.options());
    EXPECT_EQ(next->thread(), thread);
    EXPECT_EQ(threadHost(*next).lock(), host.lock());
    next.reset();
    NativeSharedDocumentEngine::endKeptThreads();
    EXPECT_TRUE(host.expired());
}
