/*
 * Drives the share sheet controller and the safety-code controller against FakeSheetSession and
 * checks what they show and which session calls they make. A test builds a state from the small
 * helpers, hands it to make(), which starts a controller and lets its first refreshes finish, then
 * performs actions and compares the session's call log. Changes from elsewhere are simulated with
 * publish() followed by settle(). Gates hold a call open where a test needs two operations to
 * overlap. The verify tests reuse the same fixture but create their controller directly and load
 * it themselves.
 */
#include "FakeSheetSession.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEX25519.h"
#include "shared_keys/NativeSafetyCodeCache.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/NativeVerifyController.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Controller = NativeShareSheetController;
using Question = Controller::Question;

NativeSharedMember joined(const QString& userId, NativeSharedRole role, bool key = false)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = userId.toUpper();
    member.email = userId + u"@example.com"_s;
    member.role = role;
    if (key)
        member.identityKey = NativeListedKey{u"pk-"_s + userId, u"kid-"_s + userId, 1};
    return {member};
}

NativeSharedMember invited(const QString& email)
{
    NativePendingInvite invite;
    invite.email = email;
    return {invite};
}

// Built from the id alone, so two requests with the same id compare equal. Tests rely on this when
// they rebuild a request to answer it or to compare lists.
NativeAccessRequest request(const QString& id)
{
    return {id, u"r-"_s + id, u"Requester "_s + id, id + u"@example.com"_s, std::nullopt, u"2026-01-01T00:00:00Z"_s};
}

NativeSharedSessionState state(NativeSharedRole role, QList<NativeSharedMember> members)
{
    NativeSharedSessionState s;
    s.role = role;
    s.members = std::move(members);
    return s;
}

class ShareSheetControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<Controller> make(NativeSharedSessionState initial)
    {
        // Assigned rather than published: the controller about to be made takes its first state
        // from the session.
        session->m_state = std::move(initial);
        auto controller = Controller::make(session,
                                           {[this]() -> QCoro::Task<void> {
                                                // Logged in the session's own list, so a test can
                                                // check its order relative to the session calls.
                                                session->calls.append(u"sendHeld"_s);
                                                co_return;
                                            },
                                            [this] { return windowHolds; }, [this] { ++left; }},
                                           &cache);
        // Lets the refreshes started by the first state finish, so that tests begin with their
        // answers in place and their calls in the log.
        FakeSheetSession::settle();
        return controller;
    }
    static void run(QCoro::Task<void> task) { waitForTask(task); }

    std::shared_ptr<FakeSheetSession> session = std::make_shared<FakeSheetSession>();
    // Returns one fixed code for any pair of keys, so the verify tests can compare the text
    // without computing a real one.
    NativeSafetyCodeCache cache{[](const auto&, const auto&) { return NativeSafetyCodeCache::Code(u"12345 67890"_s); }};
    bool windowHolds = false;
    // Counts how often the controller reported that the user has left; a question or a refused
    // leave must not raise it.
    int left = 0;
};

TEST_F(ShareSheetControllerTest, RefreshesFollowTheirSignatures)
{
    // An editor: the first request refresh ends at once; an empty list refreshes neither keys nor record.
    auto editor = make(state(NativeSharedRole::editor, {}));
    EXPECT_TRUE(session->calls.isEmpty()) << session->calls.join(u", ").toStdString();
    // Drops this controller before the next one is made. Both would listen to the same session,
    // and its calls would mix with those counted below.
    editor.reset();

    session->calls.clear();
    auto controller = make(state(NativeSharedRole::root, {invited(u"a@example.com"_s)}));
    EXPECT_EQ(session->calls, (QStringList{u"accessRequests"_s, u"membership"_s}))
        << "one invite: an empty key signature";

    // The same state again starts nothing; the role alone refreshes the requests only.
    session->calls.clear();
    session->publish(session->m_state);
    FakeSheetSession::settle();
    EXPECT_TRUE(session->calls.isEmpty());
    NativeSharedSessionState owner = session->m_state;
    // The role is part of the request signature but not of the key and record signatures, so only
    // the first of the three changes.
    owner.role = NativeSharedRole::owner;
    session->publish(owner);
    FakeSheetSession::settle();
    EXPECT_EQ(session->calls, QStringList{u"accessRequests"_s});

    // Dismissing a key change refreshes the key marks only.
    session->calls.clear();
    NativeSharedSessionState dismissed = owner;
    dismissed.keyChanges = {NativeKeyChange{.userId = u"ben"_s, .keyId = u"kid"_s}};
    session->publish(dismissed);
    FakeSheetSession::settle();
    // The dismissed flag is written into the key signature, so flipping it changes that text
    // although the user and key id stay the same. With the publish before it, that makes two key
    // refreshes.
    dismissed.keyChanges[0].dismissed = true;
    session->publish(dismissed);
    FakeSheetSession::settle();
    EXPECT_EQ(session->calls, (QStringList{u"keyStates"_s, u"keyStates"_s}));
}

