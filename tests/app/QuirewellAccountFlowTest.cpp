// Signing in from the Account settings against the reference service, then starting again: the account
// shows at once after the restart, and the session token is in the keyring only: in no file of the
// private home and in no log line.
#include "app/NativeLaunchSession.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAppDelegate.h"
#include "app/QuirewellListen.h"
#include "listen/cache/NativeListenAudioCache.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "platform/Defaults.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeAccessController.h"
#include "service/NativeKeychain.h"
#include "settings/NativeAccountSettingsPane.h"
#include "settings/SettingsWindow.h"
#include "settings/window/NativeSettingsView.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include "AppTestSupport.h"
#include "RecordingServices.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using AppTest::RunKeyring;

// Log messages can come from any thread, so logLines is read and written only under this lock.
QMutex logLock;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// Keeps a copy of each message and passes it on, so the normal log output is not lost. The lock
// covers only the append, so a slow earlier handler does not hold up other threads.
// previousHandler is still null until the installing call has returned, hence the check.
void recordLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&logLock);
        logLines.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// isVisibleTo asks whether the button would be visible if root were, so the window itself need not
// be on the screen. The title must match exactly, and the result is null when there is no such
// button.
QPushButton* findButton(const QWidget& root, const QString& title)
{
    for (QPushButton* button : root.findChildren<QPushButton*>())
        if (button->isVisibleTo(&root) && button->text() == title)
            return button;
    return nullptr;
}

bool shows(const QWidget& root, const QString& text)
{
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && label->text() == text)
            return true;
    return false;
}

// The files under `folder` whose bytes hold `secret`.
QStringList filesHolding(const QString& folder, const QByteArray& secret)
{
    QStringList found;
    // Without QDir::Hidden, names that start with a dot would be skipped along with everything
    // below them, and settings often live in such folders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            found.append(file.fileName());
    }
    return found;
}

TEST(QuirewellAccountFlowTest, SignedInFromTheSettingsAndShownAtOnceAfterARestartWithTheTokenOnlyInTheKeyring)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ManualClock clock;
    // The service and the client each keep their own time. They start equal here and are later
    // moved by the same amount, so that they agree on how long the sign-in has taken.
    service.setClock(clock.now());
    const RunKeyring installed;
    MemoryKeychain& keyring = installed.keyring();
    previousHandler = qInstallMessageHandler(recordLog);
    // The second field is the account file, left empty here; other tests in this file name one in
    // a temporary folder. The function takes the sign-in address and returns true without opening
    // anything, since the approval is given directly to the service.
    QuirewellAccount::Options options{service.baseUrl(), {}, &clock, [](const QUrl&) { return true; }, false};
    options.keychain = installed.keychain();

    QString token;
    {
        // The inner block ends the first run: the account and the window are gone before the
        // second account is built. Only the disk, the keyring and the copied token carry over.
        QuirewellAccount account(options);
        NativeAccessController& access = account.controller();
        ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore(); }));
        SettingsWindow window;
        window.showAccount(access);
        window.show();
        // Checked before the click below, which would otherwise go through a null pointer.
        ASSERT_NE(findButton(window, u"Sign In in Browser…"_s), nullptr);

        findButton(window, u"Sign In in Browser…"_s)->click();
        // The code exists only once the service has answered the request that the click started,
        // so the approval has to wait for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return access.state().userCode.has_value(); }));
        ASSERT_EQ(service.approve(*access.state().userCode, u"Ada Writer"_s, u"ada@example.org"_s), 200);
        // The service's time moves first, so a request set off by the client's clock already meets
        // the later time.
        service.advanceClock(5);
        clock.advance(5);

        ASSERT_TRUE(QTest::qWaitFor([&] { return shows(window, u"Signed in"_s); }));
        EXPECT_TRUE(shows(window, u"ada@example.org"_s));
        EXPECT_TRUE(window.grab().save(QwTest::artifactDir() + u"/settings-account-signed-in.png"_s));
        // Taking the first item is valid only if there is one, and exactly one also shows that
        // signing in stored nothing else in the keyring.
        ASSERT_EQ(keyring.items.size(), 1);
        token = QString::fromUtf8(keyring.items.begin().value());
    }
    // An empty token would count as contained in every file and every log line, and the searches
    // at the end would then report all of them.
    ASSERT_FALSE(token.isEmpty());

    // A new run: nothing cached, the identity kept on disk, the token in the keyring.
    options.keychain = installed.nextRun();
    // Clears the requests of the first run, so the empty log checked below speaks for the second
    // run alone.
    service.clearLog();
    {
        QuirewellAccount account(options);
        NativeAccessController& access = account.controller();
        ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore(); }));
        EXPECT_EQ(access.state(), NativeAccessState::account(u"Ada Writer"_s, u"ada@example.org"_s, false));
        // The restore's own token read came first on the credential queue: its outcome is in by now.
        EXPECT_EQ(waitForTask(access.sessionToken()), token);
        EXPECT_FALSE(access.notice().has_value());
        EXPECT_TRUE(service.requestLog().isEmpty()); // shown without asking the service
    }

    // The handler is put back before the log is searched, so later messages no longer reach
    // recordLog. The lock below is still needed, because another thread may be in the middle of an
    // append.
    qInstallMessageHandler(previousHandler);
    EXPECT_EQ(filesHolding(QDir::homePath(), token.toUtf8()), QStringList{});
    QMutexLocker lock(&logLock);
    EXPECT_TRUE(logLines.filter(token).isEmpty());
}

