// Opening shared scripts through the coordinator: one session and one window however many ask at once,
// failures handed to every caller, a private window followed instead of a second one, and windows stopped
// by a sign-out back when their account signs in again.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/coordinator/CloudSharedEngines.h"
#include "cloud/sharing/CloudSharingServices.h"
#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeCoordinatorSharing.h"
#include "cloud/sharing/SharingFakes.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/NativeSharedPolicyReading.h"
#include "service/NativeSharedSyncError.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

using namespace Qt::StringLiterals;

namespace {

// Answers opened() from model alone: set, it gives that model with the single head "head-1";
// unset, it gives a cancellation error rather than a success with nothing in it. The registry's
// made() fills model in before the session is handed out, so a test chooses the outcome through
// opensWith.
class OpeningEngine final : public CloudSharedEngine {
public:
    QCoro::Task<std::expected<std::optional<Opened>, NativeAnyError>> opened() override
    {
        if (!model)
            co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
        co_return Opened{*model, {"head-1"}};
    }
    QCoro::Task<void> flush() override { co_return; }
    QCoro::Task<Health> health() override { co_return Health{true, false, false, 0}; }

    std::optional<QuirewellDocumentModel> model;
};

// A session steered through its public fields: tests write stop and closed directly and read the
// counters afterwards. reopen() and resume() only count and leave stop as it was, so a woken
// session still reads as stopped here.
class OpeningSession final : public CloudSharedSession {
public:
    OpeningSession(QString documentId, QString userId, NativeSharedAccess access)
        : m_documentId(std::move(documentId))
        , m_userId(std::move(userId))
        , access(access)
    {}
    QString documentId() const override { return m_documentId; }
    QString userId() const override { return m_userId; }
    bool isClosed() const override { return closed; }
    std::optional<NativeSharedStop> stopped() const override { return stop; }
    void reopen() override { ++reopened; }
    void resume() override { ++resumed; }
    // Only the access varies; the role stays editor even when access is Read. A test that needs a
    // reader therefore sets the registry's access, not a role.
    State state() const override { return {access, NativeSharedRole::editor}; }
    std::shared_ptr<CloudSharedEngine> engine() const override { return sharedEngine; }

    QString m_documentId;
    QString m_userId;
    NativeSharedAccess access;
    // Made with the session and not shared with another one, so engine() has something to return
    // from the start and setting one session's model leaves the others alone.
    std::shared_ptr<OpeningEngine> sharedEngine = std::make_shared<OpeningEngine>();
    bool closed = false;
    std::optional<NativeSharedStop> stop;
    int reopened = 0;
    int resumed = 0;
};

// Holds the session, which makes the document's shared window the only link from a document to its
// session: sessionOf() goes through it.
class OpeningWindow final : public DocumentSharedWindow {
public:
    // The parameter hides the member of the same name, so the initializer moves the argument into
    // the member.
    explicit OpeningWindow(std::shared_ptr<OpeningSession> session)
        : session(std::move(session))
    {}
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return u"Shared"_s; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    std::shared_ptr<OpeningSession> session;
    NativeSharedPolicyReading reading;
};

// The application's registry as both the coordinator and its share operations see it.
class OpeningRegistry final : public CloudSharedEngines, public CloudSharedSessions {
public:
    QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>> open(const NativeSharedLibraryRow& row,
                                                                           const QString& userId) override
    {
        // Counted before the gate and before the failure check, so this is the number of opens
        // started, not of those that succeeded. One failure followed by one success reads 2.
        ++opens;
        const QString id = row.id;
        // While the gate is closed the open stays suspended here, which gives a test time to ask
        // for the same script again with the first open still under way.
        auto passing = gate.pass();
        co_await passing;
        // Each failing open uses up one failure: with failures at 1 the first open reports offline
        // and the next one gets a session.
        if (failures > 0) {
            --failures;
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
        }
        co_return CloudSharedSessionRef{made(id, userId)};
    }
    std::shared_ptr<CloudSharedSessionControl> session(const ScreenplayDocument& document) const override
    {
        // Both interfaces answer from the same lookup, so the coordinator and the share operations
        // cannot disagree about a document's session.
        return sessionOf(document);
    }
    bool bind(ScreenplayDocument& document, const std::shared_ptr<CloudSharedSessionControl>& session,
              const NativeSharedLibraryRow&, const std::optional<NativeSharedOpened>& opened) override
    {
        // Recorded even when empty: the size of bound tells how many windows were bound, and each
        // entry whether there was a model to start from.
        bound.append(opened);
        // The cast is unchecked and relies on the sessions passed in having come from made(),
        // which both open() overloads use. A session of another type reaching bind() would be
        // undefined behaviour.
        SharedScriptStorage::moveIn(document,
                                    std::make_shared<OpeningWindow>(std::static_pointer_cast<OpeningSession>(session)));
        return true;
    }

