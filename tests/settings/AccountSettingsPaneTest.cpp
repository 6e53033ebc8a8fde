// The Account pane as the writer sees it in each state of the account controller, and what its buttons do.
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "settings/NativeAccountSettingsPane.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/TestPaths.h"

#include "platform/SerialExecutor.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const NativeSignedInAccount writer{u"user-1"_s, u"ada@example.org"_s, u"Ada Writer"_s};

// A device answer whose verification page cannot be opened anywhere: its address does not parse as one.
DeviceCodeResponse unopenablePage()
{
    // Only the address is changed from the usual answer, so a sign-in that fails on it fails for
    // that reason and not because the browser refused.
    DeviceCodeResponse answer = ManualAccessAPI::deviceCode();
    answer.verificationURL = u"/device?user_code=ABCD-EFGH"_s;
    return answer;
}

// Runs a real controller and identity store over a fake service, credentials in memory, a clock
// moved by hand and recorded hooks. A test sets the service's answers, builds the controller and
// then the pane on it, and waits for a state before reading the pane, because results arrive
// through the event loop. GoogleTest builds a new fixture for each test, so nothing carries over.
class AccountPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_api = std::make_shared<ManualAccessAPI>();
        m_credentials = std::make_shared<InMemoryCredentials>();
        // The lambda reads m_clock at each call, so the store sees the time after every advance.
        m_identity = std::make_shared<NativeAccountIdentityStore>(m_folder.filePath(u"account.json"_s), m_api,
                                                                  [this] { return m_clock.now(); });
    }

    // A controller after its launch restore.
    std::unique_ptr<NativeAccessController> makeController()
    {
        // The services hold plain pointers to the clock and the queue, and a callback that
        // captures this, so a controller must not outlive the fixture. The tests keep it in a
        // local variable, which ends first.
        NativeAccessController::Services services{m_api,
                                                  m_credentials,
                                                  m_identity,
                                                  &m_clock,
                                                  [this](const QUrl& url) {
                                                      // The address is recorded before the answer is
                                                      // given, so an attempt the browser refuses is
                                                      // counted too.
                                                      m_opened.append(url);
                                                      return m_browserOpens;
                                                  },
                                                  m_hooks.hooks(),
                                                  &m_queue};
        auto controller = std::make_unique<NativeAccessController>(std::move(services), true);
        // Waiting runs the event loop until the restore has finished; without it a test could read
        // a state that is about to change. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller->hasCompletedInitialRestore(); }));
        return controller;
    }

    // Signed in as `writer`, with a stored token.
    std::unique_ptr<NativeAccessController> signedInController()
    {
        // Both have to be stored before the controller is made, since its launch restore reads
        // them. An identity without a token leads to the request to sign in again instead.
        m_identity->keep(writer);
        m_credentials->setToken(u"token-1"_s);
        return makeController();
    }

    // isVisibleTo asks whether a button would show once the pane does, so buttons hidden for the
    // current state are left out whether or not the pane is on screen. The titles follow the order
    // of the object tree, not positions on screen, and the expected lists depend on that.
    QStringList buttons(const QWidget& pane) const
    {
        QStringList titles;
        for (const QPushButton* button : pane.findChildren<QPushButton*>())
            if (button->isVisibleTo(&pane))
                titles.append(button->text());
        return titles;
    }
    QStringList texts(const QWidget& pane) const
    {
        QStringList shown;
        // Empty labels are skipped, so a label left blank does not appear in the expected lists.
        for (const QLabel* label : pane.findChildren<QLabel*>())
            if (label->isVisibleTo(&pane) && !label->text().isEmpty())
                shown.append(label->text());
        return shown;
    }
    // The title must match in full, ellipsis included. The result is null when no such button
    // shows, so the tests compare the list of buttons before they click one.
    QPushButton* button(const QWidget& pane, const QString& title) const
    {
        for (QPushButton* candidate : pane.findChildren<QPushButton*>())
            if (candidate->isVisibleTo(&pane) && candidate->text() == title)
                return candidate;
        return nullptr;
    }
    void save(QWidget& pane, const QString& name) const
    {
        // Pending layout and update events are handled first, so that the picture shows the state
        // just reached. An existing folder is fine, as mkpath succeeds then too.
        QCoreApplication::processEvents();
        const QString folder = QwTest::artifactDir() + u"/settings"_s;
        QDir().mkpath(folder);
        EXPECT_TRUE(pane.grab().save(folder + u"/account-pane-"_s + name + u".png"_s));
    }

    // Members are destroyed in reverse order, so the folder is removed only after the fixture has
    // let go of the store that keeps its file there.
    QTemporaryDir m_folder;
    ManualClock m_clock;
    SerialExecutor m_queue{u"test credentials"_s};
    std::shared_ptr<ManualAccessAPI> m_api;
    std::shared_ptr<InMemoryCredentials> m_credentials;
    std::shared_ptr<NativeAccountIdentityStore> m_identity;
    RecordedAccessHooks m_hooks;
    QList<QUrl> m_opened;
    // Read at each attempt to open a page, so a test can change it halfway through a sign-in.
    bool m_browserOpens = true;
};