// These texts decide whether a refresh starts, so whatever a refresh depends on has to appear in
// its signature.
TEST_F(ShareSheetControllerTest, SignatureTexts)
{
    NativeSharedSessionState s =
        state(NativeSharedRole::owner, {joined(u"ada"_s, NativeSharedRole::root, true), invited(u"b@x.co"_s)});
    s.keyChanges = {NativeKeyChange{.userId = u"ada"_s, .keyId = u"k2"_s, .dismissed = true}};
    EXPECT_EQ(Controller::requestSignature(s), u"ada\nb@x.coowner"_s);
    // The listed key comes first as user and key id, then, after an empty line, the key change
    // with its dismissed flag. The invite's address does not appear, as an invite has no key.
    EXPECT_EQ(Controller::keySignature(s), u"ada:kid-ada\n\nada:k2:true"_s);
    // Here a joined member also contributes the address, after a tab, because the record is
    // matched to members by address as well as by id.
    EXPECT_EQ(Controller::recordSignature(s), u"ada\tada@example.com\nb@x.co"_s);
}

TEST_F(ShareSheetControllerTest, OfOverlappingRefreshesTheNewestStartedWins)
{
    session->requests = {request(u"old"_s)};
    session->holdRequests = std::make_shared<SheetGate>();
    // The test keeps its own pointer, since the fake clears the field when the first refresh takes
    // the gate.
    auto slow = session->holdRequests;
    auto controller = make(state(NativeSharedRole::root, {joined(u"me"_s, NativeSharedRole::root)}));
    // A second refresh starts after the first and finishes before it.
    session->requests = {request(u"new"_s)};
    NativeSharedSessionState more = session->m_state;
    // The extra invite changes the request signature and so starts the second refresh. The gate is
    // already taken, so this one finishes at once with the new list.
    more.members.append(invited(u"x@example.com"_s));
    session->publish(more);
    FakeSheetSession::settle();
    ASSERT_EQ(controller->requests(), QList<NativeAccessRequest>{request(u"new"_s)});
    slow->open();
    FakeSheetSession::settle();
    EXPECT_EQ(controller->requests(), QList<NativeAccessRequest>{request(u"new"_s)})
        << "the late, older answer is dropped";

    // The same for the key marks and the record.
    NativeMemberKeyStates first;
    first.verified = {u"first"_s};
    NativeMemberKeyStates second;
    second.verified = {u"second"_s};
    session->keys = first;
    session->holdKeys = std::make_shared<SheetGate>();
    auto slowKeys = session->holdKeys;
    NativeSharedMembership oldRecord;
    oldRecord.members.insert(u"me"_s, {NativeMembershipRole::Owner, u"me"_s, std::nullopt});
    session->record = oldRecord;
    // Both gates are placed before the publish that adds ben. His listed key changes the key
    // signature and his id the record signature, so one publish starts both held refreshes.
    session->holdRecord = std::make_shared<SheetGate>();
    auto slowRecord = session->holdRecord;
    NativeSharedSessionState keyed = more;
    keyed.members.append(joined(u"ben"_s, NativeSharedRole::editor, true));
    session->publish(keyed);
    FakeSheetSession::settle();
    session->keys = second;
    // The newer answer is that there is no record. The older refresh still carries one, and it
    // must not fill the gap when it arrives late.
    session->record = std::nullopt;
    // A second keyed member changes both signatures again, starting refreshes that pass freely and
    // overtake the held ones.
    keyed.members.append(joined(u"cy"_s, NativeSharedRole::editor, true));
    session->publish(keyed);
    FakeSheetSession::settle();
    EXPECT_EQ(controller->keys(), second);
    EXPECT_EQ(controller->recordedMembers(), std::nullopt);
    slowKeys->open();
    slowRecord->open();
    FakeSheetSession::settle();
    EXPECT_EQ(controller->keys(), second);
    EXPECT_EQ(controller->recordedMembers(), std::nullopt);
}

