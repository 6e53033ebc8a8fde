#include "SessionTestSupport.h"

#include "shared/engine/EngineLogSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "service/NativeCloudAPIClient.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_relay/presence/NativePresenceChannel.h"
#include "shared_session/SessionShared.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString SessionRelayScript = QStringLiteral("5e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");

// Two members' sessions of one script at the reference service, each with its relay over a real websocket;
// timers on manual clocks, the network in real time.
class SessionRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const E2EEContext context{
            E2EEEnvelopeKind::sharedSnapshot, ada.userId, SessionRelayScript, 1, std::nullopt, std::nullopt};
        const QString snapshot =
            E2EEBytes::base64URL(*E2EEEnvelope::seal(start.saved, TestKeyring::key(1).key, context, false, true));
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        ASSERT_TRUE(waitForTask(api->share(
            {SessionRelayScript, 1, QStringLiteral("wrap-ada"), snapshot, QStringLiteral("meta"), std::nullopt},
            ada.token)));
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/" + SessionRelayScript.toLatin1() + "/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        // An invitation becomes a membership with the invitee's first fetch of the row (the library's here).
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents", {}, ben.token).status, 200);
    }

    std::shared_ptr<NativeSharedSession> open(SessionParts& parts, const ReferenceService::Account& account)
    {
        parts.baseURL = service.baseUrl();
        parts.token = account.token;
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = parts.parts(sharedRow(SessionRelayScript), account.userId, true);
        arguments.identity = [userId =
                                  account.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        auto opened = waitForTask(NativeSharedSession::open(std::move(arguments)));
        EXPECT_TRUE(opened) << "the session did not open";
        return opened ? opened->session : nullptr;
    }

    static QString firstLine(NativeSharedSession& session)
    {
        const auto elements = waitForTask(session.engine()->visibleElements());
        return elements.isEmpty() ? QString() : elements.first().element.text();
    }

    // Ben's session, its relay over a link that goes deaf while *deaf holds.
    std::shared_ptr<NativeSharedSession> openDeafened(std::shared_ptr<bool> deaf);

    void adaTypes(NativeSharedSession& session, const QString& text)
    {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(session.engine()->visibleElements()))
            before.append(visible.element);
        auto after = before;
        after[0].setText(after[0].text() + text);
        ASSERT_TRUE(waitForTask(session.edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(session.engine()->heads()), std::nullopt, false}})));
        waitForTask(session.engine()->flush());
        ASSERT_FALSE(session.engine()->holdsUnsent());
    }

    static bool benReads(NativeSharedSession& session, const QString& line)
    {
        return QTest::qWaitFor([&] { return firstLine(session) == line; }, 10000);
    }

    StartingScript start;
    ReferenceService service{{{}, true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    SessionParts adaParts;
    SessionParts benParts;
};

TEST_F(SessionRelay, TwoSessionsGoLiveAndCarryTypingAndCaretsBetweenWriters)
{
    const auto adas = open(adaParts, ada);
    const auto bens = open(benParts, ben);
    ASSERT_TRUE(adas && bens);
    ASSERT_TRUE(adas->relay() && bens->relay());
    ASSERT_TRUE(QTest::qWaitFor([&] { return adas->state().relay.isLive() && bens->state().relay.isLive(); }, 10000));
    ASSERT_TRUE(adas->presence() && bens->presence());

    int remotes = 0;
    const auto listening = bens->subscribe([&](const NativeSharedEngineEvent& event) {
        remotes += std::holds_alternative<NativeSharedEngineEvent::Remote>(event.value) ? 1 : 0;
    });

    // Ada types; the relay hands the change to Ben's engine without a pull of his own.
    QList<ScreenplayElement> before;
    for (const auto& visible : waitForTask(adas->engine()->visibleElements()))
        before.append(visible.element);
    auto after = before;
    after[0].setText(after[0].text() + QStringLiteral(" Ada types."));
    ASSERT_TRUE(waitForTask(adas->edit(
        {NativeSharedEdit::Elements{before, after, waitForTask(adas->engine()->heads()), std::nullopt, false}})));
    waitForTask(adas->engine()->flush());
    (void)QTest::qWaitFor([&] { return firstLine(*bens) == QStringLiteral("It begins. Ada types."); }, 10000);
    ASSERT_EQ(firstLine(*bens), QStringLiteral("It begins. Ada types."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return remotes > 0; }, 10000));

    // Ada's caret reaches Ben's published peers.
    NativePresence presence;
    presence.caret = NativePresencePoint{1'000'000'001, 3};
    presence.typing = true;
    adas->updatePresence(presence);
    const auto seesAdasCaret = [&] {
        adaParts.clock->advance(0.1);
        benParts.clock->advance(0.1);
        for (const NativeRosterPeer& peer : bens->state().peers) {
            if (peer.userId == ada.userId && peer.presence && peer.presence->caret == presence.caret)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return seesAdasCaret(); }, 10000));

    // Closing stops relay and presence and lets the engine go.
    waitForTask(adas->close());
    waitForTask(adas->finishedClosing());
    EXPECT_TRUE(adas->isClosed());
    EXPECT_EQ(adas->presence(), nullptr);
    EXPECT_TRUE(adas->state().peers.isEmpty());
    EXPECT_TRUE(adas->engine()->events().isFinished());
    EXPECT_FALSE(adas->shared()->heldIdentity());
    EXPECT_EQ(adas->identity(), nullptr);
    waitForTask(bens->close());
}

