/*
 * Feeds relay states and frames straight to the bridge and compares the engine calls that result,
 * in order, with an expected list. The relay is real but runs on fake sockets and a manual clock
 * with empty handlers, so the bridge hears only what a test passes to it. The fake engine can hold
 * a call open, which lets work pile up behind it until finish() releases everything.
 */
#include "FakeRelaySocket.h"

#include "support/ManualClock.h"

#include "shared_relay/NativeRelayEngine.h"
#include "shared_relay/NativeRelayToEngine.h"
#include "shared_relay/NativeSharedRelay.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Frame = NativeRelayFrame;
using State = NativeRelayState;

namespace {

// Records each call as it starts; while `busy`, every call waits for finish().
class FakeEngine final : public NativeRelayEngine {
public:
    QCoro::Task<void> receive(NativeSharedChangeRow row) override
    {
        calls.append(u"receive %1 %2"_s.arg(row.seq).arg(row.ct));
        co_await idle();
    }
    QCoro::Task<void> pull() override
    {
        calls.append(u"pull"_s);
        co_await idle();
    }
    // Neither recorded nor held by `busy`, so the bridge's questions don't show up in the expected
    // call lists.
    QCoro::Task<qint64> seq() override { co_return engineSeq; }
    QCoro::Task<bool> isRemoved() override { co_return removed; }

    void finish()
    {
        // Cleared before waking, because the bridge can start its next call while wake() is still
        // running. With `busy` still set that call would wait too, and one finish() would not
        // drain the queue.
        busy = false;
        m_gate.wake();
    }

    bool busy = false;
    qint64 engineSeq = 0;
    bool removed = false;
    QStringList calls;

private:
    QCoro::Task<void> idle()
    {
        if (busy)
            co_await m_gate.wait();
    }
    Wakeup m_gate;
};

class RelayToEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        relay =
            NativeSharedRelay::make(u"doc"_s,
                                    [this]() -> QCoro::Task<std::expected<NativeRelaySocketHandle, NativeAnyError>> {
                                        sockets.push_back(std::make_shared<FakeRelaySocket>());
                                        co_return NativeRelaySocketHandle{sockets.back()};
                                    },
                                    clock, {}, {}, {});
        bridge = NativeRelayToEngine::make(
            engine, relay, [this] { ++membersHeard; }, [this] { ++revokedHeard; });
    }
    void TearDown() override { relay->stop(); }

    // A relay refused as not a member, as the bridge hears of it.
    void refusedAsNotAMember()
    {
        relay->start();
        sockets.back()->refuse(403);
        ASSERT_EQ(relay->state(), State::stopped(NativeRelayStop::notAMember));
    }

    ManualClock clock;
    std::vector<std::shared_ptr<FakeRelaySocket>> sockets;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<NativeSharedRelay> relay;
    std::shared_ptr<NativeRelayToEngine> bridge;
    int membersHeard = 0;
    int revokedHeard = 0;
};

TEST_F(RelayToEngine, LiveThreeTimesWhileBusyLeavesOnePullWaiting)
{
    engine->busy = true;
    bridge->state(State::live());

    // The first live state already started a pull, which is in flight and not counted by
    // waiting(). These two share one further pull, so three states give two pulls.
    bridge->state(State::live());
    bridge->state(State::live());
    EXPECT_EQ(bridge->waiting(), 1);
    engine->finish();

    EXPECT_EQ(engine->calls, (QStringList{u"pull"_s, u"pull"_s}));
    EXPECT_FALSE(bridge->isDraining());
}

