// A script made in the cloud says "Saved to Quirewell Cloud" only once the service holds it, against the
// reference service: before its first save is accepted the window says "Saving…", and Share is ready as
// soon as the window says it is saved.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/sharing/NativeSharingSteps.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EERandom.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "recovery/ScreenplayVersionStore.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ReferenceService.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Creates a script through a coordinator wired to a reference service, then watches the script's
// sync object until it reports Saved. Each status the test sees is stored with whether the local
// record had a revision at that moment, and the list is judged at the end. The document leads to
// its sync object and the coordinator's store supplies the record, so both have to stay alive
// through the waits.
TEST(CloudNewScriptStatus, ANewScriptIsSavedOnlyOnceTheServiceHoldsIt)
{
    ReferenceService service;
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(service.enrollEncryption(account.token), 201);
    const CloudLibraryDecryption::Key key{std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(
                                              E2EERandom::bytes(E2EEAccountKey::Length))),
                                          account.userId};

    // The API client keeps plain pointers to network and log, and the coordinator is given one to
    // documents. All of them are declared before the coordinator, so they are destroyed after it.
    QTemporaryDir root;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    auto credentials = std::make_shared<InMemoryCredentials>();
    credentials->setToken(account.token);
    ScreenplayDocumentServices documentServices;
    documentServices.saveQueue = std::make_shared<SerialExecutor>(u"test saves"_s);
    documentServices.measure = ScriptMeasure{ScreenplayMeasure()};
    ScreenplayDocumentController documents(documentServices);
    NativeCloudSyncCoordinator::Dependencies deps;
    deps.api = std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
    deps.credentials = credentials;
    deps.root = root.path();
    deps.versions = std::make_shared<ScreenplayVersionStore>(QDir(root.path()).filePath(u"Versions"_s));
    deps.key = [key]() -> std::optional<CloudLibraryDecryption::Key> { return key; };
    deps.signedIn = [] { return true; };
    deps.documents = &documents;
    deps.clock = NativeCloudScriptSync::systemClock();
    NativeCloudSyncCoordinator coordinator(std::move(deps));

    ScreenplayDocument* document = coordinator.createScript(u"Untitled Screenplay"_s, std::nullopt, true);
    ASSERT_NE(document, nullptr);
    NativeCloudScriptSync* sync = NativeCloudSyncCoordinator::cloudSyncOf(document);
    ASSERT_NE(sync, nullptr);
    const QString id = document->model().id;
    // A record can exist without a revision, so finding one is not enough: the revision is what
    // counts as the service's acceptance. The record is fetched again on every call because it
    // changes during the waits.
    const auto atService = [&] {
        const auto record = coordinator.account()->store->record(id);
        return record && record->revision.has_value();
    };

    // Every status the window is shown, with whether the service held the script then.
    QList<std::pair<NativeCloudScriptSyncStatus::Kind, bool>> shown{{sync->status().kind, atService()}};
    // The signal only tells of later changes, which is why the starting status was put in the list
    // by hand.
    QObject::connect(sync, &NativeCloudScriptSync::statusChanged, sync, [&] {
        shown.append({sync->status().kind, atService()});
    });
    // The test has not run the event loop yet, so no network reply has been handled through it.
    EXPECT_EQ(sync->status().label(), u"Saving\u2026"_s) << "the first save is on its way";

    // qWaitFor keeps events running while it polls, for at most 20 seconds. The revision and the
    // status are awaited separately, since one may change before the other.
    ASSERT_TRUE(QTest::qWaitFor(atService, 20'000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sync->status().kind == NativeCloudScriptSyncStatus::Kind::Saved; }, 20'000));
    // Saving without a revision passes, and so does Saved with one; only Saved paired with false
    // fails.
    for (const auto& [kind, held] : shown)
        EXPECT_TRUE(kind != NativeCloudScriptSyncStatus::Kind::Saved || held)
            << "\"Saved to Quirewell Cloud\" while the service did not hold the script";
    // Without a Saved entry the loop above would pass having proved nothing.
    EXPECT_EQ(shown.last().first, NativeCloudScriptSyncStatus::Kind::Saved);
    // What the window says saved, Share takes as saved.
    EXPECT_TRUE(NativeSharingSteps::savedAtService(*document));
}
