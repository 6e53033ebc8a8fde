/*
 * Runs the Listen calls and the account's listen-and-analysis switch against a reference service,
 * over a real network manager. Each test starts from an account signed in by the fixture, runs a
 * coroutine to its end and looks at the value or error it returns. Refusals are set up first
 * through control posts to the service, and odd answers through faults added to it. The client
 * reports to the fixture's notifications object, so a signal spy there sees what a refusal
 * announces.
 */
#include "listen/NativeListenCalls.h"
#include "listen_optin/NativeListenAndAnalysisAPI.h"

#include "errors/NativeAPIFailure.h"
#include "service/NativeCloudNotifications.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeListenAPI;

namespace {

// Waits here until the coroutine has finished and gives back its result, so that a test body reads
// as plain sequential code. A QCoro task can be moved but not copied, hence the rvalue and the
// move.
template<typename T> T run(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

Chunk twoLines()
{
    Chunk chunk;
    chunk.sceneElementId = 1;
    chunk.inputs = {Input{2, u"NARRATOR"_s, u"en-us"_s, u"The door opens."_s},
                    Input{4, u"MARY"_s, u"en-us+f3"_s, u"Who is there?"_s}};
    // The two texts together: 15 characters and 13.
    chunk.characters = 28;
    return chunk;
}

// Members are built in the order they are declared: the service is there before the client asks
// for its address, and the client goes before the objects its reports point to.
class ListenCallsTest : public ::testing::Test {
protected:
    ListenCallsTest()
        : client(service.baseUrl(), &network, {&log, &notifications})
    {
        account = service.signIn(u"writer@example.com"_s);
    }

    // An error with no cloud error in it gives nullopt, which equals no kind, so a comparison with
    // an expected kind fails instead of reading a missing value.
    std::optional<NativeCloudError::Kind> failureKind(const NativeAnyError& error)
    {
        const auto cloud = error.cloudError();
        return cloud ? std::optional(cloud->kind()) : std::nullopt;
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    NativeCloudNotifications notifications;
    // The constructor's own initializer takes the place of this one, so the tests' client does
    // report to the log and the notifications.
    NativeCloudAPIClient client{NativeCloudAPIClient::Reports{}};
    ReferenceService::Account account;
};

} // namespace

TEST_F(ListenCallsTest, StudioVoicesComeWithTheAllowance)
{
    const auto studio = run(NativeListenCalls::listenStudio(client, account.token));

    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->voices.size(), 4);
    // An assertion, since the next line dereferences the allowance.
    ASSERT_TRUE(studio->allowance);
    EXPECT_GT(studio->allowance->remaining, 0);
    EXPECT_EQ(studio->performance, u"reference-1"_s);
}

TEST_F(ListenCallsTest, ChunkRequestHasALongTimeoutAndNoAuthorization)
{
    // Takes no token, unlike the calls that perform a chunk; the missing Authorization header is
    // checked on the request as built.
    const NativeURLRequest request = NativeListenCalls::listenChunkRequest(client, twoLines(), u"doc-9"_s);

    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.timeoutMs, 90'000);
    EXPECT_FALSE(request.value("Authorization"));
    EXPECT_EQ(request.value("Content-Type"), QByteArray("application/json"));
    EXPECT_TRUE(request.body.contains(R"("documentId":"doc-9")"));
    EXPECT_FALSE(request.url.toString().contains(u"doc-9"_s));
    // An ordinary request of the same client keeps 20 s, so the 90 s above belong to the chunk
    // request and are not the client's default.
    EXPECT_EQ(client.request(u"/api/listen/voices"_s, "GET").timeoutMs, 20'000);
}

TEST_F(ListenCallsTest, APerformedChunkCarriesAudioAndOneSegmentPerLine)
{
    const auto performed = run(NativeListenCalls::performListenChunk(client, twoLines(), std::nullopt, account.token));

    ASSERT_TRUE(performed);
    EXPECT_GT(performed->audio.size(), 1000);
    ASSERT_EQ(performed->segments.size(), 2);
    EXPECT_DOUBLE_EQ(performed->segments[0].start, 0);
    // The second line starts 0.3 s after the first ends; the tolerance of a millisecond allows for
    // rounding in the times.
    EXPECT_NEAR(performed->segments[1].start - performed->segments[0].end, 0.3, 1e-3);
    EXPECT_DOUBLE_EQ(performed->duration, performed->segments[1].end);
    const auto logged = service.requestLog();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.last().header("Authorization"), QByteArray("Bearer"));
}

TEST_F(ListenCallsTest, TheAccountRefusalPostsTheTurnedOffNotice)
{
    // A spy counts only what is emitted after it is made, so it comes before the call.
    QSignalSpy turnedOff(&notifications, &NativeCloudNotifications::listenAndAnalysisTurnedOff);
    service.sendJson("POST", "/__control/listen", QJsonObject{{u"userId"_s, account.userId}, {u"enabled"_s, false}});

    const auto performed = run(NativeListenCalls::performListenChunk(client, twoLines(), std::nullopt, account.token));

    ASSERT_FALSE(performed);
    EXPECT_EQ(failureKind(performed.error()), NativeCloudError::Kind::listenAndAnalysisOff);
    EXPECT_EQ(turnedOff.count(), 1);
}

TEST_F(ListenCallsTest, TheSharedRefusalPostsNothing)
{
    QSignalSpy turnedOff(&notifications, &NativeCloudNotifications::listenAndAnalysisTurnedOff);
    // Turned off for the document, not for the account: the call below has to name the same
    // document to be refused.
    service.sendJson("POST", "/__control/listen", QJsonObject{{u"offSharedDocument"_s, u"doc-9"_s}});

    const auto performed = run(NativeListenCalls::performListenChunk(client, twoLines(), u"doc-9"_s, account.token));

    ASSERT_FALSE(performed);
    EXPECT_EQ(failureKind(performed.error()), NativeCloudError::Kind::listenAndAnalysisOffShared);
    EXPECT_EQ(turnedOff.count(), 0);
}

TEST_F(ListenCallsTest, TheAccountSwitchIsTheServiceAnswer)
{
    // The whole result is compared with a bool, so a call that failed equals neither true nor
    // false.
    EXPECT_EQ(run(NativeListenAndAnalysisAPI::listenAndAnalysisEnabled(client, account.token)), true);
    EXPECT_EQ(run(NativeListenAndAnalysisAPI::setListenAndAnalysisEnabled(client, false, account.token)), false);
    EXPECT_EQ(run(NativeListenAndAnalysisAPI::listenAndAnalysisEnabled(client, account.token)), false);

    // The request asks for true and the service answers false. Getting false back shows that the
    // result is read from the answer, not echoed from the argument.
    ReferenceService::Fault answer;
    answer.method = "PUT";
    answer.path = "/api/account/listen-and-analysis";
    answer.status = 200;
    answer.body = QByteArray(R"({"enabled":false})");
    service.addFault(answer);
    EXPECT_EQ(run(NativeListenAndAnalysisAPI::setListenAndAnalysisEnabled(client, true, account.token)), false);
}

TEST_F(ListenCallsTest, AnAccountAnswerWithoutEnabledIsInvalid)
{
    ReferenceService::Fault answer;
    answer.method = "GET";
    answer.path = "/api/account/listen-and-analysis";
    answer.status = 200;
    // Well-formed JSON with status 200, but without the expected key: it must become an error and
    // not pass for a switch that is off.
    answer.body = QByteArray(R"({"on":true})");
    service.addFault(answer);

    const auto enabled = run(NativeListenAndAnalysisAPI::listenAndAnalysisEnabled(client, account.token));

    // Asks whether there is a value at all; a switch reported as off would fail here.
    ASSERT_FALSE(enabled);
    ASSERT_TRUE(enabled.error().as<NativeAPIFailure>());
    EXPECT_EQ(failureKind(enabled.error()), NativeCloudError::Kind::invalidResponse);
}