    // The share operations' side: the follow opens and binds through these.
    QCoro::Task<std::shared_ptr<CloudSharedSession>> open(NativeSharedLibraryRow row, QString userId) override
    {
        // Kept apart from opens, so a test can tell a followed private window from an ordinary
        // open. This route passes no gate and uses up no failures.
        ++followOpens;
        co_return made(row.id, userId);
    }
    void becomeShared(ScreenplayDocument& document, std::shared_ptr<CloudSharedSession> session,
                      const NativeSharedLibraryRow& row, std::optional<CloudSharedEngine::Opened> opened) override
    {
        // Ends in the same bind() as an ordinary open, so a followed window is recorded in bound
        // too.
        bind(document, session, row, opened);
    }
    std::shared_ptr<CloudSharedSession> sessionOf(const ScreenplayDocument& document) const override
    {
        // A document without a shared window gives a null pointer, which dynamic_cast passes
        // through, so private documents simply have no session.
        auto* window = dynamic_cast<OpeningWindow*>(document.sharedWindow());
        return window ? window->session : nullptr;
    }

    // Reads access and opensWith at this moment: set them before the open, since a later change
    // does not reach a session already made. The session is also kept in sessions, where tests can
    // compare it with what the coordinator returned.
    std::shared_ptr<OpeningSession> made(const QString& id, const QString& userId)
    {
        auto session = std::make_shared<OpeningSession>(id, userId, access);
        session->sharedEngine->model = opensWith;
        sessions.append(session);
        return session;
    }

    SharingGate gate;
    int opens = 0;
    int followOpens = 0;
    int failures = 0;
    NativeSharedAccess access = NativeSharedAccess::Edit;
    std::optional<QuirewellDocumentModel> opensWith;
    QList<std::optional<NativeSharedOpened>> bound;
    QList<std::shared_ptr<OpeningSession>> sessions;
};

// Fills in the id alone; the other columns keep their defaults, so these tests can depend on
// nothing else in a row.
NativeSharedLibraryRow row(const QString& id)
{
    NativeSharedLibraryRow made;
    made.id = id;
    return made;
}

class SharedOpeningTest : public CoordinatorFixture {
protected:
    // May be called again within one test: the coordinator is replaced, while the registry and its
    // counters carry on.
    NativeCloudSyncCoordinator& makeOpening(bool collaboration = true)
    {
        auto deps = dependencies();
        deps.sharedEngines = registry;
        // Reads sharedUser when the coordinator asks, not when it is built, as the share
        // operations' account below does, so both see the same user.
        deps.sharedAccount = [this] { return sharedUser; };
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);
        // Without this news the coordinator refuses shared opens with collaborationOff, which is
        // how the refusal test gets that case.
        if (collaboration)
            coordinator->collaborationHeard(NativeCollaborationStatus{true});
        CloudSharingServices services;
        services.environment.account = [this]() -> std::optional<NativeShareEnvironment::Account> {
            if (!sharedUser)
                return std::nullopt;
            return NativeShareEnvironment::Account{*sharedUser, u"writer@example.test"_s};
        };
        NativeCoordinatorSharing::install(*coordinator, std::move(services));
        return *coordinator;
    }