TEST_F(ShareSheetControllerTest, AnAnsweredRequestDoesNotComeBack)
{
    session->requests = {request(u"a"_s), request(u"b"_s)};
    auto controller = make(state(NativeSharedRole::owner, {joined(u"me"_s, NativeSharedRole::owner)}));
    ASSERT_EQ(controller->requests().size(), 2);
    // A refresh is under way, holding the list as it was, when the writer answers.
    session->holdRequests = std::make_shared<SheetGate>();
    auto slow = session->holdRequests;
    NativeSharedSessionState more = session->m_state;
    more.members.append(invited(u"x@example.com"_s));
    session->publish(more);
    FakeSheetSession::settle();
    // Only one answer is queued. The first attempt is refused, and the second finds the queue
    // empty and succeeds.
    session->answers = {FakeSheetSession::refused(NativeCollaborationCode::memberLimit)};
    run(controller->answer(request(u"a"_s), true));
    EXPECT_EQ(controller->requests().size(), 2) << "a refused answer keeps the request";
    EXPECT_EQ(controller->error(), u"A script can have up to 50 people."_s);
    run(controller->answer(request(u"a"_s), true));
    EXPECT_EQ(controller->requests(), QList<NativeAccessRequest>{request(u"b"_s)});
    EXPECT_EQ(controller->error(), std::nullopt);
    // The held refresh now delivers its copy, which still lists both a and b. The controller has
    // to leave out a, which was answered while that refresh was under way.
    slow->open();
    FakeSheetSession::settle();
    EXPECT_EQ(controller->requests(), QList<NativeAccessRequest>{request(u"b"_s)});
}

TEST_F(ShareSheetControllerTest, TheRecordNamesMembersAndInviters)
{
    NativeSharedMembership record;
    record.members.insert(u"me"_s, {NativeMembershipRole::Owner, u"me"_s, u"me@example.com"_s});
    // Ben has joined according to the state, but the record still has him only as an invite, from
    // someone who is in neither list. The address is what links the two.
    record.invites.insert(u"ben@example.com"_s, {NativeMembershipRole::Editor, u"gone"_s, std::nullopt});
    record.invites.insert(u"x@example.com"_s, {NativeMembershipRole::Editor, u"me"_s, std::nullopt});
    session->record = record;
    auto controller = make(state(NativeSharedRole::root,
                                 {joined(u"me"_s, NativeSharedRole::root), joined(u"ben"_s, NativeSharedRole::editor),
                                  invited(u"X@Example.com"_s)}));
    EXPECT_EQ(controller->recordedMembers(), QSet<QString>{u"me"_s});
    EXPECT_EQ(controller->inviters(),
              (QHash<QString, QString>{{u"ben@example.com"_s, u"gone"_s}, {u"x@example.com"_s, u"me"_s}}));
    const NativeShareSheetModel model = controller->model(false);
    // Ben is missing from the recorded members and his inviter "gone" is not in the member list,
    // so he is marked. The invite in the next row came from "me", who is still there.
    EXPECT_TRUE(model.rows[1].inviterGone);
    EXPECT_FALSE(model.rows[2].inviterGone);
}

