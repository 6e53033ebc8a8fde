/*
 * Follows a shared session through its life against a reference service: opening, delivering
 * engine events to subscribers, reporting to analytics, stopping, closing and being opened again.
 * The tests cause things to happen by sending events straight into the engine's stream, by
 * replacing a part before the session is made, or by holding requests at the service. Engine
 * events reach subscribers later, through the event loop, so a test waits for a sign of the effect
 * and then drains where it must show that nothing more follows. The fixture's parts hold the
 * clock, the recorded analytics and the key ring's wiring that the tests inspect.
 */
#include "SessionTestSupport.h"

#include "shared/engine/EngineLogSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "service/NativeCloudAPIClient.h"
#include "shared/store/NativeSharedFileStore.h"
#include "service/NativeSharedHTTPTransport.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"
#include "reporting/analytics/NativeAnalyticsSchema.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// An empty type that selects the specialisation below and keeps it apart from those made with
// other tags.
struct SessionRefusalTag {};
// Puts the engine's upload into a hold, as a refusal from the service would.
template<> struct NativeSharedEngineTesting<SessionRefusalTag> {
    // Makes the change inside the engine and returns once it has run. An empty status lifts the
    // hold.
    static void hold(NativeSharedDocumentEngine& engine, std::optional<NativeSharedSyncStatus> status)
    {
        // The coroutine captures by reference, which works because waitForTask keeps this frame
        // alive until it has ended.
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            // Set before the refresh, so that the refreshed status takes the new hold into
            // account.
            engine.uploadHold = status;
            engine.refreshStatus();
            co_return;
        }));
    }
};

namespace {

// A shared script at the reference service in a child process: Ada shared it, Ben was invited. Each
// session is made from real parts over the real service client, on a manual clock.
class SessionService : public ::testing::Test {
protected:
    // The steps build on one another: the invitation needs the shared script, and Ben's fetch
    // needs the invitation.
    void SetUp() override
    {
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(share, ada.token)));
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/doc-1/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        // Ben joins with his first fetch of the row.
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents/doc-1", {}, ben.token).status, 200);
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
    }

    // A call makes new arguments over the same fixture parts, so opening a second time in one test
    // finds what the first session stored.
    NativeSharedSession::OpenArguments arguments()
    {
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = parts.parts(sharedRow(ScriptId), ada.userId);
        // Answers without suspending, so the captured id is read while the closure is still there.
        arguments.identity = [userId =
                                  ada.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        return arguments;
    }

    // Gives null when the opening failed, after recording the failure, so callers assert the
    // result before they use it.
    std::shared_ptr<NativeSharedSession> begun()
    {
        auto opened = waitForTask(NativeSharedSession::open(arguments()));
        EXPECT_TRUE(opened) << "the session did not open";
        return opened ? opened->session : nullptr;
    }

    // Lets queued deliveries reach the test thread.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    StartingScript start;
    ReferenceService service{{{}, true}};
    // This account and the next come from calls on service, so both must stay declared after it.
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    SessionParts parts;
};

TEST_F(SessionService, OpeningBeginsTheSessionOverTheEngine)
{
    const auto session = begun();
    ASSERT_TRUE(session);

    EXPECT_TRUE(session->engine()->isReadable());
    EXPECT_EQ(session->state().status, NativeSharedSyncStatus::saved);
    EXPECT_TRUE(session->state().durable);
    EXPECT_FALSE(session->state().holdsUnsent);
    EXPECT_FALSE(session->isClosed());
    // The member list was loaded: Ada joined, Ben invited.
    EXPECT_EQ(session->state().members.size(), 2);
    EXPECT_EQ(session->memberList()->count(), 1);
    // No relay for this script id: nothing connects, and the shown relay state stays offline.
    EXPECT_EQ(session->relay(), nullptr);
    EXPECT_EQ(session->state().relay, NativeRelayState::offline());
}