// The link as this computer hears it, able to go deaf while the connection stays open: what the service
// sends meanwhile (its answers to "ping" too) is lost, as on a relay that has gone silent.
class DeafenedSocket final : public NativeRelaySocket {
public:
    DeafenedSocket(std::shared_ptr<NativeRelaySocket> inner, std::shared_ptr<bool> deaf)
        : m_inner(std::move(inner))
        , m_deaf(std::move(deaf))
    {}

    QCoro::Task<std::expected<void, NativeRelaySocketError>> send(QString text) override
    {
        auto sending = m_inner->send(std::move(text));
        co_return co_await sending;
    }
    QCoro::Task<std::expected<QString, NativeRelaySocketError>> receive() override
    {
        for (;;) {
            auto receiving = m_inner->receive();
            auto received = co_await receiving;
            if (!received || !*m_deaf)
                co_return received;
        }
    }
    void close(int code) override { m_inner->close(code); }
    std::optional<int> upgradeStatus() const override { return m_inner->upgradeStatus(); }
    std::optional<int> closeCode() const override { return m_inner->closeCode(); }

private:
    std::shared_ptr<NativeRelaySocket> m_inner;
    std::shared_ptr<bool> m_deaf;
};

std::shared_ptr<NativeSharedSession> SessionRelay::openDeafened(std::shared_ptr<bool> deaf)
{
    benParts.baseURL = service.baseUrl();
    benParts.token = ben.token;
    NativeSharedSession::OpenArguments arguments;
    arguments.parts = benParts.parts(sharedRow(SessionRelayScript), ben.userId, true);
    arguments.parts.relay = [inner = *arguments.parts.relay,
                             deaf]() -> QCoro::Task<std::expected<NativeRelaySocketHandle, NativeAnyError>> {
        auto connecting = inner();
        auto made = co_await connecting;
        if (!made)
            co_return made;
        co_return NativeRelaySocketHandle{std::make_shared<DeafenedSocket>(made->socket, deaf)};
    };
    arguments.identity = [userId = ben.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
        co_return identityOf(userId);
    };
    auto opened = waitForTask(NativeSharedSession::open(std::move(arguments)));
    EXPECT_TRUE(opened) << "the session did not open";
    return opened ? opened->session : nullptr;
}

// A relay gone quiet keeps the collaborator current within seconds: five seconds after a keep-alive goes
// unanswered the script is pulled, and again every five seconds while the link stays open and quiet.
TEST_F(SessionRelay, AQuietRelayKeepsTheCollaboratorCurrentWithinSecondsWhileItStaysOpen)
{
    const auto adas = open(adaParts, ada);
    const auto deaf = std::make_shared<bool>(false);
    const auto bens = openDeafened(deaf);
    ASSERT_TRUE(adas && bens);
    ASSERT_TRUE(QTest::qWaitFor([&] { return adas->state().relay.isLive() && bens->state().relay.isLive(); }, 10000));
    // Only a link that has answered a "ping" is taken for quiet when it stops answering.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bens->relay()->answersPings(); }, 10000));

    *deaf = true;
    adaTypes(*adas, QStringLiteral(" Two."));
    benParts.clock->advance(30); // a keep-alive goes out, and no answer comes
    benParts.clock->advance(5);
    EXPECT_TRUE(benReads(*bens, QStringLiteral("It begins. Two.")));
    EXPECT_TRUE(bens->relay()->isQuiet());

    // Still quiet, still open: each change reaches Ben within one more wait.
    adaTypes(*adas, QStringLiteral(" Three."));
    benParts.clock->advance(5);
    EXPECT_TRUE(benReads(*bens, QStringLiteral("It begins. Two. Three.")));
    adaTypes(*adas, QStringLiteral(" Four."));
    benParts.clock->advance(5);
    EXPECT_TRUE(benReads(*bens, QStringLiteral("It begins. Two. Three. Four.")));
    EXPECT_EQ(bens->relay()->state(), NativeRelayState::live());
    EXPECT_EQ(bens->engine()->status(), NativeSharedSyncStatus::saved);

    waitForTask(bens->close());
    waitForTask(adas->close());
}

