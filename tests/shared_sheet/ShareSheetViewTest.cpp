/*
 * Drives the share sheet's widgets, its verify page, the sharing panel and the toolbar button that
 * opens the sheet, over a fake session instead of a service. On the usual path the fixture fills
 * the fake's state and builds a controller on it, a view is made over that controller, and
 * simulated keys and clicks go in. The outcome is then read from the view, from the controller or
 * from the calls the fake recorded. The work runs in asynchronous steps, so tests settle or wait
 * for a task before they look. Pictures of many states are written under the artifact directory,
 * and a picture that can't be saved fails its test.
 */
#include "FakeSheetSession.h"

#include "support/AccessibleNames.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include "cloud/sharing/NativeShareSheetRequests.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEX25519.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "shared_keys/NativeSafetyCodeCache.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "shared_sheet/NativeChipFlow.h"
#include "shared_sheet/NativeMemberAction.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/NativeShareToolbarButton.h"
#include "shared_sheet/NativeVerifyController.h"
#include "shared_sheet/ShareProgressView.h"
#include "shared_sheet/ShareSheetChip.h"
#include "shared_sheet/ShareSheetInviteArea.h"
#include "shared_sheet/ShareSheetRequestRow.h"
#include "shared_sheet/ShareSheetView.h"
#include "shared_sheet/SharedMemberList.h"
#include "shared_sheet/SharedMemberRow.h"
#include "shared_sheet/SharedVerifyView.h"
#include "window/KeyboardFocusRing.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ReturnPressesButtons.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSemaphore>
#include <QThreadPool>
#include <QTest>
#include <QToolButton>

#include <QPointer>

#include <QScrollBar>

#include <cmath>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Controller = NativeShareSheetController;
using Question = Controller::Question;

NativeSharedMember joined(const QString& userId, const QString& name, NativeSharedRole role, bool key = false)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = name;
    member.email = name.section(u' ', 0, 0).toLower() + u"@example.com"_s;
    member.role = role;
    if (key)
        member.identityKey = NativeListedKey{u"pk"_s, u"kid-"_s + userId, 1};
    return {member};
}

// An invite has an address and a role but no user id or name, because nobody has joined yet. Its
// row shows "Invited" as the second line.
NativeSharedMember shareSheetViewInvited(const QString& email, NativeInviteRole role = NativeInviteRole::editor)
{
    NativePendingInvite invite;
    invite.email = email;
    invite.role = role;
    return {invite};
}

// The second field is the request's id with r- in front, r-r1 for r1, so a check for "answer r1
// yes" would notice the two being mixed up. Addresses end in example.org while members' end in
// example.com, so a requester can't collide with a member of the same first name.
NativeAccessRequest request(const QString& id, const QString& name)
{
    return {id,           u"r-"_s + id,
            name,         name.section(u' ', 0, 0).toLower() + u"@example.org"_s,
            std::nullopt, u"2026-01-01T00:00:00Z"_s};
}

// The widget keeps the new size after the picture is taken, so a check of its geometry has to come
// before the call or expect the hinted size.
void save(QWidget& widget, const QString& name)
{
    const QString folder = QwTest::artifactDir() + u"/shared_sheet"_s;
    // mkpath also succeeds when the folder is already there, so each test can save its pictures
    // whether it runs alone or after others.
    QDir().mkpath(folder);
    // The whole widget: adjustSize would stop at two thirds of the small offscreen screen.
    widget.resize(widget.sizeHint());
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name)) << name.toStdString();
}

// Shows a widget in a window of its own, as the popover would, and lets it settle.
void show(QWidget& widget)
{
    // The order counts: showing starts what the widget does when it appears, settling lets that
    // finish, and only then does adjustSize ask for the size, with the content in place.
    widget.show();
    FakeSheetSession::settle();
    widget.adjustSize();
}

// Holds one fake session, one code cache and one close counter per test. Requests are put on the
// session before make is called, since make builds the controller and settles it; role, members,
// user and key states are overwritten by make.
class ShareSheetViewTest : public ::testing::Test {
protected:
    // The five members are the same for each role, and tests address their rows by index: 0 Ada, 1
    // Ben, 2 Cy, then the invites 3 Dee and 4 Eve. Only the role and the signed-in user change.
    std::shared_ptr<Controller> make(NativeSharedRole role)
    {
        session->m_state.role = role;
        session->m_state.members = {joined(u"ada"_s, u"Ada Park"_s, NativeSharedRole::root, true),
                                    joined(u"ben"_s, u"Ben Ode"_s, NativeSharedRole::owner, true),
                                    joined(u"cy"_s, u"Cy Lu"_s, NativeSharedRole::editor, true),
                                    shareSheetViewInvited(u"dee@example.com"_s),
                                    shareSheetViewInvited(u"eve@example.com"_s, NativeInviteRole::owner)};
        // Keeps the user in step with the role: root is Ada, owner is Ben, and any other role is
        // Cy. That is why row 2 offers Leave in the editor's test and row 0 has the "You" badge in
        // the root's.
        session->m_userId = role == NativeSharedRole::root ? u"ada"_s
            : role == NativeSharedRole::owner              ? u"ben"_s
                                                           : u"cy"_s;
        // Cy's key counts as reset and Ben's as verified; the notice on row 2 and the badge on row
        // 1 come from here.
        NativeMemberKeyStates keys;
        keys.reset = {u"cy"_s};
        keys.verified = {u"ben"_s};
        session->keys = keys;
        // The cache goes in by address, so it must outlive the controller. As a fixture member it
        // is still there when the test body's own variables are destroyed.
        auto controller = Controller::make(session, {{}, [] { return false; }, [] {}}, &cache);
        FakeSheetSession::settle();
        return controller;
    }
    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList out;
        for (const QAction* action : actions)
            out.append(action->isSeparator() ? u"—"_s : action->text());
        return out;
    }

    std::shared_ptr<FakeSheetSession> session = std::make_shared<FakeSheetSession>();
    // Gives the same twelve groups whatever two values it is asked for, so the verify page can be
    // compared with fixed text.
    NativeSafetyCodeCache cache{[](const auto&, const auto&) {
        return NativeSafetyCodeCache::Code(
            u"12345 67890 13579 24680 11223 34455 66778 89900 01234 56789 98765 43210"_s);
    }};
    // Counts how often a view asked to be closed. A test expects 1 after a close button or Escape,
    // and 0 where closing must not happen.
    int closed = 0;
};

