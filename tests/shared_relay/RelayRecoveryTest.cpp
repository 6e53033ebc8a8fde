/*
 * Puts two members' engines on one script, breaks their relay links and checks that both end with
 * the same text, each typed key in it exactly once. Changes go up over HTTP and come back either
 * as relay frames, passed through the bridge into the engine, or by a pull once the link returns.
 * Two kinds of clock are at work: the fixture's drives the relays' reconnects, and each member's
 * own drives its engine's back-off. A test therefore has to advance the one whose timer it waits
 * for.
 */
#include "RelayServiceSupport.h"

#include "shared/engine/EngineLogSupport.h"
#include "shared/engine/EngineTestSupport.h"

#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "shared_relay/NativeRelayEngine.h"
#include "shared_relay/NativeRelayToEngine.h"
#include "support/TaskWait.h"

using namespace Qt::StringLiterals;
using State = NativeRelayState;

namespace {

// A member's open script as the session wires it: engine over the real transport, relay, and the bridge
// between them.
struct RelayRecoveryMember {
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    std::unique_ptr<RelayProbe> probe;
    std::shared_ptr<NativeRelayToEngine> bridge;

    ~RelayRecoveryMember()
    {
        // Stopping a live relay reports offline, and that report runs through the bridge into the
        // engine. It has to happen while both still exist, so it comes before the close and before
        // the fields are destroyed.
        probe->relay->stop();
        if (engine)
            waitForTask(engine->close());
    }
};

// The same script as the fixture's, with the starting snapshot sealed for the relay's script id.
class RelayRecovery : public RelayService {
protected:
    // The base SetUp posts snapshotCt when it shares the script, so the sealed snapshot has to be
    // in place before that call. The envelope is sealed for Ada, who shares the script, and for
    // this script id.
    void SetUp() override
    {
        const E2EEContext context{
            E2EEEnvelopeKind::sharedSnapshot, ada.userId, RelayScriptId, 1, std::nullopt, std::nullopt};
        snapshotCt =
            E2EEBytes::base64URL(*E2EEEnvelope::seal(start.saved, TestKeyring::key(1).key, context, false, true));
        RelayService::SetUp();
    }

    // Opens the engine first, then joins the relay to it and starts the relay last.
    std::unique_ptr<RelayRecoveryMember> open(const ReferenceService::Account& account)
    {
        auto member = std::make_unique<RelayRecoveryMember>();
        NativeSharedEngineOptions options = member->parts.options(RelayScriptId);
        options.userId = account.userId;
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        options.transport = std::make_shared<NativeSharedHTTPTransport>(
            api, [token = account.token]() -> QCoro::Task<NativeCollaborationResult<QString>> { co_return token; });
        member->engine = NativeSharedDocumentEngine::make(options);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
        // return the member.
        EXPECT_TRUE(waitForTask(member->engine->open()));
        member->probe = probe(account);
        member->bridge = NativeRelayToEngine::make(NativeRelayEngine::of(member->engine), member->probe->relay, {}, {});
        // The hooks belong to a probe that the member itself owns, so a plain pointer is enough.
        // It stays valid when the unique_ptr is returned, because the member does not move on the
        // heap.
        RelayRecoveryMember* raw = member.get();
        member->probe->onFrame = [raw](const NativeRelayFrame& frame) { raw->bridge->frame(frame); };
        member->probe->onState = [raw](const NativeRelayState& state) { raw->bridge->state(state); };
        // Both hooks are set by now; starting earlier could let the first state or frame pass the
        // bridge by.
        member->probe->relay->start();
        return member;
    }

    static QString firstLine(NativeSharedDocumentEngine& engine)
    {
        const auto shown = waitForTask(engine.visibleElements());
        // Only the first element counts here, as the keys are looked for there. A script with
        // nothing to show gives empty text, which holds no key.
        return shown.isEmpty() ? QString() : shown.first().element.text();
    }

    static bool holdsAll(NativeSharedDocumentEngine& engine, const QStringList& keys)
    {
        const QString text = firstLine(engine);
        // Exactly one occurrence rules out a lost key (0) and a doubled one (2). The brackets
        // around each key keep it from matching inside another.
        return std::ranges::all_of(keys, [&](const QString& key) { return text.count(key) == 1; });
    }