TEST(QuirewellAccountFlowTest, TheLaunchPrefetchesTheSessionItemAndSignOutFinishesThroughTheInstalledHook)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    // The session is made on the service directly, and the keyring starts out holding its token.
    // The launch therefore finds a signed-in user without going through the browser steps.
    const ReferenceService::Account signedIn = service.signIn(u"ada@example.org"_s, u"Ada Writer"_s);
    const RunKeyring keyring(signedIn.token);
    ManualClock clock;
    QTemporaryDir folder;
    QuirewellAccount::Options options{service.baseUrl(), folder.filePath(u"account.json"_s), &clock,
                                      [](const QUrl&) { return true; }, false};
    options.keychain = keyring.keychain();
    QuirewellAccount account(std::move(options));
    RecordingServices host;
    QuirewellServices services;
    services.account = &account; // no shared-scripts service: its part of sign-out is empty
    QuirewellAppDelegate delegate(services, host);

    delegate.applicationDidFinishLaunching();

    // Waits until the keychain holds an entry for the session item in its cache, which the launch
    // is expected to fill in the background.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return keyring.keychain()->cachedEntry(NativeCloudCredentialStore::service(), u"session"_s).has_value();
    }));
    NativeAccessController& access = account.controller();
    // Signing out before the restore has finished would have no signed-in account to end, so both
    // conditions must hold first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore() && account.isSignedIn(); }));

    access.signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.state() == NativeAccessState::signedOut(); }));
    EXPECT_FALSE(account.isSignedIn());
    // The state changes before the rest of the sign-out is done, so the keyring and the service
    // are each waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyring.keyring().items.isEmpty(); }));
    // The copy of the token kept by the test is sent once more. Status 401 shows that the session
    // has ended on the service too, and was not merely forgotten on this computer.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return service.send("GET", "/api/account/me", {}, {{"Authorization", "Bearer " + signedIn.token.toUtf8()}})
                   .status
            == 401;
    }));
}

