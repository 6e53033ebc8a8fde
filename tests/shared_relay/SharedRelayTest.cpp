#include "FakeRelaySocket.h"

#include "support/ManualClock.h"

#include "errors/NativeAnyError.h"
#include "service/NativeSharedSyncError.h"
#include "shared_relay/NativeSharedRelay.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using State = NativeRelayState;

namespace {

const QString helloText = u"{\"t\":\"hello\",\"conn\":\"0123abcd-4567-89ef-0123-456789abcdef\",\"peers\":[]}"_s;

// One relay over fake sockets and a manual clock. Each connector call takes the next scripted outcome
// (a socket by default), and every state, frame and drop is recorded.
class SharedRelay : public ::testing::Test {
protected:
    using Made = std::expected<NativeRelaySocketHandle, NativeAnyError>;

    void SetUp() override
    {
        relay = NativeSharedRelay::make(
            u"doc"_s,
            [this]() -> QCoro::Task<Made> {
                ++connectorCalls;
                if (holdConnector)
                    co_await connectorGate.wait();
                if (!failures.isEmpty())
                    co_return std::unexpected(failures.takeFirst());
                auto socket = std::make_shared<FakeRelaySocket>();
                sockets.push_back(socket);
                co_return NativeRelaySocketHandle{socket};
            },
            clock,
            [this](const NativeRelayFrame& frame) {
                frames.append({frame, relay->state(), sockets.empty() ? std::nullopt : sockets.back()->closedWith});
            },
            [this](const State& state) { states.append(state); },
            [this](std::optional<int> status) { drops.append(status); });
    }

    void TearDown() override { relay->stop(); }

    FakeRelaySocket& last() { return *sockets.back(); }

    // Starts and brings the first link up.
    void goLive()
    {
        relay->start();
        last().accept();
        ASSERT_EQ(relay->state(), State::live());
    }

    // Advances the clock to just before `seconds` (no new attempt), then to it (one).
    void expectRetryAfter(double seconds)
    {
        const int before = connectorCalls;
        clock.advance(seconds - 0.01);
        EXPECT_EQ(connectorCalls, before) << "too early, expected " << seconds;
        clock.advance(0.01);
        EXPECT_EQ(connectorCalls, before + 1) << "not after " << seconds;
    }

