/*
 * Tests what a session does with a script's members: inviting, cancelling, removing, handing over
 * the root and answering access requests. A change can show in several places, and the fixture
 * lets a test look at each one: the service's list, the membership record inside the script, the
 * invites still waiting to be recorded, the published state and the count of wrap triggers.
 * Reconciliation passes bring the record up to date in the background, so a test settles the
 * session before it reads what they left. Holding requests at the service lets some tests fix the
 * order of answers.
 */
#include "SessionTestSupport.h"

#include "shared/engine/EngineLogSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "service/NativeCloudAPIClient.h"
#include "shared/store/NativeKnownKeyStore.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_session/SessionHooks.h"
#include "shared_session/SessionShared.h"
#include "shared_session/SessionMemberList.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

// Reaches the session's private record operations and stands in for the wrap scheduler's trigger.
struct SessionMembershipProbe {
    // Replaces the session's own trigger, which from here on only counts. The closure refers to
    // the counter, so the counter must outlive the session.
    static void countTriggers(NativeSharedSession& session, int& triggers)
    {
        session.m_triggerWraps = [&triggers] { ++triggers; };
    }
    static bool canRecord(NativeSharedSession& session) { return waitForTask(session.canRecord()); }
    static bool record(NativeSharedSession& session, NativeMembershipEdit edit)
    {
        return waitForTask(session.record(std::move(edit)));
    }
};

