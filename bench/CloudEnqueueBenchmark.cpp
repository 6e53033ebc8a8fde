// One version of the 120-page script queued by its cloud engine: encoded, hashed, sealed under its
// document key, written to the outbox (superseding the previous unsent save) and kept as the local
// encrypted copy, with the hop to the engine's executor and back. Budget: under 30 ms.
#include "BenchScripts.h"
#include "BenchmarkMain.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void EnqueueA120PageScript(benchmark::State& state)
{
    QTemporaryDir dir;
    const CloudLibraryDecryption::Key key{std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(
                                              E2EERandom::bytes(E2EEAccountKey::Length))),
                                          u"user-1"_s};
    QuirewellDocumentModel model = QwBench::harbourScript();
    const QByteArray dek = E2EERandom::bytes(E2EEKey::RawLength);
    const auto wrapped =
        E2EEEnvelope::seal(dek, NativeSealedDocument::wrappingKey(*key.account),
                           NativeSealedDocument::context(E2EEEnvelopeKind::dek, key.userId, model.id), false);

    auto store = std::make_shared<NativeCloudScriptStore>(dir.filePath(u"Cloud/user-1"_s));
    NativeCloudScriptRecord record;
    record.documentId = model.id;
    record.revision = 41;
    record.wrappedDek = E2EEBytes::base64URL(*wrapped);
    if (!store->save(record))
        std::abort();
    NativeCloudSyncContext context;
    context.store = store;
    context.copies = std::make_shared<NativeCloudCopyStore>(dir.filePath(u"Cloud Copies/user-1"_s));
    context.key = [key]() -> std::optional<CloudLibraryDecryption::Key> { return key; };
    auto engine = std::make_shared<NativeCloudSyncEngine>(model.id, context);

    int edit = 0;
    for (auto _ : state) {
        model.elements[100].setText(u"Edit %1."_s.arg(++edit));
        const auto queued = QCoro::waitFor(engine->enqueue(model));
        if (!queued || !*queued)
            std::abort();
    }
    if (store->queued(model.id).size() != 1)
        std::abort();
}
BENCHMARK(EnqueueA120PageScript)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
