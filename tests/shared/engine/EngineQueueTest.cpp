/*
 * Checks the order in which an engine runs queued turns, and what settled() and close() wait for.
 * Gates hold a turn or timer work open at a chosen point, so a test can look at the state in
 * between, and each step leaves its mark in a trace compared at the end. A gate is released
 * through Probe::onEngine, on the engine's own thread, before the test waits for the pending task;
 * waiting first would never return.
 */
#include "EngineTestSupport.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Moves the engine to a new hold, which sends a status event.
void changeStatus(NativeSharedDocumentEngine& engine, NativeSharedSyncStatus hold)
{
    // Setting the hold comes first, since the refresh works out the status from it.
    Probe::apply(engine, {.readable = true, .pullHold = std::optional<NativeSharedSyncStatus>(hold)});
    Probe::refreshStatus(engine);
}

} // namespace

TEST(EngineQueue, TurnsRunOneAtATimeInArrivalOrderAlsoWhenOneThrows)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    QStringList trace;
    Gate gate;

    Probe::queue(*engine, trace, u"first"_s, &gate, false);
    Probe::queue(*engine, trace, u"second"_s, nullptr, false);
    Probe::queue(*engine, trace, u"third"_s, nullptr, true);
    Probe::queue(*engine, trace, u"fourth"_s, nullptr, false);
    // The first turn has run up to its gate by now, and the three behind it have not started.
    EXPECT_EQ(trace, QStringList{u"first starts"_s});

    Probe::onEngine(*engine, [&] { gate.release(); });
    waitForTask(engine->settled());

    // The third turn throws, so it has no "ends", yet the fourth still gets its place.
    EXPECT_EQ(trace,
              (QStringList{u"first starts"_s, u"first ends"_s, u"second starts"_s, u"second ends"_s, u"third starts"_s,
                           u"fourth starts"_s, u"fourth ends"_s}));
}

TEST(EngineQueue, SettledOnAnIdleEngineReturnsAfterOneEmptyTurn)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    waitForTask(engine->settled());
    QStringList trace;
    Probe::queue(*engine, trace, u"after"_s, nullptr, false);
    // Checked without waiting: had settled() left its own turn in the queue, "after" could not
    // have run yet.
    EXPECT_EQ(trace, (QStringList{u"after starts"_s, u"after ends"_s}));
}

TEST(EngineQueue, SettledWaitsForTimerWorkInFlightAndForTurnsQueuedBeforeIt)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    QStringList trace;
    Gate timerGate;
    Gate turnGate;
    // Timer work takes no place in the queue, so the turn queued next starts while this is still
    // held.
    Probe::background(*engine, trace, timerGate);
    Probe::queue(*engine, trace, u"turn"_s, &turnGate, false);

    auto settling = engine->settled();
    // Anything run on the engine's thread now runs after the settling call got there.
    Probe::onEngine(*engine, [] {});
    EXPECT_FALSE(settling.isReady());
    Probe::onEngine(*engine, [&] { timerGate.release(); });
    // The timer work is done, but the turn queued before settled() still holds it back.
    EXPECT_FALSE(settling.isReady());
    Probe::onEngine(*engine, [&] { turnGate.release(); });
    waitForTask(settling);

    EXPECT_EQ(trace, (QStringList{u"turn starts"_s, u"timer work ends"_s, u"turn ends"_s}));
}

TEST(EngineQueue, CloseMarksClosedAtOnceAndEndsTheStreamAfterEarlierTurnsAndTheirEvents)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    QStringList seen;
    QObject context;
    engine->events().listen(
        &context,
        [&](const NativeSharedEngineEvent& event) {
            if (const auto* status = std::get_if<NativeSharedEngineEvent::Status>(&event.value))
                seen << rawValue(status->status);
        },
        [&] { seen << u"end"_s; });
    QStringList trace;
    Gate gate;
    Probe::queue(*engine, trace, u"pull"_s, &gate, false);

    auto closing = engine->close();
    Probe::onEngine(*engine, [] {});
    EXPECT_FALSE(closing.isReady());
    // Sent after close() was called but while the earlier turn is still open, so it must reach the
    // listener before the end.
    changeStatus(*engine, NativeSharedSyncStatus::offline);
    Probe::onEngine(*engine, [&] { gate.release(); });
    waitForTask(closing);
    QCoreApplication::processEvents();

    EXPECT_EQ(seen, (QStringList{u"offline"_s, u"end"_s}));
    EXPECT_EQ(trace, (QStringList{u"pull starts"_s, u"pull ends"_s}));

    // A second close saves again and finds the stream already ended.
    waitForTask(engine->close());
    QCoreApplication::processEvents();
    // No second "end" is delivered.
    EXPECT_EQ(seen, (QStringList{u"offline"_s, u"end"_s}));
}

TEST(EngineQueue, EventsReachALateConsumerInOrder)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    changeStatus(*engine, NativeSharedSyncStatus::offline);
    changeStatus(*engine, NativeSharedSyncStatus::inTrash);
    changeStatus(*engine, NativeSharedSyncStatus::needsUpdate);
    // The log starts listening only now, so the three events must have been kept for it, not
    // merged into the latest.
    EventLog log(*engine);
    log.drain();
    EXPECT_EQ(log.statuses(),
              (QList<NativeSharedSyncStatus>{NativeSharedSyncStatus::offline, NativeSharedSyncStatus::inTrash,
                                             NativeSharedSyncStatus::needsUpdate}));
    EXPECT_EQ(engine->status(), NativeSharedSyncStatus::needsUpdate);
}