namespace {

using Probe = SessionMembershipProbe;

// Ada shared a script at the reference service; Ben has an account but is not invited yet. Ada's sessions
// are made from real parts over the real service client, on a manual clock.
class SessionMembership : public ::testing::Test {
protected:
    // The script must exist at the service before a session opens on it, so Ada shares it first,
    // with the starting snapshot sealed in her name. The parts then get the service's address and
    // her token, so the sessions' requests really go there.
    void SetUp() override
    {
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(share, ada.token)));
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
        parts.invites = invites;
        // An invite still waiting for Ada could be recorded by the first pass and upset the
        // counts, so each test starts with none.
        invites->forget(ada.userId);
    }

    // The access goes only into the row handed to the session; the service's own row lets Ada
    // edit. A test can thus open with Read, where nothing can be recorded, and gain Edit later
    // through fetchRow(). The result is null when opening failed, so callers check it first.
    std::shared_ptr<NativeSharedSession> open(NativeSharedAccess access = NativeSharedAccess::Edit)
    {
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = parts.parts(sharedRow(ScriptId, access), ada.userId);
        arguments.identity = [userId =
                                  ada.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        auto opened = waitForTask(NativeSharedSession::open(std::move(arguments)));
        // A non-fatal check, because GoogleTest's fatal ones can only be used in functions that
        // return void.
        EXPECT_TRUE(opened) << "the session did not open";
        if (!opened)
            return nullptr;
        // Put in before settling, so that passes still under way after opening already meet the
        // counter.
        Probe::countTriggers(*opened->session, triggers);
        settle(*opened->session);
        return opened->session;
    }

    static void settle(NativeSharedSession& session) { ASSERT_TRUE(settles(session)); }
    // Reads the membership record through the engine. A record that cannot be read comes back as
    // an empty one.
    static NativeSharedMembership record(NativeSharedSession& session)
    {
        return waitForTask(session.engine()->membership()).value_or(NativeSharedMembership{});
    }
    // Goes around the session: the service lists the invite, but this call puts nothing in the
    // script's record or among the waiting invites.
    void inviteAtTheService(const QString& email)
    {
        const auto invited = service.sendJson(
            "POST", "/api/shared-documents/doc-1/members",
            {{QStringLiteral("emails"), QJsonArray{email}}, {QStringLiteral("role"), QStringLiteral("editor")}},
            ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
    }
    // Reading the row is also how an invited account joins: after his invite, Ben becomes a member
    // by this call. The status tells whether he was let in.
    int fetchRow(const ReferenceService::Account& who)
    {
        return service.sendJson("GET", "/api/shared-documents/doc-1", {}, who.token).status;
    }
    QList<NativeSharedMember> listed()
    {
        return waitForTask(api->members(ScriptId, ada.token)).value_or(QList<NativeSharedMember>());
    }
    int logged(const QString& name)
    {
        int count = 0;
        for (const auto& entry : parts.log->entries())
            count += entry.errorName == name ? 1 : 0;
        return count;
    }

    StartingScript start;
    // Members are made in the order they are declared. The client needs the service's address and
    // the accounts need the service itself, so it has to stand above them.
    ReferenceService service{{{}, true}};
    std::shared_ptr<const NativeCloudAPIClient> api =
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    // The sessions' list, handed to them with the parts below.
    std::shared_ptr<NativeUnrecordedInvites> invites = keptInvites();
    int triggers = 0;
    SessionParts parts;
};

TEST_F(SessionMembership, AnInviteIsRecordedUnderItsNormalisedAddressAndWrapsAreTriggered)
{
    const auto session = open();
    ASSERT_TRUE(session);
    // Nothing that is an address: nothing recorded, kept or counted, and still a reconciliation.
    const qint64 passes = session->reconcilePasses();
    ASSERT_TRUE(waitForTask(
        session->invite({QString(), QStringLiteral("  "), QStringLiteral("nope")}, NativeInviteRole::editor)));
    settle(*session);
    EXPECT_GT(session->reconcilePasses(), passes);
    EXPECT_TRUE(record(*session).invites.isEmpty());
    EXPECT_TRUE(parts.analytics->events.isEmpty());

    // An older invite to the same address, waiting with the owner role. The new one must win: the
    // record ends with Editor and nothing is left waiting.
    invites->keep(ada.userId, ScriptId, {QStringLiteral("ben@example.com")}, NativeInviteRole::owner);
    ASSERT_TRUE(
        waitForTask(session->invite({QStringLiteral("  Ben@Example.COM "), QString()}, NativeInviteRole::editor)));
    settle(*session);

    EXPECT_EQ(record(*session).invites,
              (QMap<QString, NativeSharedMembership::Entry>{
                  {QStringLiteral("ben@example.com"), {NativeMembershipRole::Editor, ada.userId, std::nullopt}}}));
    EXPECT_TRUE(invites->list(ada.userId, ScriptId).isEmpty());
    EXPECT_EQ(triggers, 1);
    ASSERT_EQ(parts.analytics->events.size(), 1);
    EXPECT_EQ(parts.analytics->events[0].first, QStringLiteral("share_invited"));
    EXPECT_EQ(parts.analytics->events[0].second.value(QStringLiteral("count")), NativeAnalyticsValue::count(1));
    // The service's answer became the published list: Ada and Ben's pending invite.
    ASSERT_EQ(session->state().members.size(), 2);
    ASSERT_TRUE(session->state().members[1].invited());
    // The service lists the address as typed, without the outer spaces, while the record above
    // uses the lower-case form, so the two cannot be compared as they stand.
    EXPECT_EQ(session->state().members[1].invited()->email, QStringLiteral("Ben@Example.COM"));
}

namespace session_membership_race {

// Runs the invite beside the test body, which goes on while the request is held. The outcome stays
// empty until the invite ends, then says whether it succeeded. Session and address are taken by
// value and live in the coroutine; the outcome is a reference and must outlive it.
QCoro::Task<void> inviting(std::shared_ptr<NativeSharedSession> session, QString email, std::optional<bool>& done)
{
    auto calling = session->invite({std::move(email)}, NativeInviteRole::editor);
    done = (co_await calling).has_value();
}

// Only pending invites count, and the address must match exactly, capitals included.
bool lists(const QList<NativeSharedMember>& members, const QString& email)
{
    for (const NativeSharedMember& member : members)
        if (const NativePendingInvite* invite = member.invited(); invite && invite->email == email)
            return true;
    return false;
}

} // namespace session_membership_race

// Another fetch of the members (a reconciliation's, a key lookup's) may go out while an invite is on its way and
// carry the list from before it: the invite ends with a list that holds the people it invited.
TEST_F(SessionMembership, AFetchAnsweredBeforeAnInviteTookEffectDoesNotHideTheInvited)
{
    using session_membership_race::inviting;
    using session_membership_race::lists;
    const auto session = open();
    ASSERT_TRUE(session);
    const QByteArray membersPath = "/api/shared-documents/doc-1/members";
    // Two lists are checked below: this one, held by the session's member list, and the one
    // published in the state. A late answer could spoil either.
    const auto kept = [&] { return session->memberList()->current().value_or(QList<NativeSharedMember>()); };

    for (const bool answeredLater : {false, true}) {
        SCOPED_TRACE(answeredLater ? "the fetch answers after the invite" : "the fetch answers before the invite");
        // Each round invites someone new. With the same address, the list saved in the second
        // round would already hold it, and an old answer could not be told from a new one.
        const QString email = answeredLater ? QStringLiteral("dee@example.com") : QStringLiteral("cy@example.com");
        const QByteArray listed = service.sendJson("GET", membersPath, {}, ada.token).body;
        service.addFault({.method = "POST", .path = membersPath, .hold = true});
        std::optional<bool> invited;
        auto invite = inviting(session, email, invited);
        // The invite has to be at the service before the fetch goes out; the test depends on that
        // order.
        ASSERT_EQ(service.waitForHeld(1).size(), 1);

        if (!answeredLater) {
            // Sent after the invite, answered before the service took it in.
            ASSERT_TRUE(waitForTask(session->memberList()->refresh()));
            ASSERT_EQ(service.release(), 1);
        } else {
            // Sent after the invite, answered with the list from before once the invite's answer was kept.
            service.addFault({.method = "GET", .path = membersPath, .body = listed, .hold = true});
            auto fetch = session->memberList()->refresh();
            // Both requests are now held, the invite first, so release(1) answers the invite and
            // leaves the fetch waiting.
            ASSERT_EQ(service.waitForHeld(2).size(), 2);
            ASSERT_EQ(service.release(1), 1);
            // The invite may itself wait for the fetch that is still held, so waiting for its end
            // alone could last until the timeout. The new address in the kept list is enough to
            // show that the invite's answer has arrived.
            ASSERT_TRUE(QTest::qWaitFor([&] { return invited || lists(kept(), email); }, 30000));
            ASSERT_EQ(service.release(), 1);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return invited.has_value(); }, 30000));
        EXPECT_TRUE(*invited);
        EXPECT_TRUE(lists(session->state().members, email)) << "the published list lacks the invited";
        EXPECT_TRUE(lists(kept(), email));
        // Looks once more after the passes have ended: a later fetch must not take the invited
        // person out either.
        settle(*session);
        EXPECT_TRUE(lists(session->state().members, email));
    }
}

