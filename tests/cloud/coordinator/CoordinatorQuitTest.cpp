// Quitting against the reference service: what was typed last reaches the outbox and, within the limit,
// the service.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/ReferenceService.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

class QuitTest : public CoordinatorFixture {
protected:
    QuitTest()
    {
        EXPECT_EQ(service.enrollEncryption(writer.token), 201);
        account.accountKey.userId = writer.userId;
        credentials->setToken(writer.token);
        calls = std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network(), {&log()}});
    }

    NativeCloudSyncCoordinator& makeOnService()
    {
        auto deps = dependencies();
        deps.api = calls;
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);
        return *coordinator;
    }

    // The script's revision at the service; none when it has none.
    std::optional<qint64> atService()
    {
        const auto revision = run(calls->cloudRevision(documentId, writer.token));
        EXPECT_TRUE(revision);
        return revision ? *revision : std::nullopt;
    }

    static void type(ScreenplayDocument& document, const QString& line)
    {
        QList<ScreenplayElement> elements = document.model().elements;
        elements.append(ScreenplayElement(elements.size() + 1, u"action"_s, line));
        document.replaceElements(elements);
    }

    // Starts the quit's flush; `flushed` is set once it returns.
    QCoro::Task<void> flush(bool* flushed)
    {
        co_await coordinator->flushBeforeQuitting(NativeCloudSyncCoordinator::quitUploadLimit);
        *flushed = true;
    }

    ReferenceService service;
    ReferenceService::Account writer = service.signIn(u"writer@example.com"_s);
    // An engine may still finish a pass after its test; the session and log it calls through stay.
    static QNetworkAccessManager& network()
    {
        static auto* session = new QNetworkAccessManager;
        return *session;
    }
    static NativeSupportLog& log()
    {
        static auto* kept = new NativeSupportLog(nullptr);
        return *kept;
    }
    std::shared_ptr<NativeCloudSyncCalls> calls;
};

TEST_F(QuitTest, QuittingRightAfterTypingWaitsForTheTypedChange)
{
    makeOnService();
    saveRecord(documentId, std::nullopt);
    ScreenplayDocument* document = openCloudScript(script());
    // The upload the pump asks for once the change is sealed waits at the service until released.
    service.addFault({.method = "PUT", .path = "/api/documents/*", .hold = true});
    type(*document, u"Typed just before quitting."_s);
    EXPECT_TRUE(document->isEdited());

    // The count in memory says nothing waits: the change has not reached the outbox yet.
    coordinator->refreshQueueDepth();
    EXPECT_EQ(coordinator->queueDepth(), 0);

    EXPECT_TRUE(run(coordinator->mustFlushBeforeQuitting()));
    EXPECT_EQ(coordinator->queueDepth(), 1);
    EXPECT_EQ(store()->queued(documentId).size(), 1);

    // The script's own pass is already uploading; the quit waits for it (polling on the clock).
    EXPECT_EQ(service.waitForHeld(1).size(), 1);
    bool flushed = false;
    flush(&flushed);
    service.release();
    EXPECT_TRUE(waitUntil([&] {
        clock->advance(0.02);
        return flushed;
    }));
    EXPECT_EQ(atService(), 1);
    EXPECT_TRUE(store()->queued(documentId).isEmpty());
    EXPECT_FALSE(run(coordinator->mustFlushBeforeQuitting()));
}

// The application lets its coordinator go while a save is at the service: the engine's pass ends once the
// answer comes, and tells the analytics that went with the coordinator nothing.
TEST_F(QuitTest, ASaveAnsweredAfterTheCoordinatorIsGoneReportsToNobody)
{
    makeOnService();
    saveRecord(documentId, std::nullopt);
    ScreenplayDocument* document = openCloudScript(script());
    service.addFault({.method = "PUT", .path = "/api/documents/*", .hold = true});
    type(*document, u"Typed as the application lets go."_s);
    ASSERT_TRUE(run(coordinator->mustFlushBeforeQuitting()));
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    const std::shared_ptr<NativeCloudSyncEngine> engine = coordinator->syncs().value(documentId)->engine();
    analytics.events.clear();

    coordinator.reset();
    service.release();

    EXPECT_TRUE(waitUntil([&] {
        clock->advance(0.02);
        return !engine->isUploading();
    }));
    EXPECT_EQ(atService(), 1);
    QStringList told;
    for (const auto& [event, properties] : analytics.events)
        told.append(event);
    EXPECT_TRUE(told.isEmpty()) << told.join(u", "_s).toStdString();
}

TEST_F(QuitTest, NothingTypedAndNothingWaitingQuitsAtOnce)
{
    makeOnService();
    saveRecord(documentId, std::nullopt);
    openCloudScript(script());
    EXPECT_FALSE(run(coordinator->mustFlushBeforeQuitting()));
}

TEST_F(QuitTest, AnUploadSlowerThanTheLimitIsLeftInTheOutbox)
{
    makeOnService();
    saveRecord(documentId, std::nullopt);
    ScreenplayDocument* document = openCloudScript(script());
    type(*document, u"Held at the service."_s);
    service.addFault({.method = "PUT", .path = "/api/documents/*", .count = 2, .hold = true});

    bool flushed = false;
    flush(&flushed);
    EXPECT_EQ(service.waitForHeld(1).size(), 1);
    EXPECT_FALSE(flushed);
    clock->advance(2.9);
    QCoreApplication::processEvents();
    EXPECT_FALSE(flushed);
    clock->advance(0.1);
    EXPECT_TRUE(waitUntil([&] { return flushed; }));
    EXPECT_EQ(store()->queued(documentId).size(), 1);

    // The held save lands later; the replay the quit left behind then ends (the outbox empties on the
    // store's thread before the upload's last steps run here, so wait for those too).
    service.release();
    EXPECT_TRUE(waitUntil([&] {
        clock->advance(0.02);
        const auto sync = coordinator->syncs().value(documentId);
        return store()->queued(documentId).isEmpty() && !sync->isPumping() && sync->lastSyncedAt().has_value();
    }));
    clock->advance(1);
}

TEST_F(QuitTest, WithoutATokenTheScriptsAreStillSealedButNothingIsSent)
{
    makeOnService();
    saveRecord(documentId, std::nullopt);
    ScreenplayDocument* document = openCloudScript(script());
    type(*document, u"Signed out."_s);
    credentials->setToken(std::nullopt);
    run(coordinator->flushBeforeQuitting(NativeCloudSyncCoordinator::quitUploadLimit));
    EXPECT_EQ(store()->queued(documentId).size(), 1);
    credentials->setToken(writer.token);
    EXPECT_EQ(atService(), std::nullopt);
}

} // namespace