TEST_F(SessionService, AFreshOpeningHandsOnItsFirstPageBeforeItAnswersAndAReturningOneDoesNot)
{
    QList<QList<NativeVisibleElement>> pages;
    // Turns true once open() has answered. The callback expects it to be false still, which shows
    // that the page came first.
    bool answered = false;
    NativeSharedSession::OpenArguments fresh = arguments();
    NativeSharedSession* reading = nullptr;
    fresh.firstPage = [&](NativeSharedSession& session, const QList<NativeVisibleElement>& lines) {
        EXPECT_FALSE(answered);
        reading = &session;
        pages.append(lines);
    };

    auto opened = waitForTask(NativeSharedSession::open(std::move(fresh)));
    answered = true;

    ASSERT_TRUE(opened);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(reading, opened->session.get());
    const QList<NativeVisibleElement> lines = waitForTask(opened->session->engine()->visibleElements());
    EXPECT_EQ(pages.first(), lines);
    // value(0) gives a default element for an empty page, so such a page fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(pages.first().value(0).element.text(), QStringLiteral("It begins."));
    // The count is taken again after a drain, so a second page that was merely late would be
    // noticed.
    drain();
    EXPECT_EQ(pages.size(), 1);
    waitForTask(opened->session->close());
    // The first session must have finished closing before another is opened over the same store.
    waitForTask(opened->session->finishedClosing());

    // Opened again over the same store: the record's lines are at hand and no first page comes.
    NativeSharedSession::OpenArguments returning = arguments();
    // Appends to the same list as the first opening, so a count that stays at 1 shows this
    // callback was not run.
    returning.firstPage = [&](NativeSharedSession&, const QList<NativeVisibleElement>& lines) { pages.append(lines); };
    auto again = waitForTask(NativeSharedSession::open(std::move(returning)));
    ASSERT_TRUE(again);
    drain();
    EXPECT_EQ(pages.size(), 1);
    waitForTask(again->session->close());
    waitForTask(again->session->finishedClosing());
}

TEST_F(SessionService, AFailingIdentityRequestMakesNoSession)
{
    struct NoIdentity {};
    auto failing = arguments();
    // Counts the runs of the key ring factory. It stays 0 because the failed identity request ends
    // the opening before a key ring is made.
    int keyrings = 0;
    failing.parts.keyring =
        [&keyrings](const NativeSharedSession::KeyringWiring&) -> std::shared_ptr<NativeSharedKeyring> {
        ++keyrings;
        return nullptr;
    };
    failing.identity = []() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
        co_return std::unexpected(NativeAnyError(NoIdentity{}));
    };
    const auto opened = waitForTask(NativeSharedSession::open(std::move(failing)));
    ASSERT_FALSE(opened);
    // Finding the test's own local type shows that the error came through as it was and was not
    // turned into a general one.
    EXPECT_NE(opened.error().as<NoIdentity>(), nullptr);
    EXPECT_EQ(keyrings, 0);
}

TEST_F(SessionService, AFailedBeginningClosesTheSessionBeforeTheErrorComes)
{
    // A key ring that fails in a way the engine cannot live with: the engine does not open.
    struct Broken {};
    // Holds no key, and its three ways of asking for one, refresh, forGeneration and confirm, fail
    // with Broken.
    struct BrokenKeyring final : NativeSharedKeyring {
        std::optional<NativeSharedDocumentKey> heldCurrent() const override { return std::nullopt; }
        Task<std::optional<NativeSharedDocumentKey>> refresh() override
        {
            co_return std::unexpected(NativeAnyError(Broken{}));
        }
        Task<std::optional<NativeSharedDocumentKey>> forGeneration(qint64) override
        {
            co_return std::unexpected(NativeAnyError(Broken{}));
        }
        Task<std::optional<NativeSharedDocumentKey>> confirm(qint64) override
        {
            co_return std::unexpected(NativeAnyError(Broken{}));
        }
    };
    auto failing = arguments();
    failing.parts.keyring = [](const NativeSharedSession::KeyringWiring&) -> std::shared_ptr<NativeSharedKeyring> {
        return std::make_shared<BrokenKeyring>();
    };
    // Made and begun by hand, since a failed open() hands back an error and no session. Here the
    // session stays at hand and its closed state can be examined.
    auto session = NativeSharedSession::make(failing.parts);
    const auto begun = waitForTask(session->begin());
    ASSERT_FALSE(begun);
    EXPECT_NE(begun.error().as<Broken>(), nullptr);
    // These checks come right after begin() with no drain between: the event stream has ended, the
    // session is closed and the identity is let go by the time the error is handed over.
    EXPECT_TRUE(session->engine()->events().isFinished());
    EXPECT_TRUE(session->isClosed());
    EXPECT_FALSE(session->shared()->heldIdentity());
    EXPECT_EQ(session->identity(), nullptr);
}

