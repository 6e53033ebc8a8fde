// The update controller: which builds get an updater, and the outcome of checks against a signed feed
// served over https from the loopback interface.
#include "app/NativeUpdateController.h"
#include "app/NativeUpdateFeed.h"
#include "app/NativeUpdateUserDriver.h"
#include "app/NativeUpdater.h"
#include "platform/QuirewellAppInformation.h"
#include "app/QuirewellMenuCommands.h"

#include "UpdateFeedServer.h"
#include "support/ManualClock.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QuirewellAppInformation information(const std::optional<JSONValue>& environment, const std::optional<JSONValue>& feed,
                                    const std::optional<JSONValue>& key)
{
    JSONObject entries;
    if (environment)
        entries.insert(QStringLiteral("QuirewellAppEnvironment"), *environment);
    if (feed)
        entries.insert(QStringLiteral("QuirewellUpdateFeedURL"), *feed);
    if (key)
        entries.insert(QStringLiteral("QuirewellUpdatePublicKey"), *key);
    return QuirewellAppInformation(std::move(entries));
}

class RecordingAnalytics final : public AnalyticsService {
public:
    bool consent() const override { return true; }
    void configure(bool) override {}
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        QString line = event;
        for (auto property = properties.cbegin(); property != properties.cend(); ++property)
            line += u' ' + property.key() + u'=' + property->text;
        events << line;
    }
    QStringList events;
};

// Answers an offer with `choice` and closes every other content at once.
class RecordingDriver final : public NativeUpdateUserDriver {
public:
    void showUpdateFound(const NativeUpdateFeed& update, const QString&, std::function<void(Choice)> answer) override
    {
        shown << QStringLiteral("offer ") + update.version;
        answer(choice);
    }
    void showDownloading(const NativeUpdateFeed&, std::function<void()>) override
    {
        shown << QStringLiteral("downloading");
    }
    void showDownloadProgress(qint64, qint64) override {}
    void showUpToDate(const QString& currentVersion, std::function<void()> done) override
    {
        shown << QStringLiteral("up to date ") + currentVersion;
        done();
    }
    void showDownloaded(const NativeUpdateFeed&, const QString& path, std::function<void()> done) override
    {
        shown << QStringLiteral("saved ") + path;
        done();
    }
    void showFailure(const QString& message, std::function<void()> done) override
    {
        shown << QStringLiteral("failed: ") + message;
        done();
    }

    Choice choice = Choice::download;
    QStringList shown;
};

TEST(NativeUpdateControllerTest, onlyAProductionConfigurationGetsAnUpdater)
{
    const JSONValue production = QStringLiteral("production");
    const JSONValue https = QStringLiteral("https://updates.example.test/feed");
    const JSONValue key = QStringLiteral("c2lnbmluZyBrZXk=");
    const struct {
        const char* name;
        QuirewellAppInformation information;
        bool production;
    } cases[] = {
        {"production, https feed, key", information(production, https, key), true},
        {"https without a host still parses", information(production, QStringLiteral("https:feed"), key), true},
        {"development", information(QStringLiteral("development"), https, key), false},
        {"Production in capitals", information(QStringLiteral("Production"), https, key), false},
        {"production with a space", information(QStringLiteral("production "), https, key), false},
        {"no environment", information(std::nullopt, https, key), false},
        {"environment not a text", information(true, https, key), false},
        {"http feed", information(production, QStringLiteral("http://updates.example.test/feed"), key), false},
        {"HTTPS in capitals", information(production, QStringLiteral("HTTPS://updates.example.test/feed"), key), false},
        {"feed not a URL", information(production, QStringLiteral("https://exa mple.test/feed"), key), false},
        {"feed without a scheme", information(production, QStringLiteral("updates.example.test/feed"), key), false},
        {"no feed", information(production, std::nullopt, key), false},
        {"empty key", information(production, https, QStringLiteral("")), false},
        {"no key", information(production, https, std::nullopt), false},
        {"key not a text", information(production, https, 42), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeUpdateController::hasProductionConfiguration(c.information), c.production) << c.name;
        int made = 0;
        NativeUpdateController controller(c.information, nullptr,
                                          [&made](const QUrl&, const QString&, NativeUpdaterDelegate&) {
                                              ++made;
                                              return std::unique_ptr<NativeUpdater>();
                                          });
        EXPECT_EQ(made, c.production ? 1 : 0) << c.name;
        EXPECT_FALSE(controller.canCheckForUpdates()) << c.name;
    }
}