// The device answer is held back at first, which makes the stretch between the click and the code
// visible: a message, a progress bar and Cancel, but no code yet.
TEST_F(AccountPaneTest, SignedOutOffersBrowserSignInAndConnectingShowsTheCodeOnceIssued)
{
    auto access = makeController();
    NativeAccountSettingsPane pane(*access);
    pane.resize(566, 480);
    pane.show();
    EXPECT_EQ(texts(pane), QStringList{u"You are not signed in."_s});
    EXPECT_EQ(buttons(pane), QStringList{u"Sign In in Browser…"_s});
    save(pane, u"signed-out"_s);

    button(pane, u"Sign In in Browser…"_s)->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::connecting; }));
    EXPECT_EQ(texts(pane), QStringList{u"Finish signing in in your browser"_s});
    EXPECT_EQ(buttons(pane), QStringList{u"Cancel"_s});
    EXPECT_EQ(pane.findChildren<QProgressBar*>().size(), 1);
    save(pane, u"connecting"_s);

    // Answering now releases the request the click started, and the code arrives through the event
    // loop.
    m_api->device.answer(ManualAccessAPI::deviceCode(u"WXYZ-1234"_s));

    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().userCode.has_value(); }));
    const QLabel* code = pane.findChild<QLabel*>(u"userCode"_s);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), u"WXYZ-1234"_s);
    // The writer may need to copy the code, so it has to be selectable.
    EXPECT_TRUE(code->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(code->font().weight() >= QFont::DemiBold);
    // The page was opened once, without a further click.
    EXPECT_EQ(m_opened.size(), 1);
    save(pane, u"connecting-code"_s);

    // Cancel takes effect at once: the state and the buttons are checked without waiting.
    button(pane, u"Cancel"_s)->click();

    EXPECT_EQ(access->state(), NativeAccessState::signedOut());
    EXPECT_EQ(buttons(pane), QStringList{u"Sign In in Browser…"_s});
    // The attempt ends once, as cancelled, without a poll or a token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hooks.captured().size() == 2; }));
    EXPECT_EQ(m_hooks.captured().last(), u"capture auth_failed failure=canceled method=browser_device"_s);
    EXPECT_EQ(m_api->polls, 0);
    EXPECT_FALSE(m_credentials->token().has_value());
    // Checked again after the wait, since a late result of the cancelled attempt must not replace
    // the signed-out state.
    EXPECT_EQ(access->state(), NativeAccessState::signedOut());
}

