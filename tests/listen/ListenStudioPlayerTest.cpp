/*
 * Plays a two-line scene through the listen player and checks what it asks of a reference service,
 * what it schedules and which error it ends with. Tests prepare the service, the credentials or
 * the player first, then start the scene and run the event loop until there is a schedule or an
 * error. Answers from the service arrive in real time, while the player's tick and its retry wait
 * run on a manual clock, so a retry comes only after a test advances that clock. The number of
 * chunk requests tells a cached, a refused and a retried play apart.
 */
#include "listen/cache/NativeListenAudioCache.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "listen/player/NativeListenPlayer.h"
#include "listen/player/NativeListenVirtualOutput.h"

#include "platform/Defaults.h"
#include "service/NativeCloudNotifications.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Player = NativeListenPlayer;
using Status = DocumentListenPlayer::Status;
using NativeListenAPI::Chunk;
using NativeListenAPI::Input;
using NativeListenAPI::Plan;

namespace {

// The character counts must agree with the texts: "The door opens." has 15 and "Who is there?" has
// 13, so the chunk holds 28, and the plan's total is the same 28 because this is its only chunk.
Plan oneScene()
{
    Chunk chunk;
    chunk.sceneElementId = 1;
    chunk.inputs = {Input{2, u"NARRATOR"_s, u"en-us"_s, u"The door opens."_s},
                    Input{4, u"MARY"_s, u"en-us+f3"_s, u"Who is there?"_s}};
    chunk.characters = 28;
    return Plan{{chunk}, 28, {}};
}

class ListenStudioPlayerTest : public ::testing::Test {
protected:
    // Signs in before the player is built, so a test starts with a valid token and has to clear it
    // to be signed out. The player gets pointers to the credentials, clock and cache, which stay
    // owned by the fixture.
    ListenStudioPlayerTest()
        : cache(folder.filePath(u"Listen Audio"_s))
        , client(service.baseUrl(), &network, {&log, &notifications})
    {
        account = service.signIn(u"writer@example.com"_s);
        credentials.setToken(account.token);
        Player::Dependencies dependencies;
        dependencies.client = client;
        dependencies.credentials = &credentials;
        dependencies.clock = &clock;
        dependencies.output = std::make_unique<NativeListenVirtualOutput>(clock);
        dependencies.cache = &cache;
        player = std::make_unique<Player>(std::move(dependencies));
        player->setPerformance(u"reference-1"_s);
    }

    // Adds 1 for every logged request to the chunk path. Requests that were answered with a fault
    // or a refusal count as well, which the retry and refusal tests depend on.
    int chunkRequests()
    {
        int count = 0;
        for (const auto& request : service.requestLog())
            count += request.path == "/api/listen/chunk";
        return count;
    }

    // Plays the scene and waits until it is scheduled or has failed.
    void play()
    {
        player->play(oneScene(), u"doc"_s, {}, std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !player->schedule().isEmpty() || player->error(); }, 30'000));
    }

    // Plays the scene while the service's first `count` answers carry audio that does not decode; the retry
    // is held until the clock passes its 1.5 s wait.
    void playWithUndecodableAnswers(int count)
    {
        // The fault replaces only the first `count` answers: with 1 the retry gets the service's
        // normal answer, with 2 the retry fails in the same way.
        ReferenceService::Fault fault;
        fault.method = "POST";
        fault.path = "/api/listen/chunk";
        fault.body = QByteArray(R"({"audio":"AAAAAAAA","duration":1.0,"segments":[]})");
        fault.count = count;
        service.addFault(fault);

        player->play(oneScene(), u"doc"_s, {}, std::nullopt);
        // The clock holds the player's tick and, once the first answer failed to decode, the retry's wait.
        ASSERT_TRUE(QTest::qWaitFor([this] { return clock.pendingCount() >= 2 || player->error(); }, 30'000));
        EXPECT_FALSE(player->error()) << "not retried";
        // Still one request before the clock moves: the retry waits on the manual clock, not on
        // the real time that has passed meanwhile.
        EXPECT_EQ(chunkRequests(), 1);
        clock.advance(1.5);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !player->schedule().isEmpty() || player->error(); }, 30'000));
    }

    // The order of these members matters. The cache needs the folder, and the client needs the
    // service, network, log and notifications, so those are declared, and built, before their
    // users. The player comes last, so it is destroyed first, while all it points to still exists.
    ReferenceService service;
    ReferenceService::Account account;
    QTemporaryDir folder;
    NativeListenAudioCache cache;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    NativeCloudNotifications notifications;
    // The constructor's initializer list takes the place of this default, so the client in use has
    // the service's address and reports to the log and notifications above.
    NativeCloudAPIClient client{NativeCloudAPIClient::Reports{}};
    InMemoryCredentials credentials;
    ManualClock clock;
    std::unique_ptr<Player> player;
};

} // namespace

TEST_F(ListenStudioPlayerTest, AChunkHeardOnceReplaysFromTheCache)
{
    play();
    ASSERT_FALSE(player->error()) << player->error()->toStdString();
    EXPECT_EQ(chunkRequests(), 1);
    // The store runs on the cache's worker; it is done once a lookup after it answers.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            // The key is made from the chunk and the performance, so the id here must equal the
            // one the fixture gave the player; with another id the lookup would miss until the
            // wait ran out.
            return waitForTask(cache.lookup(NativeListenAudioCache::key(oneScene().chunks[0], u"reference-1"_s)))
                .cached.has_value();
        },
        10'000));
    player->stop();

