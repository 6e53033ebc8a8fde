// Two computers of one account sync one script through the reference service.
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/CloudSyncTestContext.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Both computers use this id, so their engines work on one and the same script at the service.
const QString engineDocumentId = u"5f0e7a52-3b7d-4c1e-9a40-1d2b3c4d5e6f"_s;

// Takes over the task and blocks until it ends, which lets a test read the result on the next
// line.
template<typename T> T cloudSyncEngineServiceRun(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// Each call builds a new model with the same id and elements, so an edit on one computer's model
// does not reach the other's. The tests edit elements 1 and 2, the two action lines; element 0 is
// the scene heading.
QuirewellDocumentModel engineScript()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.id = engineDocumentId;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain."_s), ScreenplayElement(3, u"action"_s, u"Wind."_s)};
    return model;
}

// One computer: its own folders and stores, the account's key, one engine for the script.
struct Computer {
    // The network manager and the log are kept by address, so both must outlive the computer.
    // Coordinator and store work below the given folder, which has to differ between two computers
    // or they would share their records.
    Computer(const QString& folder, const ReferenceService& service, const ReferenceService::Account& account,
             QNetworkAccessManager& network, NativeSupportLog& log)
        : coordinator(folder, account.userId)
        , store(std::make_shared<NativeCloudScriptStore>(folder + u"/Cloud/user"_s))
        , api(std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}}))
    {
        coordinator.token = account.token;
    }

    // The engine is made on the first call and then kept, so an enqueue and the upload after it go
    // through the same one. The first call comes from a test body, after the fixture has shared
    // the account key.
    std::shared_ptr<NativeCloudSyncEngine> engine()
    {
        if (!m_engine)
            m_engine = std::make_shared<NativeCloudSyncEngine>(engineDocumentId, coordinator.make(store, api));
        return m_engine;
    }

    CloudSyncTestContext coordinator;
    std::shared_ptr<NativeCloudScriptStore> store;
    std::shared_ptr<NativeCloudSyncCalls> api;

private:
    std::shared_ptr<NativeCloudSyncEngine> m_engine;
};

class EngineServiceTest : public testing::Test {
protected:
    // Leaves the account enrolled, both computers with one account key, and a record on the first
    // computer alone. A test that uses the second computer has to give it a record first.
    EngineServiceTest()
    {
        // Checks here use EXPECT because the fatal ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ(service.enrollEncryption(account.token), 201);
        // The document key is wrapped under the first computer's account key, so the second one
        // needs that same key to unwrap it.
        b.coordinator.accountKey = a.coordinator.accountKey;
        // No revision is set, so the first upload counts as a new script and lands at 1.
        NativeCloudScriptRecord record;
        record.documentId = engineDocumentId;
        record.wrappedDek = a.coordinator.newWrappedDek(engineDocumentId);
        EXPECT_TRUE(a.store->save(record));
    }

    // The script as the service holds it now.
    QuirewellDocumentModel atService(Computer& computer)
    {
        // Fetches the row anew on every call and opens it with the given computer's engine and
        // key, so the result reflects the service and not a local record. If opening fails, the
        // test is marked as failed and an empty model comes back.
        const auto row = cloudSyncEngineServiceRun(computer.api->cloudRow(engineDocumentId, account.token));
        EXPECT_TRUE(row && *row);
        const auto model = cloudSyncEngineServiceRun(computer.engine()->open(**row, computer.coordinator.accountKey));
        EXPECT_TRUE(model);
        return model ? *model : QuirewellDocumentModel();
    }

    // Declaration order matters: the account signs in through the service, and the computers take
    // the service, account, network, log and folders. Destruction runs in reverse, so the
    // computers go before what they point to.
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    QTemporaryDir dirA, dirB;
    Computer a{dirA.path(), service, account, network, log};
    Computer b{dirB.path(), service, account, network, log};
};

TEST_F(EngineServiceTest, EditsOfTwoComputersToDifferentLinesMergeWithoutACopy)
{
    ASSERT_TRUE(cloudSyncEngineServiceRun(a.engine()->enqueue(engineScript())));
    cloudSyncEngineServiceRun(a.engine()->uploadWaitingSaves());
    ASSERT_EQ(a.store->record(engineDocumentId)->revision, 1);
    ASSERT_TRUE(b.store->save(*a.store->record(engineDocumentId))); // the second computer took it in

    QuirewellDocumentModel onB = engineScript();
    // This edit and the later one on the first computer both start from the text at revision 1 but
    // touch different elements, so a merge can keep both.
    onB.elements[1].setText(u"Rain on B."_s);
    ASSERT_TRUE(cloudSyncEngineServiceRun(b.engine()->enqueue(onB)));
    cloudSyncEngineServiceRun(b.engine()->uploadWaitingSaves());
    EXPECT_EQ(b.store->record(engineDocumentId)->revision, 2);

    QuirewellDocumentModel onA = engineScript();
    onA.elements[2].setText(u"Wind on A."_s);
    ASSERT_TRUE(cloudSyncEngineServiceRun(a.engine()->enqueue(onA)));
    cloudSyncEngineServiceRun(a.engine()->uploadWaitingSaves()); // refused at 1, merged with 2, sent again

    // The second computer took revision 2, so the merged script is sent on top of it and lands at
    // 3. An empty outbox and no conflicted copy show that the merge settled everything.
    EXPECT_EQ(a.store->record(engineDocumentId)->revision, 3);
    EXPECT_TRUE(a.store->queued(engineDocumentId).isEmpty());
    EXPECT_TRUE(a.coordinator.conflictedCopies.isEmpty());
    const QuirewellDocumentModel merged = atService(a);
    EXPECT_EQ(merged.elements[1].text(), u"Rain on B."_s);
    EXPECT_EQ(merged.elements[2].text(), u"Wind on A."_s);
}

