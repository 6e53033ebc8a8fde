// The account controller against the reference service, with both clocks moved by hand: browser sign-in,
// the launch restore, refreshes on activation and sign-out.
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/NativeCloudAccessAPI.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// These are whole lines as m_hooks.captured() returns them, so comparing a list of them checks the
// order and the count of the events too: a second auth_started would fail {started, completed}.
const QString started = u"capture auth_started method=browser_device"_s;
const QString completed = u"capture auth_completed method=browser_device"_s;
const QString canceled = u"capture auth_failed failure=canceled method=browser_device"_s;

class AccessControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        // Both clocks start at the same instant and advance() moves them by the same amount, so
        // code lifetimes at the service and waits in the controller stay comparable.
        m_service.setClock(m_clock.now());
        m_api = std::make_shared<NativeCloudAccessAPI>(
            NativeCloudAPIClient(m_service.baseUrl(), NativeCloudAPIClient::sharedSession(), {&m_log}));
        m_credentials = std::make_shared<InMemoryCredentials>();
        m_identity = std::make_shared<NativeAccountIdentityStore>(m_folder.filePath(u"account.json"_s), m_api,
                                                                  [this] { return m_clock.now(); });
    }

    // Waits in the event loop until the restore reports itself done. The outcome of the token read
    // may still follow, which is why the restore table also waits for sessionToken().
    std::unique_ptr<NativeAccessController> makeController(bool restores = true)
    {
        NativeAccessController::Services services{m_api,
                                                  m_credentials,
                                                  m_identity,
                                                  &m_clock,
                                                  [this](const QUrl& url) {
                                                      m_opened.append(url);
                                                      return true;
                                                  },
                                                  m_hooks.hooks(),
                                                  &m_queue};
        auto controller = std::make_unique<NativeAccessController>(std::move(services), restores);
        if (restores) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return controller->hasCompletedInitialRestore(); }));
        }
        return controller;
    }

    // Moves the service's clock and the controller's together.
    void advance(double seconds)
    {
        // The service goes first, so that a poll set off by the controller's clock meets a service
        // already at the new time.
        m_service.advanceClock(seconds);
        m_clock.advance(seconds);
    }

    // The user code once the controller shows it.
    QString waitForCode(NativeAccessController& access)
    {
        // EXPECT rather than ASSERT, as gtest's ASSERT macros need a function that returns
        // nothing. After a time-out an empty string goes back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return access.state().userCode.has_value(); }));
        return access.state().userCode.value_or(QString());
    }

    // Signs in through the browser as a writer would: start, approve on the page, one poll later done.
    void signIn(NativeAccessController& access, const QString& email = u"ada@example.org"_s)
    {
        // The order matters: the code exists once the service has answered connect(), the approval
        // must be in before the first poll, and the 5 s make that poll due. A failed ASSERT leaves
        // this helper, not the calling test.
        access.connect();
        ASSERT_EQ(m_service.approve(waitForCode(access), u"Ada Writer"_s, email), 200);
        advance(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return access.state().kind == NativeAccessState::Kind::account; }));
    }

    int requests(const QByteArray& method, const QByteArray& path)
    {
        int count = 0;
        for (const auto& request : m_service.requestLog())
            count += request.method == method && request.path == path;
        return count;
    }

    bool isAccepted(const QString& token)
    {
        return m_service.send("GET", "/api/account/me", {}, {{"Authorization", "Bearer " + token.toUtf8()}}).status
            == 200;
    }

    // Members go in reverse order of declaration: the identity store before the clock its callback
    // reads and the folder it writes to, and the API client before the log it was given.
    ReferenceService m_service;
    ManualClock m_clock;
    QTemporaryDir m_folder;
    NativeSupportLog m_log{nullptr};
    SerialExecutor m_queue{u"test credentials"_s};
    std::shared_ptr<NativeCloudAccessAPI> m_api;
    std::shared_ptr<InMemoryCredentials> m_credentials;
    std::shared_ptr<NativeAccountIdentityStore> m_identity;
    RecordedAccessHooks m_hooks;
    QList<QUrl> m_opened;
};

