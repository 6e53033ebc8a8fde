// The reference service's controls that the sync tests lean on: a held save, and a service that stops and
// comes back on the same port with its rows.
#include "cloud/service/NativeCloudNetworkFailure.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives each document recognisable parts: the tag "1" yields dek-1, content-1 and meta-1.
NativeSealedDocument sealed(const QString& tag)
{
    return {1, u"dek-"_s + tag, u"content-"_s + tag, u"meta-"_s + tag};
}

} // namespace

TEST(NativeCloudServiceControlTest, aHeldSaveLandsOnlyWhenReleased)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(service.enrollEncryption(account.token), 201);
    const NativeCloudSyncCalls calls({service.baseUrl(), &network, {&log}});
    // Holds PUT requests only, so the row can still be asked for while the save is stuck.
    service.addFault({.method = "PUT", .path = "/api/documents/*", .hold = true});

    // Not waited for here: the save must be under way while the test looks at the service, and it
    // is collected after the release.
    auto saving = calls.saveSealed(u"held"_s, std::nullopt, u"m"_s, sealed(u"1"_s), std::nullopt, account.token);
    EXPECT_EQ(service.waitForHeld(1), QStringList{u"PUT /api/documents/held"_s});
    // The service has received the save but not applied it, so there is no row yet. Once released,
    // it becomes revision 1.
    EXPECT_EQ(waitForTask(calls.cloudRow(u"held"_s, account.token)).value(), std::nullopt);
    EXPECT_EQ(service.release(), 1);
    const auto saved = waitForTask(std::move(saving));

    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, NativeCloudSaveResult::Kind::saved);
    EXPECT_EQ(waitForTask(calls.cloudRevision(u"held"_s, account.token)).value(), 1);
}

TEST(NativeCloudServiceControlTest, aStoppedServiceComesBackOnItsPortWithItsRows)
{
    // The database file lets rows outlast a stop. The directory is declared before the service, so
    // it is removed only after the service is gone.
    QTemporaryDir dir;
    ReferenceService service({dir.filePath(u"service.sqlite"_s), true});
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(service.enrollEncryption(account.token), 201);
    const NativeCloudSyncCalls calls({service.baseUrl(), &network, {&log}});
    ASSERT_TRUE(
        waitForTask(calls.saveSealed(u"kept"_s, std::nullopt, u"m"_s, sealed(u"1"_s), std::nullopt, account.token)));
    // The client's base address was fixed when it was built, so it can reach the service again
    // only on this same port.
    const quint16 port = service.port();

    service.stopService();
    // Asked while nothing listens. Such a failure must count as never sent, unlike a connection
    // lost midway.
    const auto unreachable = waitForTask(calls.cloudRevision(u"kept"_s, account.token));
    service.startAgain();
    const auto back = waitForTask(calls.cloudRevision(u"kept"_s, account.token));
    // A second round trip, this time in one call; port and revision are checked again after it.
    service.restart(true);

    ASSERT_FALSE(unreachable);
    EXPECT_TRUE(NativeCloudNetworkFailure::isNeverSent(unreachable.error()));
    EXPECT_EQ(back.value(), 1);
    EXPECT_EQ(service.port(), port);
    EXPECT_EQ(waitForTask(calls.cloudRevision(u"kept"_s, account.token)).value(), 1);
}

// When the client gives up by itself, the error must read as a timeout and not as a cancellation,
// which does not count as offline. The request had already gone out, so it may not be called never
// sent.
TEST(NativeCloudServiceControlTest, theClientsOwnTimeOutIsOfflineButMaybeSent)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const NativeCloudAPIClient client(service.baseUrl(), &network, {&log});
    service.addFault({.method = "GET", .path = "/api/documents/slow", .hold = true});
    NativeURLRequest request = client.request(u"/api/documents/slow"_s, "GET");
    request.timeoutMs = 200;

    const auto answer = waitForTask(client.httpResponse(std::move(request)));
    // Comes after the answer, since an earlier release could let the request finish before its 200
    // milliseconds are over.
    service.release(-1, false);

    ASSERT_FALSE(answer);
    EXPECT_FALSE(answer.error().isCancellation());
    EXPECT_EQ(NativeCloudNetworkFailure::meaning(answer.error()), NativeCloudNetworkFailure::Meaning::timedOut);
    EXPECT_FALSE(NativeCloudNetworkFailure::isNeverSent(answer.error()));
}