TEST_F(AccountPaneTest, AFailedSignInShowsTheMessageAndTryAgainStartsAnother)
{
    // The answer is set before anything asks for it, so the attempt runs straight through to its
    // failure.
    m_api->device.answer(unopenablePage());
    auto access = makeController();
    NativeAccountSettingsPane pane(*access);
    pane.resize(566, 480);
    pane.show();

    access->connect();

    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::failed; }));
    EXPECT_EQ(texts(pane),
              (QStringList{u"Account unavailable"_s, u"Quirewell could not open secure browser sign-in."_s}));
    EXPECT_EQ(buttons(pane), QStringList{u"Try Again"_s});
    save(pane, u"failed"_s);

    // The second attempt gets a page that can be opened, so it reaches a code instead of failing
    // again.
    m_api->device.answer(ManualAccessAPI::deviceCode());
    button(pane, u"Try Again"_s)->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().userCode.has_value(); }));
    // One call for each attempt: trying again asks for a new device code and does not reuse the
    // first answer.
    EXPECT_EQ(m_api->deviceCalls, 2);
}

TEST_F(AccountPaneTest, WithoutABrowserTheSignInWaitsWithItsLinkToCopyOrOpenAgain)
{
    // The address itself is good here and only the browser refuses, which leaves the sign-in
    // waiting. An address that cannot be opened at all ends it as failed.
    m_browserOpens = false;
    m_api->device.answer(ManualAccessAPI::deviceCode(u"WXYZ-1234"_s));
    auto access = makeController();
    NativeAccountSettingsPane pane(*access);
    pane.resize(566, 480);
    pane.show();

    access->connect();

    // The attempt goes on: the code, the link beside it and a line saying where to open it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().userCode.has_value(); }));
    // The link already carries the code in its query, and the same text must turn up in the label,
    // on the clipboard and in the opened addresses.
    const QString page = u"http://127.0.0.1/device?user_code=WXYZ-1234"_s;
    EXPECT_EQ(access->state().kind, NativeAccessState::Kind::connecting);
    EXPECT_EQ(texts(pane),
              (QStringList{u"Finish signing in in your browser"_s, u"WXYZ-1234"_s,
                           u"Your browser could not be opened. Open this link in a browser on any "
                           u"device and enter the code there."_s,
                           page}));
    EXPECT_EQ(buttons(pane), (QStringList{u"Copy Link"_s, u"Open Browser Again"_s, u"Cancel"_s}));
    const QLabel* link = pane.findChild<QLabel*>(u"signInLinkAddress"_s);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Plain text keeps the label from reading an address as markup.
    EXPECT_EQ(link->textFormat(), Qt::PlainText);
    // A nested widget's position is relative to its own parent, so its corner is mapped to the
    // pane before the two rectangles are compared.
    for (const QWidget* shown : pane.findChildren<QWidget*>())
        if (shown->isVisibleTo(&pane) && shown != &pane)
            EXPECT_TRUE(pane.rect().contains(QRect(shown->mapTo(&pane, QPoint(0, 0)), shown->size())))
                << "nothing clipped: " << shown->objectName().toStdString();
    // A wrapped label can lie inside the pane and still cut off its last lines. heightForWidth
    // gives the height its text needs at the present width, and the label must have at least that.
    for (const QLabel* label : pane.findChildren<QLabel*>())
        if (label->isVisibleTo(&pane) && label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << "every line shows: " << label->text().toStdString();
    save(pane, u"no-browser"_s);

    button(pane, u"Copy Link"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);

    // Open Browser Again asks again; once the browser opens, the line about it goes.
    m_browserOpens = true;
    button(pane, u"Open Browser Again"_s)->click();
    // The first entry is the automatic attempt that was refused, the second the one from the
    // button; both use the same page.
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl(page), QUrl(page)}));
    EXPECT_EQ(texts(pane), (QStringList{u"Finish signing in in your browser"_s, u"WXYZ-1234"_s, page}));

    // Approved on another device: the next poll finds it and the writer is signed in.
    m_api->token.answer(DeviceTokenResponse{u"token-9"_s, {}, {}});
    m_api->identity.answer(writer);
    // Time moves only by hand here, so the next poll comes with this step, and the answers for the
    // token and the identity have to be in place before it.
    m_clock.advance(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::account; }));
    // The new token is stored as well, not just shown as a signed-in state.
    EXPECT_EQ(m_credentials->token(), u"token-9"_s);
    EXPECT_EQ(buttons(pane), QStringList{u"Sign Out"_s});
}