TEST(NativeUpdateControllerTest, thisBuildIsADevelopmentBuildWithTheCommandDisabled)
{
    // Builds are development builds unless packaging says otherwise.
    const QuirewellAppInformation& main = QuirewellAppInformation::main();
    EXPECT_EQ(main.text(QStringLiteral("QuirewellAppEnvironment")), QStringLiteral("development"));
    EXPECT_FALSE(NativeUpdateController::hasProductionConfiguration(main));
    const std::unique_ptr<NativeUpdateController> application = NativeUpdateController::application(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(application->updaterController(), nullptr);
    EXPECT_FALSE(application->canCheckForUpdates());
    application->checkForUpdates(); // does nothing
}

class NativeUpdateCheckTest : public ::testing::Test {
protected:
    NativeUpdateCheckTest()
        : controller(information(QStringLiteral("production"), server.url(QStringLiteral("/feed")).toString(),
                                 key.publicKeyText()),
                     &analytics,
                     [this](const QUrl& feedURL, const QString& publicKey, NativeUpdaterDelegate& delegate) {
                         NativeUpdater::Configuration configuration;
                         configuration.feedURL = feedURL;
                         configuration.publicKey = publicKey;
                         configuration.currentVersion = QStringLiteral("1.1.0");
                         configuration.downloadFolder = downloads.filePath(QStringLiteral("Updates"));
                         configuration.tls = server.clientConfiguration();
                         return std::make_unique<NativeUpdater>(configuration, network, driver, delegate);
                     })
    {
        QCoreApplication::processEvents();
    }

    void serveFeed(const QString& version, const QByteArray& package, const UpdateSigningKey& feedSigner,
                   const UpdateSigningKey& packageSigner)
    {
        const QUrl packageURL = server.url(QStringLiteral("/quirewell-%1.deb").arg(version));
        server.serve(QStringLiteral("/feed"),
                     feedSigner.signedFeed(feedJson(version, packageURL, package, packageSigner)));
        server.serve(packageURL.path(), package);
    }

    // Starts a check and runs the event loop until it is over (the command can be chosen again).
    void check()
    {
        ASSERT_TRUE(controller.canCheckForUpdates());
        const qsizetype asked = server.requests().size();
        controller.checkForUpdates();
        EXPECT_FALSE(controller.updaterController()->canCheckForUpdates());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > asked && controller.canCheckForUpdates(); },
                                    20'000));
    }

    QString savedPath(const QString& version) const
    {
        return downloads.filePath(QStringLiteral("Updates/quirewell-%1.deb").arg(version));
    }

    UpdateFeedServer server;
    UpdateSigningKey key;
    QTemporaryDir downloads;
    QNetworkAccessManager network;
    RecordingDriver driver;
    RecordingAnalytics analytics;
    NativeUpdateController controller;
};

TEST_F(NativeUpdateCheckTest, outcomesOfChecks)
{
    const UpdateSigningKey otherKey;
    const QByteArray package = QByteArray("a package, never run\n").repeated(1000);
    const QString unsignedFeed = QStringLiteral(
        "failed: The update information is not signed with Quirewell's update key, so it was discarded.");
    const QString unsignedPackage =
        QStringLiteral("failed: The downloaded update is not signed with Quirewell's update key, so it was discarded.");
    const struct {
        const char* name;
        QString version;
        const UpdateSigningKey& feedSigner;
        const UpdateSigningKey& packageSigner;
        NativeUpdateUserDriver::Choice choice;
        QStringList shown;
        QStringList events;
        bool saved;
    } cases[] = {
        {"same version: up to date",
         QStringLiteral("1.1.0"),
         key,
         key,
         NativeUpdateUserDriver::Choice::download,
         {QStringLiteral("up to date 1.1.0")},
         {QStringLiteral("update_completed result=up_to_date")},
         false},
        {"older version: up to date",
         QStringLiteral("1.0.9"),
         key,
         key,
         NativeUpdateUserDriver::Choice::download,
         {QStringLiteral("up to date 1.1.0")},
         {QStringLiteral("update_completed result=up_to_date")},
         false},
        {"newer, not now: available",
         QStringLiteral("1.2.0"),
         key,
         key,
         NativeUpdateUserDriver::Choice::notNow,
         {QStringLiteral("offer 1.2.0")},
         {QStringLiteral("update_completed result=available")},
         false},
        {"newer, downloaded and kept",
         QStringLiteral("1.2.0"),
         key,
         key,
         NativeUpdateUserDriver::Choice::download,
         {QStringLiteral("offer 1.2.0"), QStringLiteral("downloading"), QStringLiteral("saved ") + savedPath("1.2.0")},
         {QStringLiteral("update_completed result=available"), QStringLiteral("update_completed result=downloaded")},
         true},
        {"feed signed by another key: failed",
         QStringLiteral("1.2.0"),
         otherKey,
         key,
         NativeUpdateUserDriver::Choice::download,
         {unsignedFeed},
         {QStringLiteral("update_completed result=failed")},
         false},
        {"package signed by another key: failed, discarded",
         QStringLiteral("1.3.0"),
         key,
         otherKey,
         NativeUpdateUserDriver::Choice::download,
         {QStringLiteral("offer 1.3.0"), QStringLiteral("downloading"), unsignedPackage},
         {QStringLiteral("update_completed result=available"), QStringLiteral("update_completed result=failed")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveFeed(c.version, package, c.feedSigner, c.packageSigner);
        driver.choice = c.choice;
        driver.shown.clear();
        analytics.events.clear();
        check();
        EXPECT_EQ(driver.shown, c.shown);
        EXPECT_EQ(analytics.events, c.events);
        QFile saved(savedPath(c.version));
        EXPECT_EQ(saved.exists(), c.saved);
        if (c.saved) {
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), package);
            // Private, and never executable.
            EXPECT_EQ(saved.permissions() & 0x7777,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                          | QFileDevice::WriteUser);
            saved.remove();
        }
    }
    // Nothing but what verified was ever written.
    EXPECT_TRUE(QDir(downloads.filePath(QStringLiteral("Updates"))).isEmpty());
}