TEST_F(ShareSheetControllerTest, TypedTextBecomesChips)
{
    auto controller = make(state(NativeSharedRole::root, {joined(u"me"_s, NativeSharedRole::root)}));
    // A separator finishes an address. "c@x" has none after it, so it stays in the field as the
    // draft.
    controller->take(u"a@x.co, b@x.co, c@x"_s, false);
    EXPECT_EQ(controller->chips(), (QStringList{u"a@x.co"_s, u"b@x.co"_s}));
    EXPECT_EQ(controller->draft(), u"c@x"_s);
    // take() receives the whole text of the field and replaces the draft; it does not append to
    // "c@x".
    controller->take(u"c@x.co"_s, false);
    run(controller->submit());
    EXPECT_EQ(controller->chips(), (QStringList{u"a@x.co"_s, u"b@x.co"_s, u"c@x.co"_s}));
    EXPECT_EQ(controller->draft(), QString());
    EXPECT_TRUE(session->invites.isEmpty()) << "Return with text makes chips and sends nothing";
    controller->take(u"A@X.CO "_s, false);
    EXPECT_EQ(controller->chips().size(), 3) << "a chip differing only in case";

    // Backspace: text in the field goes first; then the last chip. A lone space is a separator.
    controller->take(u"c"_s, false);
    // With "c" in the field this leaves the chips alone, because the key press belongs to the
    // text.
    controller->removeLastChip();
    EXPECT_EQ(controller->chips().size(), 3);
    controller->take(u" "_s, false);
    EXPECT_EQ(controller->draft(), QString());
    controller->take({}, false);
    controller->removeLastChip();
    EXPECT_EQ(controller->chips(), (QStringList{u"a@x.co"_s, u"b@x.co"_s}));

    // The field is empty now, so the same submit() that made a chip earlier sends the invites. No
    // role was chosen, so they go out as editor.
    run(controller->submit());
    EXPECT_EQ(
        session->invites,
        (QList<std::pair<QStringList, NativeInviteRole>>{{{u"a@x.co"_s, u"b@x.co"_s}, NativeInviteRole::editor}}));
    EXPECT_TRUE(controller->chips().isEmpty());
}

TEST_F(ShareSheetControllerTest, DerivedValues)
{
    auto controller = make(state(NativeSharedRole::owner, {joined(u"me"_s, NativeSharedRole::owner)}));
    // The choice is limited by the viewer's own role when it is read: an owner who picks owner
    // still gets editor.
    controller->setRole(NativeInviteRole::owner);
    EXPECT_EQ(controller->inviteRole(), NativeInviteRole::editor) << "an owner invites editors only";
    EXPECT_FALSE(controller->canInvite());
    controller->take(u" \t"_s, false);
    EXPECT_FALSE(controller->canInvite()) << "blank text";
    // Both addresses end in a comma, so both become chips. One malformed chip blocks the whole
    // invitation, including the good address beside it.
    controller->take(u"ok@x.co,bad,"_s, false);
    EXPECT_EQ(controller->invalid(), QStringList{u"bad"_s});
    EXPECT_FALSE(controller->canInvite());
    EXPECT_EQ(controller->fieldMessage(), u"Check the email address."_s);
    // An error from an operation takes precedence over the hint about a malformed address, which
    // still applies here.
    controller->setError(u"Your role can't do that."_s);
    EXPECT_EQ(controller->fieldMessage(), u"Your role can't do that."_s);
    run(controller->submit());
    EXPECT_TRUE(session->invites.isEmpty()) << "an invalid chip sends nothing";
    controller->setChips({u"ok@x.co"_s});
    EXPECT_TRUE(controller->canInvite());
    EXPECT_TRUE(controller->answersRequests());
    EXPECT_FALSE(controller->trashes());

    // Nothing is settled after this publish: the values derived from the role are expected to
    // follow it at once.
    session->publish(state(NativeSharedRole::root, session->m_state.members));
    controller->setRole(NativeInviteRole::owner);
    EXPECT_EQ(controller->inviteRole(), NativeInviteRole::owner);
    EXPECT_TRUE(controller->trashes());
}