// One long session whose steps build on each other: two chips are typed, the bad one is removed,
// the good one is sent, a question is raised and dropped, and a request is answered. Moving a step
// changes what the later ones find.
TEST_F(ShareSheetViewTest, TheRootSeesInvitesRolesRequestsAndTheTrash)
{
    session->requests = {
        request(u"r1"_s, u"Fay Ng"_s),
        request(u"r2"_s, u"Gus Long-Name With A Great Many Words That Surely Take Two Lines Or More Here"_s)};
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    EXPECT_EQ(view.width(), 440);
    ASSERT_TRUE(view.inviteArea()->isVisible());
    EXPECT_EQ(view.focusWidget(), view.inviteArea()->field()) << "the field takes the focus";
    EXPECT_EQ(view.inviteArea()->field()->placeholderText(), u"Add people by email"_s);
    // The root can invite to two roles, so the picker is shown and starts on Editor. For an owner
    // one role is left and the picker is hidden.
    QComboBox* roles = view.inviteArea()->rolePicker();
    ASSERT_TRUE(roles->isVisible());
    EXPECT_EQ(roles->count(), 2);
    EXPECT_EQ(roles->itemText(0), u"Editor"_s);
    EXPECT_EQ(roles->itemText(1), u"Owner"_s);
    EXPECT_EQ(roles->currentText(), u"Editor"_s);

    // Typing as a writer does: a comma finishes a chip; a chip that is no address is red.
    QTest::keyClicks(view.inviteArea()->field(), u"gus@example.org, not-an-address,"_s);
    FakeSheetSession::settle();
    // Two commas make two chips and leave the field empty. The space typed after the first comma
    // doesn't become part of the second chip.
    EXPECT_EQ(controller->chips(), (QStringList{u"gus@example.org"_s, u"not-an-address"_s}));
    EXPECT_EQ(view.inviteArea()->field()->text(), QString());
    // With chips in the area the placeholder is blank, even though the field itself holds no text.
    EXPECT_EQ(view.inviteArea()->field()->placeholderText(), QString());
    ASSERT_EQ(view.inviteArea()->chipWidgets().size(), 2);
    EXPECT_FALSE(static_cast<ShareSheetChip*>(view.inviteArea()->chipWidgets()[1])->isValid());
    // One bad address holds back the whole invitation: the good chip beside it isn't enough to
    // enable "Invite".
    EXPECT_FALSE(view.inviteArea()->inviteButton()->isEnabled());
    EXPECT_TRUE(view.inviteArea()->messageLine()->isVisible());
    EXPECT_EQ(view.inviteArea()->messageLine()->text(), u"Check the email address."_s);

    ASSERT_EQ(view.requestRows().size(), 2);
    EXPECT_EQ(view.requestRows()[0]->title(), u"Fay Ng asked to join this script."_s);
    ASSERT_EQ(view.memberRows().size(), 5);
    // The root's badge reads "Owner" too. Ben, whose role is owner, gets no such badge; his only
    // one is "Verified".
    EXPECT_EQ(view.memberRows()[0]->badgeTexts(), (QStringList{u"Owner"_s, u"You"_s}));
    EXPECT_EQ(view.memberRows()[1]->badgeTexts(), QStringList{u"Verified"_s});
    EXPECT_EQ(view.memberRows()[2]->notices(), QStringList{u"Cy Lu's encryption was reset."_s});
    EXPECT_EQ(view.memberRows()[3]->secondLine(), u"Invited"_s);
    EXPECT_TRUE(view.trashButton()->isVisible());
    save(view, u"sheet-root.png"_s);

    // The red chip's remove button takes it away; "Invite" then sends, and the sheet's close button closes.
    static_cast<ShareSheetChip*>(view.inviteArea()->chipWidgets()[1])->removeButton()->click();
    FakeSheetSession::settle();
    EXPECT_EQ(controller->chips(), QStringList{u"gus@example.org"_s});
    EXPECT_FALSE(view.inviteArea()->messageLine()->isVisible());
    ASSERT_TRUE(view.inviteArea()->inviteButton()->isEnabled());
    view.inviteArea()->inviteButton()->click();
    FakeSheetSession::settle();
    // invites has one entry per call to the session, not one per address. The chips go once that
    // call has succeeded.
    EXPECT_EQ(session->invites.size(), 1);
    EXPECT_TRUE(controller->chips().isEmpty());

    // The trash button clears an error and asks; Escape takes the question back.
    controller->setError(u"Your role can't do that."_s);
    view.trashButton()->click();
    FakeSheetSession::settle();
    EXPECT_EQ(controller->error(), std::nullopt);
    ASSERT_TRUE(view.questionBox()->isVisible());
    EXPECT_EQ(view.confirmButton()->text(), u"Move to trash for everyone"_s);
    save(view, u"sheet-root-trash-question.png"_s);
    QTest::keyClick(&view, Qt::Key_Escape);
    FakeSheetSession::settle();
    EXPECT_FALSE(view.questionBox()->isVisible());
    // Asking is not doing: after the question was shown and taken back, no trash call may be
    // recorded.
    EXPECT_FALSE(session->calls.contains(u"trash"_s));

    // "Let them in" answers and the request goes.
    view.requestRows()[0]->letInButton()->click();
    FakeSheetSession::settle();
    // The recorded text is the request's id followed by the answer. The answered row then goes, so
    // two request rows become one and rows have to be fetched again from the view.
    EXPECT_TRUE(session->calls.contains(u"answer r1 yes"_s));
    EXPECT_EQ(view.requestRows().size(), 1);

    view.closeButton()->click();
    EXPECT_EQ(closed, 1);
}

// Ben is signed in here. His sheet differs from the root's in having one role to invite to, no
// trash button and fewer actions on the invites.
TEST_F(ShareSheetViewTest, AnOwnerInvitesEditorsAndConfirmsARemoval)
{
    auto controller = make(NativeSharedRole::owner);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    EXPECT_FALSE(view.inviteArea()->rolePicker()->isVisible()) << "one role: no picker";
    EXPECT_FALSE(view.trashButton()->isVisible());
    EXPECT_TRUE(view.requestRows().isEmpty());
    // Eve's invite as owner offers an owner nothing; Dee's as editor can be cancelled.
    EXPECT_EQ(view.memberRows()[3]->row().actions, QList<NativeMemberAction>{NativeMemberAction::cancelInvite});
    EXPECT_TRUE(view.memberRows()[4]->row().actions.isEmpty());
    EXPECT_EQ(view.memberRows()[4]->roleButton(), nullptr);

    QTest::keyClicks(view.inviteArea()->field(), u"zoe@example.com"_s);
    QTest::keyClick(view.inviteArea()->field(), Qt::Key_Return);
    FakeSheetSession::settle();
    EXPECT_EQ(controller->chips(), QStringList{u"zoe@example.com"_s}) << "the first Return makes a chip";
    // Backspace in the empty field takes the chip back.
    QTest::keyClick(view.inviteArea()->field(), Qt::Key_Backspace);
    FakeSheetSession::settle();
    EXPECT_TRUE(controller->chips().isEmpty());

    // For a removal, perform ends by raising the question and not by removing. The call "remove
    // cy" is recorded only after the confirm button is clicked.
    waitForTask(controller->perform(NativeMemberAction::remove, view.memberRows()[2]->row()));
    FakeSheetSession::settle();
    ASSERT_TRUE(view.questionBox()->isVisible());
    EXPECT_EQ(view.questionText()->text(), u"Remove Cy Lu from this script? They lose access right away."_s);
    EXPECT_EQ(view.confirmButton()->text(), u"Remove"_s);
    save(view, u"sheet-owner-question.png"_s);
    view.confirmButton()->click();
    FakeSheetSession::settle();
    EXPECT_TRUE(session->calls.contains(u"remove cy"_s));
    EXPECT_FALSE(view.questionBox()->isVisible());
}