TEST_F(AccessControllerTest, SignInOpensTheVerificationPageAndAdoptsTheApprovedAccount)
{
    auto access = makeController();

    signIn(*access);

    EXPECT_EQ(access->state(), NativeAccessState::account(u"Ada Writer"_s, u"ada@example.org"_s, false));
    EXPECT_EQ(access->signedInAccount()->email, u"ada@example.org"_s);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(QUrlQuery(m_opened[0]).queryItemValue(u"user_code"_s).isEmpty(), false);
    ASSERT_TRUE(m_credentials->token().has_value());
    EXPECT_TRUE(isAccepted(*m_credentials->token()));
    EXPECT_EQ(m_hooks.captured(), (QStringList{started, completed}));
    EXPECT_TRUE(m_hooks.calls.contains(u"identify "_s + access->signedInAccount()->userId));
}

// The desktop's opener answers late: only its word on the page the sign-in waits on counts, and the
// attempt waits on either way.
TEST_F(AccessControllerTest, ABrowserThatCouldNotOpenThePageLaterIsShownOnlyForThePageWaitedOn)
{
    auto access = makeController();
    access->connect();
    const QString code = waitForCode(*access);
    ASSERT_EQ(m_opened.size(), 1);
    ASSERT_TRUE(access->state().browserOpened);

    // The address differs from the waited page in at least its user code, as an answer for an
    // earlier attempt's page would.
    access->browserCouldNotOpen(QUrl(u"http://127.0.0.1/device?user_code=OTHER"_s));
    EXPECT_TRUE(access->state().browserOpened) << "another page's answer";
    access->browserCouldNotOpen(m_opened[0]);

    EXPECT_EQ(access->state(), NativeAccessState::connecting(code, m_opened[0].toString(), false));
    access->openBrowserAgain();
    EXPECT_TRUE(access->state().browserOpened) << "asked again, the browser is taken at its word until it answers";
    access->cancelSignIn();
    access->browserCouldNotOpen(m_opened[0]);
    EXPECT_EQ(access->state(), NativeAccessState::signedOut()) << "after the attempt, nothing changes";
}

TEST_F(AccessControllerTest, ASecondConnectCancelsTheFirstAndOnlyTheSecondStoresItsToken)
{
    auto access = makeController();
    access->connect();
    const QString first = waitForCode(*access);
    // The first attempt's poll is under way, its answer held back, when the second starts.
    m_service.addFault({.method = "POST", .path = "/api/auth/device/token", .hold = true});
    advance(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("POST", "/api/auth/device/token") == 1; }));
    ASSERT_EQ(m_service.waitForHeld(1).size(), 1);

    access->connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().userCode && *access->state().userCode != first; }));
    const QString second = *access->state().userCode;
    // A snapshot of the second attempt's waiting state, compared after the first has ended; a
    // write by the first attempt's cleanup would show as a difference.
    const NativeAccessState waiting = access->state();
    ASSERT_EQ(waiting.kind, NativeAccessState::Kind::connecting);
    ASSERT_EQ(m_service.release(), 1);
    // The canceled event marks the end of the first attempt. Comparing the state before it would
    // prove nothing, as the late answer might not have been handled yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hooks.captured().contains(canceled); }));
    EXPECT_EQ(access->state(), waiting); // the first's end left it alone
    ASSERT_EQ(m_service.approve(second, u"Ada Writer"_s, u"ada@example.org"_s), 200);
    advance(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::account; }));

    EXPECT_EQ(requests("POST", "/api/auth/device/token"), 2);
    // The second start comes before the first's canceled, since the first attempt ends when its
    // held answer arrives and not at the second connect().
    EXPECT_EQ(m_hooks.captured(), (QStringList{started, started, canceled, completed}));
    EXPECT_EQ(m_opened.size(), 2);
}

