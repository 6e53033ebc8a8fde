#include "SessionTestSupport.h"

#include "shared/engine/EngineLogSupport.h"
#include "shared_relay/FakeRelaySocket.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "shared_keys/NativeWrapRunQueue.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "service/NativeCloudAPIClient.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_relay/presence/NativePresenceChannel.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString RelayScript = QStringLiteral("7a1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5c");

// Turns the event loop a while, so that whatever is queued reaches its end.
void drain()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Sets `done` once `task` has ended.
QCoro::Task<void> markEnd(QCoro::Task<void> task, bool* done)
{
    co_await task;
    *done = true;
}

QCoro::Task<void> keepAnswer(QCoro::Task<bool> task, std::optional<bool>* answer)
{
    *answer = co_await task;
}

QCoro::Task<void> waitOn(std::shared_ptr<QPromise<void>> promise)
{
    co_await promise->future();
}

std::shared_ptr<QPromise<void>> startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

// A wrap run body the test holds shut or lets through; counts its runs.
struct HeldRuns {
    int started = 0;
    std::shared_ptr<QPromise<void>> gate;

    void shut()
    {
        gate = std::make_shared<QPromise<void>>();
        gate->start();
    }
    void open()
    {
        if (const auto g = std::exchange(gate, nullptr))
            g->finish();
    }
    NativeWrapScheduler::Body body()
    {
        return [this]() -> QCoro::Task<NativeWrapRun> {
            ++started;
            if (const auto g = gate)
                co_await g->future();
            co_return NativeWrapRun{};
        };
    }
};

// Ada's shared script at the reference service (a child process), opened in a session on a manual clock.
// The script id decides whether the session has a relay; its sockets are the test's.
class SessionPulls : public ::testing::Test {
protected:
    void share(const QString& id)
    {
        script = id;
        const E2EEContext context{E2EEEnvelopeKind::sharedSnapshot, ada.userId, id, 1, std::nullopt, std::nullopt};
        const QString snapshot =
            E2EEBytes::base64URL(*E2EEEnvelope::seal(start.saved, TestKeyring::key(1).key, context, false, true));
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        ASSERT_TRUE(waitForTask(api->share(
            {id, 1, QStringLiteral("wrap-ada"), snapshot, QStringLiteral("meta"), std::nullopt}, ada.token)));
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
    }

    // Opens the session; `withRelay` gives it a relay whose sockets land in `sockets`.
    std::shared_ptr<NativeSharedSession> open(bool withRelay = false,
                                              const std::function<void(NativeSharedSession&)>& beforeBegin = {})
    {
        NativeSharedSession::Parts made = parts.parts(sharedRow(script), ada.userId);
        if (withRelay) {
            made.relay = [this]() -> QCoro::Task<std::expected<NativeRelaySocketHandle, NativeAnyError>> {
                auto socket = std::make_shared<FakeRelaySocket>();
                sockets.append(socket);
                co_return NativeRelaySocketHandle{socket};
            };
        }
        made.environment.isActive = [this] { return active; };
        const auto session = NativeSharedSession::make(std::move(made));
        if (beforeBegin)
            beforeBegin(*session);
        const auto begun = waitForTask(session->begin());
        EXPECT_TRUE(begun) << "the session did not begin";
        return session;
    }

    int requests(const QByteArray& method, const QByteArray& path)
    {
        const auto log = service.requestLog();
        return int(std::ranges::count_if(log, [&](const ReferenceService::LoggedRequest& request) {
            return request.method == method && request.path == path;
        }));
    }
    int rowReads() { return requests("GET", "/api/shared-documents/" + script.toLatin1()); }
    int pulls() { return requests("GET", "/api/shared-documents/" + script.toLatin1() + "/changes"); }

    // Moves the manual clock on while the newest relay socket answers every keep-alive ping.
    void advanceLive(double seconds)
    {
        while (seconds > 0) {
            const double step = std::min(seconds, 30.0);
            parts.clock->advance(step);
            seconds -= step;
            if (!sockets.isEmpty())
                sockets.last()->push(QStringLiteral("pong"));
        }
    }