TEST_F(RelayToEngine, NotAMemberTurnsAWaitingPullIntoAMembershipCheck)
{
    // The relay must really be stopped as not a member, since stillAMember() does nothing to a
    // relay that was not refused.
    refusedAsNotAMember();
    engine->busy = true;
    bridge->frame(Frame::Snapshot{1});
    bridge->state(State::live());

    // The snapshot's pull is in flight and the live state's pull waits. This turns the waiting one
    // into the check, and the next live state adds nothing to it.
    bridge->state(State::stopped(NativeRelayStop::notAMember));
    bridge->state(State::live());
    EXPECT_EQ(bridge->waiting(), 1);
    engine->finish();

    // A check is recorded as a plain pull, so only the relay leaving its stop reason shows that
    // one took place.
    EXPECT_EQ(engine->calls, (QStringList{u"pull"_s, u"pull"_s}));
    EXPECT_EQ(relay->state(), State::offline()); // asked to try again
}

TEST_F(RelayToEngine, AMembershipCheckLeavesARemovedWriterToTheEngine)
{
    refusedAsNotAMember();
    engine->removed = true;

    bridge->state(State::stopped(NativeRelayStop::notAMember));

    EXPECT_EQ(engine->calls, QStringList{u"pull"_s});
    EXPECT_EQ(relay->state(), State::stopped(NativeRelayStop::notAMember));
}

TEST_F(RelayToEngine, ABareAnnouncementPullsOnlyWhenTheEngineLacksTheChange)
{
    // The announcement carries no content to hand over, so the engine's own number decides: at 42
    // it already has change 42, at 41 it is one behind and pulls.
    for (const auto& [engineSeq, expected] :
         {std::pair{qint64(42), QStringList{}}, std::pair{qint64(41), QStringList{u"pull"_s}}}) {
        engine->calls.clear();
        engine->engineSeq = engineSeq;

        bridge->frame(Frame::Change{42, u"ada"_s, 1, std::nullopt});

        EXPECT_EQ(engine->calls, expected) << engineSeq;
    }
}

TEST_F(RelayToEngine, ChangesGoInOrderAndAPullAfterAHandedOverChangeStays)
{
    engine->busy = true;
    bridge->frame(Frame::Rotated{2});

    // The change cannot be merged into the pull in flight, and the snapshot's pull must run after
    // it. Hello, presence and offline add no engine call.
    bridge->frame(Frame::Change{5, u"ada"_s, 2, u"sealed"_s});
    bridge->frame(Frame::Snapshot{3});
    bridge->frame(Frame::Hello{});
    bridge->frame(Frame::Presence{});
    bridge->state(State::offline());
    engine->finish();

    EXPECT_EQ(engine->calls, (QStringList{u"pull"_s, u"receive 5 sealed"_s, u"pull"_s}));
}

TEST_F(RelayToEngine, MembersAreToldAtOnceEvenWhileACallIsInFlight)
{
    engine->busy = true;
    bridge->state(State::live());

    bridge->frame(Frame::Members{});

    EXPECT_EQ(membersHeard, 1);
    EXPECT_EQ(bridge->waiting(), 0);
    engine->finish();
}

TEST_F(RelayToEngine, ARevocationIsPassedOnOnceWhicheverWayItComes)
{
    // The engine is idle, so each pull would finish at once and be listed separately. A single
    // entry means the later notices were ignored, not merged.
    bridge->frame(Frame::Revoked{});
    bridge->state(State::revoked());
    bridge->frame(Frame::Revoked{});

    EXPECT_EQ(revokedHeard, 1);
    EXPECT_EQ(engine->calls, QStringList{u"pull"_s});
}

TEST_F(RelayToEngine, TheBridgeDoesNotKeepTheRelayAlive)
{
    refusedAsNotAMember();
    const std::weak_ptr<NativeSharedRelay> weak = relay;
    relay->stop();
    relay.reset();

    // The check still pulls, then finds no relay left to ask for another try.
    bridge->state(State::stopped(NativeRelayStop::notAMember));

    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(engine->calls, QStringList{u"pull"_s});
    // TearDown() calls stop() through this pointer, so it must not stay null. This relay is never
    // started, so its empty connector is not called.
    relay = NativeSharedRelay::make(u"doc"_s, {}, clock, {}, {}, {});
}

} // namespace