    play();

    EXPECT_FALSE(player->error());
    EXPECT_EQ(chunkRequests(), 1);
    EXPECT_EQ(player->status(), Status::Playing);
    // One segment for each of the two inputs: the cache has to give back the timings along with
    // the audio, or the replay could not follow the speaker.
    EXPECT_EQ(player->schedule().first().segments.size(), 2);
}

TEST_F(ListenStudioPlayerTest, CachedOnlyPlaysNothingNewAndAsksNothing)
{
    // The cache folder is new and empty, so the scene can't be played from it. The player has to
    // report the used allowance by itself, without a chunk request.
    service.sendJson("POST", "/__control/listen", QJsonObject{{u"userId"_s, account.userId}, {u"remaining"_s, 0}});
    player->setCachedOnly(true);

    play();

    EXPECT_EQ(player->error(), QString::fromUtf8(Player::allowanceUsed));
    EXPECT_EQ(chunkRequests(), 0);
    EXPECT_EQ(player->status(), Status::Idle);
}

TEST_F(ListenStudioPlayerTest, SignedOutAsksNothing)
{
    // The player holds a pointer to these credentials, so clearing the token after it was built
    // still reaches the next play.
    credentials.setToken(std::nullopt);

    play();

    EXPECT_EQ(player->error(), u"Connect this computer to Quirewell to use Listen."_s);
    EXPECT_EQ(chunkRequests(), 0);
}

TEST_F(ListenStudioPlayerTest, TheAccountRefusalTurnsTheOptInOff)
{
    Defaults defaults(folder.filePath(u"defaults.ini"_s));
    NativeListenAndAnalysisPreferences preferences(defaults);
    // The preferences listen to the same notifications object that the client reports to. That
    // shared object is how a refusal met by the player can reach them. Following the account has
    // to finish first, since the test needs the opt-in to be on before it is turned off.
    waitForTask(preferences.followAccount(
        NativeListenAndAnalysisAccount::live(client), [this] { return std::optional(account.token); }, &notifications));
    ASSERT_TRUE(preferences.isEnabled());
    service.sendJson("POST", "/__control/listen", QJsonObject{{u"userId"_s, account.userId}, {u"enabled"_s, false}});

    play();

    EXPECT_TRUE(QTest::qWaitFor([&] { return !preferences.isEnabled(); }, 10'000));
    EXPECT_EQ(preferences.accountEnabled(), false);
    EXPECT_EQ(chunkRequests(), 1) << "a refusal is not retried";
}

TEST_F(ListenStudioPlayerTest, TheSharedRefusalHidesListen)
{
    service.sendJson("POST", "/__control/listen", QJsonObject{{u"offSharedDocument"_s, u"doc-9"_s}});
    int refusals = 0;
    player->setSharedDocumentID(u"doc-9"_s);
    player->setOnSharedRefusal([&refusals] { ++refusals; });

    play();

    // Read without another wait, so the callback must have run by the time play() sees the error,
    // and only once.
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(player->error(), u"Listen and Analysis are off for this script."_s);
}

TEST_F(ListenStudioPlayerTest, PerformedAudioThatDoesNotDecodeIsAskedForOnceMoreAfterTheWait)
{
    playWithUndecodableAnswers(2);

    // The first request and one retry: a second undecodable answer ends in the error instead of a
    // third request.
    EXPECT_EQ(chunkRequests(), 2);
    EXPECT_EQ(player->error(), u"The audio could not be decoded."_s);
}

TEST_F(ListenStudioPlayerTest, AudioThatDecodesOnTheRetryPlays)
{
    playWithUndecodableAnswers(1);

    EXPECT_EQ(chunkRequests(), 2);
    EXPECT_FALSE(player->error());
}

TEST_F(ListenStudioPlayerTest, AFailedServiceCallIsTriedOnceMore)
{
    ReferenceService::Fault busy;
    busy.method = "POST";
    busy.path = "/api/listen/chunk";
    busy.status = 503;
    busy.body = QByteArray(R"({"code":"busy","error":"The voice service is busy."})");
    busy.count = 1;
    service.addFault(busy);

    player->play(oneScene(), u"doc"_s, {}, std::nullopt);
    // The clock holds the player's tick and, once the first answer failed, the retry's wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return clock.pendingCount() >= 2; }, 30'000));
    EXPECT_EQ(chunkRequests(), 1);
    // The failed answer leaves nothing scheduled, so the wait after the clock advances can end
    // only through the retry's result.
    EXPECT_TRUE(player->schedule().isEmpty());
    clock.advance(1.5);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !player->schedule().isEmpty() || player->error(); }, 30'000));

    EXPECT_FALSE(player->error());
    EXPECT_EQ(chunkRequests(), 2);
}