    // Keeps the order in which the documents are listed; tests use first() and last() to tell an
    // earlier window from a later one.
    QList<ScreenplayDocument*> sharedDocuments() const
    {
        QList<ScreenplayDocument*> shared;
        for (ScreenplayDocument* document : documents->documents())
            if (document->sharedWindow())
                shared.append(document);
        return shared;
    }

    std::shared_ptr<OpeningRegistry> registry = std::make_shared<OpeningRegistry>();
    std::optional<QString> sharedUser = u"user-1"_s;
};

TEST_F(SharedOpeningTest, TwoOpensAtOnceMakeOneSessionAndOneWindowBroughtForwardTwice)
{
    makeOpening();
    registry->opensWith = script(u"s-1"_s, u"Shared rain."_s);
    // Closed before either call, otherwise the first open could finish before the second one asks
    // and the two would never overlap.
    registry->gate.close();
    std::optional<std::expected<void, NativeAnyError>> first, second;
    // The captures live in the lambda object, so it must outlast the coroutines started from it; a
    // named local does. The temporary row lives until the awaited open ends, because it belongs to
    // the co_await expression.
    auto opening = [&](std::optional<std::expected<void, NativeAnyError>>& result) -> QCoro::Task<void> {
        result = co_await coordinator->openShared(row(u"s-1"_s));
    };
    // QCoro tasks start running when called, so both requests are already waiting once these two
    // lines are done, with no turn of the event loop needed.
    auto a = opening(first);
    auto b = opening(second);
    // Two callers but one open under way: the second has joined the first.
    EXPECT_EQ(coordinator->sharedOpensInFlight(), 1);
    registry->gate.open();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));

    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_EQ(registry->opens, 1);
    ASSERT_EQ(sharedDocuments().size(), 1);
    // Bringing forward happens once for each caller, even though they share the window. The third
    // request further down makes it 3.
    EXPECT_EQ(presenter.broughtForward, 2);
    EXPECT_EQ(coordinator->sharedOpensInFlight(), 0);
    // Counts opens that were started, not callers: two joined callers make 1, and asking for a
    // window already open adds nothing.
    EXPECT_EQ(coordinator->sharedOpenCount(), 1);
    ASSERT_EQ(registry->bound.size(), 1);
    ASSERT_TRUE(registry->bound.first());
    EXPECT_EQ(registry->bound.first()->model.elements.last().text(), u"Shared rain."_s);
    EXPECT_EQ(registry->bound.first()->heads, QByteArrayList{"head-1"});
    // One event for the one open, however many callers waited on it.
    EXPECT_EQ(analytics.events.size(), 1);
    EXPECT_EQ(analytics.events.first().first, u"shared_script_opened"_s);

    // Open now: brought forward, nothing opened again.
    EXPECT_TRUE(run(coordinator->openShared(row(u"s-1"_s))));
    EXPECT_EQ(registry->opens, 1);
    EXPECT_EQ(presenter.broughtForward, 3);
    EXPECT_EQ(coordinator->sharedOpenCount(), 1);
}

