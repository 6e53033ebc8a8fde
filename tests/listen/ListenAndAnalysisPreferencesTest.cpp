/*
 * Tests a setting made of two switches: this computer's choice and the account's, which is reached
 * through a read and a write callback. A fake account scripts the answers, and the fixture
 * supplies the session token and a clock that moves when a test moves it. Most tests call follow()
 * to join the two, change the token, clock or fake, and then wait for a refresh or a write. What
 * the setting remembers is checked through its getters and through the defaults file.
 */
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

#include "platform/Defaults.h"
#include "service/NativeCloudNotifications.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Preferences = NativeListenAndAnalysisPreferences;

namespace {

// The account's switch as a test scripts it: answers at once, or when released; offline fails.
class FakeAccount : public QObject {
    Q_OBJECT

public:
    // What the account holds. Reads return it, and a write changes it only after its answer
    // succeeded.
    bool value = true;
    bool offline = false;
    // While set, each call waits for released(). One emission wakes every call that is waiting.
    bool hold = false;
    // Reads and writes are recorded when they are asked for, so a call that fails offline counts
    // as well.
    int reads = 0;
    QList<bool> writes;

    NativeListenAndAnalysisAccount account()
    {
        // The callbacks look at the fake's fields when they run, so a test can change `offline` or
        // `hold` after follow() and affect the next call.
        NativeListenAndAnalysisAccount account;
        account.read = [this](QString) -> QCoro::Task<NativeCloudResult<bool>> {
            ++reads;
            auto answered = answer();
            co_return co_await answered;
        };
        account.write = [this](bool enabled, QString) -> QCoro::Task<NativeCloudResult<bool>> {
            writes.append(enabled);
            auto answered = answer();
            auto result = co_await answered;
            if (result)
                value = enabled;
            // answer() reports the value from before the write, so a success is answered with the
            // value just written.
            co_return result ? NativeCloudResult<bool>(enabled) : result;
        };
        return account;
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<NativeCloudResult<bool>> answer()
    {
        // The wait comes first, so `offline` and `value` are read after the release and may be
        // changed while a call is held.
        if (hold)
            co_await qCoro(this, &FakeAccount::released);
        if (offline)
            co_return std::unexpected(NativeAnyError(NativeURLError{}));
        co_return value;
    }
};

// Each test gets its own defaults file in a temporary folder and so begins like a fresh install,
// with a session present and the account on.
class ListenAndAnalysisPreferencesTest : public ::testing::Test {
protected:
    ListenAndAnalysisPreferencesTest()
        : defaults(folder.filePath(u"defaults.ini"_s))
        , preferences(std::make_unique<Preferences>(defaults))
    {}

    void follow()
    {
        // Token and clock are passed as functions over the fixture's members, so later changes to
        // `token` and `now` are seen without following again.
        waitForTask(preferences->followAccount(
            fake.account(), [this] { return token; }, &notifications, [this] { return now; }));
    }

    void settle() { QCoreApplication::processEvents(); }

    // The order of these first three members matters: the defaults file lies in the folder, and
    // the preferences are built on the defaults.
    QTemporaryDir folder;
    Defaults defaults;
    std::unique_ptr<Preferences> preferences;
    FakeAccount fake;
    NativeCloudNotifications notifications;
    // No value means that nobody is signed in.
    std::optional<QString> token = u"token"_s;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
};

} // namespace

TEST_F(ListenAndAnalysisPreferencesTest, AFreshInstallIsOnUntilFollowingFindsNoSession)
{
    EXPECT_TRUE(preferences->isOnThisComputer());
    EXPECT_FALSE(preferences->accountEnabled());
    EXPECT_TRUE(preferences->isEnabled());
    EXPECT_TRUE(waitForTask(preferences->confirmForSending()));
    // A leftover account value, which following without a session has to remove.
    defaults.setBool(QString::fromLatin1(Preferences::accountKey), true);

    token.reset();
    follow();

    EXPECT_FALSE(waitForTask(preferences->confirmForSending()));
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(Preferences::accountKey)));
    EXPECT_EQ(fake.reads, 0);
}

TEST_F(ListenAndAnalysisPreferencesTest, AStoredRefusalHoldsWhileTheServiceIsUnreachable)
{
    defaults.setBool(QString::fromLatin1(Preferences::accountKey), false);
    // Built again so that the refusal is already stored when the object starts.
    preferences = std::make_unique<Preferences>(defaults);
    fake.offline = true;

    follow();

    EXPECT_FALSE(preferences->isEnabled());
    EXPECT_FALSE(waitForTask(preferences->confirmForSending()));
}

TEST_F(ListenAndAnalysisPreferencesTest, TheTurnedOffNoticeCountsOnlyWhileFollowing)
{
    notifications.postListenAndAnalysisTurnedOff();
    settle();
    EXPECT_TRUE(preferences->isEnabled());

    follow();
    notifications.postListenAndAnalysisTurnedOff();
    settle();

    EXPECT_TRUE(preferences->followsAccount());
    // Compared with false, because EXPECT_FALSE on the optional would test whether a value is
    // known, not what it is.
    EXPECT_EQ(preferences->accountEnabled(), false);
    EXPECT_FALSE(preferences->isEnabled());
    EXPECT_TRUE(preferences->heardThisSession());
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(Preferences::accountKey)), false);
}