TEST_F(AccountPaneTest, SignedInShowsTheAccountAndEachNoticeBelowIt)
{
    auto access = signedInController();
    NativeAccountSettingsPane pane(*access);
    pane.resize(566, 480);
    pane.show();
    EXPECT_EQ(texts(pane), (QStringList{u"Signed in"_s, u"Ada Writer"_s, u"ada@example.org"_s}));
    EXPECT_EQ(buttons(pane), QStringList{u"Sign Out"_s});
    save(pane, u"signed-in"_s);

    // A sign-in that fails while signed in keeps the account and says so beneath it.
    m_api->device.answer(unopenablePage());
    // The same unopenable page gives a failed state when nobody is signed in. Here there is an
    // account to keep, so the failure becomes a notice and Sign Out stays the only button.
    access->connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->notice().has_value(); }));
    EXPECT_EQ(texts(pane),
              (QStringList{u"Signed in"_s, u"Ada Writer"_s, u"ada@example.org"_s,
                           u"Quirewell could not open secure browser sign-in. Nothing has changed on "
                           u"this computer."_s}));
    EXPECT_EQ(buttons(pane), QStringList{u"Sign Out"_s});
    // The message is longer than one line of the pane may hold, so it has to wrap.
    EXPECT_TRUE(pane.findChild<QLabel*>(u"notice"_s)->wordWrap());
    save(pane, u"signed-in-could-not-connect"_s);
}

TEST_F(AccountPaneTest, AnEndedSignInAsksToSignInAgainAndSignOutEndsIt)
{
    m_identity->keep(writer); // kept from the last launch, but no token left
    auto access = makeController();
    NativeAccountSettingsPane pane(*access);
    pane.resize(566, 480);
    pane.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->notice().has_value(); }));
    EXPECT_EQ(texts(pane),
              (QStringList{u"Sign in again"_s, u"Ada Writer"_s, u"ada@example.org"_s,
                           u"Your sign-in has ended. Sign in again for Quirewell Cloud and other online "
                           u"features."_s}));
    EXPECT_EQ(buttons(pane), (QStringList{u"Sign In Again…"_s, u"Sign Out"_s}));
    save(pane, u"sign-in-again"_s);

    button(pane, u"Sign In Again…"_s)->click();
    // The state changes within the click, so no wait is needed. The device request is never
    // answered in this test, and Cancel has to end it while it is still pending.
    EXPECT_EQ(access->state(), NativeAccessState::connecting());
    EXPECT_EQ(buttons(pane), QStringList{u"Cancel"_s});
    // Cancelling goes back to what was there before the attempt, here the account, where a writer
    // with no account goes back to signed out.
    button(pane, u"Cancel"_s)->click();
    EXPECT_EQ(buttons(pane), (QStringList{u"Sign In Again…"_s, u"Sign Out"_s})); // the account, its notice kept

    button(pane, u"Sign Out"_s)->click();

    EXPECT_EQ(access->state(), NativeAccessState::signedOut());
    // Signing out clears the notice along with the account, since there is nothing left for it to
    // stand beside.
    EXPECT_FALSE(access->notice().has_value());
    EXPECT_EQ(buttons(pane), QStringList{u"Sign In in Browser…"_s});
}

TEST_F(AccountPaneTest, ANoticeShowsOnlyBesideAnAccount)
{
    m_identity->keep(writer);
    auto access = makeController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->notice().has_value(); }));
    // The pane is built after the notice has arrived, so it has to take up the controller's
    // present state and not only later changes.
    NativeAccountSettingsPane pane(*access);
    pane.show();

    access->connect(); // connecting keeps the notice, but does not show it

    // The controller still holds the notice while the pane lists only the connecting line, so
    // hiding it is the pane's choice and cancelling can bring it back.
    EXPECT_EQ(access->notice(), NativeAccessNotice::signInAgain());
    EXPECT_EQ(texts(pane), QStringList{u"Finish signing in in your browser"_s});
}

} // namespace