    ManualClock clock;
    std::shared_ptr<NativeSharedRelay> relay;
    std::vector<std::shared_ptr<FakeRelaySocket>> sockets;
    QList<NativeAnyError> failures;
    bool holdConnector = false;
    Wakeup connectorGate;
    int connectorCalls = 0;
    QList<State> states;
    struct Heard {
        NativeRelayFrame frame;
        State state;
        std::optional<int> closed; // the link's close code when the frame was handed on
    };
    QList<Heard> frames;
    QList<std::optional<int>> drops;
};

TEST_F(SharedRelay, ConnectingOnceThenOfflineThroughEveryRetryUntilLiveAgain)
{
    goLive();
    last().push(helloText);
    last().end(1006);
    clock.advance(1);
    last().refuse(std::nullopt);
    clock.advance(2);
    last().accept();

    EXPECT_EQ(states, (QList<State>{State::connecting(), State::live(), State::offline(), State::live()}));
    EXPECT_EQ(frames.size(), 1);
    EXPECT_EQ(sockets[0]->sent, QStringList{u"ping"_s});
    EXPECT_EQ(sockets[0]->closedWith, 4000);
    EXPECT_EQ(sockets[1]->closedWith, 4000);
    EXPECT_EQ(drops, (QList<std::optional<int>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(relay->consecutiveFailures(), 0);
}

TEST_F(SharedRelay, AFailingConnectorIsRetriedWithDoublingDelaysUpToAMinute)
{
    for (int i = 0; i < 9; ++i)
        failures.append(NativeAnyError(NativeSharedSyncError::offline()));

    relay->start();
    for (const double delay : {1, 2, 4, 8, 16, 32, 60, 60})
        expectRetryAfter(delay);

    EXPECT_EQ(relay->consecutiveFailures(), 9);
    EXPECT_EQ(drops.size(), 9);
    EXPECT_TRUE(std::ranges::all_of(drops, [](const auto& status) { return !status; }));
    EXPECT_EQ(relay->state(), State::offline());
}

TEST_F(SharedRelay, OnlyALinkThatLivedTenSecondsResetsTheBackOff)
{
    for (const auto& [lived, nextDelay] : {std::pair{9.0, 2.0}, std::pair{10.0, 1.0}}) {
        SCOPED_TRACE(lived);
        sockets.clear();
        relay->stop();
        relay = nullptr;
        SetUp();
        failures.append(NativeAnyError(NativeSharedSyncError::offline()));
        relay->start();
        clock.advance(1); // the failure doubled the delay to 2 s
        last().accept();

        clock.advance(lived);
        last().end(1006);

        expectRetryAfter(nextDelay);
    }
}

struct Refusal {
    std::optional<int> status;
    State state;
    bool retries;
};

TEST_F(SharedRelay, ARefusedGreetingStopsOrRetriesByItsStatus)
{
    const QList<Refusal> refusals{
        {401, State::stopped(NativeRelayStop::signedOut), false},
        {403, State::stopped(NativeRelayStop::notAMember), false},
        {404, State::stopped(NativeRelayStop::collaborationOff), false},
        {500, State::offline(), true},
        {std::nullopt, State::offline(), true},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.status.value_or(0));
        relay->stop();
        sockets.clear();
        drops.clear();
        SetUp();
        relay->start();

        last().refuse(refusal.status);
        const int calls = connectorCalls;
        clock.advance(120);

        EXPECT_EQ(relay->state(), refusal.retries ? State::connecting() : refusal.state);
        EXPECT_EQ(connectorCalls > calls, refusal.retries);
        EXPECT_EQ(drops.first(), refusal.status);
        EXPECT_EQ(relay->lastFailureStatus(), refusal.status);
        EXPECT_EQ(sockets.front()->closedWith, 4000);
    }
}

TEST_F(SharedRelay, AfterANotAMemberRefusalStillAMemberRetriesAfterFiveThenDoublingSeconds)
{
    relay->start();
    relay->stillAMember(); // not refused yet: nothing
    EXPECT_EQ(relay->state(), State::connecting());
    last().refuse(403);
    for (const double delay : {5, 10, 20, 40, 60, 60}) {
        ASSERT_EQ(relay->state(), State::stopped(NativeRelayStop::notAMember));
        relay->stillAMember();
        EXPECT_EQ(relay->state(), State::offline());
        expectRetryAfter(delay);
        last().refuse(403);
    }
    relay->stillAMember();
    expectRetryAfter(60);
    last().accept();
    last().end(1006);
    clock.advance(1);
    last().refuse(403);
    relay->stillAMember();

    expectRetryAfter(5);
}

TEST_F(SharedRelay, AConnectorThatSaysSignedOutOrHasNoAddressStopsWithoutADrop)
{
    for (const auto& [error, reason] :
         {std::pair{NativeAnyError(NativeSharedSyncError::signedOut()), NativeRelayStop::signedOut},
          std::pair{NativeAnyError(NativeURLError{QNetworkReply::ProtocolUnknownError}), NativeRelayStop::noAddress}}) {
        relay->stop();
        SetUp();
        drops.clear();
        failures.append(error);

        relay->start();
        clock.advance(120);

        EXPECT_EQ(relay->state(), State::stopped(reason));
        EXPECT_TRUE(drops.isEmpty());
        EXPECT_EQ(connectorCalls, 1);
        failures.clear();
        connectorCalls = 0;
    }
}

TEST_F(SharedRelay, StartAfterAStopReasonResetsTheBackOffAPlainStopKeepsIt)
{
    failures = {NativeAnyError(NativeSharedSyncError::offline()), NativeAnyError(NativeSharedSyncError::offline())};
    relay->start();
    clock.advance(1); // second failure: next delay 4 s
    relay->stop();
    relay->start(); // fails at once? no: the third attempt gets a socket
    last().refuse(500);
    expectRetryAfter(4);

    last().refuse(401);
    ASSERT_EQ(relay->state(), State::stopped(NativeRelayStop::signedOut));
    relay->start();
    last().refuse(500);
    expectRetryAfter(1);
}

TEST_F(SharedRelay, ACloseWith4403RevokesForGood)
{
    goLive();

    last().end(4403);
    relay->start();
    relay->retrySoon();
    relay->stillAMember();
    clock.advance(120);

    EXPECT_EQ(relay->state(), State::revoked());
    EXPECT_TRUE(drops.isEmpty());
    EXPECT_EQ(connectorCalls, 1);
    EXPECT_TRUE(relay->isRevoked());
}

TEST_F(SharedRelay, ARevokedFrameClosesTheLinkBeforeTheSessionHearsOfIt)
{
    goLive();

    last().push(u"{\"t\":\"revoked\"}"_s);
    relay->start();
    clock.advance(120);

    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames[0].frame.is<NativeRelayFrame::Revoked>());
    EXPECT_EQ(frames[0].closed, 1000);
    EXPECT_EQ(frames[0].state, State::live()); // the state changes after the frame
    EXPECT_EQ(states.last(), State::revoked());
    EXPECT_EQ(connectorCalls, 1);
}

TEST_F(SharedRelay, StopWhileLiveSaysByeAfterTheWriteInProgressAndDropsTheRest)
{
    goLive();
    last().holdWrites = true;
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"first"_s});
    clock.advance(30); // a "ping" queued behind it
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"second"_s});

    relay->stop();
    last().finishWrite();
    last().finishWrite();

    EXPECT_EQ(
        last().sent,
        (QStringList{u"ping"_s, u"{\"t\":\"presence\",\"generation\":1,\"ct\":\"first\"}"_s, u"{\"t\":\"bye\"}"_s}));
    EXPECT_EQ(last().closedWith, 1000);
    EXPECT_EQ(last().closedAfter, last().sent);
    EXPECT_EQ(relay->state(), State::offline());
}