    // Waits until the engine has ended every operation asked of it so far, timer work included: a pull
    // that was started has reached the service's log by then.
    void settle(NativeSharedSession& session) { waitForTask(session.engine()->settled()); }

    // Lets the opening's own work end before requests are counted: its pull, and the membership record
    // that the reconciliation writes, sent at once rather than when a step of the manual clock passes
    // the engine's seal delay, with the engine's pull after sending.
    void quiet(NativeSharedSession& session)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return pulls() >= 1 && !session.reconciling(); }, 30000));
        waitForTask(session.engine()->flush());
        settle(session);
    }

    // A scheduler over `runs` on the session's clock and a queue of its own.
    NativeSharedSession::NetworkHooks schedulerHooks(HeldRuns& runs)
    {
        NativeSharedSession::NetworkHooks hooks;
        hooks.makeScheduler = [this, &runs] {
            return NativeWrapScheduler::make(ada.userId, parts.clock, 120, runs.body(), queue);
        };
        return hooks;
    }

    StartingScript start;
    ReferenceService service{{{}, true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    SessionParts parts;
    QString script = ScriptId;
    bool active = true;
    QList<std::shared_ptr<FakeRelaySocket>> sockets;
    std::shared_ptr<NativeWrapRunQueue> queue = std::make_shared<NativeWrapRunQueue>();
};

TEST_F(SessionPulls, TheThirdRelayDropProbesOnceAndALiveRelayStartsTheCountAgain)
{
    share(ScriptId);
    const auto session = open();
    ASSERT_TRUE(session);
    service.clearLog();

    session->relayDropped(std::nullopt);
    session->relayDropped(std::nullopt);
    drain();
    EXPECT_EQ(rowReads(), 0);
    EXPECT_EQ(session->noAnswer(), 2);

    // A refused upgrade with its status is a drop like the others: the third starts the probe.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1", .hold = true});
    session->relayDropped(503);
    service.waitForHeld(1);
    EXPECT_TRUE(session->isProbing());
    // A fourth drop during the probe starts no second one.
    session->relayDropped(403);
    EXPECT_EQ(session->noAnswer(), 4);
    service.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->isProbing(); }));
    (void)QTest::qWaitFor([&] { return session->noAnswer() == 0; });
    ASSERT_EQ(session->noAnswer(), 0);
    EXPECT_EQ(rowReads(), 1);
    EXPECT_FALSE(session->stopped());

    // Two drops, then the relay goes live: three new drops are needed. Live also arms the safety pull,
    // though this session has no presence channel.
    session->relayDropped(std::nullopt);
    session->relayDropped(std::nullopt);
    EXPECT_FALSE(session->safetyPullArmed());
    session->relayState(NativeRelayState::live());
    EXPECT_EQ(session->noAnswer(), 0);
    EXPECT_TRUE(session->safetyPullArmed());
    session->relayDropped(std::nullopt);
    session->relayDropped(std::nullopt);
    drain();
    EXPECT_EQ(rowReads(), 1);
    session->relayDropped(std::nullopt);
    (void)QTest::qWaitFor([&] { return rowReads() == 2; });
    ASSERT_EQ(rowReads(), 2);
    // Leaving live cancels the safety pull.
    session->relayState(NativeRelayState::offline());
    EXPECT_FALSE(session->safetyPullArmed());
    waitForTask(session->close());
}

// Through the relay itself: upgrades the service refuses with a status it answers none of the membership
// questions; the third such drop asks the script's row.
TEST_F(SessionPulls, ThreeRelayUpgradesRefusedWithAStatusProbeTheMembership)
{
    share(RelayScript);
    const auto session = open(true);
    ASSERT_TRUE(session && session->relay());
    quiet(*session);
    service.clearLog();
    for (int drop = 1; drop <= 3; ++drop) {
        // Each retry waits on the session clock: 1, 2, 4 s.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                parts.clock->advance(1);
                return sockets.size() == drop;
            },
            10'000));
        sockets.last()->refuse(503);
        if (drop < 3) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return session->noAnswer() == drop; }, 10'000)) << drop;
            EXPECT_EQ(rowReads(), 0);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowReads() == 1 && session->noAnswer() == 0; }, 10'000));
    EXPECT_FALSE(session->stopped());
    waitForTask(session->close());
}