TEST_F(AccessControllerTest, ASignOutBeforeTheTokenIsStoredDropsIt)
{
    auto access = makeController();
    access->connect();
    ASSERT_EQ(m_service.approve(waitForCode(*access), u"Ada Writer"_s, u"ada@example.org"_s), 200);
    // The token's answer is held back until after the sign-out.
    m_service.addFault({.method = "POST", .path = "/api/auth/device/token", .hold = true});
    advance(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("POST", "/api/auth/device/token") == 1; }));
    ASSERT_EQ(m_service.waitForHeld(1).size(), 1);

    // The sign-out falls while the poll is out, so the controller has to notice it when the answer
    // comes rather than before sending.
    access->signOut();
    ASSERT_EQ(m_service.release(), 1);
    // The attempt ends once the held-back answer has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hooks.captured().size() == 2; }));

    EXPECT_EQ(access->state(), NativeAccessState::signedOut());
    EXPECT_FALSE(m_credentials->token().has_value());
    EXPECT_EQ(m_hooks.captured(), (QStringList{started, canceled}));
    // No identity was asked for, so the late token was dropped before any use.
    EXPECT_EQ(requests("GET", "/api/account/me"), 0);
}

TEST_F(AccessControllerTest, TwoSlowDownsStretchTheWaitAndADenialEndsTheAttempt)
{
    // From a 3 s interval, each slow_down adds 5 s: the third poll comes 13 s after the second.
    m_service.setDeviceTiming(600, 3);
    auto access = makeController();
    m_service.addFault({.method = "POST",
                        .path = "/api/auth/device/token",
                        .count = 2,
                        .status = 400,
                        .body = R"({"error":"slow_down"})"});
    access->connect();
    const QString code = waitForCode(*access);
    // A poll is answered once the controller has scheduled the next one, not merely once the service has
    // logged it: moving the clock any earlier would schedule the next poll from the later time.
    const int scheduled = m_clock.pendingCount();
    const auto answered = [&](int polls) {
        return requests("POST", "/api/auth/device/token") == polls && m_clock.pendingCount() == scheduled;
    };
    advance(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered(1); }));
    advance(8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered(2); }));
    ASSERT_EQ(m_service.deny(code), 200);

    // The wait is now 3 + 5 + 5 = 13 s. At 12 s the events are run so that a poll sent too early
    // would show, then the last second makes it due.
    advance(12);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests("POST", "/api/auth/device/token"), 2);
    advance(1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::failed; }));
    EXPECT_EQ(requests("POST", "/api/auth/device/token"), 3);
    EXPECT_EQ(access->state(), NativeAccessState::failed(u"Sign-in was canceled in the browser."_s));
    // A denial on the page is captured as unknown; canceled is what the attempts ended from the
    // app itself are captured as.
    EXPECT_EQ(m_hooks.captured().last(), u"capture auth_failed failure=unknown method=browser_device"_s);
}

TEST_F(AccessControllerTest, ACodeThatRunsOutBeforeApprovalEndsAfterOnePoll)
{
    // The code lives 2 s and the first poll comes at 3 s, so that poll is the first chance to
    // learn of the expiry and it ends the attempt.
    m_service.setDeviceTiming(2, 3);
    auto access = makeController();
    access->connect();
    waitForCode(*access);

    advance(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::failed; }));

    EXPECT_EQ(access->state(), NativeAccessState::failed(u"The sign-in request expired. Try again."_s));
    EXPECT_EQ(requests("POST", "/api/auth/device/token"), 1);
}

