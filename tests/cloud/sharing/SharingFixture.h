/*
 * Wires the share operations to the fake host and services and offers helpers that put scripts,
 * shared windows and waiting saves in place. The constructor hands the environment and fakes to
 * the host, which the operations reach through `sharing`. The environment's callbacks read the
 * fixture's switches when called, so a test can sign out or lock the account between two steps.
 * openCloudScript comes before any helper that uses `sync`, which is null until then.
 */
#pragma once

#include "../CloudEngineFixture.h"
#include "../FakeCloudSyncAPI.h"
#include "SharingFakes.h"

#include "cloud/sync/CloudScriptStorage.h"
#include "crypto/E2EEAccountKey.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "support/ManualClock.h"

// One signed-in account with a private cloud script open in a window, the share operations over a fake
// coordinator, and fakes for every shared-script service.
class SharingFixture : public CloudEngineFixture {
public:
    using CloudEngineFixture::coordinator;
    using CloudEngineFixture::copies;
    using CloudEngineFixture::documentId;
    using CloudEngineFixture::run;
    using CloudEngineFixture::saveRecord;
    using CloudEngineFixture::script;
    using CloudEngineFixture::store;

    SharingFixture()
    {
        services.clock = std::make_shared<ManualClock>();
        services.saveQueue = std::make_shared<SerialExecutor>(QStringLiteral("test saves"));
        services.measure = ScriptMeasure{ScreenplayMeasure()};
        host->store = store;
        host->copies = copies;
        host->events = &coordinator.analytics;
        host->shared = {environment(), sessions, drafts, firstShare, &host->sheetRequests};
        // These registries are static and outlive a fixture. Entries left by an earlier test in
        // the same process would otherwise look like work still going on.
        NativeStrandedImports::running().clear();
        NativeSharedFollows::running().clear();
        NativeSharedFollows::waiting().clear();
    }

    ~SharingFixture() override
    {
        // Runs before the members are destroyed, so the documents go while their services and
        // syncs still exist. A document already deleted is a null pointer here, and deleting null
        // does nothing.
        for (const QPointer<ScreenplayDocument>& document : host->documents)
            delete document.data();
    }

    NativeShareEnvironment environment()
    {
        NativeShareEnvironment env;
        // Separate from the host's account, which follows host->signedOut. A test of a fully
        // signed-out user sets both.
        env.account = [this]() -> std::optional<NativeShareEnvironment::Account> {
            if (!signedIn)
                return std::nullopt;
            return NativeShareEnvironment::Account{QStringLiteral("user-1"), QStringLiteral("writer@example.com")};
        };
        env.accountKey = [this](const QString&) -> NativeShareEnvironment::AccountKey {
            // A locked account answers a null key while the account itself is still signed in.
            if (!unlocked)
                return nullptr;
            return coordinator.accountKey.account;
        };
        env.token = [this]() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
            if (!tokenWorks)
                co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
            co_return QStringLiteral("test-token");
        };
        env.identity = [this](QString, NativeShareEnvironment::AccountKey)
            -> QCoro::Task<std::expected<NativeShareEnvironment::IdentityKeyPair, NativeIdentityFailure>> {
            // Counted before the failure is looked at, so failed asks are included.
            ++identityAsks;
            if (identityFailure)
                co_return std::unexpected(*identityFailure);
            co_return NativeShareEnvironment::IdentityKeyPair{};
        };
        // The same bytes at every call, so a test can compare what was made from the key.
        env.createKey = [] { return QByteArray(48, 'k'); };
        return env;
    }

    // The script at the service at `revision` (none: never saved there), open in a window bound to its sync.
    ScreenplayDocument* openCloudScript(std::optional<qint64> revision)
    {
        NativeCloudScriptRecord record = saveRecord(revision);
        // Replaces the fixture's sync, so strandSave works on the script opened last.
        sync = std::make_shared<NativeCloudScriptSync>(documentId, coordinator.make(store, api, copies));
        if (revision) {
            // The local record and the service's row get the same sealed content at the same
            // revision, so the two sides start out in agreement. Without a revision no row is
            // inserted at the service.
            const auto sealed = run(sync->engine()->seal(script(), *revision, wrappedDek, coordinator.accountKey));
            record.contentCt = sealed->contentCt;
            record.metaCt = sealed->metaCt;
            EXPECT_TRUE(store->save(record));
            api->rows.insert(documentId, FakeCloudSyncAPI::sealedRow(documentId, *revision, *sealed));
        }
        // The host hands out the very sync object the document is bound to below, so the
        // operations and the window work on one outbox.
        host->syncs.insert(documentId, sync);
        auto* document = new ScreenplayDocument(services);
        document->setInitialModel(script());
        CloudScriptStorage::moveIn(*document, sync);
        host->documents.append(document);
        return document;
    }

    // A shared window already showing the shared script of the private one.
    ScreenplayDocument* openSharedWindow(const QString& id)
    {
        auto* document = new ScreenplayDocument(services);
        document->setInitialModel(script());
        // Uses the user id that the account callbacks answer, since openSharedDocument matches the
        // user as well as the script.
        FakeSharedSessions::bind(*document, std::make_shared<FakeSharedSession>(id, QStringLiteral("user-1")));
        host->documents.append(document);
        return document;
    }

    // A save typed before the script became shared, still in the outbox.
    void strandSave(const QString& action)
    {
        // Goes to the engine directly: the document is not changed and no seal timer starts.
        const auto queued = run(sync->engine()->enqueue(script(action)));
        // Checks that the call succeeded and that its answer is true. A failed assertion returns
        // from this helper only; the calling test goes on.
        ASSERT_TRUE(queued && *queued);
    }

    qsizetype waitingSaves() const { return store->queued(documentId).size(); }

    static NativeSharedLibraryRow row(const QString& id = QStringLiteral("shared-1"))
    {
        NativeSharedLibraryRow row;
        row.id = id;
        row.role = NativeSharedRole::root;
        row.access = NativeSharedAccess::Edit;
        return row;
    }

    static NativeFirstShareResult shared(const QString& id = QStringLiteral("shared-1"))
    {
        return {NativeFirstShareResult::Shared{row(id)}};
    }

    ScreenplayDocumentServices services;
    std::shared_ptr<FakeCloudSyncAPI> api = std::make_shared<FakeCloudSyncAPI>();
    std::shared_ptr<NativeCloudScriptSync> sync;
    std::shared_ptr<FakeSharingHost> host = std::make_shared<FakeSharingHost>();
    std::shared_ptr<FakeSharedSessions> sessions = std::make_shared<FakeSharedSessions>();
    std::shared_ptr<FakeStrandedDrafts> drafts = std::make_shared<FakeStrandedDrafts>();
    std::shared_ptr<FakeFirstShare> firstShare = std::make_shared<FakeFirstShare>();
    // Declared after `host`, which its initializer uses: members are built in the order they are
    // declared. The host's services are filled in later, in the constructor's body.
    NativeCloudSharing sharing{host};

    bool signedIn = true;
    bool unlocked = true;
    bool tokenWorks = true;
    std::optional<NativeIdentityFailure> identityFailure;
    int identityAsks = 0;
};