TEST_F(SessionService, SubscribersHearEveryEngineEventInSubscriptionOrder)
{
    const auto session = begun();
    ASSERT_TRUE(session);
    // The test's own events, told apart from what the engine says while the session begins.
    const NativeSharedEngineEvent marked{NativeSharedEngineEvent::Collisions{{NativeRewriteCollision{77, {}}}}};
    // Matches a report of exactly one collision with the id 77, the one the marked event carries,
    // so other reports of the engine leave the order in heard alone.
    const auto ours = [](const NativeSharedEngineEvent& event) {
        const auto* collisions = std::get_if<NativeSharedEngineEvent::Collisions>(&event.value);
        return collisions && collisions->collisions.size() == 1 && collisions->collisions.first().elementId == 77;
    };
    QStringList heard;
    // Declared ahead of the first subscription, whose callback uses it, and filled by the second
    // one below. No marked event is sent before that.
    std::function<void()> unsubscribeSecond;
    // On the first marked event this listener removes the second one. std::exchange empties the
    // variable as it takes the function out, so the next event finds nothing to call.
    const auto first = session->subscribe([&](const NativeSharedEngineEvent& event) {
        if (!ours(event))
            return;
        heard.append(QStringLiteral("1"));
        // Removed while this event is delivered: the second still hears this one, and not the next.
        if (unsubscribeSecond)
            std::exchange(unsubscribeSecond, {})();
    });
    unsubscribeSecond = session->subscribe([&](const NativeSharedEngineEvent& event) {
        if (ours(event))
            heard.append(QStringLiteral("2"));
    });
    const auto third = session->subscribe([&](const NativeSharedEngineEvent& event) {
        if (ours(event))
            heard.append(QStringLiteral("3"));
    });

    session->engine()->events().send(marked);
    session->engine()->events().send(marked);
    (void)QTest::qWaitFor([&] { return heard.size() == 5; });
    ASSERT_EQ(heard.size(), 5);
    // The first event gives 1, 2, 3, as the removed listener still hears the event under way. The
    // second gives 1, 3, which makes five entries.
    EXPECT_EQ(heard, (QStringList{"1", "2", "3", "1", "3"}));

    // Called twice on purpose: the second call must do nothing and must not take away another
    // listener. One is left, so the next event adds a single entry and heard grows from 5 to 6.
    third();
    third();
    session->engine()->events().send(marked);
    (void)QTest::qWaitFor([&] { return heard.size() == 6; });
    ASSERT_EQ(heard.size(), 6);
    // The wait above ends at the sixth entry; the drain leaves room for a seventh that should not
    // come.
    drain();
    EXPECT_EQ(heard.size(), 6);
}

TEST_F(SessionService, ARemoteChangeSaysWhenAnotherIsAlreadyWaitingBehindIt)
{
    const auto session = begun();
    ASSERT_TRUE(session);
    QList<bool> heard; // for each remote change, whether another waited behind it
    const auto listening = session->subscribe([&](const NativeSharedEngineEvent& event) {
        if (const auto* remote = std::get_if<NativeSharedEngineEvent::Remote>(&event.value))
            heard.append(remote->anotherWaits);
    });
    // Sent before the main thread reads any: they pile up as rows do while the window is busy. Another kind of
    // event between them ends a run.
    for (int i = 0; i < 3; ++i)
        session->engine()->events().send({NativeSharedEngineEvent::Remote{}});
    session->engine()->events().send({NativeSharedEngineEvent::Storage{true}});
    session->engine()->events().send({NativeSharedEngineEvent::Remote{}});
    (void)QTest::qWaitFor([&] { return heard.size() == 4; });
    // The first two remote changes have another right behind them, so they say true. The third is
    // followed by the storage event and the fourth by nothing, so both say false.
    EXPECT_EQ(heard, (QList<bool>{true, true, false, false}));
    listening();
}