// The contrast of two colours as a screen reader's guidelines measure it (1 to 21): a ring is seen at 3 or more.
double contrast(const QColor& one, const QColor& other)
{
    // Undoes the sRGB curve of each channel and then weighs the three by how bright they look to
    // the eye. The weights add up to 1, so white comes out as 1 and black as 0.
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// Tab onto the blue Invite button shows the ring every control shows, clear against the button's own blue.
TEST_F(ShareSheetViewTest, TheKeyboardsRingStandsOutOnTheBlueInviteButton)
{
    // Installed by the test itself, so what ringed() returns doesn't depend on another test having
    // run before.
    KeyboardFocusRing::install();
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // An address has to be in the field first: "Invite" would otherwise be disabled, and Tab skips
    // disabled controls.
    QTest::keyClicks(view.inviteArea()->field(), u"zoe@example.com"_s);
    FakeSheetSession::settle();
    QPushButton* invite = view.inviteArea()->inviteButton();
    ASSERT_TRUE(invite->isEnabled());

    QTest::keyClick(view.inviteArea()->field(), Qt::Key_Tab); // the role picker
    // Each Tab goes to the control that holds the focus at that moment. The picker is a stop on
    // the way because the root has two roles to choose from.
    QTest::keyClick(view.inviteArea()->rolePicker(), Qt::Key_Tab);

    ASSERT_TRUE(invite->hasFocus());
    EXPECT_EQ(KeyboardFocusRing::ringed(), invite);
    save(view, u"sheet-invite-keyboard-ring.png"_s);
    const QImage button = invite->grab().toImage();
    const QColor fill = button.pixelColor(7, button.height() / 2); // inside the ring, left of the label
    // Down from the middle of the top edge, across the ring into the fill: some line of it stands out.
    double strongest = 1;
    // Starts from 1, the contrast of a colour with itself, and keeps the strongest of pixel rows 0
    // to 4. One row that stands out is enough, so the test doesn't depend on the exact row the
    // ring is drawn in.
    for (int y = 0; y < 5; ++y)
        strongest = std::max(strongest, contrast(button.pixelColor(button.width() / 2, y), fill));
    EXPECT_GE(strongest, 3.0) << "the ring against the button's fill " << fill.name().toStdString();
}

TEST_F(ShareSheetViewTest, AnEditorSeesTheListAndAnErrorLine)
{
    // A request is waiting, so the empty list of request rows below is due to the editor's role
    // and not to a lack of requests.
    session->requests = {request(u"r1"_s, u"Fay Ng"_s)};
    auto controller = make(NativeSharedRole::editor);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    EXPECT_FALSE(view.inviteArea()->isVisible());
    EXPECT_FALSE(view.errorLine()->isVisible());
    EXPECT_TRUE(view.requestRows().isEmpty());
    EXPECT_FALSE(view.trashButton()->isVisible());
    // Five members less the two pending invites leaves Ada, Ben and Cy.
    EXPECT_EQ(view.memberRows().size(), 3) << "an editor sees no invites";
    EXPECT_EQ(view.memberRows()[2]->row().actions, QList<NativeMemberAction>{NativeMemberAction::leave});
    // No settling follows: the error line has to appear as soon as the error is set.
    controller->setError(u"That didn't go through. Try again."_s);
    EXPECT_TRUE(view.errorLine()->isVisible());
    save(view, u"sheet-editor.png"_s);

    // Transfer is offered nowhere to an editor; the question box for it shows a plain button.
    controller->setQuestion(Question{Question::Transfer{view.memberRows()[1]->row()}});
    EXPECT_EQ(view.confirmButton()->text(), u"Transfer ownership"_s);
    EXPECT_FALSE(view.confirmButton()->property("destructive").toBool());
    // Asked straight after the transfer question with nothing cleared in between, so both the
    // button's text and its destructive property have to change over from what the transfer left.
    controller->setQuestion(Question{Question::Leave{}});
    EXPECT_EQ(view.confirmButton()->text(), u"Leave anyway"_s);
    EXPECT_TRUE(view.confirmButton()->property("destructive").toBool());
}

TEST_F(ShareSheetViewTest, WhileBusyNothingStartsOrCloses)
{
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    // Holds the fake's invite until the gate opens, which keeps the controller busy for as long as
    // the checks need. The test keeps its own pointer to the gate so that it can open it later.
    session->holdInvite = std::make_shared<SheetGate>();
    auto gate = session->holdInvite;
    controller->setChips({u"hal@example.com"_s, u"ivy@example.com"_s});
    // The task is kept and not waited for yet: with the gate shut, waiting here could not come to
    // an end.
    auto inviting = controller->invite();
    // Raised only so that the question's confirm and cancel buttons can be checked while busy as
    // well.
    controller->setQuestion(Question{Question::Trash{}});
    FakeSheetSession::settle();
    EXPECT_FALSE(view.closeButton()->isEnabled());
    EXPECT_FALSE(view.cancelButton()->isEnabled());
    EXPECT_FALSE(view.confirmButton()->isEnabled());
    EXPECT_FALSE(view.trashButton()->isEnabled());
    EXPECT_FALSE(view.inviteArea()->field()->isEnabled());
    EXPECT_FALSE(view.inviteArea()->inviteButton()->isEnabled());
    EXPECT_FALSE(view.memberRows()[1]->roleButton()->isEnabled());
    save(view, u"sheet-busy.png"_s);
    // click() on a disabled button does nothing in Qt, so the close callback isn't reached.
    view.closeButton()->click();
    EXPECT_EQ(closed, 0);
    // Opening comes before waiting, because the invite can finish only once the gate is open. The
    // close button is enabled again after that.
    gate->open();
    waitForTask(inviting);
    FakeSheetSession::settle();
    EXPECT_TRUE(view.closeButton()->isEnabled());
}

TEST_F(ShareSheetViewTest, TheMemberListScrollsPastThreeHundredSixtyPoints)
{
    auto controller = make(NativeSharedRole::root);
    // The same list is measured twice: with five rows it stays under 360, and with 25 rows,
    // published while the sheet is showing, it stops at 360 and scrolls the rest.
    QList<NativeSharedMember> many = session->m_state.members;
    for (int i = 0; i < 20; ++i)
        many.append(shareSheetViewInvited(u"p%1@example.com"_s.arg(i)));
    NativeSharedSessionState more = session->m_state;
    more.members = many;
    ShareSheetView view(controller, [] {});
    show(view);
    const int few = view.memberList()->height();
    EXPECT_LT(few, 360);
    session->publish(more);
    FakeSheetSession::settle();
    EXPECT_EQ(view.memberList()->height(), 360);
}

TEST_F(ShareSheetViewTest, AThousandMembersMakeOnlyTheRowsInViewAndScrollToTheLast)
{
    auto controller = make(NativeSharedRole::root);
    QList<NativeSharedMember> many = session->m_state.members;
    while (many.size() < NativeSharedMember::maximumListed)
        many.append(shareSheetViewInvited(u"p%1@example.com"_s.arg(many.size())));
    NativeSharedSessionState more = session->m_state;
    more.members = many;
    ShareSheetView view(controller, [] {});
    show(view);

    session->publish(more);
    FakeSheetSession::settle();
    // A widget given to deleteLater remains a child until its delete event is handled. Sending
    // those events now keeps discarded rows out of the findChildren count below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A screenful of row widgets, not one per member.
    const qsizetype rows = controller->model(false).rows.size();
    // The model has a row for the whole list while the view makes ten widgets at most. Checking
    // both means that a model cut short can't pass for a list that makes its rows on demand.
    ASSERT_EQ(rows, NativeSharedMember::maximumListed);
    EXPECT_EQ(view.memberList()->height(), 360);
    EXPECT_LE(view.memberRows().size(), 10);
    EXPECT_LE(view.findChildren<SharedMemberRow*>().size(), 10);
    EXPECT_EQ(view.memberRows().first()->row(), controller->model(false).rows.first());
    // Scrolled to the end, the last member's row is there, whole, at the bottom.
    QScrollBar* bar = view.memberList()->verticalScrollBar();
    // Moving the bar changes which members have a widget, so the rows are fetched afresh below and
    // no row pointer from before the scroll is used.
    bar->setValue(bar->maximum());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(view.memberRows().isEmpty());
    SharedMemberRow* last = view.memberRows().last();
    EXPECT_EQ(last->row(), controller->model(false).rows.last());
    EXPECT_EQ(last->secondLine(), u"Invited"_s);
    // The row's lower edge must lie within the viewport and at most 8 pixels above its bottom, so
    // the last row is neither cut off nor followed by a wide gap.
    EXPECT_LE(last->geometry().bottom(), view.memberList()->viewport()->height());
    EXPECT_GE(last->geometry().bottom(), view.memberList()->viewport()->height() - 8);
    EXPECT_LE(view.findChildren<SharedMemberRow*>().size(), 10);
    save(view, u"share-sheet-thousand-members-end.png"_s);
}

TEST(SharedMemberRowTest, MenuGroupsAndItems)
{
    using A = NativeMemberAction;
    // Remove is lifted out of the middle into a second group, while verify and makeEditor keep the
    // order they were given in. The menu puts a separator between the two groups.
    EXPECT_EQ(SharedMemberRow::menuGroups({A::verify, A::remove, A::makeEditor}),
              (SharedMemberRow::Groups{{A::verify, A::makeEditor}, {A::remove}}));
    // No actions give no groups at all, rather than one empty group.
    EXPECT_EQ(SharedMemberRow::menuGroups({}), SharedMemberRow::Groups{});

    // The fields are filled by position, so a change to the order in NativeShareSheetRow has to be
    // followed here. The two flags that are true account for the "Verified" badge and the notice
    // to invite again checked below.
    NativeShareSheetRow row{u"ben"_s, u"Ben Ode"_s, u"ben@example.com"_s,
                            u"BO"_s,  u"#b3530f"_s, u"Owner"_s,
                            {},       false,        false,
                            true,     true,         {A::verify, A::remove, A::makeEditor}};
    QList<A> chosen;
    SharedMemberRow widget(row, false, [&](A action) { chosen.append(action); });
    show(widget);
    ASSERT_TRUE(widget.menu());
    QStringList items;
    for (const QAction* action : widget.menu()->actions())
        items.append(action->isSeparator() ? u"—"_s : action->text());
    EXPECT_EQ(items, (QStringList{u"Verify"_s, u"Make editor"_s, u"—"_s, u"Remove"_s}));
    EXPECT_TRUE(widget.menu()->actions().last()->property("destructive").toBool());
    EXPECT_EQ(widget.badgeTexts(), QStringList{u"Verified"_s});
    EXPECT_EQ(widget.notices(), QStringList{u"Invite again to let them in."_s});
    // trigger() runs the item without the menu being open. The row only reports the choice through
    // its callback; carrying it out is up to whoever passed the callback.
    widget.menu()->actions().last()->trigger();
    EXPECT_EQ(chosen, QList<A>{A::remove});
    save(widget, u"member-row.png"_s);
    // Opened for the picture alone. popup() returns at once, where exec() would wait for a choice
    // and hold up the test.
    widget.menu()->popup(widget.mapToGlobal(widget.roleButton()->geometry().bottomLeft()));
    FakeSheetSession::settle();
    save(*widget.menu(), u"member-row-menu.png"_s);
    widget.menu()->hide();

    // A busy sheet: the menu cannot open; a row without actions shows plain text either way.
    SharedMemberRow busy(row, true, [&](A action) { chosen.append(action); });
    EXPECT_FALSE(busy.roleButton()->isEnabled());
    // Differs from the first row in three ways: no actions, pending, and a reset key. Having no
    // actions takes the role button away, and pending turns the second line into "Invited" and
    // keeps the reset notice out.
    NativeShareSheetRow plain = row;
    plain.actions = {};
    plain.pending = true;
    plain.keyReset = true;
    // An empty callback will do, since a row without actions has nothing to choose.
    SharedMemberRow text(plain, true, {});
    EXPECT_EQ(text.roleButton(), nullptr);
    EXPECT_EQ(text.secondLine(), u"Invited"_s);
    EXPECT_EQ(text.notices(), QStringList{u"Invite again to let them in."_s}) << "no key notice on an invite";
}

TEST(SharedMemberRowTest, DestructiveItemsAreRed)
{
    using A = NativeMemberAction;
    NativeShareSheetRow row{u"ben"_s, u"Ben Ode"_s, u"ben@example.com"_s,
                            u"BO"_s,  u"#b3530f"_s, u"Owner"_s,
                            {},       false,        false,
                            false,    false,        {A::makeEditor, A::transfer, A::remove}};
    SharedMemberRow widget(row, false, [](A) {});
    show(widget);
    QMenu* menu = widget.menu();
    ASSERT_TRUE(menu);
    menu->popup(widget.mapToGlobal(widget.roleButton()->geometry().bottomLeft()));
    FakeSheetSession::settle();
    ASSERT_TRUE(menu->isVisible());
    // Takes the highlight off whatever item is active, so that its colours don't enter the pixel
    // count.
    menu->setActiveAction(nullptr);
    const QImage picture = menu->grab().toImage();
    save(*menu, u"member-row-menu-remove.png"_s);
    // Counts pixels with red above 150 and both green and blue below 110: (200, 40, 40) counts,
    // while a grey of (160, 160, 160) doesn't. Each comparison adds 0 or 1 to the sum.
    const auto redInk = [&](const QAction* action) {
        // actionGeometry takes a non-const pointer, though the action is only looked up.
        const QRect area = menu->actionGeometry(const_cast<QAction*>(action));
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor ink(picture.pixel(x, y));
                count += ink.red() > 150 && ink.green() < 110 && ink.blue() < 110;
            }
        }
        return count;
    };
    QStringList red;
    for (const QAction* action : menu->actions()) {
        // More than 10 such pixels are asked for, so a few stray ones at the edges of letters
        // don't make an item red.
        if (!action->isSeparator() && redInk(action) > 10)
            red.append(action->text());
    }
    // "Make editor" and "Transfer ownership" stand in the same menu as the counter-check: if
    // either were drawn red, it would be in the list as well.
    EXPECT_EQ(red, QStringList{u"Remove"_s});
    menu->hide();
}