TEST_F(NativeUpdateCheckTest, feedsThatCannotBeHadFail)
{
    const QString unavailable =
        QStringLiteral("failed: The update information could not be loaded. Please try again later.");
    // No feed at all (404), then one past the size cap.
    check();
    server.serve(QStringLiteral("/feed"), QByteArray(NativeUpdateFeed::maxFeedSize + 1, '{'));
    check();
    // A package shorter than the feed says is not what was signed.
    const QByteArray package = "package";
    const QUrl packageURL = server.url(QStringLiteral("/quirewell-2.0.deb"));
    server.serve(QStringLiteral("/feed"),
                 key.signedFeed(feedJson(QStringLiteral("2.0"), packageURL, package + "!", key)));
    server.serve(packageURL.path(), package);
    check();
    EXPECT_EQ(driver.shown,
              (QStringList{unavailable, unavailable, QStringLiteral("offer 2.0"), QStringLiteral("downloading"),
                           QStringLiteral("failed: The downloaded update is not signed with Quirewell's update key, so "
                                          "it was discarded.")}));
    EXPECT_EQ(
        analytics.events,
        (QStringList{QStringLiteral("update_completed result=failed"), QStringLiteral("update_completed result=failed"),
                     QStringLiteral("update_completed result=available"),
                     QStringLiteral("update_completed result=failed")}));
}

TEST_F(NativeUpdateCheckTest, aCheckWhileOneRunsAsksNothing)
{
    serveFeed(QStringLiteral("1.1.0"), "p", key, key);
    controller.checkForUpdates();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.canCheckForUpdates());
    controller.checkForUpdates();
    controller.updaterController()->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller.canCheckForUpdates(); }, 20'000));
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/feed")});
    EXPECT_EQ(analytics.events, QStringList{QStringLiteral("update_completed result=up_to_date")});
}

TEST_F(NativeUpdateCheckTest, theMenuCommandIsOnOnlyWhileACheckCanStart)
{
    NativeUpdateController development(
        information(QStringLiteral("development"), QStringLiteral("https://u.test/feed"), key.publicKeyText()),
        &analytics,
        [](const QUrl&, const QString&, NativeUpdaterDelegate&) { return std::unique_ptr<NativeUpdater>(); });
    const auto commandEnabled = [](UpdateService& updates) {
        QuirewellServices services;
        services.updates = &updates;
        QuirewellMenuCommands commands(services, {});
        commands.refresh();
        return commands.action(QStringLiteral("checkForUpdates"))->isEnabled();
    };
    serveFeed(QStringLiteral("1.1.0"), "p", key, key);

    EXPECT_FALSE(commandEnabled(development));
    EXPECT_TRUE(commandEnabled(controller));
    controller.checkForUpdates();
    QCoreApplication::processEvents();
    EXPECT_FALSE(commandEnabled(controller));
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller.canCheckForUpdates(); }, 20'000));
    EXPECT_TRUE(commandEnabled(controller));
}