TEST_F(SharedOpeningTest, AFailedOpenFailsEveryWaiterAndTheNextOpenStartsAfresh)
{
    makeOpening();
    // A single failure shows that the second caller really joined: had it started an open of its
    // own, that one would have succeeded.
    registry->failures = 1;
    registry->gate.close();
    std::optional<std::expected<void, NativeAnyError>> first, second;
    auto opening = [&](std::optional<std::expected<void, NativeAnyError>>& result) -> QCoro::Task<void> {
        result = co_await coordinator->openShared(row(u"s-1"_s));
    };
    auto a = opening(first);
    auto b = opening(second);
    registry->gate.open();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));

    for (const auto* result : {&*first, &*second}) {
        ASSERT_FALSE(*result);
        ASSERT_TRUE(result->error().as<NativeSharedSyncError>());
        EXPECT_EQ(result->error().as<NativeSharedSyncError>()->kind(), NativeSharedSyncError::Kind::offline);
    }
    EXPECT_TRUE(sharedDocuments().isEmpty());
    // The failed open must leave the list of those under way, or the next request would join
    // something that has already ended.
    EXPECT_EQ(coordinator->sharedOpensInFlight(), 0);
    EXPECT_EQ(presenter.broughtForward, 0);

    // The engine's model could not be read: the window opens all the same, with nothing to start from.
    EXPECT_TRUE(run(coordinator->openShared(row(u"s-1"_s))));
    // One failed open and one fresh one. The failure was not remembered as the script's answer.
    EXPECT_EQ(registry->opens, 2);
    EXPECT_EQ(coordinator->sharedOpenCount(), 2);
    EXPECT_EQ(sharedDocuments().size(), 1);
    ASSERT_EQ(registry->bound.size(), 1);
    // opensWith was never set, so the engine answered with its cancellation error, and the window
    // was bound with an empty entry instead of being refused.
    EXPECT_FALSE(registry->bound.first());
}