// measure gives the size of the whole flow and place gives each chip's corner, and the two must
// wrap alike. In the last case the chip of 150 doesn't fit beside the one of 30 and starts at 0 +
// 10 + 4 = 14; the small chip can't stand beside it and starts at 14 + 10 + 4 = 28.
TEST(NativeChipFlowTest, RowsWrapAtTheWidth)
{
    // 60 + 4 + 36 = 100 fits in 100; one more point starts a row 4 below the first.
    const QList<QSize> sizes{{60, 20}, {36, 26}, {1, 10}};
    // The first row is as tall as its tallest chip, so the height is 26 + 4 + 10 = 40.
    EXPECT_EQ(NativeChipFlow::measure(sizes, 100, 4), QSize(100, 26 + 4 + 10));
    // Positions include the rectangle's own corner: the second chip is at 10 + 60 + 4 = 74, and
    // the second row at 5 + 26 + 4 = 35.
    EXPECT_EQ(NativeChipFlow::place(sizes, QRect(10, 5, 100, 50), 4), (QList<QPoint>{{10, 5}, {74, 5}, {10, 35}}));
    EXPECT_EQ(NativeChipFlow::measure(sizes, std::nullopt, 4), QSize(60 + 4 + 36 + 4 + 1, 26)) << "no width: one row";
    EXPECT_EQ(NativeChipFlow::measure({{20, 10}}, 300, 4), QSize(300, 10)) << "the proposed width, also when narrower";
    EXPECT_EQ(NativeChipFlow::measure({}, 80, 4), QSize(80, 0));
    EXPECT_EQ(NativeChipFlow::measure({}, std::nullopt, 4), QSize(0, 0));
    // Wider than the width: alone at the start of its row, at full width.
    EXPECT_EQ(NativeChipFlow::place({{30, 10}, {150, 10}, {10, 10}}, QRect(0, 0, 100, 50), 4),
              (QList<QPoint>{{0, 0}, {0, 14}, {0, 28}}));
}

// Shows the verify page by itself, without the sheet around it. make isn't called in these tests,
// so the member list and the roles play no part.
class VerifyViewTest : public ShareSheetViewTest {
protected:
    // Both private keys are made from fixed 32-byte patterns, so the keys and their ids are the
    // same in each run. Each call also sets the session's identity again.
    std::shared_ptr<NativeVerifyController> page()
    {
        const E2EEX25519::PrivateKey me = *E2EEX25519::privateKey(QByteArray(32, '\x21'));
        session->m_identity =
            NativeIdentityKeyPair(u"me"_s, me.publicKey(), E2EEIdentityKey::keyId(me.publicKey()), me, 1);
        const E2EEX25519::PrivateKey ben = *E2EEX25519::privateKey(QByteArray(32, '\x42'));
        // The target's key and its id are given as base64url text, and the id is derived from that
        // same public key, so the two belong together.
        NativeVerifyTarget target{
            u"ben"_s,
            u"Ben Ode"_s,
            {E2EEBytes::base64URL(ben.publicKey()), E2EEBytes::base64URL(E2EEIdentityKey::keyId(ben.publicKey())), 1}};
        return std::make_shared<NativeVerifyController>(target, session, cache);
    }
    // Shown, once its code is there: the code is computed on a pool thread.
    static void showWithCode(SharedVerifyView& view)
    {
        show(view);
        // The wait ends as soon as the rows are there and gives up after ten seconds. An ASSERT
        // inside a helper returns from the helper only, so after a failure the calling test still
        // goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.codeRows().isEmpty(); }, 10000)) << "no code";
    }
};

TEST_F(VerifyViewTest, CodeOlderKeyAndVerified)
{
    auto controller = page();
    SharedVerifyView view(controller, [this] { ++closed; });
    view.setFixedWidth(440);
    // isVisible would be false for anything on a page that hasn't been shown. isVisibleTo asks
    // whether the box would appear along with the page, which makes this a real check.
    EXPECT_FALSE(view.codeBox()->isVisibleTo(&view)) << "before the standing is read";
    showWithCode(view);
    // Twelve groups are laid out four to a row, which gives three rows.
    EXPECT_EQ(view.codeRows(),
              (QStringList{u"12345 67890 13579 24680"_s, u"11223 34455 66778 89900"_s, u"01234 56789 98765 43210"_s}));
    EXPECT_TRUE(view.markButton()->isVisible());
    EXPECT_TRUE(view.markButton()->isEnabled());
    EXPECT_FALSE(view.badge()->isVisible());
    save(view, u"verify-code.png"_s);
    // Marking the key swaps the two: the badge appears and the button that led to it goes.
    view.markButton()->click();
    FakeSheetSession::settle();
    EXPECT_TRUE(view.badge()->isVisible());
    EXPECT_FALSE(view.markButton()->isVisible());
    save(view, u"verify-verified.png"_s);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);

    // Both answers come from the session, so they are set before the second page is shown. The
    // same trusted standing shows a code in the test for Return; here the judgement that the key
    // is older takes both the code and the button away.
    session->standing = NativeKeyStanding::trusted;
    session->older = NativeOlderJudgement::older;
    SharedVerifyView older(page(), [] {});
    older.setFixedWidth(440);
    show(older);
    EXPECT_FALSE(older.codeBox()->isVisible());
    EXPECT_FALSE(older.markButton()->isVisible());
    EXPECT_EQ(older.intro()->text(), u"This is an older key for Ben Ode. Their newest key is the one to compare."_s);
    save(older, u"verify-older-key.png"_s);
}

// Return on the page's focused button presses it as Space does: the page is a plain widget, where this
// desktop's buttons pass Return on unless they are the default, as Mark as verified is and Close is not.
TEST_F(VerifyViewTest, ReturnPressesTheFocusedButton)
{
    ReturnPressesButtons::install();
    // Each case names the button for the failure message, says how to get it and names the
    // picture. The getter is a pointer to a member function because every case makes a new view,
    // so the button itself doesn't exist yet.
    struct Case {
        const char* name;
        QPushButton* (SharedVerifyView::*button)() const;
        const char* picture;
    };
    for (const Case& each : {Case{"Close", &SharedVerifyView::closeButton, "verify-return-close.png"},
                             Case{"Mark as verified", &SharedVerifyView::markButton, "verify-return-mark.png"}}) {
        SCOPED_TRACE(each.name);
        // The counter and the standing outlive a single case and are set back for each. A key left
        // as verified would give a page without the button that the second case needs.
        closed = 0;
        session->standing = NativeKeyStanding::trusted;
        SharedVerifyView view(page(), [this] { ++closed; });
        view.setFixedWidth(440);
        showWithCode(view);
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QPushButton* button = (view.*each.button)();
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        button->setFocus(Qt::TabFocusReason);
        save(view, QString::fromLatin1(each.picture));

        QTest::keyClick(button, Qt::Key_Return);
        FakeSheetSession::settle();

        if (button == view.closeButton()) {
            EXPECT_EQ(closed, 1) << "Return on Close closes the page";
        } else {
            EXPECT_TRUE(view.badge()->isVisible()) << "Return on Mark as verified marks the key";
            // Return on "Mark as verified" must do that one thing and not close the page too.
            EXPECT_EQ(closed, 0);
        }
    }
}

