/*
 * Drives a real engine through a key rotation against a running service and reads the result back
 * from the service's log. The fixture shares the script before the test body runs, and the test
 * then rotates it directly over the transport, so the engine learns of generation 2 only after it
 * opens. Two entries are placed in the outbox by hand, which lets the test keep their plaintext
 * and compare it with what the log finally holds.
 */
#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/FaultySharedStore.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"

#include <gtest/gtest.h>

namespace {

// A script Ada shared at the reference service in a child process, over the real transport.
class EngineRotationService : public ::testing::Test {
protected:
    void SetUp() override
    {
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(transport->api()->share(share, ada.token)));
    }

    // Declaration order matters here: the account is signed in at the service, and the transport
    // takes both the base URL and the token, so each must be built before the member that uses it.
    StartingScript start;
    ReferenceService service;
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    std::shared_ptr<NativeSharedHTTPTransport> transport = std::make_shared<NativeSharedHTTPTransport>(
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{}),
        [token = ada.token]() -> QCoro::Task<NativeCollaborationResult<QString>> { co_return token; });
};

} // namespace

// Batches sealed under generation 1 wait in the outbox while the script moves to generation 2 elsewhere:
// the service refuses them as sealed under a rotated key, the engine re-seals them under the new key with
// the same ids, and they are logged under generation 2 in the order they were made.
TEST_F(EngineRotationService, QueuedBatchesAreReSealedUnderTheNewGeneration)
{
    // The rotation carries the current snapshot revision, so it is read first. The result and the
    // snapshot inside it are checked separately before the double dereference.
    const auto before = waitForTask(transport->snapshot(ScriptId));
    ASSERT_TRUE(before && *before);
    const NativeRotationUpload rotation{2,
                                        0,
                                        (*before)->snapshotRevision,
                                        sealSnapshot(start.saved, ada.userId, 2),
                                        QStringLiteral("meta-2"),
                                        QStringLiteral("note-2"),
                                        {},
                                        {},
                                        {}};
    ASSERT_TRUE(waitForTask(transport->rotate(ScriptId, rotation)));

    ScriptWriter writer = start.writer(QStringLiteral("cccc2222"));
    EngineParts parts;
    parts.keyring->add(2);
    auto store = std::make_shared<FaultySharedStore>();
    const QStringList ids = {QStringLiteral("batch-a"), QStringLiteral("batch-b")};
    QList<QByteArray> changes;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // The plaintext is kept for the final comparison. The queue times are one apart,
        // 1'700'000'000'000 and 1'700'000'000'001, which puts batch-a ahead of batch-b.
        changes.append(writer.type(QString::number(i)));
        store->put(NativeSharedOutboxEntry{ScriptId, ids[i], 1, sealChange(changes.last(), ada.userId),
                                           1'700'000'000'000 + i, false, false});
    }
    NativeSharedEngineOptions options = parts.options(ScriptId);
    // Must be the same user the entries and the snapshot were sealed for, since the user id is
    // part of the sealing context.
    options.userId = ada.userId;
    options.transport = transport;
    options.store = store;
    auto engine = NativeSharedDocumentEngine::make(options);

    ASSERT_TRUE(waitForTask(engine->open()).has_value());
    waitForTask(engine->flush());

    const auto page = waitForTask(transport->changes(ScriptId, 0));
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->changes.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        const NativeSharedChangeRow& row = page->changes[i];
        EXPECT_EQ(row.generation, 2);
        // Opening with the key and context of generation 2 shows that the bytes were sealed again,
        // not merely relabelled in the row.
        const E2EEContext context{E2EEEnvelopeKind::sharedChange, ada.userId, ScriptId, 2, std::nullopt, std::nullopt};
        const auto opened = E2EEEnvelope::open(*E2EEBytes::data(row.ct), TestKeyring::key(2).key, context);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, changes[i]);
    }
    EXPECT_TRUE(store->entries(ScriptId).isEmpty());
    EXPECT_EQ(engine->lastSeq(), 2);
    EXPECT_EQ(engine->status(), NativeSharedSyncStatus::saved);
}
