/*
 * Checks the relay against a running service: greeting, presence, refusals and retries,
 * keep-alive, size limits and the news of changes and memberships. Advancing the clock fires the
 * relay's timers at once, while the answers still have to cross a real socket. Whatever depends on
 * an answer is therefore waited for before the clock moves on, or the relay would seem to have
 * waited in vain. Two tests need no service and check only the address and the headers of the
 * handshake.
 */
#include "RelayServiceSupport.h"

using namespace Qt::StringLiterals;
using Frame = NativeRelayFrame;
using State = NativeRelayState;

namespace {

TEST_F(RelayService, MembersAreGreetedSeeEachOtherAndSayGoodbye)
{
    auto adas = probe(ada);
    adas->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()));
    const auto adaHello = adas->waitForFrame<Frame::Hello>();
    ASSERT_TRUE(adaHello);
    // Ada is the first on the script, so her greeting names nobody. Ben, who comes second, finds
    // her in his, and she learns of him by a joined frame.
    EXPECT_TRUE(adaHello->peers.isEmpty());

    auto bens = probe(ben);
    bens->relay->start();
    const auto benHello = bens->waitForFrame<Frame::Hello>();
    const auto joined = adas->waitForFrame<Frame::Joined>();
    ASSERT_TRUE(benHello && joined);
    EXPECT_EQ(benHello->peers, (QList<NativeRelayPeer>{{adaHello->conn, ada.userId}}));
    EXPECT_EQ(*joined, (Frame::Joined{benHello->conn, ben.userId}));

    adas->relay->sendPresence(Frame::ClientPresence{1, u"c2VhbGVk"_s});
    const auto presence = bens->waitForFrame<Frame::Presence>();
    ASSERT_TRUE(presence);
    // The client's frame held only a generation and a ct; the service adds the sender's connection
    // and user id.
    EXPECT_EQ(*presence, (Frame::Presence{adaHello->conn, ada.userId, 1, u"c2VhbGVk"_s}));
    // Read only after Ben has his copy, so that the service has already handled the frame.
    EXPECT_EQ(adas->count<Frame::Presence>(), 0); // not echoed to its sender

    bens->relay->stop();
    const auto left = adas->waitForFrame<Frame::Left>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->conn, benHello->conn);
    // 1000 is the WebSocket code for a normal closure, so stop() says goodbye and does not just
    // cut the connection.
    EXPECT_EQ(control("links", {}).value(u"lastCloseCode"_s).toInt(), 1000);
    EXPECT_EQ(bens->states, (QList<State>{State::connecting(), State::live(), State::offline()}));
}

// An upgrade's HTTP status and the state the relay has to end in because of it.
struct Refused {
    const char* name;
    int status;
    State state;
};

TEST_F(RelayService, UpgradesAreRefusedWithTheStatusTheRelayStopsFor)
{
    // Signed in but never invited: a valid token without a membership, which separates 403 from
    // 401.
    const ReferenceService::Account cid = service.signIn(u"cid@example.com"_s, u"Cid"_s);
    const ReferenceService::Account nobody{u"not-a-token"_s, u"nobody"_s};
    const std::vector<std::pair<ReferenceService::Account, Refused>> cases{
        {nobody, {"no valid token", 401, State::stopped(NativeRelayStop::signedOut)}},
        {cid, {"not a member", 403, State::stopped(NativeRelayStop::notAMember)}},
        {ada, {"no such script", 404, State::stopped(NativeRelayStop::collaborationOff)}},
    };
    for (const auto& [account, refused] : cases) {
        SCOPED_TRACE(refused.name);
        // The 404 case needs a member's valid token and a well-formed id that no script has; a
        // malformed id would not form an address in the first place.
        const auto member =
            probe(account, refused.status == 404 ? u"quirewell-00000000-0000-4000-8000-000000000000"_s : RelayScriptId);

        member->relay->start();

        ASSERT_TRUE(member->waitForState(refused.state));
        // Exactly one drop, so the first refusal already decides the matter.
        EXPECT_EQ(member->drops, QList<std::optional<int>>{refused.status});
        EXPECT_EQ(member->relay->lastFailureStatus(), refused.status);
    }
}