TEST_F(SharedRelay, ASocketArrivingAfterStopIsClosedAndNothingElseHappens)
{
    holdConnector = true;
    relay->start();

    relay->stop();
    connectorGate.wake();
    clock.advance(120);

    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(last().closedWith, 1000);
    EXPECT_TRUE(last().sent.isEmpty());
    EXPECT_EQ(states, (QList<State>{State::connecting(), State::offline()}));
}

TEST_F(SharedRelay, OnlyTheNewestWaitingPresenceIsWrittenAndAPingKeepsItsPlace)
{
    goLive();
    last().holdWrites = true;
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"a"_s}); // in progress
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"b"_s});
    clock.advance(30);
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"c"_s});
    relay->sendPresence(NativeRelayFrame::ClientPresence{0, u"bad"_s}); // cannot be written: dropped

    while (!last().writing.isEmpty())
        last().finishWrite();

    EXPECT_EQ(last().sent,
              (QStringList{u"ping"_s, u"{\"t\":\"presence\",\"generation\":1,\"ct\":\"a\"}"_s,
                           u"{\"t\":\"presence\",\"generation\":1,\"ct\":\"c\"}"_s, u"ping"_s}));
}

TEST_F(SharedRelay, PresenceIsDroppedUnlessLive)
{
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"offline"_s});
    relay->start();
    relay->sendPresence(NativeRelayFrame::ClientPresence{1, u"connecting"_s});
    last().accept();

    EXPECT_EQ(last().sent, QStringList{u"ping"_s});
}

TEST_F(SharedRelay, SilenceOfMoreThanSeventySecondsDropsTheLinkAnyMessageKeepsItAlive)
{
    goLive();
    clock.advance(60);
    last().push(QString()); // a data message: heard, not a frame
    clock.advance(60);      // pings at 30, 60, 90, 120; heard at 60
    EXPECT_EQ(relay->state(), State::live());
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_EQ(relay->messagesHeard(), 1);

    clock.advance(30); // at 150: 90 s since heard
    EXPECT_EQ(relay->state(), State::offline());
    EXPECT_EQ(sockets.front()->closedWith, 4000);
    EXPECT_EQ(sockets.front()->sent.count(u"ping"_s), 5);
}