TEST_F(AccessControllerTest, TheLaunchRestoreShowsWhatTheLastSessionLeft)
{
    struct Case {
        const char* name;
        bool kept;
        enum {
            none,
            valid,
            revoked,
            unreadable
        } token;
        bool offline;
        NativeAccessState::Kind state;
        std::optional<NativeAccessNotice> notice;
        int identityRequests; // -1: not counted
    };
    using K = NativeAccessState::Kind;
    // A kept identity is shown without a request, with a notice when the token is missing or
    // unreadable. Without one, a token has to be turned into an account by one request; a revoked
    // token or an unreachable service leads to signed out, and an unreadable keyring to a failure
    // instead of a notice.
    const Case cases[] = {
        {"first launch", false, Case::none, false, K::signedOut, std::nullopt, 0},
        {"kept and a token", true, Case::valid, false, K::account, std::nullopt, 0},
        {"kept without a token", true, Case::none, false, K::account, NativeAccessNotice::signInAgain(), 0},
        {"kept with an unreadable token", true, Case::unreadable, false, K::account,
         NativeAccessNotice::couldNotConnect(u"Could not read Quirewell's saved sign-in from the system keyring."_s),
         0},
        {"a token only", false, Case::valid, false, K::account, std::nullopt, 1},
        {"a revoked token only", false, Case::revoked, false, K::signedOut, std::nullopt, 1},
        {"a token only, offline", false, Case::valid, true, K::signedOut, std::nullopt, -1},
        {"an unreadable keyring", false, Case::unreadable, false, K::failed, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue.flush(); // the last case's kept identity is on disk before it is removed
        const ReferenceService::Account account = m_service.signIn(u"ada@example.org"_s, u"Ada Writer"_s);
        // New credentials and a new store for each case, so that no token, refused read or kept
        // identity carries over; the old file goes before the store is made.
        m_credentials = std::make_shared<InMemoryCredentials>();
        QFile::remove(m_folder.filePath(u"account.json"_s));
        m_identity = std::make_shared<NativeAccountIdentityStore>(m_folder.filePath(u"account.json"_s), m_api,
                                                                  [this] { return m_clock.now(); });
        if (c.kept)
            m_identity->keep({account.userId, u"ada@example.org"_s, u"Ada Writer"_s});
        if (c.token != Case::none)
            m_credentials->setToken(account.token);
        if (c.token == Case::revoked)
            m_service.sendJson("POST", "/api/auth/sign-out", {}, account.token);
        if (c.token == Case::unreadable)
            m_credentials->refuseReads();
        // Two closed connections leave room for one repeated try. What is left of the fault is
        // cleared at the end of the case.
        if (c.offline)
            m_service.addFault({.path = "/api/account/me", .count = 2, .closeSocket = true});
        m_service.clearLog();

        auto access = makeController();

        // The restore's own token read came first on the credential queue: its outcome is in by now.
        waitForTask(access->sessionToken());
        EXPECT_EQ(access->state().kind, c.state);
        EXPECT_EQ(access->notice(), c.notice);
        if (c.identityRequests >= 0) {
            EXPECT_EQ(requests("GET", "/api/account/me"), c.identityRequests);
        }
        if (c.state == K::failed) {
            EXPECT_EQ(access->state().message, u"Could not read Quirewell's saved sign-in from the system keyring."_s);
        }
        // A token the service refuses is removed from the store too, so the next launch does not
        // try it again.
        if (c.token == Case::revoked) {
            EXPECT_FALSE(m_credentials->token().has_value());
        }
        m_service.clearFaults();
    }
}

TEST_F(AccessControllerTest, AKeptIdentityDayOldIsCheckedWithTheServiceAtLaunch)
{
    // The service knows a newer name than the kept identity, so the name in the state tells which
    // of the two it came from.
    const ReferenceService::Account account = m_service.signIn(u"ada@example.org"_s, u"Ada Renamed"_s);
    m_identity->keep({account.userId, u"ada@example.org"_s, u"Ada Writer"_s});
    m_credentials->setToken(account.token);
    advance(24 * 60 * 60);
    m_service.clearLog();

    auto access = makeController();

    // The kept identity is shown first, so the wait is for the new name; the check may still be
    // out when the restore reports itself done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().name == u"Ada Renamed"_s; }));
    EXPECT_FALSE(access->state().needsRefresh);
    EXPECT_EQ(requests("GET", "/api/account/me"), 1);
}

TEST_F(AccessControllerTest, ActivationsRefreshAtMostOncePerMinuteAndOnlyWithAToken)
{
    auto access = makeController();
    // Without a token the activation leaves no time behind, so it can't use up the minute for the
    // first activation after sign-in.
    waitForTask(access->applicationBecameActive());
    EXPECT_FALSE(access->lastActivationRefresh().has_value());
    signIn(*access);
    m_service.clearLog();

    // At 0 s, 30 s and 61 s after the first activation.
    const QDateTime first = m_clock.now();
    for (const double at : {0.0, 30.0, 61.0}) {
        // Advances by the difference to the target: from 0 to 30 s by 30, then from 30 to 61 s by
        // 31. msecsTo() gives milliseconds, hence the division.
        m_clock.advance(at - first.msecsTo(m_clock.now()) / 1000.0);
        waitForTask(access->applicationBecameActive());
    }

    // The activations at 0 and 61 s ask the service; the one at 30 s falls inside the minute. It
    // does not move the recorded time either, or 61 s would be just 31 s after it.
    EXPECT_EQ(requests("GET", "/api/account/me"), 2);
    EXPECT_EQ(*access->lastActivationRefresh(), first.addSecs(61));
}

TEST_F(AccessControllerTest, TwoSignOutsRunTheHookOnceAndRevokeTheToken)
{
    auto access = makeController();
    signIn(*access);
    const QString token = *m_credentials->token();
    int hookCalls = 0;
    QPromise<void> sharedScriptsDone;
    sharedScriptsDone.start();
    access->setBeforeSignOut([&](const QString& userId) {
        ++hookCalls;
        EXPECT_EQ(userId, access->signedInAccount()->userId);
        return sharedScriptsDone.future();
    });

    access->signOut();
    access->signOut();
    QCoreApplication::processEvents();

    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(access->state().kind, NativeAccessState::Kind::account); // the hook's work runs first
    EXPECT_EQ(m_credentials->token(), token);

    sharedScriptsDone.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("POST", "/api/auth/sign-out") == 1; }));

    EXPECT_EQ(access->state(), NativeAccessState::signedOut());
    EXPECT_FALSE(access->signedInAccount().has_value());
    EXPECT_FALSE(m_credentials->token().has_value());
    EXPECT_FALSE(QFile::exists(m_folder.filePath(u"account.json"_s)));
    EXPECT_FALSE(isAccepted(token));
    EXPECT_EQ(access->signOutGeneration(), 2);
    // Compares the last three calls alone, since the sign-in has left its own calls before them.
    EXPECT_EQ(m_hooks.calls.mid(m_hooks.calls.size() - 3), (QStringList{u"reset"_s, u"listen"_s, u"safety"_s}));
}