TEST_F(RelayService, RefusalsOfAnotherStatusAreRetriedAfterOneToSixtySeconds)
{
    // One refusal for each delay below; the eighth attempt gets through.
    control("refuse", {{u"status"_s, 503}, {u"count"_s, 7}});
    auto adas = probe(ada);

    adas->relay->start();
    // The delay doubles with each failure in a row, and after 32 s it stops at 60 s where doubling
    // would give 64.
    for (const double delay : {1, 2, 4, 8, 16, 32, 60}) {
        const int attempts = adas->relay->attempts();
        // An attempt has failed only when its 503 has arrived, and the retry's delay counts from
        // there. In the first round that is one attempt and one drop. Advancing the clock sooner
        // would move it before there was a timer to fire.
        ASSERT_TRUE(QTest::qWaitFor([&] { return adas->drops.size() == attempts; }, 10000)) << delay;
        EXPECT_EQ(adas->relay->state(), State::offline());
        // Stops 10 ms short of the delay and then takes the last step, which bounds the retry from
        // both sides.
        clock.advance(delay - 0.01);
        EXPECT_EQ(adas->relay->attempts(), attempts) << "too early, expected " << delay;
        clock.advance(0.01);
        EXPECT_EQ(adas->relay->attempts(), attempts + 1) << "not after " << delay;
    }

    EXPECT_TRUE(adas->waitForState(State::live()));
    EXPECT_EQ(adas->drops, QList<std::optional<int>>(7, 503));
    // A link that comes up clears the count, so a later loss starts at 1 s again.
    EXPECT_EQ(adas->relay->consecutiveFailures(), 0);
}

TEST_F(RelayService, ALoggedChangeReachesEveryLinkOfTheScript)
{
    auto adas = probe(ada);
    auto bens = probe(ben);
    adas->relay->start();
    bens->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()) && bens->waitForState(State::live()));
    // A change posted before the service holds both links would reach only those already there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return links(ada) == 1 && links(ben) == 1; }, 10000));

    const auto posted =
        service.sendJson("POST", "/api/shared-documents/" + RelayScriptId.toLatin1() + "/changes",
                         {{u"batchId"_s, u"b-1"_s}, {u"generation"_s, 1}, {u"ct"_s, u"Y2hhbmdl"_s}}, ada.token);
    ASSERT_EQ(posted.status, 200);

    // Ada wrote the change and still hears it on her own link, unlike presence, which skips its
    // sender. It has seq 1 as the first change logged for the script.
    for (RelayProbe* member : {adas.get(), bens.get()}) {
        const auto change = member->waitForFrame<Frame::Change>();
        ASSERT_TRUE(change);
        EXPECT_EQ(*change, (Frame::Change{1, ada.userId, 1, u"Y2hhbmdl"_s}));
    }
}

TEST_F(RelayService, ARemovedMemberIsClosedWith4403AndTheOthersHearOfIt)
{
    auto adas = probe(ada);
    auto bens = probe(ben);
    adas->relay->start();
    bens->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()) && bens->waitForState(State::live()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return links(ben) == 1; }, 10000));

    const auto removed = service.sendJson(
        "DELETE", "/api/shared-documents/" + RelayScriptId.toLatin1() + "/members/" + ben.userId.toLatin1(), {},
        ada.token);
    ASSERT_EQ(removed.status, 200) << removed.body.constData();

    EXPECT_TRUE(bens->waitForState(State::revoked()));
    // The removal is reported through the state alone and does not count as a lost link.
    EXPECT_TRUE(bens->drops.isEmpty());
    EXPECT_TRUE(adas->waitForFrame<Frame::Members>());
    // Revoked is final: a new start() leaves the relay where it is.
    bens->relay->start();
    EXPECT_EQ(bens->relay->state(), State::revoked());
}

TEST_F(RelayService, AnsweredPingsKeepAQuietLinkLiveSeventySecondsOfSilenceDropIt)
{
    auto adas = probe(ada);
    adas->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()));
    ASSERT_TRUE(adas->waitForFrame<Frame::Hello>());

    // Each keep-alive tick's "ping" is answered before the next tick.
    for (int tick = 0; tick < 4; ++tick) {
        // Taken before the tick, so that a rise can only come from what arrives after it. Four
        // ticks make 120 s, well beyond the silence that would drop the link, so it is the answers
        // that keep it.
        const qint64 heard = adas->relay->messagesHeard();
        clock.advance(30);
        ASSERT_TRUE(QTest::qWaitFor([&] { return adas->relay->messagesHeard() > heard; }, 10000)) << tick;
    }
    EXPECT_EQ(adas->relay->state(), State::live());

    control("silence", {{u"userId"_s, ada.userId}});
    // The limit of seventy seconds lies between the two checks: after 60 s of silence the link
    // still stands, and at 90 s it is dropped.
    clock.advance(60);
    EXPECT_EQ(adas->relay->state(), State::live());
    clock.advance(30); // 90 s since the last answer
    EXPECT_EQ(adas->relay->state(), State::offline());
    // nullopt, because an open link was lost and no upgrade was refused.
    EXPECT_EQ(adas->drops, QList<std::optional<int>>{std::nullopt});

    // The drop counts as a first failure, hence a retry after 1 s.
    clock.advance(1);
    EXPECT_TRUE(adas->waitForState(State::live()));
}