// A report is compared with the one just before it, not with everything shown so far. After 4 and
// 9, which are not counted, the list 4, 9, 12 adds 12 and counts 1. The list 12 alone adds
// nothing. Then 4 comes back and counts 1 again, because the previous report did not have it.
TEST_F(SessionService, NewlyShownCollisionsAreCountedAfterTheFirstReport)
{
    const auto session = begun();
    ASSERT_TRUE(session);
    const auto report = [&](const QList<qint64>& ids) {
        NativeSharedEngineEvent::Collisions collisions;
        for (const qint64 id : ids)
            collisions.collisions.append(NativeRewriteCollision{id, {}});
        session->engine()->events().send({collisions});
    };
    // Lists, not initializer lists: the arrays behind those would end with each pair's initialiser.
    const std::pair<QList<qint64>, std::optional<qint64>> cases[] = {
        {{4, 9}, std::nullopt},
        {{4, 9, 12}, 1},
        {{12}, std::nullopt},
        {{4}, 1},
    };
    for (const auto& [ids, counted] : cases) {
        // Emptied for each case, so an event found below belongs to this report.
        parts.analytics->events.clear();
        const QSet<qint64> expected(ids.begin(), ids.end());
        report(ids);
        // The shown set is empty until the first report, hence the test before it is read. Waiting
        // for the exact set shows that this report, and not the one before, has been taken.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return session->collisionsShown() && *session->collisionsShown() == expected; }));
        // An analytics event may follow the change of the set, and in the cases without a count
        // its absence has to mean something.
        drain();
        if (counted) {
            ASSERT_EQ(parts.analytics->events.size(), 1);
            EXPECT_EQ(parts.analytics->events[0].first, QStringLiteral("shared_collision_shown"));
            EXPECT_EQ(parts.analytics->events[0].second.value(QStringLiteral("count")),
                      NativeAnalyticsValue::count(*counted));
        } else {
            EXPECT_TRUE(parts.analytics->events.isEmpty());
        }
    }
}

TEST_F(SessionService, WithoutAnalyticsCollisionsChangeNothing)
{
    auto quiet = arguments();
    // Clears the copy in these arguments. The fixture's recorder stays, and the last check uses it
    // to show that nothing was sent there.
    quiet.parts.analytics = {};
    const auto opened = waitForTask(NativeSharedSession::open(std::move(quiet)));
    ASSERT_TRUE(opened);
    const auto session = opened->session;
    // Shows that the event was delivered, so the empty set found below is not just a matter of
    // looking too early.
    bool heard = false;
    const auto listening = session->subscribe([&](const NativeSharedEngineEvent&) { heard = true; });
    session->engine()->events().send({NativeSharedEngineEvent::Collisions{{NativeRewriteCollision{4, {}}}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard; }));
    drain();
    // Without analytics the session does not keep the set of shown collisions either.
    EXPECT_FALSE(session->collisionsShown());
    EXPECT_TRUE(parts.analytics->events.isEmpty());
}

TEST_F(SessionService, ARemovalStopsTheSessionAfterEveryListenerHeardIt)
{
    const auto session = begun();
    ASSERT_TRUE(session);
    // The outer optional says whether the listener ran at all; the inner one is what stopped()
    // answered at that moment.
    std::optional<std::optional<NativeSharedStop>> stopWhenHeard;
    const auto listening = session->subscribe([&](const NativeSharedEngineEvent& event) {
        if (std::holds_alternative<NativeSharedEngineEvent::Removed>(event.value))
            stopWhenHeard = session->stopped();
    });
    session->engine()->events().send({NativeSharedEngineEvent::Removed{}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->stopped().has_value(); }));

    ASSERT_TRUE(stopWhenHeard);
    // The inner optional is empty: while its listener was told of the removal, the session had not
    // stopped yet.
    EXPECT_FALSE(*stopWhenHeard);
    EXPECT_EQ(session->stopped(), NativeSharedStop::removed);
    EXPECT_EQ(session->state().relay, NativeRelayState::stopped(NativeRelayStop::notAMember));
    // A stopped session neither remembers nor sends the writer's presence.
    session->updatePresence(NativePresence{});
    // Stopped and closed are separate states; a removal brings the first and leaves the second to
    // a call of close().
    EXPECT_FALSE(session->isClosed());
}