TEST_F(SessionPulls, AnUnconfirmedRevocationIsCheckedAgainAfter5_10_20_40_60_60Seconds)
{
    share(ScriptId);
    const auto session = open();
    ASSERT_TRUE(session);
    // The service cannot be asked: every probe decides nothing.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1", .count = 1000, .status = 503});
    service.clearLog();

    waitForTask(session->afterRevoked());
    EXPECT_EQ(rowReads(), 1);
    EXPECT_EQ(session->revokedWait(), 5);
    EXPECT_TRUE(session->revokedRecheckArmed());

    const double waits[] = {5, 10, 20, 40, 60, 60};
    int probes = 1;
    for (const double wait : waits) {
        parts.clock->advance(wait - 0.5);
        drain();
        ASSERT_EQ(rowReads(), probes) << "asked before " << wait << " s";
        parts.clock->advance(0.5);
        ++probes;
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowReads() == probes; })) << "not asked after " << wait << " s";
        // The probe has answered once the next re-check is armed: the wait has grown by then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->revokedRecheckArmed(); }))
            << "not armed after " << wait << " s";
        EXPECT_EQ(session->revokedWait(), std::min(wait * 2, 60.0));
    }
    EXPECT_FALSE(session->stopped());

    // A live relay resets the wait: the next re-check starts from 5 s again.
    session->relayState(NativeRelayState::live());
    EXPECT_EQ(session->revokedWait(), 0);
    parts.clock->advance(60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowReads() == probes + 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->revokedRecheckArmed(); }));
    EXPECT_EQ(session->revokedWait(), 5);

    // Stopping cancels the re-check.
    session->stop(NativeSharedStop::collaborationOff);
    EXPECT_FALSE(session->revokedRecheckArmed());
    parts.clock->advance(60);
    drain();
    EXPECT_EQ(rowReads(), probes + 1);
    waitForTask(session->close());
}

