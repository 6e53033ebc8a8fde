/*
 * Runs the notice above the editor that tells which members' encryption was reset, against a real
 * key directory. Keys go into the directory first; the session double copies the directory's
 * changes when asked to read them and publishes, and the notice then builds its rows from the
 * session's members and changes. A click on Dismiss travels the other way, into the directory, and
 * the row goes once the changes are read again. Nothing shows before that first read, so the tests
 * call readKeyChanges() themselves. The last test checks the choice of rows alone, without a
 * window.
 */
#include "shared_adapters/keys/KeyChangeNoticeView.h"
#include "shared_adapters/keys/NativeKeyNoticeSession.h"
#include "shared_adapters/keys/NativeSharedKeyChangeNotice.h"

#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Draws a new random private key on each call, so two calls give different keys and ids; that
// difference is what the directory sees as a replaced key. The version is just the caller's number
// and has no part in the id, which is computed from the public key.
NativeListedKey freshKey(qint64 version = 1)
{
    const QByteArray publicKey = E2EEX25519::privateKey(E2EERandom::bytes(32))->publicKey();
    return {E2EEBytes::base64URL(publicKey), E2EEBytes::base64URL(E2EEIdentityKey::keyId(publicKey)), version};
}

NativeSharedMember keyChangeJoined(const QString& userId, const QString& name, const NativeListedKey& key)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = name;
    member.email = userId + QStringLiteral("@example.com");
    member.identityKey = key;
    return {member};
}

// Where a session double tells its views that it published new state.
class Publisher : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Carries no data: a listener asks the session again. As the class is declared in a .cpp file,
    // its moc file has to be included at the end, or the signal would have no definition.
    void published();
};

// A shared session as the notice sees it, over a real key directory on a real store in a temporary folder.
class DirectorySession final : public NativeKeyNoticeSession {
public:
    explicit DirectorySession(std::shared_ptr<NativeKeyDirectory> directory)
        : m_directory(std::move(directory))
    {}

    QList<NativeSharedMember> shownMembers;
    // Stays empty until readKeyChanges() fills it, so a session that has not read shows no rows
    // even when its directory holds changes.
    QList<NativeKeyChange> changes;
    bool signedOut = false;
    int reads = 0;
    Publisher publisher;

    QList<NativeSharedMember> members() const override { return shownMembers; }
    QList<NativeKeyChange> keyChanges() const override { return changes; }
    bool signedOutForGood() const override { return signedOut; }
    std::shared_ptr<NativeKeyDirectory> directory() const override { return m_directory; }
    QCoro::Task<void> readKeyChanges() override
    {
        // Counted before the wait, so a read that fails is counted too.
        ++reads;
        auto reading = m_directory->keyChanges();
        const auto read = co_await reading;
        // A failed read keeps the earlier changes, and an unchanged result publishes nothing. The
        // new list is stored before the signal, since listeners call keyChanges() while it is
        // being emitted.
        if (read && *read != changes) {
            changes = *read;
            Q_EMIT publisher.published();
        }
    }
    // The connection ends with the context object, and the returned handle lets the caller end it
    // sooner, as when the notice moves to another session.
    QMetaObject::Connection whenStateChanges(QObject* context, std::function<void()> changed) override
    {
        return QObject::connect(&publisher, &Publisher::published, context, std::move(changed));
    }

private:
    std::shared_ptr<NativeKeyDirectory> m_directory;
};

class KeyChangeNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ben and Cleo each replaced their key; Dan did too but is only invited to this script.
        for (const QString& who : {QStringLiteral("ben"), QStringLiteral("cleo"), QStringLiteral("dan")}) {
            // The directory has to see a first key before the second counts as a change, so the
            // order of the two see() calls matters.
            const NativeListedKey first = freshKey();
            const NativeListedKey second = freshKey(2);
            ASSERT_TRUE(waitForTask(directory->see(who, first, NativeKeySource::list, std::nullopt)));
            ASSERT_TRUE(waitForTask(directory->see(who, second, NativeKeySource::list, QStringLiteral("doc-1"))));
            newKeys.insert(who, second);
        }
        // The names test how rows are worded: the padded one appears trimmed as "Ben Ode's" and
        // "cleo.example" appears as "cleo's". Dan is a pending invite, so his change in the
        // directory must not give a row.
        session.shownMembers = {
            keyChangeJoined(QStringLiteral("me"), QStringLiteral("Me"), freshKey()),
            keyChangeJoined(QStringLiteral("ben"), QStringLiteral("  Ben Ode "), newKeys[QStringLiteral("ben")]),
            keyChangeJoined(QStringLiteral("cleo"), QStringLiteral("cleo.example"), newKeys[QStringLiteral("cleo")]),
            {NativePendingInvite{QStringLiteral("dan@example.com"), NativeInviteRole::editor, {}}}};
        auto* layout = new QVBoxLayout(&window);
        // With no margins and no spacing, the editor's y is exactly the height the notice takes,
        // and 0 when it is hidden.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(notice);
        layout->addWidget(editorArea, 1);
        window.resize(520, 160);
        // Child widgets report isVisible() only inside a shown window, and the helpers below rely
        // on that.
        window.show();
    }

    QStringList rowTexts() const
    {
        QStringList texts;
        for (const QLabel* label : notice->findChildren<QLabel*>()) {
            // findChildren also returns hidden labels, and labels without text are no row, so both
            // are left out.
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }

    QList<QToolButton*> dismissButtons() const
    {
        QList<QToolButton*> buttons;
        for (QToolButton* button : notice->findChildren<QToolButton*>()) {
            // Found by the name a screen reader gets, so the tests also fail if that name is lost.
            if (button->isVisible() && button->accessibleName() == QStringLiteral("Dismiss"))
                buttons.append(button);
        }
        return buttons;
    }

    // Until the dismissal and the re-read finished, and the rows they left are laid out.
    bool waitUntilIdle() const
    {
        // Runs the event loop while it polls and gives false if the notice is still busy at the
        // timeout.
        const bool idle = QTest::qWaitFor([this] { return !notice->view()->busy(); });
        QTest::qWait(0);
        return idle;
    }

    // Only checks that the picture could be written; it is not compared with anything.
    void savePicture(const QString& name)
    {
        const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_adapters");
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name));
    }

    // The order of these members matters. Each is built from the ones above it, and they are
    // destroyed in reverse: the window goes first and takes the notice with it, then the session,
    // the directory and the store, and last the folder the store writes to.
    QTemporaryDir folder;
    std::shared_ptr<NativeSharedFileStore> store = std::make_shared<NativeSharedFileStore>(folder.path());
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
    QHash<QString, NativeListedKey> newKeys;
    std::shared_ptr<DirectorySession> sessionHeld = std::make_shared<DirectorySession>(directory);
    // Refers to the object sessionHeld owns, so a test that resets sessionHeld must not use it
    // afterwards.
    DirectorySession& session = *sessionHeld;
    QWidget window;
    // Owned by the window as its child, as is the editor area, so neither is deleted by hand.
    NativeSharedKeyChangeNotice* notice = new NativeSharedKeyChangeNotice(&window);
    // Stands for the editor under the notice: where it starts is the room the notice takes.
    QWidget* editorArea = new QWidget(&window);
};

TEST_F(KeyChangeNotice, TwoRowsOneDismissedAtATimeAndGoneOnceTheDirectorySaysSo)
{
    notice->setSession(sessionHeld);
    QTest::qWait(0);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(editorArea->y(), 0);

    waitForTask(session.readKeyChanges());
    QTest::qWait(0);

    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(rowTexts(),
              (QStringList{QStringLiteral("Ben Ode's encryption was reset."),
                           QStringLiteral("cleo's encryption was reset.")}));
    QList<QToolButton*> buttons = dismissButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Dismiss"));
    EXPECT_EQ(buttons[0]->accessibleDescription(), QStringLiteral("Ben Ode's encryption was reset."));
    EXPECT_GE(editorArea->y(), 60);
    savePicture(QStringLiteral("key-change-notice.png"));

    buttons[0]->click();
    // Checked right after the click, before the event loop runs: both rows are locked while one
    // dismissal is under way, so a second cannot start beside it.
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(rowTexts(), QStringList{QStringLiteral("cleo's encryption was reset.")});
    // Fetched again, because the rows may have been rebuilt and the old pointers may be stale.
    buttons = dismissButtons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons[0]->isEnabled());
    // Read from the directory itself, not from the session's copy. A dismissed change is kept and
    // marked, and exactly one of the recorded changes carries the mark.
    const auto kept = waitForTask(directory->keyChanges());
    ASSERT_TRUE(kept);
    int dismissed = 0;
    for (const NativeKeyChange& change : *kept)
        dismissed += change.dismissed ? 1 : 0;
    EXPECT_EQ(dismissed, 1);

    buttons[0]->click();
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(0);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(editorArea->y(), 0);
}