TEST_F(ShareSheetControllerTest, InvitesGoOutInBatchesOfTwenty)
{
    auto controller = make(state(NativeSharedRole::root, {joined(u"me"_s, NativeSharedRole::root)}));
    QStringList chips;
    // 45 different addresses plus one repeat make 46 chips but 45 recipients, sent as 20, 20 and
    // 5. Without the comparison that ignores case the last batch would hold 6.
    for (int i = 0; i < 45; ++i)
        chips.append(u"p%1@example.com"_s.arg(i));
    chips.append(u"P0@EXAMPLE.com"_s); // the same address as the first chip: sent once
    controller->setChips(chips);
    controller->setRole(NativeInviteRole::owner);
    run(controller->invite());
    ASSERT_EQ(session->invites.size(), 3);
    EXPECT_EQ(session->invites[0].first.size(), 20);
    EXPECT_EQ(session->invites[1].first.size(), 20);
    EXPECT_EQ(session->invites[2].first.size(), 5);
    EXPECT_EQ(session->invites[0].second, NativeInviteRole::owner);
    EXPECT_TRUE(controller->chips().isEmpty());

    // The second of three batches fails: the first batch's chips go, the rest stay.
    session->invites.clear();
    // The empty braces are a success for the first batch; the second is refused, and the third
    // must not be tried.
    session->answers = {{}, FakeSheetSession::refused(NativeCollaborationCode::roleNotAllowed)};
    controller->setChips(chips.mid(0, 45));
    run(controller->invite());
    EXPECT_EQ(session->invites.size(), 2);
    // Of 45 chips the first 20 were sent and go. The 20 of the refused batch and the 5 unsent ones
    // remain, 25 in all, so another attempt does not invite anyone twice.
    EXPECT_EQ(controller->chips(), chips.mid(20, 25));
    EXPECT_EQ(controller->error(), u"Your role can't do that."_s);
    EXPECT_FALSE(controller->busy());
}

TEST_F(ShareSheetControllerTest, OneOperationAtATime)
{
    auto controller = make(state(
        NativeSharedRole::root, {joined(u"me"_s, NativeSharedRole::root), joined(u"ben"_s, NativeSharedRole::editor)}));
    const NativeShareSheetRow ben = controller->model(false).rows[1];
    session->holdInvite = std::make_shared<SheetGate>();
    auto gate = session->holdInvite;
    controller->setChips({u"a@x.co"_s});
    // The task runs as far as the gate as soon as it is created, so the controller is busy before
    // anything waits for it. It is kept in a variable to be waited for below.
    auto inviting = controller->invite();
    EXPECT_TRUE(controller->busy());
    // A confirm while busy drops the question and does nothing else.
    run(controller->perform(NativeMemberAction::remove, ben));
    ASSERT_TRUE(controller->question());
    EXPECT_EQ(controller->question()->text(), u"Remove BEN from this script? They lose access right away."_s);
    run(controller->confirm());
    EXPECT_FALSE(controller->question());
    // Making someone an owner asks no question, so while busy the action itself has to be ignored.
    run(controller->perform(NativeMemberAction::makeOwner, ben));
    gate->open();
    waitForTask(inviting);
    // Counted after the invitation has finished, which also shows that the ignored actions were
    // not put off until later.
    EXPECT_EQ(session->calls.filter(u"remove"_s).size() + session->calls.filter(u"changeRole"_s).size(), 0);
    EXPECT_FALSE(controller->busy());

    run(controller->perform(NativeMemberAction::transfer, ben));
    EXPECT_EQ(controller->question()->text(),
              u"Make BEN the owner? You'll become an owner too, and only they can remove owners."_s);
    run(controller->confirm());
    EXPECT_TRUE(session->calls.contains(u"transferRoot ben"_s));
    // Role changes and cancelled invites go straight to the session, while removal, transfer and
    // trash pass through a question first.
    run(controller->perform(NativeMemberAction::makeEditor, ben));
    run(controller->perform(NativeMemberAction::cancelInvite, {.key = u"invite:z@x.co"_s, .email = u"z@x.co"_s}));
    controller->setQuestion(Question{Question::Trash{}});
    EXPECT_EQ(controller->question()->text(),
              u"Move this script to the trash for everyone? You can restore it from the trash."_s);
    run(controller->confirm());
    // The fake publishes no new state after an operation, so no refresh calls come between these
    // four.
    EXPECT_EQ(session->calls.mid(session->calls.size() - 4),
              (QStringList{u"transferRoot ben"_s, u"changeRole ben editor"_s, u"cancelInvite z@x.co"_s, u"trash"_s}));
}