TEST_F(SessionPulls, AProbeStopsOnlyForWhatTheServiceSays)
{
    share(ScriptId);
    struct Case {
        const char* name;
        std::optional<int> status;
        QByteArray body;
        NativeSharedSession::ProbeAnswer answer;
        std::optional<NativeSharedStop> stopped;
    };
    const Case cases[] = {
        {"the row came", std::nullopt, {}, NativeSharedSession::ProbeAnswer::stillMember, std::nullopt},
        {"sign-in ended", 401, {}, NativeSharedSession::ProbeAnswer::sessionStopped, NativeSharedStop::sessionEnded},
        {"collaboration off",
         404,
         {},
         NativeSharedSession::ProbeAnswer::sessionStopped,
         NativeSharedStop::collaborationOff},
        {"unreachable", 503, {}, NativeSharedSession::ProbeAnswer::undecided, std::nullopt},
        // The service's refusal alone does not remove: the engine, still a member after its pull, decides.
        {"not a member", 403, R"({"code":"not_a_member","error":"no"})", NativeSharedSession::ProbeAnswer::undecided,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parts = SessionParts();
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
        const auto session = open();
        ASSERT_TRUE(session);
        service.clearFaults();
        if (c.status)
            service.addFault(
                {.method = "GET",
                 .path = "/api/shared-documents/doc-1",
                 .status = c.status,
                 .body = c.body.isEmpty() ? std::optional<QByteArray>() : std::optional<QByteArray>(c.body)});
        EXPECT_EQ(waitForTask(session->probe()), c.answer);
        EXPECT_EQ(session->stopped(), c.stopped);
        EXPECT_FALSE(session->isProbing());
        service.clearFaults();
        waitForTask(session->close());
    }
}

TEST_F(SessionPulls, ComingBackPullsAtMostEveryFiveSeconds)
{
    share(ScriptId);
    const auto session = open();
    ASSERT_TRUE(session);
    quiet(*session);
    service.clearLog();

    session->cameBack(false);
    settle(*session);
    EXPECT_EQ(pulls(), 1);
    parts.clock->advance(4.9);
    session->cameBack(false);
    settle(*session);
    EXPECT_EQ(pulls(), 1);
    parts.clock->advance(0.1);
    session->cameBack(false);
    settle(*session);
    EXPECT_EQ(pulls(), 2);

    // A stopped session does not catch up.
    session->stop(NativeSharedStop::sessionEnded);
    parts.clock->advance(10);
    session->cameBack(true);
    settle(*session);
    EXPECT_EQ(pulls(), 2);
    waitForTask(session->close());
}

TEST_F(SessionPulls, StopsMoveOnlyFromSessionEndedToRemovedAndResumeOnlyTheirOwnReason)
{
    share(ScriptId);
    HeldRuns runs;
    const auto session = open(false, [&](NativeSharedSession& made) { made.networkHooks() = schedulerHooks(runs); });
    ASSERT_TRUE(session);
    // No connector: still a wrap scheduler, started at once, and the relay shows offline.
    ASSERT_TRUE(session->scheduler());
    EXPECT_EQ(session->schedulers().size(), 1);
    (void)QTest::qWaitFor([&] { return runs.started == 1; });
    ASSERT_EQ(runs.started, 1);
    EXPECT_EQ(session->state().relay, NativeRelayState::offline());

    session->stop(NativeSharedStop::sessionEnded);
    EXPECT_EQ(session->stopped(), NativeSharedStop::sessionEnded);
    EXPECT_EQ(session->state().relay, NativeRelayState::stopped(NativeRelayStop::signedOut));
    EXPECT_EQ(session->scheduler(), nullptr);
    EXPECT_EQ(session->schedulers().size(), 1);
    session->stop(NativeSharedStop::collaborationOff);
    EXPECT_EQ(session->stopped(), NativeSharedStop::sessionEnded);
    // Resuming for another reason does nothing.
    session->resume(NativeSharedStop::collaborationOff);
    session->restartAfterCollaborationOff();
    EXPECT_EQ(session->stopped(), NativeSharedStop::sessionEnded);

    // The same account signed in again: the network starts with a new scheduler, and the key is fetched.
    const int refreshes = parts.keyring->refreshes();
    service.clearLog();
    session->resume();
    EXPECT_FALSE(session->stopped());
    EXPECT_EQ(session->state().relay, NativeRelayState::offline());
    ASSERT_TRUE(session->scheduler());
    EXPECT_EQ(session->schedulers().size(), 2);
    (void)QTest::qWaitFor([&] { return runs.started == 2; });
    ASSERT_EQ(runs.started, 2);
    (void)QTest::qWaitFor([&] { return parts.keyring->refreshes() == refreshes + 1; });
    ASSERT_EQ(parts.keyring->refreshes(), refreshes + 1);
    (void)QTest::qWaitFor([&] { return pulls() == 1; });
    ASSERT_EQ(pulls(), 1);

    session->stop(NativeSharedStop::sessionEnded);
    session->stop(NativeSharedStop::removed);
    EXPECT_EQ(session->stopped(), NativeSharedStop::removed);
    EXPECT_EQ(session->state().relay, NativeRelayState::stopped(NativeRelayStop::notAMember));
    // A removed writer's session is never resumed.
    session->stop(NativeSharedStop::sessionEnded);
    session->resume(NativeSharedStop::removed);
    session->resume();
    EXPECT_EQ(session->stopped(), NativeSharedStop::removed);
    waitForTask(session->close());
}

TEST_F(SessionPulls, AChangedMemberListRefetchesTheRowAndMembersThenReadsKeysAndReconciles)
{
    share(ScriptId);
    HeldRuns runs;
    QStringList heard;
    parts.keyring->setEmpty(true);
    const auto session = open(false, [&](NativeSharedSession& made) {
        made.networkHooks() = schedulerHooks(runs);
        made.networkHooks().readKeyChanges = [&heard]() -> QCoro::Task<void> {
            heard.append(QStringLiteral("keys"));
            co_return;
        };
        made.networkHooks().scheduleReconcile = [&heard] { heard.append(QStringLiteral("reconcile")); };
    });
    ASSERT_TRUE(session);
    (void)QTest::qWaitFor([&] { return runs.started == 1; });
    ASSERT_EQ(runs.started, 1);
    (void)QTest::qWaitFor([&] { return session->state().status == NativeSharedSyncStatus::waitingForKey; });
    ASSERT_EQ(session->state().status, NativeSharedSyncStatus::waitingForKey);
    heard.clear();
    const int refreshes = parts.keyring->refreshes();
    const qint64 passes = session->reconcilePasses();

    // Ben is invited meanwhile.
    ASSERT_EQ(service
                  .sendJson("POST", "/api/shared-documents/doc-1/members",
                            {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                             {QStringLiteral("role"), QStringLiteral("editor")}},
                            ada.token)
                  .status,
              200);
    service.clearLog();
    // The key has reached Ada's ring meanwhile, so the refresh finds it and the pull after it opens the
    // script. (Without it the pull's opening would stop at the missing key again, before any pull.)
    parts.keyring->setEmpty(false);
    session->membersChanged();
    (void)QTest::qWaitFor([&] { return heard == (QStringList{"keys", "reconcile"}); });
    ASSERT_EQ(heard, (QStringList{"keys", "reconcile"}));
    EXPECT_EQ(rowReads(), 1);
    EXPECT_EQ(session->state().members.size(), 2);
    // The scheduler runs again, and a script waiting for its key asks for it and pulls.
    (void)QTest::qWaitFor([&] { return runs.started == 2; });
    ASSERT_EQ(runs.started, 2);
    (void)QTest::qWaitFor([&] { return parts.keyring->refreshes() == refreshes + 1; });
    ASSERT_EQ(parts.keyring->refreshes(), refreshes + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls() >= 1; }));
    // With its key the script opens, and the opening starts a reconciliation of the session's own (the hook
    // above takes only the one the news asks for). That pass fetches the member list too: it ends before the
    // next refresh is made to fail, or its fetch could take the one failure instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->reconcilePasses() > passes && !session->reconciling(); }, 30000));
    EXPECT_NE(session->state().status, NativeSharedSyncStatus::waitingForKey);

    // A failed member refresh still asks for a reconciliation, without reading keys.
    heard.clear();
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1/members", .status = 503});
    session->membersChanged();
    (void)QTest::qWaitFor([&] { return heard == (QStringList{"reconcile"}); });
    ASSERT_EQ(heard, (QStringList{"reconcile"}));
    waitForTask(session->close());
}

