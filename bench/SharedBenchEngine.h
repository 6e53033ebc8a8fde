#pragma once

// A real shared-document engine for the benchmarks: offline (no service), in memory, on a manual clock,
// and holding a saved script as if it had opened it.
#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeHost.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/ManualClock.h"
#include "support/OfflineSharedTransport.h"
#include "support/TestKeyring.h"

#include <QCoro/QCoroTask>

#include <QDateTime>

#include <memory>

namespace QwBench {
struct HeldEngineTag {};
} // namespace QwBench

template<> struct NativeSharedEngineTesting<QwBench::HeldEngineTag> {
    static void hold(NativeSharedDocumentEngine& engine, const QByteArray& saved)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            if (!engine.doc->applyEncodedChanges(saved))
                qFatal("the engine refused the script");
            engine.opening = false;
            engine.readable = true;
            engine.rebuildLines();
            engine.keepRendered();
            engine.publish();
            co_return;
        }));
    }
};

namespace QwBench {

// An editor's engine of `documentId` for `userId` that never reaches a service.
inline NativeSharedEngineOptions offlineEngineOptions(const QString& documentId, const QString& userId)
{
    NativeSharedEngineOptions options;
    options.documentId = documentId;
    options.userId = userId;
    options.access = [] { return NativeSharedAccess::Edit; };
    options.keyring = std::make_shared<TestKeyring>();
    options.store = std::make_shared<NativeSharedMemoryStore>();
    options.transport = std::make_shared<OfflineSharedTransport>();
    options.clock = std::make_shared<ManualClock>();
    options.uploadDelay = 0.3;
    options.recordSaveDelay = 2.0;
    return options;
}

struct HeldEngine {
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    QuirewellDocumentModel model; // what the engine shows
};

// `model` made into a shared document by user-1 and held by an offline engine of `documentId`.
inline HeldEngine heldEngine(const QuirewellDocumentModel& model, const QString& documentId)
{
    static const auto host = AutomergeHost::forThisThread();
    if (!host)
        qFatal("no Automerge host");
    const QString user = QStringLiteral("user-1");
    auto made = NativeSharedScriptModel::create(model, user, QStringLiteral("one@example.com"),
                                                AutomergeActorId::fromHex(QStringLiteral("a1").repeated(16)),
                                                QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    if (!made)
        qFatal("create failed");
    const auto saved = made->save();
    if (!saved)
        qFatal("save failed");
    auto engine = NativeSharedDocumentEngine::make(offlineEngineOptions(documentId, user));
    NativeSharedEngineTesting<HeldEngineTag>::hold(*engine, *saved);
    const auto opened = QCoro::waitFor(engine->opened());
    if (!opened || !*opened)
        qFatal("the engine shows no script");
    return {engine, (*opened)->model};
}

} // namespace QwBench