TEST_F(ShareSheetControllerTest, LeavingAsksOnlyWhenWorkWouldBeLost)
{
    auto controller = make(state(NativeSharedRole::editor, {joined(u"me"_s, NativeSharedRole::editor)}));
    const NativeShareSheetRow me = controller->model(false).rows[0];
    session->calls.clear();
    run(controller->perform(NativeMemberAction::leave, me));
    // The order matters: what is held back is sent first, and only then is the session asked
    // whether anything is still unsent. Asked the other way round, it could raise a question about
    // work that was about to go up.
    EXPECT_EQ(session->calls, (QStringList{u"sendHeld"_s, u"unsentBeforeLeaving"_s, u"leave"_s}));
    EXPECT_EQ(left, 1);

    // Each round sets just one of the two reasons to ask: first the window holds something, then
    // the session has unsent work. Either one is enough to stop for a question.
    for (const bool windowHolds_ : {true, false}) {
        windowHolds = windowHolds_;
        session->unsent = !windowHolds_;
        session->calls.clear();
        run(controller->perform(NativeMemberAction::leave, me));
        ASSERT_TRUE(controller->question());
        EXPECT_EQ(controller->question()->text(),
                  u"Some of your changes haven't gone up yet. If you leave now, they're lost."_s);
        EXPECT_EQ(left, 1);
    }
    // Confirms the question from the last round. The leave now carries the flag to discard, as the
    // user has accepted the loss.
    run(controller->confirm());
    EXPECT_EQ(session->calls.last(), u"leave discarding"_s);
    EXPECT_EQ(left, 2);

    // A refused leave shows its text and stays.
    session->unsent = false;
    windowHolds = false;
    // Asking for unsent work does not use the queue, so this failure is met by the leave call
    // itself.
    session->answers = {std::unexpected(NativeAnyError(NativeSharedSyncError::offline()))};
    run(controller->perform(NativeMemberAction::leave, me));
    EXPECT_EQ(controller->error(), u"That didn't go through. Try again."_s);
    EXPECT_EQ(left, 2);
}

TEST_F(ShareSheetControllerTest, TheVerifyPageOpensForAListedKeyAndClosingRereadsKeys)
{
    auto controller =
        make(state(NativeSharedRole::editor,
                   {joined(u"me"_s, NativeSharedRole::editor), joined(u"ben"_s, NativeSharedRole::root, true),
                    joined(u"cy"_s, NativeSharedRole::owner)}));
    const auto rows = controller->model(false).rows;
    run(controller->perform(NativeMemberAction::verify, rows[2]));
    EXPECT_TRUE(controller->page().isMembers()) << "no listed key: nothing happens";
    // Left open on purpose, to show that opening the verify page removes a pending question.
    controller->setQuestion(Question{Question::Trash{}});
    run(controller->perform(NativeMemberAction::verify, rows[1]));
    ASSERT_FALSE(controller->page().isMembers());
    EXPECT_EQ(std::get<NativeVerifyTarget>(controller->page().value).userId, u"ben"_s);
    ASSERT_TRUE(controller->verifyController());
    EXPECT_FALSE(controller->question());
    session->calls.clear();
    controller->closeVerify();
    EXPECT_TRUE(controller->page().isMembers());
    EXPECT_FALSE(controller->verifyController());
    FakeSheetSession::settle();
    // The published state has not changed, so no signature would start this refresh. Closing the
    // page does it, because a key may have been marked verified there.
    EXPECT_EQ(session->calls, QStringList{u"keyStates"_s});
}

// The safety-code page of one member, over the fake session's key directory.
class VerifyControllerTest : public ShareSheetControllerTest {
protected:
    std::shared_ptr<NativeVerifyController> page(const QString& publicKey = {})
    {
        // Fixed bytes give the same key pair in every run. The key id below is computed from the
        // real public key even when a test passes another text as the listed key.
        const E2EEX25519::PrivateKey ben = *E2EEX25519::privateKey(QByteArray(32, '\x42'));
        // A null argument means the real key. Any given text is used as it stands, which lets a
        // test list a key that cannot be decoded.
        const QString listed = publicKey.isNull() ? E2EEBytes::base64URL(ben.publicKey()) : publicKey;
        NativeVerifyTarget target{
            u"ben"_s, u"Ben"_s, {listed, E2EEBytes::base64URL(E2EEIdentityKey::keyId(ben.publicKey())), 1}};
        return std::make_shared<NativeVerifyController>(target, session, cache);
    }
    // Gives the session an identity key for "me". Without one there is nothing to pair with ben's
    // key, and the code fails.
    void signIn()
    {
        const E2EEX25519::PrivateKey key = *E2EEX25519::privateKey(QByteArray(32, '\x21'));
        session->m_identity =
            NativeIdentityKeyPair(u"me"_s, key.publicKey(), E2EEIdentityKey::keyId(key.publicKey()), key, 1);
    }
};