TEST_F(SessionPulls, ARowAskingForRotationAsksEveryTimeItIsFetched)
{
    share(ScriptId);
    int asked = 0;
    const auto session =
        open(false, [&](NativeSharedSession& made) { made.networkHooks().rotateSoon = [&asked] { ++asked; }; });
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(session->rowAsksRotation());

    // The same row, asking for a rotation.
    QJsonObject answer = service.sendJson("GET", "/api/shared-documents/doc-1", {}, ada.token).json();
    QJsonObject row = answer.value(QStringLiteral("document")).toObject();
    row.insert(QStringLiteral("rotationRequired"), true);
    answer.insert(QStringLiteral("document"), row);
    service.addFault({.method = "GET",
                      .path = "/api/shared-documents/doc-1",
                      .count = 2,
                      .body = QJsonDocument(answer).toJson(QJsonDocument::Compact)});
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_TRUE(session->rowAsksRotation());
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_EQ(asked, 2);
    waitForTask(session->close());
}

TEST_F(SessionPulls, TheSafetyPullRunsEvery180SecondsWhileLiveAndPullsOnlyWhileActive)
{
    share(RelayScript);
    const auto session = open(true);
    ASSERT_TRUE(session && session->relay());
    quiet(*session);
    service.clearLog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sockets.size() == 1; }));
    sockets[0]->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state().relay.isLive(); }));
    EXPECT_TRUE(session->safetyPullArmed());
    // The live link's own pull.
    settle(*session);
    EXPECT_EQ(pulls(), 1);

    advanceLive(179.5);
    settle(*session);
    EXPECT_EQ(pulls(), 1);
    advanceLive(0.5);
    settle(*session);
    EXPECT_EQ(pulls(), 2);
    EXPECT_TRUE(session->safetyPullArmed());

    // In the background the timer comes round again without pulling.
    active = false;
    advanceLive(180);
    settle(*session);
    EXPECT_EQ(pulls(), 2);
    EXPECT_TRUE(session->safetyPullArmed());

    // Off the live link it stops until the next live state.
    active = true;
    sockets[0]->end(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->state().relay.isLive(); }));
    EXPECT_FALSE(session->safetyPullArmed());
    parts.clock->advance(180);
    settle(*session);
    EXPECT_EQ(pulls(), 2);
    waitForTask(session->close());
}

