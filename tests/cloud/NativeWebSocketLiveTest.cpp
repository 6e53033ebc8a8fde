/*
 * Drives the WebSocket signal source over real local sockets, while a ManualClock decides when its
 * timeouts and the loop's retries fall due. Network traffic needs the event loop, so the tests
 * wait for it with qWaitFor; time passes for the source only through clock.advance(). A stream
 * reports through signals, which a Heard collects in order, and the last two tests put
 * NativeCloudLiveUpdates on top and watch its state and callbacks. Tests that send frames or drop
 * the connection first wait until it is live.
 */
#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/service/NativeWebSocketSignalSource.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What one stream said, in order.
struct Heard {
    QList<NativeLiveEvent> events;
    bool ended = false;

    // Both connections capture `this`, so a Heard must outlive its stream: declare it first.
    // Signals emitted before this call are not recorded, so attach straight after connect(),
    // before the event loop runs again.
    void listen(NativeLiveStream& stream)
    {
        QObject::connect(&stream, &NativeLiveStream::received, [this](const NativeLiveEvent& e) { events.append(e); });
        QObject::connect(&stream, &NativeLiveStream::ended, [this] { ended = true; });
    }
    bool has(const NativeLiveEvent& event) const { return events.contains(event); }
};

class NativeWebSocketLiveTest : public ::testing::Test {
protected:
    // The caller owns the returned stream and has to keep it, even if it never uses it: destroying
    // it closes the socket.
    std::unique_ptr<NativeLiveStream> connectLive(Heard& heard, const QString& token)
    {
        std::unique_ptr<NativeLiveStream> stream = source.connect(token);
        heard.listen(*stream);
        return stream;
    }

    ReferenceService service;
    ManualClock clock;
    // Built from the service's URL and a reference to the clock, so both are declared above it and
    // outlive it.
    NativeWebSocketSignalSource source{service.baseUrl(), clock};
    ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
};

} // namespace

TEST_F(NativeWebSocketLiveTest, anAcceptedSaveIsHeardOnTheAccountsSocket)
{
    ASSERT_EQ(service.enrollEncryption(account.token), 201);
    Heard heard;
    const auto stream = connectLive(heard, account.token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has(NativeLiveEvent::connected()); }, 10'000));
    ASSERT_EQ(service.liveSockets(account.userId), 1);
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const NativeCloudSyncCalls calls({service.baseUrl(), &network, {&log}});

    // With no base revision this save is accepted as revision 1, the number the event must carry.
    // The slash in the id must come back whole, not split the request's path.
    const auto saved = waitForTask(
        calls.saveSealed(u"a/b"_s, std::nullopt, u"m"_s, {1, u"w"_s, u"c"_s, u"m"_s}, std::nullopt, account.token));

    ASSERT_TRUE(saved);
    // Waiting for at least three, then comparing the whole list, also fails the test on a surplus
    // event that has come in by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.size() >= 3; }, 10'000));
    EXPECT_EQ(heard.events,
              (QList<NativeLiveEvent>{NativeLiveEvent::connected(), NativeLiveEvent::revision({u"a/b"_s, 1}),
                                      NativeLiveEvent::library()}));
    EXPECT_FALSE(heard.ended);
}

TEST_F(NativeWebSocketLiveTest, aSilentSocketIsDroppedSeventySecondsAfterTheLastFrame)
{
    Heard heard;
    const auto stream = connectLive(heard, account.token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has(NativeLiveEvent::connected()); }, 10'000));
    ASSERT_EQ(service.silenceLive(account.userId), 1);

    // At 60 s a frame that is no event still counts as heard (the library event after it shows it arrived).
    clock.advance(60);
    service.sendLive(u"not json"_s, account.userId);
    service.sendLive(uR"({"library":"changed"})"_s, account.userId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has(NativeLiveEvent::library()); }, 10'000));
    // The clock stands at 120 s, 60 s after the last frame. Had the non-event frame and the one
    // after it not counted, 120 s of silence would have ended the stream by now.
    clock.advance(60);
    EXPECT_FALSE(heard.ended);

    // Now 150 s, so 90 s without a frame, which is past the limit of 70.
    clock.advance(30);

    // Checked with no wait: the stream has to end within advance() itself, not once the closing
    // handshake is over.
    EXPECT_TRUE(heard.ended);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.liveSockets(account.userId) == 0; }, 10'000));
    // 1001 is "going away". The service learns the code from the network, so the socket count is
    // waited for first.
    EXPECT_EQ(service.lastLiveCloseCode(), 1001);
}

TEST_F(NativeWebSocketLiveTest, aRefusedTokenEndsTheStreamBeforeItIsLive)
{
    Heard heard;
    const auto stream = connectLive(heard, u"not a token"_s);

    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.ended; }, 10'000));
    // Not even connected() may be heard, since listeners take that event to mean the stream is
    // live.
    EXPECT_TRUE(heard.events.isEmpty());
}