TEST_F(VerifyControllerTest, OffersByStandingAndAge)
{
    signIn();
    struct Case {
        NativeKeyStanding standing;
        NativeOlderJudgement judgement;
        NativeVerifyOffer offer;
    };
    // An invalid key gets no offer even when it is also older, so standing is weighed before age
    // there. A possibly older key is reported as such instead of being offered for marking,
    // although it is trusted.
    const QList<Case> cases{
        {NativeKeyStanding::invalid, NativeOlderJudgement::older, {NativeVerifyOffer::None{}}},
        {NativeKeyStanding::trusted,
         NativeOlderJudgement::maybe,
         {NativeVerifyOffer::Older{NativeOlderJudgement::maybe}}},
        {NativeKeyStanding::verified, NativeOlderJudgement::no, {NativeVerifyOffer::Verified{}}},
        {NativeKeyStanding::firstSeen, NativeOlderJudgement::no, {NativeVerifyOffer::Mark{}}},
        {NativeKeyStanding::changed, NativeOlderJudgement::no, {NativeVerifyOffer::Mark{}}},
    };
    for (const Case& c : cases) {
        session->standing = c.standing;
        session->older = c.judgement;
        auto controller = page();
        EXPECT_FALSE(controller->offer());
        run(controller->load());
        EXPECT_EQ(controller->offer(), c.offer) << int(c.standing);
        EXPECT_EQ(controller->code(), u"12345 67890"_s);
    }
    // A failed lookup leaves the standing unknown, so the page offers nothing and hides the code,
    // although both keys are present.
    session->standing = std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    auto failed = page();
    run(failed->load());
    EXPECT_EQ(failed->offer(), NativeVerifyOffer{NativeVerifyOffer::None{}});
    EXPECT_FALSE(failed->showsCode());
}

TEST_F(VerifyControllerTest, IntroductionsAndCodeFailures)
{
    auto controller = page();
    EXPECT_EQ(controller->intro(),
              u"Compare these numbers with Ben. If they match, your connection to Ben is private."_s);
    session->older = NativeOlderJudgement::older;
    // Loaded before signIn(), so the code fails for want of an identity key while the text about
    // the key's age still appears.
    run(controller->load());
    EXPECT_EQ(controller->intro(), u"This is an older key for Ben. Their newest key is the one to compare."_s);
    EXPECT_TRUE(controller->codeFailed()) << "no identity key";
    EXPECT_FALSE(controller->code());

    signIn();
    session->older = NativeOlderJudgement::maybe;
    // Spaces and exclamation marks are outside the base64url alphabet. The user is signed in by
    // now, so the listed key is the only cause of this failure.
    auto undecodable = page(u"not base64url!"_s);
    run(undecodable->load());
    EXPECT_TRUE(undecodable->codeFailed());
    EXPECT_EQ(undecodable->intro(), u"This may be an older key for Ben. Their newest key is the one to compare."_s);
}

TEST_F(VerifyControllerTest, MarkingVerified)
{
    signIn();
    auto controller = page();
    run(controller->load());
    ASSERT_EQ(controller->offer(), NativeVerifyOffer{NativeVerifyOffer::Mark{}});
    // A failed attempt must keep the offer, so that the user can try again from the same page. The
    // second attempt also clears the error.
    session->verifies = false;
    run(controller->markVerified());
    EXPECT_EQ(controller->error(), u"That didn't go through. Try again."_s);
    EXPECT_EQ(controller->offer(), NativeVerifyOffer{NativeVerifyOffer::Mark{}});
    session->verifies = true;
    run(controller->markVerified());
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_EQ(controller->offer(), NativeVerifyOffer{NativeVerifyOffer::Verified{}});
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(session->calls.filter(u"verifyKey"_s).size(), 2);
}

} // namespace
