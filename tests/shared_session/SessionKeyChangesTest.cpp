#include "SharedScriptFixture.h"

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapMembership.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "shared_session/SessionLookups.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"
#include "shared_session/SessionWrapRun.h"
#include "support/TaskWait.h"

namespace {

class SessionKeyChanges : public SharedScript {
protected:
    int pendingWrapReads() { return requests("GET", "/api/shared-documents/pending-wraps"); }
    int memberReads() { return requests("GET", "/api/shared-documents/doc-1/members"); }

    // A user's second key, replacing the first: a key change the directory lists.
    void changeKeyOf(const QString& userId)
    {
        ASSERT_TRUE(waitForTask(directory->see(userId, listedKey(userId, '\x31'), NativeKeySource::list, ScriptId)));
        ASSERT_TRUE(waitForTask(directory->see(userId, listedKey(userId, '\x32', 2), NativeKeySource::list, ScriptId)));
    }
};

TEST_F(SessionKeyChanges, AKeyWrapRunReadsTheKeyChangesAgain)
{
    const auto session = begun(row());
    ASSERT_TRUE(session->scheduler());
    EXPECT_TRUE(session->state().keyChanges.isEmpty());

    changeKeyOf(ben.userId);
    session->scheduler()->trigger();
    ASSERT_TRUE(eventually([&] { return session->state().keyChanges.size() == 1; }));
    EXPECT_EQ(session->state().keyChanges[0].userId, ben.userId);
}

TEST_F(SessionKeyChanges, HeldWrapsArePublishedOnceAndNotWhileStopped)
{
    const auto session = begun(row());
    // The first reconciliation and the first key-wrap run publish states of their own; they end first.
    ASSERT_TRUE(eventually([&] { return !session->reconciling(); }));
    waitForTask(session->engine()->flush());
    quiet(*session);
    // What the key-change notice reads of the session.
    const std::shared_ptr<NativeKeyNoticeSession> notice = session;
    EXPECT_EQ(notice->directory(), directory);
    EXPECT_FALSE(notice->signedOutForGood());
    int published = 0;
    QObject context;
    session->whenStateChanges(&context, [&] { ++published; });

    NativeWrapRun run;
    run.held = {NativeHeldWrap{ScriptId, ben.userId, NativeWrapHold::olderKey}};
    session->wrapsRan(run);
    EXPECT_EQ(session->state().held, run.held);
    EXPECT_EQ(published, 1);
    session->wrapsRan(run);
    nextTurn(); // what the second outcome started has run
    EXPECT_EQ(published, 1);

    session->stop(NativeSharedStop::removed);
    session->wrapsRan(NativeWrapRun{});
    EXPECT_EQ(session->state().held, run.held);
}

TEST_F(SessionKeyChanges, TheWrapRunsMembershipSourceReadsOnlyThisScriptsOpenDocument)
{
    const auto readable = begun(row());
    const auto other =
        waitForTask(NativeSharedSession::wrapMembership(readable->shared(), ScriptId, QStringLiteral("doc-2")));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind, NativeWrapMembership::Kind::unreadable);
    // The opened script's own record, as the engine reads it (the first reconciliation may have changed it).
    ASSERT_TRUE(eventually([&] { return !readable->reconciling(); }));
    const auto own = waitForTask(NativeSharedSession::wrapMembership(readable->shared(), ScriptId, ScriptId));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->kind, NativeWrapMembership::Kind::record);
    const auto held = waitForTask(readable->engine()->membership());
    ASSERT_TRUE(held);
    EXPECT_EQ(own->membership, *held);

    // The member key ring cannot open the made-up wrap: the engine is not readable, so nothing is told.
    NativeSharedSession::Parts made = partsFor(row(), ada);
    made.keyring = {};
    const auto unreadable = begin(kept(NativeSharedSession::make(made)));
    const auto none = waitForTask(NativeSharedSession::wrapMembership(unreadable->shared(), ScriptId, ScriptId));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, NativeWrapMembership::Kind::unreadable);
}

TEST_F(SessionKeyChanges, AWrapRunAsksTheServiceOnlyWhileTheIdentityIsHeld)
{
    NativeSharedSession::Parts made = partsFor(row(), ada);
    made.keyring = {};
    const auto session = begin(kept(NativeSharedSession::make(made)));
    SessionWrapRun body{ada.userId,
                        ScriptId,
                        directory,
                        std::dynamic_pointer_cast<NativeMemberKeyring>(session->keyring()),
                        session->shared(),
                        parts.store,
                        api,
                        made.token,
                        {}};
    ASSERT_TRUE(body.keyring && session->scheduler());
    // The session's own runs end first.
    session->scheduler()->stop();
    waitForTask(session->scheduler()->idle());
    service.clearLog();
    waitForTask(body.run());
    EXPECT_EQ(pendingWrapReads(), 1);

    session->letGoOfIdentity();
    EXPECT_EQ(waitForTask(body.run()), NativeWrapRun{});
    EXPECT_EQ(pendingWrapReads(), 1);
}