TEST_F(SharedOpeningTest, CollaborationOffOrNoSharedAccountRefusesBeforeAnythingOpens)
{
    struct Case {
        const char* name;
        bool collaboration;
        std::optional<QString> user;
        NativeSharedSyncError::Kind error;
    };
    // The second case has both reasons to refuse and expects collaborationOff, which fixes the
    // order: collaboration is looked at before the account.
    const Case cases[] = {
        {"collaboration off", false, u"user-1"_s, NativeSharedSyncError::Kind::collaborationOff},
        {"collaboration off and signed out", false, std::nullopt, NativeSharedSyncError::Kind::collaborationOff},
        {"signed out", true, std::nullopt, NativeSharedSyncError::Kind::signedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sharedUser = c.user;
        makeOpening(c.collaboration);
        // An error of another type becomes an empty optional, so the comparison fails with a
        // readable message instead of dereferencing null.
        const auto refusal = [](const NativeAnyError& error) {
            const auto* shared = error.as<NativeSharedSyncError>();
            return shared ? std::optional(shared->kind()) : std::nullopt;
        };
        const auto opened = run(coordinator->openShared(row(u"s-1"_s)));
        ASSERT_FALSE(opened);
        EXPECT_EQ(refusal(opened.error()), c.error);
        const auto session = run(coordinator->openSharedSession(row(u"s-1"_s)));
        ASSERT_FALSE(session);
        EXPECT_EQ(refusal(session.error()), c.error);
        // The registry outlives each pass's coordinator, so a zero here covers the earlier cases
        // as well.
        EXPECT_EQ(registry->opens, 0);
        EXPECT_EQ(coordinator->sharedOpenCount(), 0);
    }
}

TEST_F(SharedOpeningTest, TheSessionOfTheOpenedWindowIsHandedBack)
{
    makeOpening();
    const auto session = run(coordinator->openSharedSession(row(u"s-1"_s)));
    ASSERT_TRUE(session);
    ASSERT_EQ(registry->sessions.size(), 1);
    // Compares pointers: the caller must get the very session that was bound to the window, not
    // another one for the same script and user.
    EXPECT_EQ(session->session, registry->sessions.first());
}

TEST_F(SharedOpeningTest, APrivateWindowOfTheScriptIsFollowedInsteadOfOpeningASecond)
{
    makeOpening();
    ScreenplayDocument* privateCopy = openCloudScript(script(u"s-1"_s));

    ASSERT_TRUE(run(coordinator->openShared(row(u"s-1"_s))));

    // The ordinary open is not used at all; the single session comes through the share operations'
    // side.
    EXPECT_EQ(registry->opens, 0);
    EXPECT_EQ(registry->followOpens, 1);
    EXPECT_EQ(documents->documents().size(), 1);
    EXPECT_EQ(sharedDocuments(), QList<ScreenplayDocument*>{privateCopy}) << "the private window became the shared one";
    // Following a private window does not count as a shared open.
    EXPECT_EQ(coordinator->sharedOpenCount(), 0);
    EXPECT_GE(presenter.broughtForward, 1);
}

TEST_F(SharedOpeningTest, ChangesLeftUnsentBecomeTheNewWindowsNotice)
{
    makeOpening();
    // Has to come before openShared, because the session copies the access when it is made.
    registry->access = NativeSharedAccess::Read;
    // Saves the private script left waiting when it became shared; a reader cannot take them in.
    saveRecord(u"s-1"_s, std::nullopt);
    const auto queued = run(coordinator->sync(u"s-1"_s)->engine()->enqueue(script(u"s-1"_s)));
    ASSERT_TRUE(queued && *queued);

    ASSERT_TRUE(run(coordinator->openShared(row(u"s-1"_s))));

    ASSERT_EQ(sharedDocuments().size(), 1);
    // Compared with the function that supplies the notice, so a change of wording does not break
    // the test.
    EXPECT_EQ(sharedDocuments().first()->notices().storageNotice(), NativeCloudSharing::keptUntilEditable());

    // Nothing waits for another script: its window keeps the notice it had (none).
    ASSERT_TRUE(run(coordinator->openShared(row(u"s-2"_s))));
    ASSERT_EQ(sharedDocuments().size(), 2);
    EXPECT_EQ(sharedDocuments().last()->notices().storageNotice(), std::nullopt);
}

TEST_F(SharedOpeningTest, SigningInAgainWakesOnlyThatAccountsStoppedWindows)
{
    makeOpening();
    struct Case {
        const char* id;
        QString user;
        std::optional<NativeSharedStop> stop;
        bool closed;
        int reopened;
        int resumed;
    };
    // Of the stops listed, signedOut leads to reopen() and sessionEnded to resume(). A session
    // that was removed, turned off, is running, is closing or belongs to another user gets neither
    // call.
    const Case cases[] = {
        {"signed-out", u"user-1"_s, NativeSharedStop::signedOut, false, 1, 0},
        {"ended", u"user-1"_s, NativeSharedStop::sessionEnded, false, 0, 1},
        {"removed", u"user-1"_s, NativeSharedStop::removed, false, 0, 0},
        {"off", u"user-1"_s, NativeSharedStop::collaborationOff, false, 0, 0},
        {"running", u"user-1"_s, std::nullopt, false, 0, 0},
        {"closing", u"user-1"_s, NativeSharedStop::signedOut, true, 0, 0},
        {"other user", u"user-2"_s, NativeSharedStop::signedOut, false, 0, 0},
    };
    QList<std::shared_ptr<OpeningSession>> sessions;
    for (const Case& c : cases) {
        ScreenplayDocument* document = documents->makeDocument();
        auto session = registry->made(QString::fromLatin1(c.id), c.user);
        session->stop = c.stop;
        session->closed = c.closed;
        // Moved in directly, without bind(), so the coordinator can reach the session only through
        // the document's window.
        SharedScriptStorage::moveIn(*document, std::make_shared<OpeningWindow>(session));
        sessions.append(session);
    }

    coordinator->sharedAccountSignedIn(u"user-1"_s);

    // Sessions were appended in the order of the cases, so one index fits both. Checking both
    // counters also catches a session woken in the wrong way.
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(sessions[i]->reopened, cases[i].reopened);
        EXPECT_EQ(sessions[i]->resumed, cases[i].resumed);
    }
}

} // namespace