TEST_F(SessionMembership, InvitesThatCannotBeRecordedWaitForTheNextReconciliation)
{
    const auto session = open(NativeSharedAccess::Read);
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitForTask(session->invite({QStringLiteral("Ben@example.com")}, NativeInviteRole::owner)));
    settle(*session);
    EXPECT_TRUE(record(*session).invites.isEmpty());
    // The waiting entry has the lower-case address and the role it was sent with, which is what
    // the later pass needs to record it.
    EXPECT_EQ(invites->list(ada.userId, ScriptId),
              (QList<NativeUnrecordedInvite>{{QStringLiteral("ben@example.com"), NativeInviteRole::owner}}));
    EXPECT_EQ(triggers, 0);

    // The row now lets Ada edit: the next reconciliation records the invite with the role it was sent with.
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    session->scheduleReconcile();
    settle(*session);
    EXPECT_EQ(record(*session).invites.value(QStringLiteral("ben@example.com")),
              (NativeSharedMembership::Entry{NativeMembershipRole::Owner, ada.userId, std::nullopt}));
    EXPECT_TRUE(invites->list(ada.userId, ScriptId).isEmpty());
    // The trigger comes with the recording, not with the invite: the count was 0 until this pass.
    EXPECT_EQ(triggers, 1);
}