TEST_F(ListenAndAnalysisPreferencesTest, UnforcedRefreshesAreThrottledToFiveSeconds)
{
    struct Case {
        double seconds;
        int reads;
    };
    for (const Case c : {Case{4.9, 1}, Case{5.0, 2}}) {
        preferences = std::make_unique<Preferences>(defaults);
        fake.reads = 0;
        follow(); // forced: the first read
        waitForTask(preferences->refreshSoon(false));
        EXPECT_EQ(fake.reads, 1) << "a second refresh at once does nothing";

        // 4900 ms after the first read nothing is sent, while exactly 5000 ms is enough, so the
        // limit itself counts as elapsed.
        now = now.addMSecs(qint64(c.seconds * 1000));
        waitForTask(preferences->refreshSoon(false));

        EXPECT_EQ(fake.reads, c.reads) << c.seconds;
        now = now.addSecs(60);
    }
}

TEST_F(ListenAndAnalysisPreferencesTest, TurningOnFailsWithTheConnectionMessage)
{
    follow();
    fake.offline = true;

    // setEnabled() returns a task only when there is an account to write to, so the dereference
    // relies on the session set up by the fixture.
    waitForTask(std::move(*preferences->setEnabled(true)));

    EXPECT_TRUE(preferences->isOnThisComputer());
    EXPECT_FALSE(preferences->savingValue());
    // A failed turn-on leaves nothing to retry. A failed turn-off, in the next test, stays
    // pending.
    EXPECT_FALSE(preferences->pendingWrite());
    EXPECT_EQ(preferences->saveError(), QString::fromUtf8(Preferences::turningOnFailed));
    EXPECT_TRUE(preferences->isEnabled());
}

TEST_F(ListenAndAnalysisPreferencesTest, AnOfflineTurnOffIsWrittenByTheNextRefresh)
{
    follow();
    fake.offline = true;
    waitForTask(std::move(*preferences->setEnabled(false)));
    // Turning off takes effect here at once, even though the account could not be told.
    EXPECT_FALSE(preferences->isEnabled());
    EXPECT_EQ(preferences->saveError(), QString::fromUtf8(Preferences::turningOffPending));
    EXPECT_EQ(preferences->pendingWrite(), false);

    fake.offline = false;
    // Six seconds gets past the throttle, so the unforced refresh really runs.
    now = now.addSecs(6);
    waitForTask(preferences->refreshSoon(false));

    // The first false is the attempt that failed offline, the second is the retry made by the
    // refresh.
    EXPECT_EQ(fake.writes, QList<bool>({false, false}));
    EXPECT_EQ(fake.value, false);
    EXPECT_FALSE(preferences->saveError());
    EXPECT_FALSE(preferences->pendingWrite());
    EXPECT_EQ(preferences->accountEnabled(), false);
}

TEST_F(ListenAndAnalysisPreferencesTest, ChoosingWithoutASessionChangesOnlyThisComputer)
{
    follow();
    const bool followed = preferences->followsAccount();
    token.reset();

    const auto task = preferences->setEnabled(false);

    // Without a session there is nothing to send, so no task comes back, yet the local choice has
    // already changed.
    EXPECT_FALSE(task);
    EXPECT_FALSE(preferences->isOnThisComputer());
    EXPECT_EQ(preferences->followsAccount(), followed);
    EXPECT_TRUE(fake.writes.isEmpty());
}

TEST_F(ListenAndAnalysisPreferencesTest, OffHereWhileTheAccountIsOn)
{
    // Chosen before any account is followed, so the account is not written and still answers on.
    preferences->setEnabled(false);
    follow();

    EXPECT_TRUE(preferences->isOffOnThisComputerOnly());
    EXPECT_FALSE(preferences->isEnabled());
}

TEST_F(ListenAndAnalysisPreferencesTest, SignOutKeepsThisComputersChoice)
{
    preferences->setEnabled(false);
    follow();

    token.reset();
    // The forced refresh finds no token and forgets what belonged to the account, but the local
    // choice stays stored.
    waitForTask(preferences->refreshSoon(true));

    EXPECT_FALSE(preferences->isOnThisComputer());
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(Preferences::choiceKey)), false);
    EXPECT_FALSE(preferences->accountEnabled());
    EXPECT_FALSE(preferences->followsAccount());
    EXPECT_FALSE(preferences->saveError());
    EXPECT_FALSE(preferences->savingValue());
}

TEST_F(ListenAndAnalysisPreferencesTest, ARefreshThatEndsAfterAWriteStartedIsDropped)
{
    follow();
    fake.hold = true;
    fake.value = true;
    now = now.addSecs(10);
    // QCoro tasks start at once, so the read is already waiting in the fake when the write below
    // begins.
    auto refreshing = preferences->refreshSoon(false);

    auto writing = preferences->setEnabled(false);
    fake.value = true; // the read, answered late, still says on
    // Resumes the read and the write together. The read's late "on" must not replace the "off"
    // that was chosen after it started.
    fake.release();
    waitForTask(std::move(refreshing));
    waitForTask(std::move(*writing));

    EXPECT_EQ(preferences->accountEnabled(), false);
}

TEST_F(ListenAndAnalysisPreferencesTest, ErrorsWithoutAServiceErrorAreNotRefusals)
{
    // Losing the connection says nothing about the account's switch, so it must not be taken for a
    // refusal.
    EXPECT_FALSE(Preferences::isListenAndAnalysisOff(NativeAnyError(NativeURLError{})));
    EXPECT_TRUE(Preferences::isListenAndAnalysisOff(NativeAnyError(NativeCloudError::listenAndAnalysisOff(u"off"_s))));
    EXPECT_TRUE(Preferences::isListenAndAnalysisOffShared(
        NativeAnyError(NativeCloudError::listenAndAnalysisOffShared(u"off"_s))));
}

#include "ListenAndAnalysisPreferencesTest.moc"