// A relay that goes silent with its connection open loses the changes it should have carried; the first
// keep-alive left unanswered has the script pulled, and so does the first word heard after such a stretch,
// long before the link counts as dead (70 s) or the safety pull comes round (180 s).
TEST_F(SessionRelay, ASilentRelayHasTheScriptPulledAtTheFirstUnansweredKeepAliveAndWhenItSpeaksAgain)
{
    const auto adas = open(adaParts, ada);
    benParts.baseURL = service.baseUrl();
    benParts.token = ben.token;
    NativeSharedSession::OpenArguments arguments;
    arguments.parts = benParts.parts(sharedRow(SessionRelayScript), ben.userId, true);
    const auto deaf = std::make_shared<bool>(false);
    arguments.parts.relay = [inner = *arguments.parts.relay,
                             deaf]() -> QCoro::Task<std::expected<NativeRelaySocketHandle, NativeAnyError>> {
        auto connecting = inner();
        auto made = co_await connecting;
        if (!made)
            co_return made;
        co_return NativeRelaySocketHandle{std::make_shared<DeafenedSocket>(made->socket, deaf)};
    };
    arguments.identity = [userId = ben.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
        co_return identityOf(userId);
    };
    auto opened = waitForTask(NativeSharedSession::open(std::move(arguments)));
    ASSERT_TRUE(adas && opened);
    const auto bens = opened->session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return adas->state().relay.isLive() && bens->state().relay.isLive(); }, 10000));

    const auto adaTypes = [&](const QString& text) {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(adas->engine()->visibleElements()))
            before.append(visible.element);
        auto after = before;
        after[0].setText(after[0].text() + text);
        ASSERT_TRUE(waitForTask(adas->edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(adas->engine()->heads()), std::nullopt, false}})));
        waitForTask(adas->engine()->flush());
        ASSERT_FALSE(adas->engine()->holdsUnsent());
    };
    const auto benReads = [&](const QString& line) {
        return QTest::qWaitFor([&] { return firstLine(*bens) == line; }, 10000);
    };
    adaTypes(QStringLiteral(" One."));
    ASSERT_TRUE(benReads(QStringLiteral("It begins. One.")));

    // The link, which has answered a "ping", goes deaf; Ada's next change is lost on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bens->relay()->answersPings(); }, 10000));
    *deaf = true;
    adaTypes(QStringLiteral(" Two."));
    benParts.clock->advance(30); // a keep-alive goes out, and no answer comes
    EXPECT_EQ(bens->relay()->state(), NativeRelayState::live());
    benParts.clock->advance(30); // the next tick finds it unanswered
    EXPECT_TRUE(benReads(QStringLiteral("It begins. One. Two.")));
    EXPECT_EQ(bens->relay()->state(), NativeRelayState::live());

    // Still deaf, another change is lost; then the link speaks again.
    adaTypes(QStringLiteral(" Three."));
    *deaf = false;
    const auto sent =
        service.sendJson("POST", "/__control/relay/send",
                         {{QStringLiteral("text"), QStringLiteral("{}")}, {QStringLiteral("userId"), ben.userId}});
    ASSERT_EQ(sent.status, 200) << sent.body.constData();
    EXPECT_TRUE(benReads(QStringLiteral("It begins. One. Two. Three.")));
    EXPECT_EQ(bens->relay()->state(), NativeRelayState::live());
    EXPECT_EQ(bens->engine()->status(), NativeSharedSyncStatus::saved);

    waitForTask(bens->close());
    waitForTask(adas->close());
}

} // namespace