TEST_F(AccessControllerTest, ARevokedTokenAsksToSignInAgainAndIsRemoved)
{
    auto access = makeController();
    signIn(*access);
    m_service.sendJson("POST", "/api/auth/sign-out", {}, *m_credentials->token());

    waitForTask(access->refresh(false));

    EXPECT_EQ(access->notice(), NativeAccessNotice::signInAgain());
    EXPECT_EQ(access->state().kind, NativeAccessState::Kind::account);
    EXPECT_FALSE(m_credentials->token().has_value());
}

TEST_F(AccessControllerTest, ARefreshThatCannotReachTheServiceSaysSoOnlyWhenAsked)
{
    auto access = makeController();
    signIn(*access);
    m_service.addFault({.path = "/api/account/me", .count = 4, .closeSocket = true});

    // With true a failure to connect stays quiet, as for a refresh nobody asked for; with false it
    // sets the notice.
    waitForTask(access->refresh(true));
    EXPECT_FALSE(access->notice().has_value());

    waitForTask(access->refresh(false));
    ASSERT_TRUE(access->notice().has_value());
    EXPECT_EQ(access->notice()->kind, NativeAccessNotice::Kind::couldNotConnect);
    EXPECT_EQ(access->state().kind, NativeAccessState::Kind::account);
    // An unreachable service says nothing about the token, so it stays, unlike after a refusal.
    EXPECT_TRUE(m_credentials->token().has_value());
}

} // namespace
