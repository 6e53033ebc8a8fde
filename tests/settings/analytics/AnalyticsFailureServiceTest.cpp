// Failure categories of real service calls on loopback: a request left unanswered past its time-out is a
// time-out, not a cancellation; a 504 is a time-out whatever service error it carries.
#include "service/NativeCloudAPIClient.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/NativeAnalyticsFailureOf.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sends one POST through the real cloud client to the reference service and turns the resulting
// error into its failure category. The test sets up a fault on the service first, then calls this
// with a time-out, so the category comes from an error made by the network code and not by hand.
NativeAnalyticsFailure failureOf(ReferenceService& service, int timeoutMs)
{
    QNetworkAccessManager network;
    NativeSupportLog log(nullptr);
    const NativeCloudAPIClient client(service.baseUrl(), &network, {&log});
    NativeURLRequest request = client.request(u"/api/diagnostics"_s, "POST");
    // Set on the finished request, before it is moved into the call.
    request.timeoutMs = timeoutMs;
    request.body = "{}";
    const NativeCloudResult<NativeHTTPResponse> answer = waitForTask(client.checkedResponse(std::move(request)));
    EXPECT_FALSE(answer.has_value());
    // The check above is not fatal, so an unexpected success reaches this line. It has no error to
    // read and gives unknown, which matches none of the expected categories.
    return answer ? NativeAnalyticsFailure::unknown : NativeAnalyticsFailureOf::from(answer.error());
}

} // namespace

TEST(AnalyticsFailureServiceTest, AStalledRequestIsATimeoutAndA504WithAConflictToo)
{
    ReferenceService service;

    service.addFault({.method = "POST", .path = "/api/diagnostics", .hold = true});
    // The service holds its answer, so the 300 ms run out and the client ends the request itself.
    // That must not be reported as canceled.
    EXPECT_EQ(failureOf(service, 300), NativeAnalyticsFailure::timeout);
    service.release(-1, false);

    // This answer comes at once, well within the 5 seconds, so the time-out category can only come
    // from the status 504. The body names a revision conflict to show that the status wins over
    // it.
    service.addFault({.method = "POST",
                      .path = "/api/diagnostics",
                      .status = 504,
                      .body = QByteArray(R"({"code":"revision_conflict","error":"Changed elsewhere."})")});
    EXPECT_EQ(failureOf(service, 5'000), NativeAnalyticsFailure::timeout);

    service.addFault({.method = "POST", .path = "/api/diagnostics", .status = 429});
    EXPECT_EQ(failureOf(service, 5'000), NativeAnalyticsFailure::limit);
}