// Against a service that never answers a "ping", nothing waits for a reply: the link is never taken for
// quiet, so nobody pulls the script while what the service relays still arrives. Once the link has answered
// one, a "ping" it leaves unanswered tells that it went quiet.
TEST_F(RelayService, ALinkThatNeverAnsweredAPingIsNeverTakenForQuiet)
{
    // Set before the relay starts, so that this link has not had a single answer when its first
    // keep-alive goes out.
    control("pings", {{u"answer"_s, false}});
    auto adas = probe(ada);
    int quiet = 0;
    adas->relay->setQuietHandler([&] { ++quiet; });
    adas->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()));
    ASSERT_TRUE(adas->waitForFrame<Frame::Hello>());

    // A keep-alive at 30 s goes unanswered past the wait for its answer; what the service relays still
    // arrives; the next keep-alive, at 60 s, goes unanswered too.
    clock.advance(NativeSharedRelay::pingInterval);
    clock.advance(NativeSharedRelay::pingAnswerWait);
    EXPECT_EQ(quiet, 0);
    EXPECT_FALSE(adas->relay->isQuiet());
    // Shows that the link works although its pings go unanswered: the change still arrives as a
    // frame.
    const auto posted =
        service.sendJson("POST", "/api/shared-documents/" + RelayScriptId.toLatin1() + "/changes",
                         {{u"batchId"_s, u"b-1"_s}, {u"generation"_s, 1}, {u"ct"_s, u"Y2hhbmdl"_s}}, ada.token);
    ASSERT_EQ(posted.status, 200);
    ASSERT_TRUE(adas->waitForFrame<Frame::Change>());
    // The clock stands at the first keep-alive plus the answer wait. The rest of the interval
    // brings it to 60 s, where the second ping goes out, and the next line lets that one's wait
    // run out too.
    clock.advance(NativeSharedRelay::pingInterval - NativeSharedRelay::pingAnswerWait);
    clock.advance(NativeSharedRelay::pingAnswerWait);
    EXPECT_EQ(quiet, 0);
    EXPECT_FALSE(adas->relay->isQuiet());
    EXPECT_EQ(adas->relay->state(), State::live());
    EXPECT_FALSE(adas->relay->answersPings());

    // The service answers again: one answer is enough for the link to count as one that answers.
    control("pings", {{u"answer"_s, true}});
    // Reaches the keep-alive at 90 s, the first one that gets an answer.
    clock.advance(NativeSharedRelay::pingInterval - NativeSharedRelay::pingAnswerWait);
    ASSERT_TRUE(QTest::qWaitFor([&] { return adas->relay->answersPings(); }, 10000));
    EXPECT_EQ(quiet, 0);

    control("pings", {{u"answer"_s, false}});
    clock.advance(NativeSharedRelay::pingInterval);
    // The ping at 120 s goes unanswered on a link that has answered before, so this time the wait
    // ends in quiet.
    clock.advance(NativeSharedRelay::pingAnswerWait);
    EXPECT_EQ(quiet, 1);
    EXPECT_TRUE(adas->relay->isQuiet());
    // Quiet is no loss of the link: the handler has run, but the relay stays live.
    EXPECT_EQ(adas->relay->state(), State::live());
}

TEST_F(RelayService, AMessageOverFourMebibytesLosesTheLinkOneBelowIsHeardAndDropped)
{
    auto adas = probe(ada);
    adas->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()));
    // The service can send its text only over a link that it already holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return links(ada) == 1; }, 10000));
    const qint64 heard = adas->relay->messagesHeard();
    const qsizetype framesBefore = adas->frames.size();

    // The padding alone is 263,169 units and the text around it adds 24, so this goes past the
    // 263,168 that the decoder reads while staying far below 4 MiB.
    const QString oversizedFrame = u"{\"t\":\"members\",\"pad\":\""_s + QString(263'169, u'x') + u"\"}"_s;
    control("send", {{u"text"_s, oversizedFrame}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return adas->relay->messagesHeard() > heard; }, 10000));
    // The message counts as heard, which is what keeps a link alive, but no frame comes of it.
    EXPECT_EQ(adas->frames.size(), framesBefore);
    EXPECT_EQ(adas->relay->state(), State::live());

    // One character beyond 4 MiB. Here the link itself goes, with no HTTP status to report, and
    // returns after the usual 1 s.
    control("send", {{u"text"_s, QString(4 * 1024 * 1024 + 1, u'x')}});
    ASSERT_TRUE(adas->waitForState(State::offline()));
    EXPECT_EQ(adas->drops, QList<std::optional<int>>{std::nullopt});
    clock.advance(1);
    EXPECT_TRUE(adas->waitForState(State::live()));
}