TEST(QuirewellAccountFlowTest, SigningOutEmptiesListensAudioAndTheOptInStopsFollowingTheAccount)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    const ReferenceService::Account signedIn = service.signIn(u"ada@example.org"_s, u"Ada Writer"_s);
    const RunKeyring keyring(signedIn.token);
    // The opt-in reads the account through the application's own client.
    qputenv("QUIREWELL_API_URL", service.baseUrl().toString().toUtf8());
    ManualClock clock;
    QTemporaryDir folder;
    // Audio performed for this account, kept in the application's cache, which signing out empties.
    NativeListenAudioCache cache(NativeListenAudioCache::applicationDirectory());
    QuirewellAccount::Options options{service.baseUrl(), folder.filePath(u"account.json"_s), &clock,
                                      [](const QUrl&) { return true; }, false};
    // The cache is declared before the account, so it outlives the account that holds this
    // pointer.
    options.listenAudio = &cache;
    options.keychain = keyring.keychain();
    QuirewellAccount account(std::move(options));
    RecordingServices host;
    QuirewellServices services;
    services.account = &account;
    NativeListenAndAnalysisPreferences optIn(Defaults::standard());
    QuirewellListen listen(optIn, {});
    services.listen = &listen;
    QuirewellAppDelegate delegate(services, host);

    const QString key(64, u'a');
    // store asks for the epoch that a lookup returned, so the key is looked up once before
    // anything is stored under it.
    const NativeListenAudioCache::Lookup before = waitForTask(cache.lookup(key));
    ASSERT_TRUE(waitForTask(cache.store({QByteArray("audio"), {1.0, {}}}, key, before.epoch)));
    // Shows that the audio really is in the cache, so the miss after signing out means it was
    // removed and not that it was never there.
    ASSERT_TRUE(waitForTask(cache.lookup(key)).cached);

    delegate.applicationDidFinishLaunching();
    NativeAccessController& access = account.controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore() && account.isSignedIn(); }));
    // The account's choice arrives from the service some time after sign-in. Until then
    // accountEnabled holds no value, which does not compare equal to true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return optIn.followsAccount() && optIn.accountEnabled() == true; }));
    const QString accountKey = QString::fromLatin1(NativeListenAndAnalysisPreferences::accountKey);
    EXPECT_EQ(Defaults::standard().boolValue(accountKey), true);

    access.signOut();
    // Checked without a wait: the state has to change within signOut itself. The checks after it
    // rely on that, since no events are processed in between.
    ASSERT_EQ(access.state(), NativeAccessState::signedOut());

    // At once, though the keyring item is deleted only later: the old session is not asked again.
    EXPECT_FALSE(optIn.followsAccount());
    EXPECT_EQ(optIn.accountEnabled(), std::nullopt);
    EXPECT_FALSE(Defaults::standard().contains(accountKey));
    // The choice made on this computer is kept apart from the account's, so dropping the account's
    // value must not switch it off.
    EXPECT_TRUE(optIn.isEnabled()) << "this computer's choice stays";
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyring.keyring().items.isEmpty(); }));
    EXPECT_FALSE(waitForTask(cache.lookup(key)).cached) << "the audio cache is emptied";
    // Looks on the disk as well, where the audio is stored under its key, so a cache that only
    // forgot the entry would not pass.
    EXPECT_FALSE(QDir(cache.directory()).exists(key + u".mp3"_s));
    // Counts the reads of the account's choice since the log was last cleared; requests to other
    // paths add nothing.
    const auto readsAfter = [&] {
        int reads = 0;
        for (const ReferenceService::LoggedRequest& request : service.requestLog())
            reads += request.path == "/api/account/listen-and-analysis" ? 1 : 0;
        return reads;
    };
    // Signing in has already caused such a read, so the log is emptied to leave only what the
    // refresh below sends.
    service.clearLog();
    waitForTask(optIn.refreshSoon(true));
    EXPECT_EQ(readsAfter(), 0) << "signed out: nothing to read";

    // The variable belongs to the whole process, and the service it points to ends with this test,
    // so later tests must not find it.
    qunsetenv("QUIREWELL_API_URL");
}

TEST(QuirewellAccountFlowTest, TheSettingsWindowShowsTheAccountOfTheAccountService)
{
    // The keyring starts without a token, so the account is signed out and the settings have to
    // offer the sign-in button.
    const RunKeyring keyring;
    ManualClock clock;
    QTemporaryDir folder;
    // No reference service is started for this test, so the pane has to appear without any answer
    // from one.
    QuirewellAccount::Options options{QUrl(u"http://127.0.0.1:9"_s), folder.filePath(u"account.json"_s), &clock,
                                      [](const QUrl&) { return true; }, false};
    options.keychain = keyring.keychain();
    QuirewellAccount account(std::move(options));
    RecordingServices fakes;
    QuirewellServices services = fakes.services();
    NativeLaunchSession launchSession;
    services.launchSession = &launchSession;
    services.account = &account;
    QuirewellApp app(services);

    app.showSettings();

    // The pane must exist before it is asked whether it is visible. It also has to be open
    // already, as nothing in the test selects it.
    ASSERT_NE(app.settingsWindow().accountPane(), nullptr);
    EXPECT_TRUE(app.settingsWindow().accountPane()->isVisible());
    EXPECT_NE(findButton(app.settingsWindow(), u"Sign In in Browser…"_s), nullptr);
    app.settingsWindow().close();
}

} // namespace