TEST_F(VerifyViewTest, APageThatGoesAwayDropsItsLoad)
{
    // Hidden while the key's standing is read: the controller is left as it was, and the next showing
    // loads again.
    auto controller = page();
    // Parks the load at its first question to the session, so the page can be hidden while the
    // load is under way.
    auto lookup = std::make_shared<SheetGate>();
    session->holdLookup = lookup;
    SharedVerifyView view(controller, [] {});
    view.setFixedWidth(440);
    show(view);
    // Makes sure the load had really begun before the page is hidden; otherwise there would be
    // nothing to drop.
    ASSERT_EQ(session->calls, QStringList{u"lookup"_s});
    // Hidden first, then the gate is opened: in the other order the load could finish before the
    // page goes away.
    view.hide();
    lookup->open();
    FakeSheetSession::settle();
    EXPECT_FALSE(controller->offer().has_value());
    EXPECT_EQ(session->calls, QStringList{u"lookup"_s}) << "nothing more is asked";
    // Uses the same view and controller again. This time the load runs through to the offer and
    // the three rows of code.
    showWithCode(view);
    EXPECT_TRUE(controller->offer().has_value());
    EXPECT_TRUE(view.markButton()->isVisible());
    EXPECT_EQ(view.codeRows().size(), 3);

    // Gone while the code is computed: the code that comes after is not written.
    QSemaphore computing;
    // The two semaphores hand control back and forth: computing tells the test that the pool
    // thread has started, and release lets it finish. Without them the page might go before the
    // work began or after it was done.
    QSemaphore release;
    NativeSafetyCodeCache slow{[&](const auto&, const auto&) {
        computing.release();
        release.acquire();
        return NativeSafetyCodeCache::Code(u"12345 67890 13579 24680"_s);
    }};
    const E2EEX25519::PrivateKey me = *E2EEX25519::privateKey(QByteArray(32, '\x21'));
    session->m_identity = NativeIdentityKeyPair(u"me"_s, me.publicKey(), E2EEIdentityKey::keyId(me.publicKey()), me, 1);
    // The target is the first controller's, but this controller has no code of its own yet and
    // gets its codes from the slow cache.
    auto later = std::make_shared<NativeVerifyController>(controller->target(), session, slow);
    auto gone = std::make_unique<SharedVerifyView>(later, [] {});
    show(*gone);
    // Returns only when the pool thread is inside the computation, so the page is destroyed in the
    // middle of it.
    computing.acquire();
    gone.reset();
    release.release();
    // The computation uses the semaphores and the cache, which are local to this test, so the pool
    // must be done with them before the test returns. The settling afterwards delivers a result
    // that may still be queued, so that the checks would see it.
    QThreadPool::globalInstance()->waitForDone();
    FakeSheetSession::settle();
    // A dropped load leaves no trace: neither a code nor a failure is recorded.
    EXPECT_FALSE(later->code().has_value());
    EXPECT_FALSE(later->codeFailed());
}

namespace {

// Whether a button, as drawn in a picture of `page`, is filled with the accent colour just inside its edge.
bool filledWithAccent(const QImage& picture, const QWidget& page, const QPushButton& button)
{
    // The point is 5 pixels in from the left edge at half height, past the border and short of the
    // label. It is mapped to the page's coordinates because the picture shows the whole page.
    const QPoint inside = button.mapTo(&page, QPoint(5, button.height() / 2));
    const QColor drawn(picture.pixel(inside));
    // Names the active colour group outright, so the comparison doesn't depend on whether the
    // window is active at that moment.
    const QColor accent = button.palette().color(QPalette::Active, QPalette::Highlight);
    // The hue may differ by less than 20 degrees and the saturation must exceed 80 of 255. Hue
    // alone wouldn't do: Qt gives greys a hue of -1, which is close to a red accent near 0, but
    // their saturation is 0.
    return std::abs(drawn.hue() - accent.hue()) < 20 && drawn.saturation() > 80;
}

} // namespace

TEST_F(ShareSheetViewTest, LetThemInInviteAndMarkAsVerifiedAreProminent)
{
    session->requests = {request(u"r1"_s, u"Fay Ng"_s)};
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [] {});
    show(view);
    QTest::keyClicks(view.inviteArea()->field(), u"gus@example.org"_s);
    FakeSheetSession::settle();
    ASSERT_EQ(view.requestRows().size(), 1);
    QPushButton* letIn = view.requestRows()[0]->letInButton();
    QPushButton* invite = view.inviteArea()->inviteButton();
    ASSERT_TRUE(letIn->isEnabled() && invite->isEnabled());
    QImage picture = view.grab().toImage();
    EXPECT_TRUE(filledWithAccent(picture, view, *letIn));
    EXPECT_TRUE(filledWithAccent(picture, view, *invite));
    // "Decline" stands in the same row as "Let them in" and serves as the counter-check. Were all
    // buttons filled with the accent, it would fail here.
    QPushButton* decline = nullptr;
    for (QPushButton* button : view.requestRows()[0]->findChildren<QPushButton*>())
        if (button->text() == u"Decline"_s)
            decline = button;
    ASSERT_TRUE(decline);
    EXPECT_FALSE(filledWithAccent(picture, view, *decline));
    save(view, u"sheet-root-prominent.png"_s);

    // Disabled, a prominent button looks like any disabled one.
    QTest::keyClick(view.inviteArea()->field(), Qt::Key_A, Qt::ControlModifier);
    // Deleting the selected text empties the field, which leaves nobody to invite and so disables
    // the button.
    QTest::keyClick(view.inviteArea()->field(), Qt::Key_Backspace);
    FakeSheetSession::settle();
    ASSERT_FALSE(invite->isEnabled());
    // A new picture is needed, because the earlier one still shows the button enabled.
    picture = view.grab().toImage();
    EXPECT_FALSE(filledWithAccent(picture, view, *invite));
}

TEST_F(VerifyViewTest, MarkAsVerifiedIsProminent)
{
    // Both buttons are checked in one picture: the accent has to set the mark button apart from
    // "Close" and not colour the two alike.
    SharedVerifyView view(page(), [] {});
    view.setFixedWidth(440);
    showWithCode(view);
    ASSERT_TRUE(view.markButton()->isEnabled());
    const QImage picture = view.grab().toImage();
    EXPECT_TRUE(filledWithAccent(picture, view, *view.markButton()));
    EXPECT_FALSE(filledWithAccent(picture, view, *view.closeButton()));
}

TEST_F(ShareSheetViewTest, TheSheetShowsTheVerifyPageAndComesBack)
{
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [] {});
    show(view);
    // For verify, perform raises no question; the sheet itself goes over from the people to the
    // verify page.
    waitForTask(controller->perform(NativeMemberAction::verify, view.memberRows()[1]->row()));
    FakeSheetSession::settle();
    EXPECT_FALSE(view.showsMembersPage());
    ASSERT_TRUE(view.verifyView());
    view.verifyView()->closeButton()->click();
    FakeSheetSession::settle();
    EXPECT_TRUE(view.showsMembersPage());
    EXPECT_EQ(view.focusWidget(), view.inviteArea()->field()) << "the field takes the focus again";
}

// Chosen from a member's menu by the keyboard, the Verify page takes the keyboard on its first control, ring and
// all, instead of leaving it nowhere with the menu's row gone.
TEST_F(ShareSheetViewTest, TheVerifyPageTakesTheKeyboardOnItsFirstControl)
{
    KeyboardFocusRing::install();
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [] {});
    show(view);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Cy's row, fetched before the item is triggered. It isn't used afterwards, when the verify
    // page has taken the place of the people.
    SharedMemberRow* cy = view.memberRows()[2];
    ASSERT_TRUE(cy->roleButton() && cy->menu());
    cy->roleButton()->setFocus(Qt::TabFocusReason);
    QAction* verify = nullptr;
    // Finds the item by the raw action value in its data and not by its text, so the wording of
    // the menu can change without breaking this test.
    for (QAction* item : cy->menu()->actions())
        if (item->data().toString() == NativeMemberActions::rawValue(NativeMemberAction::verify))
            verify = item;
    ASSERT_TRUE(verify);

    verify->trigger();
    FakeSheetSession::settle();

    SharedVerifyView* page = view.verifyView();
    ASSERT_TRUE(page && page->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), page->closeButton());
    EXPECT_EQ(KeyboardFocusRing::ringed(), page->closeButton()) << "the ring on it";
    save(view, u"sheet-verify-keyboard.png"_s);
}