TEST_F(KeyChangeNotice, AfterSigningOutForGoodDismissingChangesNothing)
{
    notice->setSession(sessionHeld);
    waitForTask(session.readKeyChanges());
    QTest::qWait(0);
    // Set without publishing, so the rows are still on screen when the click comes and the notice
    // must ask the session at that moment. The click then leads to no read, both rows stay, and
    // their buttons can be used again.
    session.signedOut = true;
    const int readsBefore = session.reads;

    ASSERT_EQ(dismissButtons().size(), 2);
    dismissButtons()[0]->click();
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(rowTexts().size(), 2);
    EXPECT_EQ(session.reads, readsBefore);
    for (const QToolButton* button : dismissButtons())
        EXPECT_TRUE(button->isEnabled());
}

TEST_F(KeyChangeNotice, TheNoticeFollowsTheWindowsCurrentSession)
{
    // Shares the directory but has read nothing and has no members, so switching to it must empty
    // the notice.
    auto quiet = std::make_shared<DirectorySession>(directory);
    notice->setSession(sessionHeld);
    waitForTask(session.readKeyChanges());
    QTest::qWait(0);
    ASSERT_TRUE(notice->isVisible());

    notice->setSession(quiet);
    QTest::qWait(0);
    EXPECT_FALSE(notice->isVisible());

    // The notice has to let go of the former session's signal when it switches; otherwise this
    // would bring the old rows back.
    Q_EMIT session.publisher.published();
    EXPECT_FALSE(notice->isVisible());

    notice->setSession(sessionHeld);
    // No event loop turn in between: the session still holds its members and changes, so the rows
    // appear within the call.
    EXPECT_TRUE(notice->isVisible());
    sessionHeld.reset();
    notice->setSession(nullptr);
    EXPECT_FALSE(notice->isVisible());
}

// Six changes leave three rows: c3 is dismissed, dan is only invited and gone is no member. Cleo
// comes first because her change does, although Ben leads the member list. Ben is listed twice,
// and the first entry gives the name.
TEST(KeyChangeNoticeRows, OnlyUndismissedChangesOfJoinedMembersInTheChangesOrder)
{
    const NativeListedKey key = freshKey();
    const QList<NativeSharedMember> members{
        keyChangeJoined(QStringLiteral("ben"), QStringLiteral("Ben"), key),
        keyChangeJoined(QStringLiteral("cleo"), QStringLiteral("Cleo"), key),
        keyChangeJoined(QStringLiteral("ben"), QStringLiteral("Ben again"), key),
        {NativePendingInvite{QStringLiteral("dan@example.com"), NativeInviteRole::editor, {}}},
    };
    const auto change = [](const QString& userId, const QString& keyId, bool dismissed = false) {
        NativeKeyChange c;
        c.userId = userId;
        c.keyId = keyId;
        c.dismissed = dismissed;
        return c;
    };

    const QList<NativeKeyNoticeItem> rows = NativeSharedKeyChangeNotice::rows(
        members,
        {change(QStringLiteral("cleo"), QStringLiteral("c2")), change(QStringLiteral("ben"), QStringLiteral("b2")),
         change(QStringLiteral("ben"), QStringLiteral("b3")),
         change(QStringLiteral("cleo"), QStringLiteral("c3"), true),
         change(QStringLiteral("dan"), QStringLiteral("d2")), change(QStringLiteral("gone"), QStringLiteral("g2"))});

    EXPECT_EQ(rows,
              (QList<NativeKeyNoticeItem>{{QStringLiteral("cleo"), QStringLiteral("c2"), QStringLiteral("Cleo")},
                                          {QStringLiteral("ben"), QStringLiteral("b2"), QStringLiteral("Ben")},
                                          {QStringLiteral("ben"), QStringLiteral("b3"), QStringLiteral("Ben")}}));
    // Two changes of one member share user and name, so the key id has to be part of a row's
    // identity to tell them apart.
    EXPECT_NE(rows[1].identity(), rows[2].identity());
}

} // namespace

#include "KeyChangeNoticeTest.moc"
