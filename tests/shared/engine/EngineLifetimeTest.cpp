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

} // namespace

TEST(EngineLifetime, TimersHoldTheEngineWeaklyAndDieWithIt)
{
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

    QMetaObject::invokeMethod(&onEngineThread, [gate]() mutable { gate.release(); }, Qt::BlockingQueuedConnection);

    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(trace, QStringList{u"timer work ends"_s});
    // The thread is waited for and deleted from this thread's event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.expired());
}