TEST_F(SessionService, AnOpenWhileTheScriptIsClosingWaitsUntilItHasClosed)
{
    // Counts the runs of the function the registry opens sessions with, which is how the test sees
    // whether a second opening has begun.
    int opened = 0;
    auto registry =
        NativeSharedEngines::make([&](NativeSharedLibraryRow, QString) -> QCoro::Task<NativeSharedEngines::Result> {
            ++opened;
            auto opening = NativeSharedSession::open(arguments());
            auto result = co_await opening;
            if (!result)
                co_return std::unexpected(result.error());
            co_return NativeSharedSessionRef{result->session};
        });
    const auto first = waitForTask(registry->openSession(sharedRow(ScriptId), ada.userId));
    ASSERT_TRUE(first);
    const std::shared_ptr<NativeSharedSession> old = first->session;

    // An edit the close must send; the service holds its upload.
    service.addFault({.method = "POST", .path = "/api/shared-documents/doc-1/changes", .count = 2, .hold = true});
    QList<ScreenplayElement> before;
    for (const auto& visible : waitForTask(old->engine()->visibleElements()))
        before.append(visible.element);
    auto after = before;
    after[0].setText(after[0].text() + QStringLiteral(" Ada types."));
    ASSERT_TRUE(waitForTask(old->edit(
        {NativeSharedEdit::Elements{before, after, waitForTask(old->engine()->heads()), std::nullopt, false}})));

    // Not awaited yet: the close cannot end while its upload is held, and the test has to move the
    // clock first.
    auto closing = registry->close(old);
    // Makes sure the upload is at the service before time moves on, so the close is caught in the
    // middle of sending.
    service.waitForHeld(1);
    // The session counts as closed at once, although its last edit is still on the way.
    EXPECT_TRUE(old->isClosed());
    // The caller of close() waits 3 s at most; the close goes on in the background.
    parts.clock->advance(3);
    waitForTask(closing);
    const NativeSharedEngines::Key key{ada.userId, ScriptId};
    // The registry has two separate answers for a key. After the 3 s the old session is no longer
    // held, yet its key is still marked as closing, and that mark is what the next opening waits
    // for.
    EXPECT_FALSE(registry->holds(key));
    EXPECT_TRUE(registry->isClosing(key));

    auto reopening = registry->openSession(sharedRow(ScriptId), ada.userId);
    drain();
    // Still 1 after the drain: the new opening waits and has not called the function. Releasing
    // the upload lets the old session finish, and the count then goes to 2.
    EXPECT_EQ(opened, 1);
    service.release();
    const auto second = waitForTask(reopening);
    ASSERT_TRUE(second);
    EXPECT_EQ(opened, 2);
    EXPECT_NE(second->session, old);
    EXPECT_FALSE(registry->isClosing(key));
    EXPECT_TRUE(registry->holds(key));
    // The edit the close sent is in the script the new session opened.
    QString firstLine;
    for (const auto& visible : waitForTask(second->session->engine()->visibleElements())) {
        // The edit was made to the first line, so the loop stops there.
        firstLine = visible.element.text();
        break;
    }
    EXPECT_EQ(firstLine, QStringLiteral("It begins. Ada types."));
}

TEST_F(SessionService, TheKeyRingsHooksReachTheService)
{
    const auto session = begun();
    // The wiring is the set of hooks a session gives to its key ring's factory. The test calls
    // them directly, as a key ring would.
    ASSERT_TRUE(session && parts.wiring);
    const auto row = waitForTask(parts.wiring->fetchRow());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, ScriptId);
    EXPECT_EQ(row->wrappedKey, QStringLiteral("wrap-ada"));
    EXPECT_EQ(waitForTask(parts.wiring->sealerRole(ada.userId)), NativeSharedRole::root);
    // A person without a role on the script gives an empty answer.
    EXPECT_EQ(waitForTask(parts.wiring->sealerRole(QStringLiteral("nobody"))), std::nullopt);
    // The open engine answers for the membership record: the script's creator is its root.
    const auto membership = waitForTask(parts.wiring->membership());
    ASSERT_TRUE(membership);
    // Two layers: the assertion above says that the question was answered, this one that the
    // answer holds a record.
    ASSERT_TRUE(membership->has_value());
}

} // namespace