// Whatever a screen reader can move to on each page of the sheet is named: the members page, the verify
// page it shows, and the sharing panel over a script's window (the pages take a click's focus themselves,
// so that Escape answers there).
TEST_F(ShareSheetViewTest, EveryPageAScreenReaderMovesToHasAName)
{
    auto controller = make(NativeSharedRole::root);
    // Held as the toolbar's popover holds it: a page inside a window.
    QWidget popover;
    // The view is a child of popover yet lives on the stack. Declared after its parent, it is
    // destroyed first and takes itself off the parent's list; in the other order the parent would
    // try to delete it.
    ShareSheetView view(
        controller, [] {}, &popover);
    show(popover);
    QStringList unnamed = QwTest::unnamedFocusables(view);
    EXPECT_TRUE(unnamed.isEmpty()) << "members page: " << unnamed.join(u", "_s).toStdString();

    waitForTask(controller->perform(NativeMemberAction::verify, view.memberRows()[1]->row()));
    FakeSheetSession::settle();
    ASSERT_TRUE(view.verifyView());
    unnamed = QwTest::unnamedFocusables(view);
    EXPECT_TRUE(unnamed.isEmpty()) << "verify page: " << unnamed.join(u", "_s).toStdString();

    // The sharing panel belongs to a document's window and not to the sheet, so it gets a document
    // and a workspace of its own.
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    QWidget workspace;
    workspace.resize(700, 420);
    ShareProgressView progress(document, {[] { return false; }, [] {}}, &workspace);
    progress.setGeometry(workspace.rect());
    workspace.show();
    // The panel listens to the document's freezes and stays hidden until progress is set there.
    document.freezes().setShareProgress(NativeShareProgress::withMessage(u"Turn on encryption to share scripts."_s,
                                                                         NativeShareProgress::Action::encryption));
    FakeSheetSession::settle();
    ASSERT_TRUE(progress.isVisible());
    unnamed = QwTest::unnamedFocusables(progress);
    EXPECT_TRUE(unnamed.isEmpty()) << "sharing panel: " << unnamed.join(u", "_s).toStdString();
}

TEST(ShareProgressViewTest, SharingThenAMessageWithUnlock)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    bool locked = true;
    int unlocks = 0;
    QWidget workspace;
    workspace.resize(700, 420);
    // Both callbacks refer to the variables above, so setting locked to false further down changes
    // what the next message offers. As in any stack-made child, the view is declared after its
    // parent.
    ShareProgressView view(document, {[&] { return locked; }, [&] { ++unlocks; }}, &workspace);
    view.setGeometry(workspace.rect());
    workspace.show();
    FakeSheetSession::settle();
    EXPECT_FALSE(view.isVisible()) << "nothing drawn without a share";

    document.freezes().setShareProgress(NativeShareProgress::sharing());
    FakeSheetSession::settle();
    ASSERT_TRUE(view.isVisible());
    EXPECT_EQ(view.text()->text(), u"Sharing this script"_s);
    EXPECT_TRUE(view.spinner()->isVisible());
    // While the sharing runs the panel offers no way out; "Close" comes with the message that
    // follows.
    EXPECT_FALSE(view.closeButton()->isVisible());
    EXPECT_EQ(view.panel()->width(), 400);
    QDir().mkpath(QwTest::artifactDir() + u"/shared_sheet"_s);
    EXPECT_TRUE(view.grab().save(QwTest::artifactDir() + u"/shared_sheet/progress-sharing.png"_s));

    document.freezes().setShareProgress(NativeShareProgress::withMessage(u"Turn on encryption to share scripts."_s,
                                                                         NativeShareProgress::Action::encryption));
    FakeSheetSession::settle();
    EXPECT_TRUE(view.unlockButton()->isVisible());
    EXPECT_TRUE(view.closeButton()->isVisible());
    EXPECT_TRUE(view.grab().save(QwTest::artifactDir() + u"/shared_sheet/progress-unlock.png"_s));
    view.unlockButton()->click();
    EXPECT_EQ(unlocks, 1);
    EXPECT_TRUE(view.isVisible()) << "the panel stays while unlocking";
    // Return presses "Close".
    QTest::keyClick(&view, Qt::Key_Return);
    // Closing clears the progress in the document, and the panel hides because of that. The state
    // is kept in the document, not in the view.
    EXPECT_EQ(document.freezes().shareProgress(), std::nullopt);
    EXPECT_FALSE(view.isVisible());

    locked = false;
    document.freezes().setShareProgress(NativeShareProgress::withMessage(u"Turn on encryption to share scripts."_s,
                                                                         NativeShareProgress::Action::encryption));
    EXPECT_FALSE(view.unlockButton()->isVisible()) << "not set up: Close alone";
}

// A shared window that is nothing but there.
class PresentSharedWindow final : public DocumentSharedWindow {
public:
    // The reading is a member, so the reference returned here lasts as long as the window. The two
    // tasks below finish at once: nothing is asked and nothing needs closing.
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }
    NativeSharedPolicyReading reading;
};

TEST(ShareToolbarButtonTest, PlansPressesAndRequests)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    auto session = std::make_shared<FakeSheetSession>();
    session->m_state.role = NativeSharedRole::root;
    bool enabled = false;
    int shares = 0;
    int sheets = 0;
    NativeShareButtonCoordination coordination;
    coordination.enabled = [&] { return enabled; };
    coordination.share = [&](ScreenplayDocument&) { ++shares; };
    // Each call makes a new controller, so sheets counts the openings and each opening has a sheet
    // with an id of its own.
    coordination.sheetFor = [&](ScreenplayDocument&) {
        ++sheets;
        return NativeShareSheetController::make(session, {});
    };
    // The button is given the address of this book. Declared before the button, the book is also
    // destroyed after it.
    NativeShareSheetRequests requests;
    coordination.requests = &requests;
    NativeShareToolbarButton button(document, coordination);
    EXPECT_EQ(button.plan(), NativeShareToolbarButton::Plan::hidden);
    // A request waits while collaboration is off.
    const QString id = document.model().id;
    requests.request(id);
    EXPECT_FALSE(button.sheet());

    enabled = true;
    // The flag is read through the callback, so changing the variable is enough to turn the plan
    // from hidden to share.
    EXPECT_EQ(button.plan(), NativeShareToolbarButton::Plan::share);
    button.press();
    EXPECT_EQ(shares, 1);
    document.freezes().setShareProgress(NativeShareProgress::sharing());
    EXPECT_FALSE(button.button()->isEnabled()) << "disabled while a first share runs";
    document.freezes().setShareProgress(std::nullopt);

    // Becoming a shared window takes the waiting request: the sheet opens once.
    SharedScriptStorage::moveIn(document, std::make_shared<PresentSharedWindow>());
    // Moving in gives the document its shared window; once settled, the plan is manage and the
    // request made while collaboration was off has opened a sheet without a press.
    FakeSheetSession::settle();
    EXPECT_EQ(button.plan(), NativeShareToolbarButton::Plan::manage);
    ASSERT_TRUE(button.sheet());
    EXPECT_TRUE(button.button()->isActive());
    ASSERT_TRUE(button.popover());
    EXPECT_TRUE(button.popover()->isVisible()) << "the sheet shows under the button";
    EXPECT_FALSE(requests.asked().contains(id));
    // A request while open stays in the book; pressing closes, pressing again opens a new sheet.
    requests.request(id);
    EXPECT_EQ(sheets, 1);
    const QUuid first = button.sheet()->id();
    // Closing may delete the popover or merely hide it. The guarded pointer turns null on
    // deletion, so the check after the press accepts both.
    QPointer<QWidget> shown = button.popover();
    button.press();
    EXPECT_FALSE(button.sheet());
    EXPECT_TRUE(!shown || !shown->isVisible()) << "pressing again takes the sheet away";
    button.press();
    ASSERT_TRUE(button.sheet());
    EXPECT_NE(button.sheet()->id(), first);
    ASSERT_TRUE(button.popover());
    EXPECT_TRUE(button.popover()->isVisible());
    // The sheet's own close button closes the popover.
    ASSERT_TRUE(button.sheetView());
    shown = button.popover();
    button.sheetView()->closeButton()->click();
    EXPECT_FALSE(button.sheet());
    EXPECT_TRUE(!shown || !shown->isVisible()) << "the close button takes the sheet away";
    // The next trigger takes the request that waited.
    button.takeRequest();
    EXPECT_TRUE(button.sheet());
    // The first sheet came from the move in, the second from the press after closing, and the
    // third from the request that had waited in the book.
    EXPECT_EQ(sheets, 3);
    // Closes the third sheet, so that the next check can tell whether another script's request
    // opens one.
    button.press();
    requests.request(u"another-script"_s);
    EXPECT_FALSE(button.sheet()) << "another script's request opens nothing";
    // take succeeds, which shows that the request was left in the book for its own script.
    EXPECT_TRUE(requests.take(u"another-script"_s));
}

