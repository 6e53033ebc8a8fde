// The membership record a shared-with-you key ring reads from a script's locally kept snapshot. Two kinds
// of input: the kept snapshot text itself (any bytes; "@sealed@" stands for a good sealed snapshot, so
// mutations reach past the envelope), or any plaintext sealed right under the script's key (the saved
// document the reader loads). The first byte also picks the record's generation. Whatever the input, the
// read never fails loudly, answers a record only for the generation the key belongs to, and reads the good
// snapshot's record exactly.
#include "../support/TestKeyring.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "shared/library/NativeSharedRows.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk\nleak:libcrypto\n"; }

namespace {

const QString ScriptId = QStringLiteral("quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString Reader = QStringLiteral("user-1");

QString sealed(const QByteArray& plaintext)
{
    const E2EEContext context{E2EEEnvelopeKind::sharedSnapshot, Reader, ScriptId, 1, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(plaintext, TestKeyring::key(1).key, context, false, true));
}

// A one-line shared script whose record names its creator, and that record.
std::pair<QByteArray, NativeSharedMembership> goodScript()
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Night Shift"), at);
    model.elements = {ScreenplayElement(1'000'000'001, QStringLiteral("action"), QStringLiteral("It begins."))};
    auto doc = NativeSharedScriptModel::create(model, Reader, QStringLiteral("a@example.com"), std::nullopt, at);
    if (!doc)
        std::abort();
    auto saved = doc->save();
    auto record = NativeSharedScriptModel::membership(*doc);
    if (!saved || !record || !*record)
        std::abort();
    return {*saved, **record};
}

void startOnce()
{
    static int argc = 1;
    static char name[] = "fuzz_library_snapshot_membership";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static auto host = AutomergeHost::forThisThread();
    Q_UNUSED(app);
    if (!host)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startOnce();
    static const auto good = goodScript();
    static const QString goodSnapshot = sealed(good.first);
    static const NativeSharedDocumentKey key = TestKeyring::key(1);
    static const std::array<qint64, 5> generations{1, 2, 0, -1, 9'007'199'254'740'992};
    if (size == 0)
        return 0;

    NativeSharedLocalRecord record;
    record.documentId = ScriptId;
    record.generation = generations[(data[0] >> 1) % generations.size()];
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        record.snapshotCt = QString::fromUtf8(rest);
        record.snapshotCt.replace(QStringLiteral("@sealed@"), goodSnapshot);
    } else {
        record.snapshotCt = sealed(rest);
    }

    const auto read = NativeSharedRows::membership(record, key, ScriptId, Reader);
    if (read && record.generation != 1)
        std::abort(); // the envelope is bound to its generation
    if (data[0] % 2 == 0 && record.snapshotCt == goodSnapshot && record.generation == 1 && read != good.second)
        std::abort();
    return 0;
}