namespace {

TEST_F(SessionService, TheMemberKeyRingTakesItsFirstSummaryFromTheRowAndFetchesTheNext)
{
    // Declared first, so the folder is removed after the session and the store that use it are
    // gone.
    QTemporaryDir folder;
    auto store = std::make_shared<NativeSharedFileStore>(folder.path());
    NativeSharedSession::Parts made = parts.parts(sharedRow(ScriptId), ada.userId);
    // With no factory given, the session makes its own key ring; the cast below confirms that it
    // is a NativeMemberKeyring.
    made.keyring = {};
    made.store = store;
    // The key directory is made over the same store as the session's other data.
    made.directory = std::make_shared<NativeKeyDirectory>(store);
    const auto session = NativeSharedSession::make(made);
    const auto keyring = std::dynamic_pointer_cast<NativeMemberKeyring>(session->keyring());
    ASSERT_TRUE(keyring);
    EXPECT_EQ(keyring->documentId(), ScriptId);
    EXPECT_EQ(keyring->userId(), ada.userId);
    EXPECT_EQ(keyring->ownKeyId(), NativeSharedSession::base64url(identityOf(ada.userId).keyId()));
    // The id is base64url without padding, so it must not contain an equals sign.
    EXPECT_FALSE(keyring->ownKeyId().contains(QLatin1Char('=')));

    const auto rowReads = [&] {
        return std::ranges::count_if(service.requestLog(), [](const ReferenceService::LoggedRequest& request) {
            return request.method == "GET" && request.path == "/api/shared-documents/doc-1";
        });
    };
    // Ben's fetch in SetUp went to the same path and would otherwise be counted below.
    service.clearLog();
    waitForTask(keyring->refresh());
    // The first refresh uses the row the session was made from and sends nothing. The second has
    // no such row left to use, so it asks the service once.
    EXPECT_EQ(rowReads(), 0);
    waitForTask(keyring->refresh());
    EXPECT_EQ(rowReads(), 1);

    // Letting go of the identity reaches the key ring and the shared record.
    session->letGoOfIdentity();
    EXPECT_EQ(session->identity(), nullptr);
    EXPECT_FALSE(session->shared()->heldIdentity());
    // The key ring has its own reference to the identity, so it is checked apart from the session
    // and the shared record.
    EXPECT_FALSE(keyring->withState([](const NativeMemberKeyring::State& state) { return state.identity != nullptr; }));
}

// A refusal reaches analytics only with a reason the event's schema holds: a read-only member's waiting edit
// reports none, and every other refusal passes the schema's check.
TEST_F(SessionService, ARefusedSyncReportsOnlyReasonsTheSchemaHolds)
{
    using S = NativeSharedSyncStatus;
    using Testing = NativeSharedEngineTesting<SessionRefusalTag>;
    const auto session = begun();
    ASSERT_TRUE(session);
    struct Case {
        S status;
        // Empty when the status must not be reported as a refusal.
        std::optional<QString> reason;
    };
    const QList<Case> cases{{S::readOnlyPending, std::nullopt},
                            {S::tooLarge, QStringLiteral("too_large")},
                            {S::needsUpdate, QStringLiteral("needs_update")},
                            {S::inTrash, QStringLiteral("script_in_trash")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        // Lifts the hold of the case before, so that each case starts from saved and its own hold
        // is a real change of status.
        Testing::hold(*session->engine(), std::nullopt);
        // A send the hold kept back may wait for its retry on the session's clock: the clock moves on until
        // the session says saved.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (session->state().status == S::saved)
                    return true;
                // Each poll moves the manual clock on by 1 s, while the limit of 20'000 ms runs in
                // real time.
                parts.clock->advance(1);
                return false;
            },
            20'000))
            << int(session->state().status);
        // Emptied after the return to saved, so that whatever was reported on the way back is not
        // taken for this case's refusal.
        parts.analytics->events.clear();

        Testing::hold(*session->engine(), c.status);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->state().status == c.status; }, 20'000));

        QList<NativeAnalyticsProperties> refusals;
        // Goes through everything captured, not just the refusals, so another event the schema
        // does not allow fails the test too.
        for (const auto& [name, properties] : parts.analytics->events) {
            // The one common property the schema asks for, as the capture point adds it.
            NativeAnalyticsProperties sent = properties;
            sent.insert(QStringLiteral("surface"), NativeAnalyticsValue::member(QStringLiteral("macos_native")));
            EXPECT_TRUE(NativeAnalyticsSchema::allows(name, sent)) << name.toStdString();
            if (name == QStringLiteral("shared_sync_refused"))
                refusals.append(properties);
        }
        if (c.reason) {
            // Fatal, because refusals[0] is read next. Exactly one is expected: a single hold must
            // not be reported twice.
            ASSERT_EQ(refusals.size(), 1);
            EXPECT_EQ(refusals[0].value(QStringLiteral("refusal_reason")), NativeAnalyticsValue::member(*c.reason));
        } else {
            EXPECT_TRUE(refusals.isEmpty());
        }
    }
}

} // namespace