TEST_F(SessionMembership, RecordingNeedsAWritableEngineAndAChangeItCanSeal)
{
    struct Case {
        const char* name;
        NativeSharedAccess access;
        std::function<void(NativeSharedSession&)> then;
        bool records;
    };
    // Access, a stop and a close are tried one at a time, so each must be enough by itself to
    // prevent recording.
    const QList<Case> cases{
        {"an editor's open session", NativeSharedAccess::Edit, [](NativeSharedSession&) {}, true},
        {"read only", NativeSharedAccess::Read, [](NativeSharedSession&) {}, false},
        {"stopped", NativeSharedAccess::Edit,
         [](NativeSharedSession& s) { s.stop(NativeSharedStop::collaborationOff); }, false},
        {"closed", NativeSharedAccess::Edit, [](NativeSharedSession& s) { waitForTask(s.close()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = open(c.access);
        ASSERT_TRUE(session);
        c.then(*session);
        EXPECT_EQ(Probe::canRecord(*session), c.records);
    }

    // An edit the engine refuses because its change could not be sealed is not recorded, and nothing of it stays.
    const auto session = open();
    ASSERT_TRUE(session);
    NativeMembershipRestore huge;
    // The character takes three bytes in UTF-8, so the id alone comes to 4'190'000 * 3 =
    // 12'570'000 bytes, too much for one change.
    huge.userId = QString(4'190'000, QChar(0x20AC));
    huge.member = NativeSharedMembership::Entry{NativeMembershipRole::Owner, ada.userId, std::nullopt};
    const AutomergeHeads before = waitForTask(session->engine()->heads());
    EXPECT_FALSE(Probe::record(*session, {NativeMembershipEdit::Restore{huge}}));
    // Heads name the document's latest changes, so equal heads before and after mean the refused
    // edit left no change behind.
    EXPECT_EQ(waitForTask(session->engine()->heads()), before);
    // A small edit still goes through after the refusal, even one that forgets an address the
    // record does not hold.
    EXPECT_TRUE(Probe::record(*session, {NativeMembershipEdit::ForgetInvite{QStringLiteral("x@example.com")}}));
}

TEST_F(SessionMembership, TenRequestsDuringAPassMakeExactlyOneMorePass)
{
    inviteAtTheService(QStringLiteral("ben@example.com"));
    const auto session = open();
    ASSERT_TRUE(session);
    // An unrecorded invite the service lists: the pass goes on to fetch the member list, held here.
    invites->keep(ada.userId, ScriptId, {QStringLiteral("ben@example.com")}, NativeInviteRole::editor);
    // Only one fetch is held; the pass that follows must get on without a release of its own.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1/members", .count = 1, .hold = true});
    const qint64 passes = session->reconcilePasses();
    session->scheduleReconcile();
    service.waitForHeld(1);
    for (int i = 0; i < 10; ++i)
        session->scheduleReconcile();
    EXPECT_TRUE(session->reconciling());
    service.release();
    settle(*session);
    // One pass is the held one and one serves the ten requests together, so the count rises by 2
    // and not by 11. The second is needed because something asked for during a pass may come too
    // late for that pass to see.
    EXPECT_EQ(session->reconcilePasses(), passes + 2);
    EXPECT_TRUE(record(*session).invites.contains(QStringLiteral("ben@example.com")));
}

TEST_F(SessionMembership, AnInviteSomeoneElseClaimedHereIsLoggedOnceAndNotRecorded)
{
    // Opened with Read so that the invite stays waiting; with Edit it could be recorded before the
    // claim below is made.
    const auto session = open(NativeSharedAccess::Read);
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitForTask(session->invite({QStringLiteral("ben@example.com")}, NativeInviteRole::editor)));
    settle(*session);
    ASSERT_EQ(fetchRow(ben), 200); // Ben joins
    // Claims the address in the local store for a different user id before the pass runs. The pass
    // then finds it taken, although Ben is the one who joined.
    ASSERT_TRUE(waitForTask(
        parts.store->claimInviteSeal(ScriptId, QStringLiteral("ben@example.com"), QStringLiteral("intruder"))));
    ASSERT_TRUE(waitForTask(session->fetchRow()));

    session->scheduleReconcile();
    settle(*session);
    EXPECT_EQ(logged(QStringLiteral("shared_session.invite_claimed_twice")), 1);
    EXPECT_FALSE(record(*session).members.contains(ben.userId));
    EXPECT_EQ(triggers, 0);
}

TEST_F(SessionMembership, RemovingAMemberEndsItsAccessAndAsksTheOwnersForARotation)
{
    // remove() takes a user id, so Ben has to have joined and not merely be invited.
    inviteAtTheService(QStringLiteral("ben@example.com"));
    ASSERT_EQ(fetchRow(ben), 200);
    const auto session = open();
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->rowAsksRotation());

    ASSERT_TRUE(waitForTask(session->remove(ben.userId)));
    const auto refused = service.sendJson("GET", "/api/shared-documents/doc-1", {}, ben.token);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json().value(QStringLiteral("code")).toString(), QStringLiteral("not_a_member"));
    EXPECT_TRUE(waitForTask(api->sharedRow(ScriptId, ada.token))->rotationRequired);
    // The service's row already asks for a rotation; the session answers from the row it last took
    // in, so that row is fetched before the question.
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_TRUE(session->rowAsksRotation());
    ASSERT_EQ(session->state().members.size(), 1);

    // A refusal is thrown and changes nothing here.
    const NativeSharedMembership before = record(*session);
    EXPECT_FALSE(waitForTask(session->changeRole(QStringLiteral("nobody"), NativeInviteRole::owner)));
    EXPECT_EQ(record(*session), before);
}