    StartingScript start;
};

TEST_F(RelayRecovery, ADroppedRelayComesBackAndNothingIsLostOrDoubled)
{
    auto adas = open(ada);
    auto bens = open(ben);
    ASSERT_TRUE(adas->probe->waitForState(State::live()) && bens->probe->waitForState(State::live()));
    // A relay that calls itself live says nothing of the service's own count. A change posted
    // before the service holds both links would not reach them as a frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return links(ada) == 1 && links(ben) == 1; }, 10000));

    // Typing reaches the other side through the relay alone: no pull is asked for.
    QStringList keys;
    for (const QString& key : {u" [a1]"_s, u" [a2]"_s}) {
        typeAndSend(*adas->engine, key);
        keys.append(key);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsAll(*bens->engine, keys); }, 10000))
        << firstLine(*bens->engine).toStdString();

    // Mid-typing the service closes both links and refuses each one's next upgrade once.
    control("refuse", {{u"status"_s, 503}, {u"count"_s, 2}});
    control("close", {{u"documentId"_s, RelayScriptId}, {u"code"_s, 1001}});
    ASSERT_TRUE(adas->probe->waitForState(State::offline()) && bens->probe->waitForState(State::offline()));
    for (const QString& key : {u" [a3]"_s, u" [a4]"_s}) {
        typeAndSend(*adas->engine, key);
        keys.append(key);
    }
    for (const QString& key : {u" [b1]"_s, u" [b2]"_s}) {
        typeAndSend(*bens->engine, key);
        keys.append(key);
    }

    // The first retry of each relay falls due after 1 s and meets its 503. The second entry in
    // drops is that refusal; the first is the close itself.
    clock.advance(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return adas->probe->drops.size() == 2 && bens->probe->drops.size() == 2; }, 10000));
    EXPECT_EQ(adas->probe->drops.last(), 503);
    EXPECT_EQ(adas->probe->relay->state(), State::offline());
    // After two failures in a row the wait has grown to 2 s.
    clock.advance(2);
    ASSERT_TRUE(adas->probe->waitForState(State::live()) && bens->probe->waitForState(State::live()));

    EXPECT_TRUE(QTest::qWaitFor([&] { return holdsAll(*adas->engine, keys) && holdsAll(*bens->engine, keys); }, 10000))
        << firstLine(*adas->engine).toStdString() << " / " << firstLine(*bens->engine).toStdString();
    EXPECT_EQ(firstLine(*adas->engine), firstLine(*bens->engine));
    // The refused retry adds no state of its own: the relay stays offline until it is live again,
    // and connecting is reported only for the first start.
    EXPECT_EQ(adas->probe->states, (QList<State>{State::connecting(), State::live(), State::offline(), State::live()}));
}

TEST_F(RelayRecovery, ACatchUpPullCutShortAfterADropIsTriedAgainWithinSeconds)
{
    auto adas = open(ada);
    auto bens = open(ben);
    ASSERT_TRUE(adas->probe->waitForState(State::live()) && bens->probe->waitForState(State::live()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return links(ada) == 1 && links(ben) == 1; }, 10000));

    // The relay drops both; Ada types meanwhile, so that Ben has only his catch-up pull to learn it.
    control("close", {{u"documentId"_s, RelayScriptId}, {u"code"_s, 1001}});
    ASSERT_TRUE(adas->probe->waitForState(State::offline()) && bens->probe->waitForState(State::offline()));
    QStringList keys;
    for (const QString& key : {u" [a5]"_s, u" [a6]"_s}) {
        typeAndSend(*adas->engine, key);
        keys.append(key);
    }
    // Each member's pull when its link comes back, and its first try again, are answered cut short.
    const QByteArray changes = "/api/shared-documents/" + RelayScriptId.toUtf8() + "/changes";
    // Four faults are two members times two pulls. They have to be in place before the clock
    // moves, because the reconnect sets off the first pull.
    service.addFault({.method = "GET", .path = changes, .count = 4, .cutBodyAt = 10});
    clock.advance(1);
    ASSERT_TRUE(adas->probe->waitForState(State::live()) && bens->probe->waitForState(State::live()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bens->engine->status() == NativeSharedSyncStatus::offline; }, 10000));
    // Proves that Ben really missed the keys; otherwise the check at the end could pass without
    // any retry.
    EXPECT_FALSE(holdsAll(*bens->engine, keys));

    // 1 s, then 2 s on the engines' back-off: far from the 180 s safety pull.
    for (const double wait : {1.0, 2.0}) {
        for (RelayRecoveryMember* member : {adas.get(), bens.get()}) {
            member->parts.clock->advance(wait);
            // Lets the try run to its end before the clock moves again. The first round uses up
            // the remaining faults, the second gets whole answers.
            waitForTask(member->engine->settled());
        }
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return holdsAll(*bens->engine, keys); }, 10000))
        << firstLine(*bens->engine).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bens->engine->status() == NativeSharedSyncStatus::saved; }, 10000));
    EXPECT_EQ(firstLine(*adas->engine), firstLine(*bens->engine));
}

} // namespace