// The service answers every "ping": a tick that finds the last one unanswered says the link went quiet,
// once for the stretch, and the first message heard after it says so again; answered pings say nothing.
TEST_F(SharedRelay, AKeepAliveLeftUnansweredForATickAndTheFirstWordAfterItAreReportedOnce)
{
    int quiet = 0;
    relay->setQuietHandler([&] { ++quiet; });
    goLive();
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(30);
        last().push(u"pong"_s);
    }
    EXPECT_EQ(quiet, 0) << "answered pings";

    clock.advance(30); // a ping goes out at 120 and is not answered
    EXPECT_EQ(quiet, 0);
    clock.advance(30); // at 150 it is still unanswered
    EXPECT_EQ(quiet, 1);
    EXPECT_EQ(relay->state(), State::live());
    last().push(u"pong"_s); // heard again at 150
    EXPECT_EQ(quiet, 2);
    last().push(u"pong"_s);
    EXPECT_EQ(quiet, 2) << "only the first word after the stretch";

    // A second stretch long enough to be dead: reported once, then the link is dropped at 70 s.
    clock.advance(60); // ping at 180 unanswered at 210
    EXPECT_EQ(quiet, 3);
    clock.advance(30); // at 240: 90 s since heard
    EXPECT_EQ(quiet, 3);
    EXPECT_EQ(relay->state(), State::offline());
    EXPECT_EQ(sockets.front()->closedWith, 4000);

    // A new link starts with nothing unanswered.
    clock.advance(1);
    last().accept();
    ASSERT_EQ(relay->state(), State::live());
    clock.advance(30);
    EXPECT_EQ(quiet, 3);
}

// A "ping" the service leaves unanswered for five seconds is enough: the link is known quiet within
// seconds of the keep-alive, not a whole tick later. An answer in time, or the link's end, says nothing.
TEST_F(SharedRelay, APingLeftUnansweredForFiveSecondsReportsTheLinkQuiet)
{
    int quiet = 0;
    relay->setQuietHandler([&] { ++quiet; });
    goLive();
    clock.advance(30); // a ping goes out
    clock.advance(4);
    last().push(u"pong"_s);
    clock.advance(26);
    EXPECT_EQ(quiet, 0) << "answered within the wait";
    EXPECT_FALSE(relay->isQuiet());

    clock.advance(4); // the ping at 60 is still unanswered
    EXPECT_EQ(quiet, 0);
    clock.advance(1);
    EXPECT_EQ(quiet, 1);
    EXPECT_TRUE(relay->isQuiet());
    EXPECT_EQ(relay->state(), State::live());
    last().push(u"pong"_s);
    EXPECT_EQ(quiet, 2);
    EXPECT_FALSE(relay->isQuiet());

    // A link that ends while its ping waits for an answer is a lost link, not a quiet one.
    clock.advance(25); // ping at 90
    last().end(1006);
    ASSERT_EQ(relay->state(), State::offline());
    clock.advance(5);
    EXPECT_EQ(quiet, 2);
    EXPECT_FALSE(relay->isQuiet());
}

TEST_F(SharedRelay, AGreetingThatFailsAfterTheUpgradeIsALostLinkWithItsCloseCode)
{
    relay->start();
    last().upgradeThenEnd(1006);
    EXPECT_EQ(relay->state(), State::offline());
    EXPECT_EQ(drops, QList<std::optional<int>>{std::nullopt});
    expectRetryAfter(1);

    last().upgradeThenEnd(4403);
    EXPECT_EQ(relay->state(), State::revoked());
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(SharedRelay, RetrySoonConnectsAtOnceWithTheBackOffReset)
{
    failures = {NativeAnyError(NativeSharedSyncError::offline()), NativeAnyError(NativeSharedSyncError::offline())};
    relay->start();
    clock.advance(1); // next delay 4 s

    relay->retrySoon();
    EXPECT_EQ(connectorCalls, 3);
    relay->retrySoon(); // an attempt is in flight: nothing
    EXPECT_EQ(connectorCalls, 3);
    last().refuse(500);

    expectRetryAfter(1);
}

} // namespace