TEST_F(SessionPulls, ComingBackReconnectsARelayWaitingToRetryButLeavesALiveOneAlone)
{
    share(RelayScript);
    const auto session = open(true);
    ASSERT_TRUE(session && session->relay());
    quiet(*session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sockets.size() == 1; }));
    sockets[0]->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state().relay.isLive(); }));

    // The link is lost; the relay waits a second before it tries again. Coming back connects at once.
    sockets[0]->end(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->state().relay.isLive(); }));
    ASSERT_EQ(sockets.size(), 1);
    session->cameBack(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sockets.size() == 2; }));
    settle(*session);
    service.clearLog();
    sockets[1]->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state().relay.isLive(); }));
    // The live link's own pull waits behind whatever the relay handed the engine before: it is not the
    // engine's to settle until it reaches the service.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls() >= 1; }));
    settle(*session);

    // Live: a pull, no new connection.
    advanceLive(5);
    settle(*session);
    service.clearLog();
    session->cameBack(true);
    settle(*session);
    EXPECT_EQ(pulls(), 1);
    drain();
    EXPECT_EQ(sockets.size(), 2);
    waitForTask(session->close());
}

TEST_F(SessionPulls, AResumedNetworkStartsTheSameRelayWithANewPresenceChannel)
{
    share(RelayScript);
    const auto session = open(true);
    ASSERT_TRUE(session && session->relay());
    (void)QTest::qWaitFor([&] { return sockets.size() == 1; });
    ASSERT_EQ(sockets.size(), 1);
    sockets[0]->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state().relay.isLive(); }));
    const std::shared_ptr<NativeSharedRelay> relay = session->relay();
    const std::shared_ptr<NativePresenceChannel> firstChannel = session->presence();
    ASSERT_TRUE(firstChannel);

    session->stop(NativeSharedStop::sessionEnded);
    EXPECT_EQ(session->presence(), nullptr);
    EXPECT_TRUE(session->state().peers.isEmpty());
    EXPECT_FALSE(session->safetyPullArmed());

    session->resume();
    EXPECT_EQ(session->relay(), relay);
    ASSERT_TRUE(session->presence());
    EXPECT_NE(session->presence(), firstChannel);
    (void)QTest::qWaitFor([&] { return sockets.size() == 2; });
    ASSERT_EQ(sockets.size(), 2);
    sockets[1]->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state().relay.isLive(); }));
    EXPECT_TRUE(session->safetyPullArmed());
    waitForTask(session->close());
}

