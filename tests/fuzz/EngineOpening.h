#pragma once

// What the opening fuzzers share: a service holding one snapshot and no rows, engines made afresh for each
// input, and the check that what an engine leaves in its record opens again with nothing lost.

#include "../support/TestKeyring.h"
#include "FuzzApplication.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstdlib>
#include <mutex>

// OpenSSL keeps some state per thread that sealed or opened, and every input here ends an engine's threads.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjavascriptcoregtk\nleak:libcrypto\n";
}

namespace {

const QString ScriptId = QStringLiteral("doc-1");
const QString Owner = QStringLiteral("user-1");
const QString Other = QStringLiteral("user-2");

// A "shared-snapshot" envelope under generation 1's key, as base64url.
QString sealedSnapshot(const QByteArray& plaintext, const QString& authorId)
{
    const E2EEContext context{E2EEEnvelopeKind::sharedSnapshot, authorId, ScriptId, 1, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(plaintext, TestKeyring::key(1).key, context, false, true));
}

// The saved bytes of a one-line shared script.
[[maybe_unused]] QByteArray startingScript()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(
        QStringLiteral("Night Shift"), QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
    model.elements = {ScreenplayElement(1'000'000'001, QStringLiteral("action"), QStringLiteral("It begins."))};
    auto doc = NativeSharedScriptModel::create(model, Other, QStringLiteral("b@example.com"), std::nullopt,
                                               QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
    if (!doc)
        std::abort();
    auto saved = doc->save();
    if (!saved)
        std::abort();
    return *saved;
}

// The service: one snapshot row through `snapshotRow.throughSeq`, no rows past it; nothing is accepted.
class SnapshotService final : public NativeSharedTransport {
public:
    std::mutex lock;
    NativeSharedSnapshotRow snapshotRow;

    void set(NativeSharedSnapshotRow row)
    {
        std::lock_guard guard(lock);
        snapshotRow = std::move(row);
    }

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override
    {
        auto* self = const_cast<SnapshotService*>(this);
        std::lock_guard guard(self->lock);
        co_return std::optional<NativeSharedSnapshotRow>(snapshotRow);
    }
    Task<NativeSharedChangesPage> changes(QString, qint64) const override
    {
        auto* self = const_cast<SnapshotService*>(this);
        std::lock_guard guard(self->lock);
        NativeSharedChangesPage page;
        page.lastSeq = snapshotRow.throughSeq;
        page.snapshotThroughSeq = snapshotRow.throughSeq;
        page.snapshotRevision = snapshotRow.snapshotRevision;
        co_return page;
    }
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
    Task<void> rotate(QString, NativeRotationUpload) const override
    {
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
};

// The application's host of the fuzzer's own thread and its event loop.
void startOnce()
{
    startFuzzApplication("fuzz_engine_opening");
}

std::shared_ptr<NativeSharedDocumentEngine> engineOver(std::shared_ptr<NativeSharedTransport> transport,
                                                       std::shared_ptr<NativeSharedLocalStore> store)
{
    NativeSharedEngineOptions options;
    options.documentId = ScriptId;
    options.userId = Owner;
    options.access = [] { return NativeSharedAccess::Edit; };
    options.transport = std::move(transport);
    options.keyring = std::make_shared<TestKeyring>();
    options.store = std::move(store);
    options.clock = std::make_shared<NativeSystemClock>();
    options.uploadDelay = 0.3;
    options.recordSaveDelay = 2.0;
    options.compaction = NativeCompactionPolicy{500, 4'194'304};
    return NativeSharedDocumentEngine::make(options);
}

// Opens an engine over the store, reads what it shows and closes it, which saves its record. Its heads
// when it could be read, else none; `status` takes the status the opening ended in.
[[maybe_unused]] std::optional<AutomergeHeads> openAndClose(std::shared_ptr<NativeSharedTransport> transport,
                                                            std::shared_ptr<NativeSharedLocalStore> store,
                                                            NativeSharedSyncStatus* status = nullptr)
{
    auto engine = engineOver(std::move(transport), std::move(store));
    waitForTask(engine->open());
    if (status)
        *status = engine->status();
    std::optional<AutomergeHeads> heads;
    if (engine->isReadable()) {
        waitForTask(engine->visibleElements());
        waitForTask(engine->opened());
        heads = waitForTask(engine->heads());
    }
    waitForTask(engine->close());
    return heads;
}

// A second engine over what the first one left holds every change the first one held.
void reopensWithNothingLost(const AutomergeHeads& held, std::shared_ptr<NativeSharedTransport> transport,
                            std::shared_ptr<NativeSharedLocalStore> store)
{
    auto engine = engineOver(std::move(transport), std::move(store));
    waitForTask(engine->open());
    if (!engine->isReadable())
        std::abort();
    bool holdsAll = true;
    waitForTask(engine->reading([&](AutomergeDocument& doc) {
        for (const AutomergeChangeHash& hash : held) {
            const auto holds = doc.holdsChange(hash);
            holdsAll = holdsAll && holds && *holds;
        }
    }));
    if (!holdsAll)
        std::abort();
    waitForTask(engine->close());
}

} // namespace