TEST_F(SessionMembership, CancellingAnInviteAndHandingOverTheRoot)
{
    inviteAtTheService(QStringLiteral("ben@example.com"));
    ASSERT_EQ(fetchRow(ben), 200);
    const auto session = open();
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitForTask(session->invite({QStringLiteral("cy@example.com")}, NativeInviteRole::editor)));
    settle(*session);
    ASSERT_TRUE(record(*session).invites.contains(QStringLiteral("cy@example.com")));
    // The same address waits under another account too. Left there, it could later be recorded
    // although the invite was withdrawn.
    invites->keep(u"someone-else"_qs, ScriptId, {QStringLiteral("cy@example.com")}, NativeInviteRole::owner);

    // Spelled with a capital here but in lower case when invited; the record and the waiting
    // invites must still match it.
    ASSERT_TRUE(waitForTask(session->cancelInvite(QStringLiteral("Cy@example.com"))));
    settle(*session);
    EXPECT_FALSE(record(*session).invites.contains(QStringLiteral("cy@example.com")));
    EXPECT_TRUE(invites->list(u"someone-else"_qs, ScriptId).isEmpty()) << "dropped for every account";
    EXPECT_EQ(session->state().members.size(), 2);

    // No separate refresh is needed after handing over: Ada is then owner in the state, and Ben is
    // root in the published list.
    ASSERT_TRUE(waitForTask(session->transferRoot(ben.userId)));
    EXPECT_EQ(session->state().role, NativeSharedRole::owner) << "the row was fetched again";
    for (const NativeSharedMember& member : session->state().members)
        if (const NativeJoinedMember* joined = member.joined(); joined && joined->userId == ben.userId)
            EXPECT_EQ(joined->role, NativeSharedRole::root);
}

TEST_F(SessionMembership, ApprovingARequestNeedsAnAddressAndDecliningLeavesTheScript)
{
    const auto session = open();
    ASSERT_TRUE(session);
    const auto made =
        service.sendJson("POST", "/__control/access-requests",
                         {{QStringLiteral("documentId"), ScriptId}, {QStringLiteral("requesterId"), ben.userId}});
    ASSERT_EQ(made.status, 200);
    auto requests = waitForTask(session->accessRequests());
    ASSERT_TRUE(requests);
    ASSERT_EQ(requests->size(), 1);
    NativeAccessRequest request = requests->first();

    NativeAccessRequest noAddress = request;
    noAddress.email = QStringLiteral("not an address");
    // An approval with no usable address is refused with invalidRequest before anything is sent,
    // so the request is still pending afterwards.
    const auto refused = waitForTask(session->answer(noAddress, true));
    ASSERT_FALSE(refused);
    ASSERT_NE(refused.error().as<NativeSharedSyncError>(), nullptr);
    EXPECT_EQ(refused.error().as<NativeSharedSyncError>()->kind(), NativeSharedSyncError::Kind::invalidRequest);
    EXPECT_EQ(waitForTask(session->accessRequests())->size(), 1) << "the service never heard of it";

    const AutomergeHeads before = waitForTask(session->engine()->heads());
    // Declining takes the request away at the service and makes no change in the script, hence the
    // equal heads.
    ASSERT_TRUE(waitForTask(session->answer(request, false)));
    EXPECT_EQ(waitForTask(session->engine()->heads()), before);
    EXPECT_TRUE(waitForTask(session->accessRequests())->isEmpty());
}

// Known keys in memory; a failing one refuses every write.
struct KnownKeysInMemory final : NativeKnownKeyStore {
    QList<NativeKnownKey> keys;
    bool failing = false;
    QCoro::Task<std::expected<QList<NativeKnownKey>, NativeSharedStoreError>>
    list(std::optional<QString> userId) override
    {
        QList<NativeKnownKey> found;
        for (const NativeKnownKey& key : std::as_const(keys))
            if (!userId || key.userId == *userId)
                found.append(key);
        co_return found;
    }
    // Works like a transaction: the edit gets a copy, and the copy replaces the keys only if the
    // edit succeeded. With failing set, the edit is not even called.
    QCoro::Task<std::expected<void, NativeAnyError>> update(Edit edit) override
    {
        struct Refused {};
        if (failing)
            co_return std::unexpected(NativeAnyError(Refused{}));
        QList<NativeKnownKey> edited = keys;
        if (auto done = edit(edited); !done)
            co_return done;
        keys = edited;
        co_return {};
    }
};