// Escape, the platform's own way out of a popup, takes the sheet away as the close button does, and the
// button shows it closed; the next press opens a new sheet.
TEST(ShareToolbarButtonTest, EscapeTakesThePopoverAway)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    auto session = std::make_shared<FakeSheetSession>();
    session->m_state.role = NativeSharedRole::root;
    NativeShareButtonCoordination coordination;
    coordination.enabled = [] { return true; };
    coordination.sheetFor = [&](ScreenplayDocument&) { return NativeShareSheetController::make(session, {}); };
    // Done before the button is made, so it finds a shared document from the start and the first
    // press opens the sheet instead of sharing.
    SharedScriptStorage::moveIn(document, std::make_shared<PresentSharedWindow>());
    NativeShareToolbarButton button(document, coordination);
    button.press();
    FakeSheetSession::settle();
    ASSERT_TRUE(button.popover());
    QPointer<QWidget> shown = button.popover();
    ASSERT_TRUE(shown->isVisible());
    QTest::keyClick(shown, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!shown || !shown->isVisible()) << "Escape takes the sheet away";
    EXPECT_FALSE(button.sheet());
    EXPECT_FALSE(button.button()->isActive());
    button.press();
    ASSERT_TRUE(button.popover());
    EXPECT_TRUE(button.popover()->isVisible());
}

} // namespace

namespace {

// The sheet hangs from the Share button: when a removal is asked and confirmed, the popover takes the
// sheet's new height and its top stays under the button, with no empty band above the sheet.
TEST(ShareToolbarButtonTest, ThePopoverFollowsTheSheetsHeightAndKeepsItsTop)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    auto session = std::make_shared<FakeSheetSession>();
    session->m_state.role = NativeSharedRole::owner;
    session->m_state.members = {joined(u"ada"_s, u"Ada Park"_s, NativeSharedRole::root, true),
                                joined(u"ben"_s, u"Ben Ode"_s, NativeSharedRole::owner, true),
                                joined(u"cy"_s, u"Cy Lu"_s, NativeSharedRole::editor, true)};
    session->m_userId = u"ben"_s;
    NativeShareButtonCoordination coordination;
    coordination.enabled = [] { return true; };
    coordination.sheetFor = [&](ScreenplayDocument&) { return NativeShareSheetController::make(session, {}); };
    SharedScriptStorage::moveIn(document, std::make_shared<PresentSharedWindow>());
    QWidget window;
    window.resize(600, 120);
    // The window owns the button and deletes it. The window is declared after the document and the
    // coordination, so the button goes before the things it refers to.
    auto* button = new NativeShareToolbarButton(document, coordination, &window);
    button->move(20, 10);
    window.show();
    FakeSheetSession::settle();
    button->press();
    FakeSheetSession::settle();
    QWidget* popover = button->popover();
    ShareSheetView* view = button->sheetView();
    ASSERT_TRUE(popover && view);
    // The button's lower left corner in screen coordinates, the place where the sheet should hang.
    const QPoint under = button->button()->mapToGlobal(QPoint(0, button->button()->height()));
    // Where the sheet's top stands on the screen, and how much of the popover it leaves empty.
    const auto top = [&] { return view->mapToGlobal(QPoint(0, 0)).y(); };
    // Both measures are functions because they are taken again after each change: at opening, with
    // the question shown, and after the removal.
    const auto spare = [&] { return popover->height() - view->height(); };
    // The sheet starts right under the button (the window system may put a 2-point frame around the popup).
    const int opening = top();
    EXPECT_GE(opening, under.y());
    EXPECT_LE(opening, under.y() + 2);
    EXPECT_EQ(spare(), 0);
    const int opened = popover->height();

    waitForTask(view->controller()->perform(NativeMemberAction::remove, view->memberRows()[2]->row()));
    FakeSheetSession::settle();
    ASSERT_TRUE(view->questionBox()->isVisible());
    EXPECT_EQ(top(), opening) << "the question grows the sheet downwards";
    EXPECT_EQ(spare(), 0);
    EXPECT_GT(popover->height(), opened);

    view->confirmButton()->click();
    FakeSheetSession::settle();
    ASSERT_TRUE(session->calls.contains(u"remove cy"_s));
    ASSERT_FALSE(view->questionBox()->isVisible());
    EXPECT_EQ(top(), opening) << "the sheet's top stays where it was";
    // The position on the screen wouldn't show an empty band if the popover had moved up by the
    // band's height. The view's place inside the popover does.
    EXPECT_EQ(view->y(), 0) << "no empty band above the sheet";
    EXPECT_EQ(spare(), 0) << "the popover shrinks with the sheet";
    EXPECT_EQ(popover->height(), opened);
    const QString folder = QwTest::artifactDir() + u"/shared_sheet"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(popover->grab().save(folder + u"/sheet-after-remove.png"_s));
}

} // namespace

namespace {

// A script window's toolbar for the test: the Share button and a second toolbar button beside it.
struct ToolbarWindow {
    // The shared window is moved in before the button is made, so a press opens the sheet straight
    // away.
    explicit ToolbarWindow(NativeShareButtonCoordination coordination)
    {
        SharedScriptStorage::moveIn(document, std::make_shared<PresentSharedWindow>());
        window.resize(640, 160);
        share = new NativeShareToolbarButton(document, std::move(coordination), &window);
        share->move(20, 10);
        other = new QToolButton(&window);
        other->setText(u"Navigator"_s);
        other->setGeometry(420, 10, 200, 40);
        // The handler keeps a pointer to this struct, so a ToolbarWindow has to stay where it was
        // built.
        QObject::connect(other, &QToolButton::clicked, other, [this] { ++clicks; });
    }
    // Declared before the window, because members are destroyed in reverse order: the window and
    // the Share button in it go first, while the document is still there.
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    QWidget window;
    NativeShareToolbarButton* share = nullptr;
    QToolButton* other = nullptr;
    int clicks = 0;
};

// Paints the windows as they stand on the screen, in the order given (the last one on top).
QImage screenOf(const QList<QWidget*>& windows)
{
    // Grabbing one window leaves out those above it, so the picture is put together here.
    // Positions are taken from the corner of the area around all windows: with windows at x 100
    // and 250, they are drawn at 0 and 150.
    QRect whole;
    for (QWidget* window : windows)
        whole |= window->geometry();
    QImage image(whole.size(), QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    QPainter painter(&image);
    for (QWidget* window : windows)
        painter.drawPixmap(window->geometry().topLeft() - whole.topLeft(), window->grab());
    return image;
}

} // namespace

// In the popover, a sheet of its own, Return presses the default button, Invite, from a control that does
// nothing with Return (the role picker); the field's own Return makes the typed address a chip, once.
TEST(ShareToolbarButtonTest, ReturnInTheSheetPressesInvite)
{
    ReturnPressesButtons::install();
    auto session = std::make_shared<FakeSheetSession>();
    session->m_state.role = NativeSharedRole::root;
    NativeShareButtonCoordination coordination;
    coordination.enabled = [] { return true; };
    // Filled when the button asks for a sheet, so that the test can read the chips of the very
    // controller the popover shows. It is null until then.
    std::shared_ptr<NativeShareSheetController> controller;
    coordination.sheetFor = [&](ScreenplayDocument&) {
        controller = NativeShareSheetController::make(session, {});
        return controller;
    };
    ToolbarWindow window(coordination);
    window.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.window));
    window.share->press();
    FakeSheetSession::settle();
    QWidget* sheet = window.share->popover();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
    // The sheet is a window of its own and has to become the active one before its controls can
    // hold the keyboard.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    ShareSheetInviteArea& invite = *window.share->sheetView()->inviteArea();
    ASSERT_TRUE(invite.rolePicker()->isVisible());
    invite.field()->setFocus(Qt::TabFocusReason);

    QTest::keyClicks(invite.field(), u"zoe@example.com"_s);
    QTest::keyClick(invite.field(), Qt::Key_Return);
    FakeSheetSession::settle();
    ASSERT_EQ(controller->chips(), QStringList{u"zoe@example.com"_s}) << "the field's Return makes a chip";
    EXPECT_TRUE(session->invites.isEmpty()) << "and invites nobody yet";
    // The focus leaves the field first, because the field uses Return for its own purpose. The
    // picker doesn't, so there the key goes on to the default button.
    invite.rolePicker()->setFocus(Qt::TabFocusReason);
    const QString folder = QwTest::artifactDir() + u"/shared_sheet"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet->grab().save(folder + u"/sheet-return-invites.png"_s));
    QTest::keyClick(invite.rolePicker(), Qt::Key_Return);
    FakeSheetSession::settle();

    ASSERT_EQ(session->invites.size(), 1) << "Return on the role picker presses Invite";
    // Each recorded invite is a pair whose first part is the list of addresses sent in that call.
    EXPECT_EQ(session->invites.first().first, QStringList{u"zoe@example.com"_s});
}