TEST(RelaySocketAddress, FormsTheRelayAddressFromTheServiceBase)
{
    const QString id = u"5e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b"_s;
    // Only host and port are taken from the base: its path, query, fragment and user name with
    // password all go. https turns into wss and http into ws.
    EXPECT_EQ(NativeURLSessionRelaySocket::url(QUrl(u"https://api.example.com/v2/base?x=1#f"_s), id),
              QUrl(u"wss://api.example.com/api/sync/shared/"_s + id));
    EXPECT_EQ(NativeURLSessionRelaySocket::url(QUrl(u"http://user:pw@127.0.0.1:8123/"_s), u"quirewell-"_s + id),
              QUrl(u"ws://127.0.0.1:8123/api/sync/shared/quirewell-"_s + id));
    // An id in upper case, one with an unknown prefix, one that is no UUID after a known prefix,
    // and an empty one: none of them gives an address.
    for (const QString& bad : QStringList{id.toUpper(), u"other-"_s + id, u"quirewell-not-a-uuid"_s, QString()})
        EXPECT_FALSE(NativeURLSessionRelaySocket::url(QUrl(u"https://api.example.com"_s), bad)) << bad.toStdString();
}

TEST(RelaySocketAddress, TheHandshakeCarriesTheTokenAndTheVersionAndNoCookie)
{
    const QNetworkRequest request = NativeURLSessionRelaySocket::request(QUrl(u"ws://127.0.0.1:1/x"_s), u"tok"_s);
    // Compares the whole list, so any further header, a cookie included, fails the test.
    EXPECT_EQ(request.rawHeaderList(), (QList<QByteArray>{"Authorization", "X-Quirewell-API-Version"}));
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer tok");
    EXPECT_EQ(request.rawHeader("X-Quirewell-API-Version"), "4");
}

} // namespace

namespace {

TEST_F(RelayService, EveryMembershipChangeIsAnnouncedOnTheRelay)
{
    auto adas = probe(ada);
    adas->relay->start();
    ASSERT_TRUE(adas->waitForState(State::live()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return links(ada) == 1; }, 10000));
    const ReferenceService::Account cy = service.signIn(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
    const QByteArray script = "/api/shared-documents/" + RelayScriptId.toLatin1();

    // `who` points to an account that lives outside the list, in the fixture or in this test, and
    // has to outlive the steps.
    struct Step {
        const char* name;
        const ReferenceService::Account* who;
        QByteArray method;
        QByteArray path;
        QJsonObject body;
    };
    // The order matters, as each step builds on the earlier ones: the fetch takes up the pending
    // invite, the cancelled address comes from the first step, and the role can change only once
    // Cy is a member.
    const QList<Step> steps{
        {"a pending invite",
         &ada,
         "POST",
         script + "/members",
         {{u"emails"_s, QJsonArray{u"cy@example.com"_s, u"nobody@example.com"_s}}, {u"role"_s, u"editor"_s}}},
        {"the invitee's first fetch of the row", &cy, "GET", script, {}},
        {"a cancelled invite", &ada, "DELETE", script + "/members", {{u"email"_s, u"nobody@example.com"_s}}},
        {"a changed role", &ada, "PATCH", script + "/members/" + cy.userId.toLatin1(), {{u"role"_s, u"owner"_s}}},
        {"the root handed over", &ada, "POST", script + "/root", {{u"userId"_s, ben.userId}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Counted anew for each step, since frames of earlier steps stay in the list. The first
        // step invites two addresses and still brings one announcement.
        const qsizetype before = adas->count<Frame::Members>();
        const auto reply = service.sendJson(step.method, step.path, step.body, step.who->token);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_TRUE(QTest::qWaitFor([&] { return adas->count<Frame::Members>() == before + 1; }, 10000));
    }
    // Any other call of the invitee is no fetch of the row: it stays out until then.
    const ReferenceService::Account dee = service.signIn(QStringLiteral("dee@example.com"), QStringLiteral("Dee"));
    // Ada may still invite after she has handed the root over.
    ASSERT_EQ(service
                  .sendJson("POST", script + "/members",
                            {{u"emails"_s, QJsonArray{u"dee@example.com"_s}}, {u"role"_s, u"editor"_s}}, ada.token)
                  .status,
              200);
    // The order of these two calls is the point: the list of members is refused while the invite
    // is pending, and then the fetch of the script itself is let through.
    EXPECT_EQ(service.sendJson("GET", script + "/members", {}, dee.token).status, 403);
    EXPECT_EQ(service.sendJson("GET", script, {}, dee.token).status, 200);
}

} // namespace