TEST_F(NativeWebSocketLiveTest, lettingGoOfTheStreamClosesTheSocket)
{
    Heard heard;
    auto stream = connectLive(heard, account.token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has(NativeLiveEvent::connected()); }, 10'000));

    stream.reset();

    EXPECT_TRUE(QTest::qWaitFor([&] { return service.liveSockets(account.userId) == 0; }, 10'000));
    // 1000 is a normal closure, unlike the 1001 of a silent socket.
    EXPECT_EQ(service.lastLiveCloseCode(), 1000);
}

TEST(NativeWebSocketSignalSourceOpeningTest, anOpeningThatHangsEndsAfterSixtySeconds)
{
    QTcpServer silent; // takes the connection and never answers the upgrade
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ManualClock clock;
    NativeWebSocketSignalSource source(QUrl(u"http://127.0.0.1:%1"_s.arg(silent.serverPort())), clock);
    Heard heard;
    const auto stream = source.connect(u"token"_s);
    heard.listen(*stream);
    // Once the TCP connection is in, what hangs is the upgrade and not the connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 10'000));

    // The limit is met exactly: still open at 59 s, ended at 60 s.
    clock.advance(59);
    EXPECT_FALSE(heard.ended);
    clock.advance(1);

    EXPECT_TRUE(heard.ended);
    EXPECT_TRUE(heard.events.isEmpty());
}

TEST(NativeCloudLiveUpdatesServiceTest, theLoopComesBackLiveWhenTheServiceDoes)
{
    QTemporaryDir dir;
    // The database is a file, and the token issued before the stop must be accepted after the
    // restart. The source was given its URL once, so the service has to return at the same
    // address.
    ReferenceService service({dir.filePath(u"service.sqlite"_s), true});
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ManualClock clock;
    NativeWebSocketSignalSource source(service.baseUrl(), clock);
    QStringList calls;
    NativeCloudLiveUpdates live(
        source, clock, [&]() -> std::optional<QString> { return account.token; }, [&] { calls.append(u"connected"_s); },
        [&](const NativeRevisionSignal& s) { calls.append(s.id); }, [&] { calls.append(u"library"_s); });
    live.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == NativeCloudLiveUpdates::State::live; }, 10'000));

    service.stopService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == NativeCloudLiveUpdates::State::polling; }, 10'000));
    // The service is up again before the clock moves; otherwise the retry due after 1 s would fail
    // and the next wait would be longer.
    service.startAgain();
    clock.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == NativeCloudLiveUpdates::State::live; }, 10'000));
    service.sendLive(uR"({"id":"doc","revision":4})"_s, account.userId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 3; }, 10'000));

    EXPECT_EQ(calls, (QStringList{u"connected"_s, u"connected"_s, u"doc"_s}));
}

TEST(NativeCloudLiveUpdatesServiceTest, AFrameOverFourMebibytesClosesTheSocketAndTheLoopConnectsAgain)
{
    ReferenceService service;
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ManualClock clock;
    NativeWebSocketSignalSource source(service.baseUrl(), clock);
    QStringList calls;
    NativeCloudLiveUpdates live(
        source, clock, [&]() -> std::optional<QString> { return account.token; }, [&] { calls.append(u"connected"_s); },
        [&](const NativeRevisionSignal& s) { calls.append(s.id); }, [&] { calls.append(u"library"_s); });
    live.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == NativeCloudLiveUpdates::State::live; }, 10'000));

    // The largest frame taken is 4 MiB: it is no event, and the socket goes on.
    const qsizetype limit = qsizetype(NativeWebSocketSignalSource::maxMessageBytes);
    // One ASCII character is one byte in UTF-8, so the character count is the frame's size.
    ASSERT_EQ(service.sendLive(QString(limit, u'x'), account.userId), 1);
    // Frames on one socket arrive in order, so hearing "first" proves the large frame was dealt
    // with and the socket survived it.
    service.sendLive(uR"({"id":"first","revision":2})"_s, account.userId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.contains(u"first"_s); }, 20'000));
    EXPECT_EQ(live.state(), NativeCloudLiveUpdates::State::live);

    // One byte more (as text or binary) and the socket is closed as too big, then opened again after 1 s.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Counted anew in each round: the text round goes from 1 connection to 2, the binary round
        // from 2 to 3.
        const qsizetype connections = calls.count(u"connected"_s);
        ASSERT_EQ(service.sendLive(QString(limit + 1, u'x'), account.userId, binary), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() != NativeCloudLiveUpdates::State::live; }, 20'000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.lastLiveCloseCode() == 1009; }, 10'000));
        // retryDelay() is already the wait after the current one. The binary round expects 2 again
        // rather than 4, so a successful connection must set the delay back.
        EXPECT_EQ(live.retryDelay(), 2); // the 1 s wait is under way
        clock.advance(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count(u"connected"_s) == connections + 1; }, 10'000));
        EXPECT_EQ(live.state(), NativeCloudLiveUpdates::State::live);
        // The closed socket may still be counted for a moment, and the next round's sendLive()
        // must reach exactly one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.liveSockets(account.userId) == 1; }, 10'000));
    }
}
