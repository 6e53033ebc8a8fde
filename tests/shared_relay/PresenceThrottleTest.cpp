/*
 * Runs a presence throttle on a manual clock and compares the full list of what it sent, each
 * entry an offset with the milliseconds since the fixture began. offer() first stores a value in
 * the throttle's `last` and then calls request(), so a request carries no value itself and a
 * delayed send picks up whatever was stored latest. Comparing the whole list catches surplus sends
 * as well as missing ones.
 */
#include "shared_relay/presence/NativePresenceThrottle.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

NativePresence at(qint64 offset)
{
    NativePresence presence;
    presence.caret = NativePresencePoint{1, offset};
    return presence;
}

struct Sent {
    qint64 ms;
    qint64 offset;
    friend bool operator==(const Sent&, const Sent&) = default;
};

void PrintTo(const Sent& sent, std::ostream* os)
{
    *os << sent.offset << "@" << sent.ms << "ms";
}

class PresenceThrottleTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const QDateTime start = clock->now();
    std::vector<Sent> sent;
    std::shared_ptr<NativePresenceThrottle> throttle =
        NativePresenceThrottle::make(clock, 0.1, 15, [this](const NativePresence& presence) {
            sent.push_back({start.msecsTo(clock->now()), presence.caret->offset});
        });

    void offer(qint64 offset)
    {
        throttle->last = at(offset);
        throttle->request();
    }
};

TEST_F(PresenceThrottleTest, ValuesWithinTheIntervalGoOutOnceAtItsEnd)
{
    offer(0);
    clock->advance(0.02);
    offer(1);
    clock->advance(0.03);
    offer(2);
    clock->advance(0.03);
    offer(3);
    clock->advance(0.5);

    // Offset 0 goes at once and starts the 100 ms interval; 1, 2 and 3, stored at 20, 50 and 80
    // ms, share one send at 100 ms.
    EXPECT_EQ(sent, (std::vector<Sent>{{0, 0}, {100, 3}}));
}

TEST_F(PresenceThrottleTest, SilenceBringsAHeartbeatEvery15Seconds)
{
    offer(5);
    clock->advance(46);

    EXPECT_EQ(sent, (std::vector<Sent>{{0, 5}, {15'000, 5}, {30'000, 5}, {45'000, 5}}));
}

TEST_F(PresenceThrottleTest, AValueAfterTheIntervalGoesOutAtOnce)
{
    offer(0);
    clock->advance(0.1);
    offer(1);

    EXPECT_EQ(sent, (std::vector<Sent>{{0, 0}, {100, 1}}));
}

TEST_F(PresenceThrottleTest, NothingAfterStop)
{
    offer(0);
    clock->advance(0.05);
    offer(1);
    throttle->stop();
    offer(2);
    clock->advance(60);

    EXPECT_EQ(sent, (std::vector<Sent>{{0, 0}}));
    // The value stored at 50 ms had a send waiting for 100 ms, so stop() has to withdraw that
    // timer too.
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(PresenceThrottleTest, RequestWithoutAValueArmsNothing)
{
    throttle->request();

    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(PresenceThrottleTest, ATimerOutlivingItsThrottleDoesNothing)
{
    offer(0);
    offer(1);
    throttle.reset();
    // The clock is held separately and still has the timer armed by offer(1), which now fires
    // without a throttle.
    clock->advance(60);

    EXPECT_EQ(sent, (std::vector<Sent>{{0, 0}}));
}

} // namespace