TEST_F(SessionKeyChanges, VerifyingAKeyMarksItOnlyWhenItIsNotOlderAndValid)
{
    const auto session = begun(row());
    const QString first = QStringLiteral("user-first"), changed = QStringLiteral("user-changed"),
                  older = QStringLiteral("user-older"), trusted = QStringLiteral("user-trusted");
    changeKeyOf(changed);
    changeKeyOf(older);
    ASSERT_TRUE(waitForTask(directory->see(trusted, listedKey(trusted, '\x31'), NativeKeySource::list, ScriptId)));
    NativeListedKey invalid = listedKey(QStringLiteral("user-invalid"), '\x31');
    invalid.keyId = QStringLiteral("not-its-id");

    struct Case {
        QString userId;
        NativeListedKey shown;
        bool verified;
    };
    const Case cases[] = {
        {first, listedKey(first, '\x31'), true},          {changed, listedKey(changed, '\x32', 2), true},
        {trusted, listedKey(trusted, '\x31'), true},      {older, listedKey(older, '\x31'), false},
        {QStringLiteral("user-invalid"), invalid, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(waitForTask(session->verifyKey(c.userId, c.shown)), c.verified) << qPrintable(c.userId);
        const auto standing = waitForTask(directory->lookup(c.userId, c.shown));
        ASSERT_TRUE(standing);
        EXPECT_EQ(*standing == NativeKeyStanding::verified, c.verified) << qPrintable(c.userId);
    }
    // The first sighting was recorded from the list, for this script.
    EXPECT_EQ(waitForTask(directory->see(first, listedKey(first, '\x31'), NativeKeySource::list, ScriptId)),
              NativeKeyStanding::verified);
    // The verified change is no longer listed; the older user's change still is.
    QStringList listed;
    for (const NativeKeyChange& change : session->state().keyChanges)
        listed.append(change.userId);
    EXPECT_EQ(listed, QStringList{older});
}

TEST_F(SessionKeyChanges, VerifyingWhileWaitingForTheKeyRefreshesItAndPulls)
{
    parts.keyring->setEmpty(true);
    const auto session = begun(row());
    ASSERT_EQ(session->state().status, NativeSharedSyncStatus::waitingForKey);
    int refreshed = 0;
    session->keyHooks().refreshKeyThenPull = [&] { ++refreshed; };

    const QString userId = QStringLiteral("user-first");
    EXPECT_TRUE(waitForTask(session->verifyKey(userId, listedKey(userId, '\x31'))));
    EXPECT_EQ(refreshed, 1);
}

TEST_F(SessionKeyChanges, AMissingKeyRefreshesTheMemberListOnceUntilARefreshFails)
{
    parts.keyring->setEmpty(true);
    const auto session = begun(row());
    // Counted in storage the hooks share: a refresh that ends after the test still finds it.
    const auto pulled = std::make_shared<int>(0), reconciled = std::make_shared<int>(0);
    const int& pulls = *pulled;
    const int& reconciles = *reconciled;
    session->keyHooks().pull = [pulled] { ++*pulled; };
    session->keyHooks().scheduleReconcile = [reconciled] { ++*reconciled; };
    const auto lookups = session->lookups();
    // What the session began with reads the member list too: it ends before the log is cleared.
    quiet(*session);
    service.clearLog();

    const std::shared_ptr<SessionMemberList> list = session->memberList();
    const int fetches = list->count();
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1/members", .count = 1, .status = 503});
    EXPECT_EQ(waitForTask(lookups->trustedKey(QStringLiteral("user-ghost"), QStringLiteral("kid"))), std::nullopt);
    EXPECT_EQ(waitForTask(lookups->trustedKey(QStringLiteral("user-ghost"), QStringLiteral("kid"))), std::nullopt);
    EXPECT_EQ(list->count(), fetches + 1);
    ASSERT_TRUE(eventually([&] { return memberReads() == 1; }));

    // The failed refresh is forgotten once its answer is taken: the first miss after that refreshes, and
    // the session pulls and reconciles. Misses before it start nothing, and the failure itself started no
    // fetch and no pull. Each is looked at right before every miss, with no turn of the event loop between
    // (reading the service's log turns it, so that comes first; a fetch counts as it starts; the key
    // directory answers from memory at once), so nothing the failure started can hide behind the miss.
    int mostStarted = 0, mostReads = 0, mostPulls = 0;
    ASSERT_TRUE(eventually([&] {
        mostReads = std::max(mostReads, memberReads());
        mostStarted = std::max(mostStarted, list->count() - fetches);
        mostPulls = std::max(mostPulls, pulls);
        waitForTask(lookups->trustedKey(QStringLiteral("user-ghost"), QStringLiteral("kid")));
        return list->count() > fetches + 1;
    }));
    EXPECT_EQ(mostStarted, 1);
    EXPECT_EQ(mostReads, 1);
    EXPECT_EQ(mostPulls, 0);
    EXPECT_EQ(list->count(), fetches + 2);
    ASSERT_TRUE(eventually([&] { return pulls == 1; }));
    EXPECT_EQ(memberReads(), 2);
    EXPECT_EQ(reconciles, 1);

    // A refresh that succeeded is never made again for its pair; a sealer without a role is a pair too.
    waitForTask(lookups->trustedKey(QStringLiteral("user-ghost"), QStringLiteral("kid")));
    nextTurn();
    EXPECT_EQ(list->count(), fetches + 2);
    EXPECT_EQ(memberReads(), 2);
    ASSERT_TRUE(parts.wiring);
    EXPECT_EQ(waitForTask(parts.wiring->sealerRole(QStringLiteral("user-ghost"))), std::nullopt);
    ASSERT_TRUE(eventually([&] { return memberReads() == 3; }));
}

} // namespace