TEST_F(SessionPulls, ARelayRefusedForTheSignInEndsTheSession)
{
    share(RelayScript);
    const auto session = open(true);
    ASSERT_TRUE(session && session->relay());
    (void)QTest::qWaitFor([&] { return sockets.size() == 1; });
    ASSERT_EQ(sockets.size(), 1);
    sockets[0]->refuse(401);
    (void)QTest::qWaitFor([&] { return session->stopped() == NativeSharedStop::sessionEnded; });
    ASSERT_EQ(session->stopped(), NativeSharedStop::sessionEnded);
    EXPECT_EQ(session->state().relay, NativeRelayState::stopped(NativeRelayStop::signedOut));
    EXPECT_EQ(session->presence(), nullptr);
    waitForTask(session->close());
}

TEST_F(SessionPulls, ABoundedWaitAnswersWhetherTheTaskEndedInTime)
{
    share(ScriptId);
    const auto session = parts.make(sharedRow(ScriptId), ada.userId);
    const auto ended = []() -> QCoro::Task<void> { co_return; };
    EXPECT_FALSE(waitForTask(session->bounded(ended(), 0)));
    EXPECT_FALSE(waitForTask(session->bounded(ended(), -1)));
    // An ended task answers at once, the clock standing still.
    EXPECT_TRUE(waitForTask(session->bounded(ended(), 3)));

    const auto held = startedPromise();
    std::optional<bool> answer;
    auto waiting = keepAnswer(session->bounded(waitOn(held), 3), &answer);
    parts.clock->advance(2.9);
    drain();
    EXPECT_FALSE(answer);
    parts.clock->advance(0.1);
    (void)QTest::qWaitFor([&] { return answer == std::optional<bool>(false); });
    ASSERT_EQ(answer, std::optional<bool>(false));
    // The task was not cancelled: it ends later as it would have.
    held->finish();
    drain();

    const auto soon = startedPromise();
    std::optional<bool> inTime;
    auto waitingInTime = keepAnswer(session->bounded(waitOn(soon), 3), &inTime);
    parts.clock->advance(1);
    soon->finish();
    (void)QTest::qWaitFor([&] { return inTime == std::optional<bool>(true); });
    ASSERT_EQ(inTime, std::optional<bool>(true));
    // Its timer went with it.
    EXPECT_EQ(parts.clock->pendingCount(), 0);
}

TEST_F(SessionPulls, ClosingWaitsForTheRotationAndEveryWrapSchedulerYetReturnsWithinThreeSeconds)
{
    share(ScriptId);
    HeldRuns runs;
    int retryCancels = 0;
    const auto rotation = startedPromise();
    const auto session = open(false, [&](NativeSharedSession& made) {
        made.networkHooks() = schedulerHooks(runs);
        made.networkHooks().cancelRotationRetry = [&retryCancels] { ++retryCancels; };
        made.networkHooks().rotationEnded = [rotation] { return waitOn(rotation); };
    });
    ASSERT_TRUE(session);
    (void)QTest::qWaitFor([&] { return runs.started == 1; });
    ASSERT_EQ(runs.started, 1);
    // A second network start, whose scheduler's run is still going when the session closes.
    session->stop(NativeSharedStop::sessionEnded);
    runs.shut();
    session->resume();
    (void)QTest::qWaitFor([&] { return runs.started == 2; });
    ASSERT_EQ(runs.started, 2);
    ASSERT_EQ(session->schedulers().size(), 2);

    bool closed = false;
    bool closedAgain = false;
    bool finished = false;
    auto closing = markEnd(session->close(), &closed);
    // A second close at the same time waits for the same steps, which run once.
    auto closingAgain = markEnd(session->close(), &closedAgain);
    auto finishing = markEnd(session->finishedClosing(), &finished);
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(retryCancels, 1);
    EXPECT_EQ(session->scheduler(), nullptr);
    drain();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(closedAgain);
    parts.clock->advance(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed && closedAgain; }));
    EXPECT_EQ(retryCancels, 1);
    EXPECT_EQ(session->identity(), nullptr);

    // The background goes on: the rotation, the engine, then each scheduler's run.
    rotation->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->engine()->events().isFinished(); }));
    drain();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(session->shared()->heldIdentity());
    runs.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_FALSE(session->shared()->heldIdentity());
}

} // namespace
