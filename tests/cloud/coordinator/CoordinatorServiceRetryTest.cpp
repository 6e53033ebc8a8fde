// The coordinator's retries against the reference service, on the manual clock: how long a failing
// script waits while another script saves, and that an answer's "Retry-After" is waited for.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/service/NativeCloudSyncCalls.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/ReferenceService.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace coordinator_service_retry {

const QString failing = u"3a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
const QString saving = u"7f6e5d4c-3b2a-4190-8e7f-6d5c4b3a2910"_s;
const QByteArray failingPath = "/api/documents/3a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

class ServiceRetryTest : public CoordinatorFixture {
protected:
    ServiceRetryTest()
    {
        EXPECT_EQ(service.enrollEncryption(writer.token), 201);
        credentials->setToken(writer.token);
        NativeCloudSyncCoordinator::Dependencies deps = dependencies();
        deps.api = std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);
    }

    // The script at the service at revision 1, this computer's record with it.
    void inTheCloud(const QString& id)
    {
        saveRecord(id, std::nullopt);
        queue(id, u"Rain."_s);
        const auto sync = coordinator->sync(id);
        run(sync->engine()->sync());
        ASSERT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Saved) << id.toStdString();
    }

    void queue(const QString& id, const QString& action)
    {
        const auto queued = run(coordinator->sync(id)->engine()->enqueue(script(id, action)));
        ASSERT_TRUE(queued && *queued);
    }

    // PUTs of the failing script the service has seen since the log was cleared.
    qsizetype failingSaves()
    {
        const auto requests = service.requestLog();
        return std::ranges::count_if(
            requests, [](const auto& request) { return request.method == "PUT" && request.path == failingPath; });
    }

    // Waits for the retry the failure asks for and for the replay that failed to end (a retry that fires
    // during a replay starts none).
    bool retryAskedFor()
    {
        return waitUntil([&] { return coordinator->retryWaits() && !coordinator->isReplaying(); });
    }

    // Waits for the retry the failure asks for, then moves the clock on until it fires: the seconds it
    // waited, to a tenth. The replay the retry starts is then under way.
    double waitOfTheRetry()
    {
        if (!retryAskedFor())
            return -1;
        double waited = 0;
        while (coordinator->retryWaits() && waited < 1000) {
            clock->advance(0.1);
            waited += 0.1;
        }
        return std::round(waited * 10) / 10;
    }

    ReferenceService service;
    ReferenceService::Account writer = service.signIn(u"retries@example.test"_s);
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
};

// The wait grows with each retry of the failing script, and a save of another script in between does
// not shorten it.
TEST_F(ServiceRetryTest, AnotherScriptsSaveDoesNotShortenTheWaitOfAFailingOne)
{
    inTheCloud(failing);
    inTheCloud(saving);
    service.addFault(
        {.method = "PUT", .path = failingPath, .count = 100, .status = 500, .body = R"({"error":"Down."})"});

    queue(failing, u"Thunder."_s);
    run(coordinator->sync(failing)->engine()->sync());
    EXPECT_EQ(waitOfTheRetry(), 2.0);
    EXPECT_EQ(waitOfTheRetry(), 4.0);

    queue(saving, u"Sun."_s);
    const auto other = coordinator->sync(saving);
    run(other->engine()->sync());
    ASSERT_EQ(other->status().kind, NativeCloudScriptSyncStatus::Kind::Saved);

    EXPECT_EQ(waitOfTheRetry(), 8.0);
    EXPECT_EQ(waitOfTheRetry(), 16.0);
    ASSERT_TRUE(retryAskedFor()) << "the replay of the last retry did not fail again";
    EXPECT_EQ(coordinator->sync(failing)->status().kind, NativeCloudScriptSyncStatus::Kind::Retrying);
}

struct AskedWait {
    int status;
    const char* retryAfter;
    double waited;

    friend void PrintTo(const AskedWait& asked, std::ostream* out)
    {
        *out << asked.status << " Retry-After " << asked.retryAfter;
    }
};

class RetryAfterTest : public ServiceRetryTest, public testing::WithParamInterface<AskedWait> {};

// The service's "Retry-After" is waited for whole; a save typed meanwhile waits with the others rather
// than going at once; the retry then sends what waits.
TEST_P(RetryAfterTest, NoSaveGoesBeforeTheServicesRetryAfter)
{
    const AskedWait asked = GetParam();
    inTheCloud(failing);
    service.addFault({.method = "PUT",
                      .path = failingPath,
                      .status = asked.status,
                      .headers = {{"Retry-After", asked.retryAfter}},
                      .body = R"({"error":"Slow down."})"});
    service.clearLog();
    QSignalSpy fired(coordinator.get(), &NativeCloudSyncCoordinator::retryFired);

    queue(failing, u"Thunder."_s);
    const auto sync = coordinator->sync(failing);
    run(sync->engine()->sync());
    ASSERT_EQ(failingSaves(), 1);
    ASSERT_TRUE(coordinator->retryWaits());
    clock->advance(asked.waited / 2);
    queue(failing, u"Thunder and rain."_s);
    run(sync->engine()->sync());
    EXPECT_EQ(failingSaves(), 1) << "a save went before the service's wait was over";
    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Retrying);
    clock->advance(asked.waited / 2 - 0.1);
    EXPECT_TRUE(coordinator->retryWaits());
    EXPECT_EQ(fired.count(), 0);

    clock->advance(0.1);
    EXPECT_EQ(fired.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return sync->status().kind == NativeCloudScriptSyncStatus::Kind::Saved; }));
    EXPECT_GT(failingSaves(), 1);
    EXPECT_EQ(sync->waitingSaves(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, RetryAfterTest, testing::Values(AskedWait{429, "7", 7.0}, AskedWait{503, "30", 30.0}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.status); });

} // namespace coordinator_service_retry