// The updater's own checks, once a day while the program runs, on a clock the test moves.
class NativeUpdateScheduleTest : public ::testing::Test {
protected:
    // The controller of a packaged build whose last check started `lastCheck` (none: never).
    void make(std::optional<QDateTime> lastCheck = std::nullopt)
    {
        controller = std::make_unique<NativeUpdateController>(
            information(QStringLiteral("production"), server.url(QStringLiteral("/feed")).toString(),
                        key.publicKeyText()),
            &analytics,
            [this, lastCheck](const QUrl& feedURL, const QString& publicKey, NativeUpdaterDelegate& delegate) {
                NativeUpdater::Configuration configuration;
                configuration.feedURL = feedURL;
                configuration.publicKey = publicKey;
                configuration.currentVersion = QStringLiteral("1.1.0");
                configuration.downloadFolder = downloads.filePath(QStringLiteral("Updates"));
                configuration.tls = server.clientConfiguration();
                configuration.clock = clock;
                configuration.lastCheck = lastCheck;
                configuration.checkStarted = [this](const QDateTime& at) { started << at; };
                return std::make_unique<NativeUpdater>(configuration, network, driver, delegate);
            });
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller->canCheckForUpdates(); }, 20'000));
    }

    void serveVersion(const QString& version)
    {
        const QUrl packageURL = server.url(QStringLiteral("/quirewell-%1.deb").arg(version));
        server.serve(QStringLiteral("/feed"), key.signedFeed(feedJson(version, packageURL, "p", key)));
        server.serve(packageURL.path(), "p");
    }

    NativeUpdater& updater() const { return *controller->updaterController(); }

    // Moves the clock on; true when the updater started a check of its own then.
    bool advanceStartsACheck(double seconds)
    {
        const qsizetype before = started.size();
        clock->advance(seconds);
        QCoreApplication::processEvents(); // the timer's action comes back to the main thread
        return started.size() > before;
    }

    // The check under way (started at once, so the updater's flag is already down) is over, and the
    // command can be chosen again.
    void waitUntilOver()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return updater().canCheckForUpdates() && controller->canCheckForUpdates(); }, 20'000));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    UpdateFeedServer server;
    UpdateSigningKey key;
    QTemporaryDir downloads;
    QNetworkAccessManager network;
    RecordingDriver driver;
    RecordingAnalytics analytics;
    QList<QDateTime> started;
    std::unique_ptr<NativeUpdateController> controller;
};

