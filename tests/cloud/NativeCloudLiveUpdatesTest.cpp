/*
 * Drives the live-update loop by hand, with a manual clock for its waits and a fake source for its
 * streams, so back-offs of minutes are checked without real waiting. The fixture builds the loop
 * on first use and turns its three callbacks into strings in one list, which shows both what
 * arrived and in what order. A test ends or feeds the current stream, then advances the clock
 * until the source sees another connection. The number of tokens recorded by the source therefore
 * stands for the number of attempts.
 */
#include "cloud/service/NativeCloudLiveUpdates.h"

#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using State = NativeCloudLiveUpdates::State;

namespace {

// Streams the test drives: each connect() hands out a stream the test ends or feeds.
class FakeSource final : public NativeLiveSignalSource {
public:
    // The caller owns the returned stream. The source keeps only a guarded pointer, which turns
    // null when the stream is destroyed, so a test must feed or end it while the loop still holds
    // it.
    std::unique_ptr<NativeLiveStream> connect(const QString& token) override
    {
        tokens.append(token);
        auto stream = std::make_unique<NativeLiveStream>();
        current = stream.get();
        return stream;
    }
    void emitEvent(const NativeLiveEvent& event) { Q_EMIT current->received(event); }
    void end() { Q_EMIT current->ended(u"closed"_s); }

    QStringList tokens;
    QPointer<NativeLiveStream> current;
};

class NativeCloudLiveUpdatesTest : public ::testing::Test {
protected:
    NativeCloudLiveUpdates& live()
    {
        if (!m_live) {
            m_live = std::make_unique<NativeCloudLiveUpdates>(
                source, clock, [this] { return token; }, [this] { calls.append(u"connected"_s); },
                [this](const NativeRevisionSignal& s) { calls.append(s.id + u'@' + QString::number(s.revision)); },
                [this] { calls.append(u"library"_s); });
        }
        return *m_live;
    }

    // The seconds the loop waits before its next attempt, found by advancing a second at a time.
    double nextWait(double limit = 400)
    {
        // The wait is measured through the source: a new token means a new attempt. Steps of one
        // second round a fractional wait up, and -1 means no attempt came within the limit, which
        // by default leaves room for the longest expected wait of 300.
        const qsizetype before = source.tokens.size();
        for (double waited = 1; waited <= limit; ++waited) {
            clock.advance(1);
            if (source.tokens.size() > before)
                return waited;
        }
        return -1;
    }

    ManualClock clock;
    FakeSource source;
    std::optional<QString> token = u"t"_s;
    QStringList calls;
    // Declared last and so destroyed first, while the clock, source and strings that it refers to
    // still exist.
    std::unique_ptr<NativeCloudLiveUpdates> m_live;
};

} // namespace

// Without ever going live, the third failure already jumps to 300 seconds: the waits are 1, 2,
// 300, 300. Each new attempt shows connecting again.
TEST_F(NativeCloudLiveUpdatesTest, attemptsThatNeverGoLiveBackOffTo300Seconds)
{
    live().start();
    QList<double> waits;
    QList<State> states;

    for (int attempt = 0; attempt < 4; ++attempt) {
        states.append(live().state());
        source.end();
        states.append(live().state());
        waits.append(nextWait());
    }

    EXPECT_EQ(waits, (QList<double>{1, 2, 300, 300}));
    EXPECT_EQ(states,
              (QList<State>{State::connecting, State::polling, State::connecting, State::polling, State::connecting,
                            State::polling, State::connecting, State::polling}));
    EXPECT_TRUE(calls.isEmpty());
}

// Once a connection has been live, the wait doubles from 1 to 32 and then stays at 60, and later
// attempts keep showing polling instead of connecting.
TEST_F(NativeCloudLiveUpdatesTest, aDroppedLiveConnectionRetriesFromOneSecondUpToSixty)
{
    live().start();
    source.emitEvent(NativeLiveEvent::connected());
    ASSERT_EQ(live().state(), State::live);
    source.emitEvent(NativeLiveEvent::revision({u"doc"_s, 5}));
    source.emitEvent(NativeLiveEvent::library());
    QList<double> waits;
    QList<State> states;

    for (int attempt = 0; attempt < 8; ++attempt) {
        source.end();
        waits.append(nextWait());
        states.append(live().state());
    }

    EXPECT_EQ(waits, (QList<double>{1, 2, 4, 8, 16, 32, 60, 60}));
    EXPECT_EQ(states, QList<State>(8, State::polling));
    EXPECT_EQ(calls, (QStringList{u"connected"_s, u"doc@5"_s, u"library"_s}));

    // Live again: the back-off starts over.
    source.emitEvent(NativeLiveEvent::connected());
    source.end();
    EXPECT_EQ(nextWait(), 1);
}

TEST_F(NativeCloudLiveUpdatesTest, signedOutItLooksForATokenEveryMinute)
{
    token.reset();
    live().start();
    EXPECT_EQ(live().state(), State::polling);

    // One second short of the minute nothing has been tried. The token is asked for again at 60,
    // so the new sign-in is picked up without a restart.
    clock.advance(59);
    EXPECT_TRUE(source.tokens.isEmpty());
    token = u"signed-in"_s;
    clock.advance(1);

    EXPECT_EQ(source.tokens, QStringList{u"signed-in"_s});
    EXPECT_EQ(live().state(), State::connecting);
}

TEST_F(NativeCloudLiveUpdatesTest, retrySoonCutsALongWaitShortButLeavesALiveSocket)
{
    live().start();
    // The third failure is left waiting, so the loop sits in its 300-second pause when retrySoon
    // is called.
    for (int attempt = 0; attempt < 3; ++attempt) {
        source.end();
        if (attempt < 2)
            nextWait();
    }
    ASSERT_EQ(source.tokens.size(), 3);

    live().retrySoon();
    EXPECT_EQ(source.tokens.size(), 4);
    EXPECT_EQ(live().retryDelay(), 1);
    // The delay starts over at 1, but the failure count is kept.
    EXPECT_EQ(live().failures(), 3);

    source.emitEvent(NativeLiveEvent::connected());
    live().retrySoon();
    EXPECT_EQ(source.tokens.size(), 4);
    EXPECT_EQ(live().state(), State::live);
}

TEST_F(NativeCloudLiveUpdatesTest, nothingReachesTheCallbacksAfterStop)
{
    live().start();
    source.emitEvent(NativeLiveEvent::connected());
    const QPointer<NativeLiveStream> first = source.current;

    live().stop();
    if (first)
        Q_EMIT first->received(NativeLiveEvent::library());
    clock.advance(600);
    // Runs deletions queued with deleteLater, without which the stream could still exist when the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(live().state(), State::polling);
    EXPECT_EQ(calls, QStringList{u"connected"_s});
    EXPECT_EQ(source.tokens.size(), 1);
    EXPECT_TRUE(first.isNull()); // let go of, so its socket closes

    // A later start begins a new loop at once.
    live().start();
    EXPECT_EQ(source.tokens.size(), 2);
    EXPECT_EQ(live().state(), State::polling);
}

TEST_F(NativeCloudLiveUpdatesTest, aStopDuringAWaitEndsThePass)
{
    live().start();
    source.end();
    live().stop();

    clock.advance(400);

    EXPECT_EQ(source.tokens.size(), 1);
    // No timer may stay behind on the clock, not even one that would do nothing.
    EXPECT_EQ(clock.pendingCount(), 0);
}