TEST_F(SessionMembership, TheMemberListReportsOthersKeysAndKeepsNoListItCouldNotReport)
{
    const NativeIdentityKeyPair bens = identityOf(ben.userId, '\x42');
    ASSERT_EQ(service.enrollEncryption(ben.token), 201);
    ASSERT_EQ(service
                  .sendJson("POST", "/api/encryption/identity-key",
                            {{QStringLiteral("publicKey"), NativeSharedSession::base64url(bens.publicKey())},
                             {QStringLiteral("keyId"), NativeSharedSession::base64url(bens.keyId())},
                             {QStringLiteral("sealedPrivateKey"), QStringLiteral("sealed")}},
                            ben.token)
                  .status,
              200);
    inviteAtTheService(QStringLiteral("ben@example.com"));
    ASSERT_EQ(fetchRow(ben), 200);
    auto known = std::make_shared<KnownKeysInMemory>();
    // Built without a session, so the test can give it a key directory over a store that fails on
    // demand. Ada's user id tells the list which key is the reader's own and not to be reported.
    const auto list = std::make_shared<SessionMemberList>(
        ScriptId, ada.userId, api,
        [token = ada.token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; },
        std::make_shared<NativeKeyDirectory>(known));

    const auto first = waitForTask(list->refresh());
    ASSERT_TRUE(first);
    ASSERT_EQ(known->keys.size(), 1) << "Ben's listed key, never the writer's own";
    EXPECT_EQ(known->keys.first().userId, ben.userId);

    // A list whose keys cannot be reported is not kept.
    inviteAtTheService(QStringLiteral("cy@example.com"));
    // Cy is on the service's list by now, so a kept answer would differ from the first one. An
    // unchanged list means the whole answer was dropped, not just its keys.
    known->failing = true;
    EXPECT_FALSE(waitForTask(list->refresh()));
    EXPECT_EQ(list->current(), *first);

    // A list another call answered with is kept at once.
    const QList<NativeSharedMember> answered = listed();
    ASSERT_EQ(answered.size(), 3);
    // The store still refuses writes at this point, and take() keeps the list all the same.
    list->take(answered);
    EXPECT_EQ(list->current(), answered);
}

TEST_F(SessionMembership, TheKeyRingReadsTheRecordFromTheEngineElseFromTheStoredSnapshot)
{
    const auto session = open();
    ASSERT_TRUE(session && parts.wiring);
    // The open engine serves.
    const auto fromEngine = waitForTask(parts.wiring->membership());
    ASSERT_TRUE(fromEngine && fromEngine->has_value());
    EXPECT_EQ(**fromEngine, record(*session));

    // No engine: the stored snapshot, under a key the ring holds open.
    auto shared = std::make_shared<SessionShared>(NativeSharedAccess::Edit);
    shared->setKeyring(parts.keyring);
    const auto read = [&] {
        return waitForTask(SessionHooks::scriptMembership(shared, parts.store, ScriptId, ada.userId));
    };
    const auto ofTheStore = [&] { return waitForTask(parts.store->load(ScriptId)).value_or(std::nullopt); };
    // The open session uses the same store; without the purge, the first read could find a record
    // it had saved.
    waitForTask(parts.store->purge(ScriptId));
    const auto nothingStored = read();
    ASSERT_TRUE(nothingStored);
    EXPECT_FALSE(nothingStored->has_value()) << "no local record: cannot tell";

    NativeSharedLocalRecord stored;
    stored.documentId = ScriptId;
    // The ring holds the key of generation 1. The later steps each spoil one thing in this good
    // record, so a changed answer can be put down to that one thing.
    stored.generation = 1;
    stored.snapshotCt = sealSnapshot(start.saved, ada.userId);
    parts.store->put(stored);
    ASSERT_TRUE(ofTheStore());
    const auto fromStore = read();
    ASSERT_TRUE(fromStore && fromStore->has_value());
    EXPECT_TRUE(fromStore->value().has_value()) << "the starting script's record";

    // The snapshot is still the good one and only its key is not held. A key may yet arrive, so
    // this must not be reported as no record.
    stored.generation = 7;
    parts.store->put(stored);
    const auto keyNotHeld = read();
    ASSERT_TRUE(keyNotHeld);
    EXPECT_FALSE(keyNotHeld->has_value()) << "a key not held yet: cannot tell";

    // Back to the generation whose key is held, so that this time only the snapshot is at fault
    // and the answer is a definite one.
    stored.generation = 1;
    stored.snapshotCt = QStringLiteral("bm90IHNlYWxlZA");
    parts.store->put(stored);
    const auto unreadable = read();
    ASSERT_TRUE(unreadable && unreadable->has_value());
    EXPECT_FALSE(unreadable->value().has_value()) << "a snapshot that fails a check: no record";
}

} // namespace