TEST_F(EngineServiceTest, ARefusalWithNoRowAtTheServiceKeepsTheTextAsAFile)
{
    ASSERT_TRUE(cloudSyncEngineServiceRun(a.engine()->enqueue(engineScript())));
    // Nothing has been stored yet, so when the engine looks up the row after this 409 it finds
    // none.
    service.addFault({.method = "PUT", .path = "/api/documents/*", .status = 409});
    cloudSyncEngineServiceRun(a.engine()->uploadWaitingSaves());
    // No row at the service: the script is gone, and its text is kept as a file.
    EXPECT_EQ(a.coordinator.orphanedFiles.size(), 1);
    EXPECT_FALSE(a.store->record(engineDocumentId));
}

TEST_F(EngineServiceTest, ABareRefusalIsResolvedWithTheRowTheServiceHolds)
{
    ASSERT_TRUE(cloudSyncEngineServiceRun(a.engine()->enqueue(engineScript())));
    cloudSyncEngineServiceRun(a.engine()->uploadWaitingSaves());
    QuirewellDocumentModel next = engineScript();
    next.elements[1].setText(u"Drizzle."_s);
    ASSERT_TRUE(cloudSyncEngineServiceRun(a.engine()->enqueue(next)));
    // A 409 without a row: the row read next is the script at 1, so the save is merged onto it and sent.
    service.addFault({.method = "PUT", .path = "/api/documents/*", .status = 409, .body = QByteArray("{}")});
    // The fault is spent on one request. The engine's second PUT in the same pass reaches the
    // service and moves the script from 1 to 2.
    cloudSyncEngineServiceRun(a.engine()->uploadWaitingSaves());
    EXPECT_TRUE(a.coordinator.orphanedFiles.isEmpty());
    EXPECT_EQ(a.store->record(engineDocumentId)->revision, 2);
    EXPECT_TRUE(a.store->queued(engineDocumentId).isEmpty());
    EXPECT_EQ(atService(a).elements[1].text(), u"Drizzle."_s);
}

// A script saved before the account turned encryption on comes back readable while the account counts as
// encrypted: the check takes it in and shows the script in step, and the next save goes back sealed.
TEST_F(EngineServiceTest, ARowThatArrivesReadableIsAdoptedAndTheNextSaveGoesBackSealed)
{
    // Uses the engine that belongs to this sync object instead of the computer's own, because the
    // status checked below is the one published here.
    NativeCloudScriptSync sync(engineDocumentId, a.coordinator.make(a.store, a.api));
    ASSERT_TRUE(cloudSyncEngineServiceRun(sync.engine()->enqueue(engineScript())));
    cloudSyncEngineServiceRun(sync.engine()->uploadWaitingSaves());
    ASSERT_EQ(a.store->record(engineDocumentId)->revision, 1);
    QuirewellDocumentModel older = engineScript();
    older.elements[1].setText(u"Hail."_s);
    const QJsonObject readable = QJsonDocument::fromJson(older.encoded({}).value()).object();
    // Turns the stored row into a readable one: the plain document goes in and the four sealed
    // fields come out. Revision 2 is above the record's 1, so the check sees it as a change.
    ASSERT_EQ(service.alterRow(u"documents"_s, account.userId, engineDocumentId,
                               {{u"document"_s, readable}, {u"revision"_s, 2}},
                               {u"encVersion"_s, u"wrappedDek"_s, u"contentCt"_s, u"metaCt"_s}),
              200);

    cloudSyncEngineServiceRun(sync.engine()->checkForChanges(std::nullopt));

    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    const auto record = a.store->record(engineDocumentId);
    // The row came readable, yet the record holds ciphertext: adopting a row seals it before it is
    // written locally.
    ASSERT_TRUE(record && record->contentCt);
    EXPECT_EQ(record->revision, 2);
    const auto adopted = cloudSyncEngineServiceRun(sync.engine()->baseModel(*record, a.coordinator.accountKey));
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->elements[1].text(), u"Hail."_s);

    // Starts from the adopted text, so the line that came from the service must survive the next
    // save along with the new one.
    QuirewellDocumentModel next = older;
    next.elements[2].setText(u"Thunder."_s);
    ASSERT_TRUE(cloudSyncEngineServiceRun(sync.engine()->enqueue(next)));
    cloudSyncEngineServiceRun(sync.engine()->uploadWaitingSaves());

    EXPECT_EQ(sync.status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(a.store->record(engineDocumentId)->revision, 3);
    const auto row = cloudSyncEngineServiceRun(a.api->cloudRow(engineDocumentId, account.token));
    // Checks the row itself and not just its text, since opening it would also succeed for a
    // readable row.
    ASSERT_TRUE(row && *row && (*row)->sealed());
    // Opened through the computer's own engine, a different one from the engine that sealed it, so
    // the result cannot come from that engine's memory.
    const QuirewellDocumentModel stored = atService(a);
    EXPECT_EQ(stored.elements[1].text(), u"Hail."_s);
    EXPECT_EQ(stored.elements[2].text(), u"Thunder."_s);
}

} // namespace