TEST_F(NativeUpdateScheduleTest, aPackagedBuildChecksByItselfOnceADayAndQuietlyWhenUpToDate)
{
    serveVersion(QStringLiteral("1.1.0"));
    const QDateTime launch = clock->now();
    make();
    EXPECT_EQ(updater().nextScheduledCheck(), launch.addSecs(60));

    EXPECT_FALSE(advanceStartsACheck(59));
    ASSERT_TRUE(advanceStartsACheck(1));
    EXPECT_FALSE(updater().canCheckForUpdates());
    waitUntilOver();
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/feed")});
    EXPECT_TRUE(driver.shown.isEmpty()) << "up to date shows no window";
    EXPECT_EQ(analytics.events, QStringList{QStringLiteral("update_completed result=up_to_date")});
    EXPECT_EQ(started, QList<QDateTime>{launch.addSecs(60)});

    // The next a day after that one.
    EXPECT_EQ(updater().nextScheduledCheck(), launch.addSecs(60 + 86'400));
    EXPECT_FALSE(advanceStartsACheck(86'399));
    ASSERT_TRUE(advanceStartsACheck(1));
    waitUntilOver();
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(driver.shown.isEmpty());
}

TEST_F(NativeUpdateScheduleTest, aNewerVersionFoundByItselfIsOfferedAndAFailureStaysQuiet)
{
    serveVersion(QStringLiteral("1.2.0"));
    driver.choice = NativeUpdateUserDriver::Choice::notNow;
    make();
    ASSERT_TRUE(advanceStartsACheck(60));
    waitUntilOver();
    EXPECT_EQ(driver.shown, QStringList{QStringLiteral("offer 1.2.0")});
    EXPECT_EQ(analytics.events, QStringList{QStringLiteral("update_completed result=available")});

    // The feed cannot be had the next day: reported, not shown.
    server.serve(QStringLiteral("/feed"), QByteArray(NativeUpdateFeed::maxFeedSize + 1, '{'));
    driver.shown.clear();
    analytics.events.clear();
    ASSERT_TRUE(advanceStartsACheck(86'400));
    waitUntilOver();
    EXPECT_TRUE(driver.shown.isEmpty());
    EXPECT_EQ(analytics.events, QStringList{QStringLiteral("update_completed result=failed")});

    // Asked by the writer, the same failure shows.
    controller->checkForUpdates();
    ASSERT_FALSE(updater().canCheckForUpdates());
    waitUntilOver();
    EXPECT_EQ(
        driver.shown,
        QStringList{QStringLiteral("failed: The update information could not be loaded. Please try again later.")});
}

TEST_F(NativeUpdateScheduleTest, theDayCountsFromTheLastCheckOfAnyKindAlsoFromAnEarlierRun)
{
    serveVersion(QStringLiteral("1.1.0"));
    const QDateTime launch = clock->now();
    make(launch.addSecs(-2 * 3600)); // the last run checked two hours ago
    EXPECT_EQ(updater().nextScheduledCheck(), launch.addSecs(22 * 3600));

    // The writer checks after an hour: the next of its own is a day after that.
    clock->advance(3600);
    controller->checkForUpdates();
    ASSERT_FALSE(updater().canCheckForUpdates());
    waitUntilOver();
    EXPECT_EQ(started, QList<QDateTime>{launch.addSecs(3600)});
    EXPECT_EQ(updater().nextScheduledCheck(), launch.addSecs(3600 + 86'400));
    EXPECT_FALSE(advanceStartsACheck(86'399));
    ASSERT_TRUE(advanceStartsACheck(1));
    waitUntilOver();

    // Last checked long ago, or at a time ahead of the clock (set back since): a minute after the start,
    // or a day from now at most.
    controller.reset();
    make(launch.addDays(-30));
    EXPECT_EQ(updater().nextScheduledCheck(), clock->now().addSecs(60));
    controller.reset();
    make(clock->now().addDays(5));
    EXPECT_EQ(updater().nextScheduledCheck(), clock->now().addSecs(86'400));
}

TEST_F(NativeUpdateScheduleTest, aDueCheckWhileTheWritersWindowIsOpenWaitsADay)
{
    serveVersion(QStringLiteral("1.2.0"));
    make();
    // The writer's check offers the version and she leaves its window open (the offer is never answered).
    struct Holding final : NativeUpdateUserDriver {
        void showUpdateFound(const NativeUpdateFeed&, const QString&, std::function<void(Choice)> answer) override
        {
            held = std::move(answer);
        }
        void showDownloading(const NativeUpdateFeed&, std::function<void()>) override {}
        void showDownloadProgress(qint64, qint64) override {}
        void showUpToDate(const QString&, std::function<void()> done) override { done(); }
        void showDownloaded(const NativeUpdateFeed&, const QString&, std::function<void()> done) override { done(); }
        void showFailure(const QString&, std::function<void()> done) override { done(); }
        std::function<void(Choice)> held;
    };
    Holding holding;
    NativeUpdater::Configuration configuration;
    configuration.feedURL = server.url(QStringLiteral("/feed"));
    configuration.publicKey = key.publicKeyText();
    configuration.currentVersion = QStringLiteral("1.1.0");
    configuration.downloadFolder = downloads.filePath(QStringLiteral("Updates"));
    configuration.tls = server.clientConfiguration();
    configuration.clock = clock;
    configuration.checkStarted = [this](const QDateTime& at) { started << at; };
    controller.reset();
    struct NoDelegate final : NativeUpdaterDelegate {
        void updaterDidFindValidUpdate(const NativeUpdateFeed&) override {}
        void updaterDidNotFindUpdate(const QString&) override {}
        void updaterDidDownloadUpdate(const NativeUpdateFeed&, const QString&) override {}
        void updaterDidAbort(const QString&) override {}
    } delegate;
    NativeUpdater held(configuration, network, holding, delegate);
    const QDateTime launch = clock->now();
    held.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(holding.held); }, 20'000));
    EXPECT_EQ(held.nextScheduledCheck(), launch.addSecs(86'400));

    clock->advance(86'400);
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), 1) << "no second check while the first one's window is open";
    EXPECT_EQ(held.nextScheduledCheck(), launch.addSecs(2 * 86'400));
    holding.held(NativeUpdateUserDriver::Choice::notNow);
    EXPECT_TRUE(held.canCheckForUpdates());
}

} // namespace