// A share sheet is the popover of the script window it was opened from: a tool window transient for that
// window, never a popup and never modal. A click on another script window's toolbar, even where the sheet
// stands on the screen, reaches that toolbar, and nothing typed there lands in the sheet; that click, a
// click elsewhere in its own window, a second press of Share and Escape each take the sheet away.
TEST(ShareToolbarButtonTest, TheSheetIsThePopoverOfItsOwnWindow)
{
    auto session = std::make_shared<FakeSheetSession>();
    session->m_state.role = NativeSharedRole::root;
    NativeShareButtonCoordination coordination;
    coordination.enabled = [] { return true; };
    coordination.sheetFor = [&](ScreenplayDocument&) { return NativeShareSheetController::make(session, {}); };
    ToolbarWindow first(coordination);
    ToolbarWindow second(coordination);
    first.window.move(0, 0);
    first.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first.window));
    // Pressing Share closes a sheet that is open, so this may be called only when none is. A sheet
    // that didn't open or never reached the screen comes back as null, which the assertion after
    // each call catches.
    const auto open = [&]() -> QWidget* {
        first.share->press();
        FakeSheetSession::settle();
        QWidget* sheet = first.share->popover();
        return sheet && QTest::qWaitForWindowExposed(sheet) ? sheet : nullptr;
    };
    const QString folder = QwTest::artifactDir() + u"/shared_sheet"_s;
    QDir().mkpath(folder);
    // Turns null by itself when the popover is deleted. The waits below rely on this to see that
    // the sheet is really gone and not just hidden.
    QPointer<QWidget> sheet = open();
    ASSERT_TRUE(sheet);
    ShareSheetInviteEdit* invite = first.share->sheetView()->inviteArea()->field();
    ASSERT_TRUE(invite);

    EXPECT_EQ(sheet->windowHandle()->transientParent(), first.window.windowHandle()) << "transient for its window";
    EXPECT_NE(sheet->windowType(), Qt::Popup) << "not a popup over every window";
    EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(sheet->windowModality(), Qt::NonModal) << "its window goes on taking clicks";
    const QPoint under = first.share->button()->mapToGlobal(QPoint(0, first.share->button()->height()));
    EXPECT_EQ(sheet->pos(), under) << "hanging from the button";
    EXPECT_TRUE(first.share->button()->isActive());

    // A second press of Share closes it.
    first.share->press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    EXPECT_FALSE(first.share->sheet());
    EXPECT_FALSE(first.share->button()->isActive());

    // A click elsewhere in its own window reaches the window and closes the sheet.
    sheet = open();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(first.other, Qt::LeftButton);
    EXPECT_EQ(first.clicks, 1) << "the click reaches its own window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); })) << "a click elsewhere dismisses the sheet";
    EXPECT_FALSE(first.share->sheet());

    // The second script's window stands where its toolbar button lies under the sheet's invite field.
    sheet = open();
    ASSERT_TRUE(sheet);
    invite = first.share->sheetView()->inviteArea()->field();
    // Taken while the sheet is open: the point on the screen that the other window's button is
    // then moved to.
    const QPoint field = invite->mapToGlobal(invite->rect().center());
    second.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second.window));
    // Moved twice: the window system's frame shifts the first move.
    for (int i = 0; i < 2; ++i) {
        // Shifts the window by the distance between the wanted point and the button's centre. With
        // the window at (50, 50), the centre at (570, 80) and the target at (100, 90), it moves to
        // (-420, 60).
        second.window.move(second.window.pos() + field - second.other->mapToGlobal(second.other->rect().center()));
        QCoreApplication::processEvents();
    }
    const QPoint local = second.window.mapFromGlobal(field);
    // The click below proves something only if the other toolbar's button really lies under that
    // point, so this is asserted first.
    ASSERT_EQ(second.window.childAt(local), second.other) << "the point under the invite field is the other toolbar's";
    EXPECT_TRUE(screenOf({&first.window, sheet, &second.window}).save(folder + u"/sheet-and-another-window.png"_s));
    second.window.raise();
    second.window.activateWindow();
    // Sent to the window and not to the button, so that Qt finds the widget under the point
    // itself, as it does for a real click.
    QTest::mouseClick(second.window.windowHandle(), Qt::LeftButton, {}, local);
    EXPECT_EQ(second.clicks, 1) << "the click reaches the other script's toolbar";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); })) << "and takes the sheet away";
    QTest::keyClick(second.window.windowHandle(), Qt::Key_X);
    EXPECT_TRUE(first.share->sheetView() == nullptr) << "nothing typed for the other script lands in a sheet";

    // Escape closes it too; then the window shows no sheet.
    sheet = open();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    EXPECT_FALSE(first.share->sheet());
    EXPECT_TRUE(first.window.grab().save(folder + u"/sheet-dismissed.png"_s));
}

// Tab from the invite field meets only the sheet's controls, each with a name: never the sheet itself,
// which a screen reader would hear as an unnamed filler and which shows nothing of the keyboard.
// The member rows' role buttons come right after the list in the keyboard's order, in the rows' order, not
// after the sheet's last button.
TEST_F(ShareSheetViewTest, TabFromTheMemberListMeetsTheRowsRoleButtonsInOrder)
{
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QList<QWidget*> buttons;
    // The root's own row has no role button and is left out; a disabled one would be skipped by
    // Tab too.
    for (SharedMemberRow* row : view.memberRows())
        if (row->roleButton() && row->roleButton()->isEnabled())
            buttons.append(row->roleButton());
    // With fewer than two buttons there would be no order to check.
    ASSERT_GE(buttons.size(), 2);

    view.memberList()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.memberList()->hasFocus(); }, 20000));
    QList<QWidget*> met;
    for (qsizetype step = 0; step < buttons.size(); ++step) {
        // The key goes to whatever holds the focus now, so each step starts where the last one
        // ended. The first Tab leaves the list itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met.append(QApplication::focusWidget());
    }
    EXPECT_EQ(met, buttons);
    save(view, u"sheet-tab-role-button.png"_s);
}

// With the keyboard on the people list, Down and Up move the current row, drawn in a tint the other rows do
// not have, and Return opens the current row's menu, as a click on its role does; a row without a menu
// answers nothing.
TEST_F(ShareSheetViewTest, TheArrowsMoveAlongThePeopleAndReturnOpensARowsMenu)
{
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [] {});
    show(view);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* list = qobject_cast<SharedMemberList*>(view.memberList());
    ASSERT_TRUE(list);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    const QList<SharedMemberRow*> rows = view.memberRows();
    ASSERT_GE(rows.size(), 3);
    ASSERT_FALSE(rows[0]->roleButton()) << "the root's own row has no menu";
    ASSERT_TRUE(rows[1]->roleButton());
    // Compares a pixel near the row's left edge with the same place in row 2. It can say something
    // about the other rows only, and only while row 2 isn't the current one.
    const auto tinted = [&](int index) {
        const QImage picture = list->viewport()->grab().toImage();
        const QPoint inside(8, rows[index]->geometry().center().y());
        return QColor(picture.pixel(inside)) != QColor(picture.pixel(inside.x(), rows[2]->geometry().center().y()));
    };

    // The first Down starts from no current row and lands on 0. The walk ends on row 1, the first
    // with a menu, after reaching row 2 and turning back.
    const struct {
        Qt::Key key;
        int current;
    } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}};
    for (const auto& step : steps) {
        QTest::keyClick(list, step.key);
        EXPECT_EQ(list->currentRow(), step.current);
    }
    EXPECT_TRUE(tinted(1)) << "the current row drawn apart";
    save(view, u"sheet-people-current-row.png"_s);

    QTest::keyClick(list, Qt::Key_Return);
    // The menu is found as the application's active popup, which shows that it was really opened.
    // The guarded pointer allows for it being deleted when it closes.
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "Return opens the row's menu";
    EXPECT_EQ(menu.data(), rows[1]->menu());
    save(view, u"sheet-people-row-menu.png"_s);
    // Escape answers the menu: it is gone, and the sheet stays with its people.
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(list->isVisible());
    FakeSheetSession::settle();

    // Back on row 0, the root's own, where Return has no menu to open.
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a row without a menu";
}

TEST_F(ShareSheetViewTest, TabMeetsOnlyNamedControls)
{
    auto controller = make(NativeSharedRole::root);
    ShareSheetView view(controller, [this] { ++closed; });
    show(view);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.inviteArea()->field()->setFocus(Qt::TabFocusReason);

    QStringList unnamed;
    for (int step = 0; step < 40; ++step) {
        // The focus is read anew in each step, and the control is checked before Tab moves on.
        // Focus wraps round within the window, so forty steps may pass the same control more than
        // once and list it as often.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_NE(focus, &view) << "step " << step;
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(focus);
        // A control without a name is listed by its class, the one thing left to tell it by in the
        // failure message.
        if (shown->text(QAccessible::Name).isEmpty())
            unnamed << QString::fromLatin1(focus->metaObject()->className());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_TRUE(unnamed.isEmpty()) << "no name: " << unnamed.join(u", "_s).toStdString();
    save(view, u"sheet-tab-round.png"_s);
}
