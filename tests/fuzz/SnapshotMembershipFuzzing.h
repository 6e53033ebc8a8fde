#pragma once

// What the fuzzers of the membership record read from a locally kept snapshot share. Two kinds of input:
// the kept snapshot text itself (any bytes; "@sealed@" stands for a good sealed snapshot, so mutations reach
// past the envelope), or any plaintext sealed right under the script's key (the saved document the reader
// loads). The first byte also picks the record's generation. Whatever the input, the read never fails
// loudly, answers a record only for the generation the key belongs to, and reads the good snapshot's record
// exactly.

#include "../support/TestKeyring.h"
#include "FuzzApplication.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "shared/engine/NativeSharedDocumentKey.h"
#include "shared/engine/NativeSharedLocalRecord.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QTimeZone>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjavascriptcoregtk\nleak:libcrypto\n";
}

namespace {

// A "shared-snapshot" envelope of the script under generation 1's key, as base64url.
QString sealedSnapshot(const QByteArray& plaintext, const QString& scriptId, const QString& authorId)
{
    const E2EEContext context{E2EEEnvelopeKind::sharedSnapshot, authorId, scriptId, 1, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(plaintext, TestKeyring::key(1).key, context, false, true));
}

// A one-line shared script whose record names its creator, and that record.
std::pair<QByteArray, NativeSharedMembership> goodScript(const QString& creatorId)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Night Shift"), at);
    model.elements = {ScreenplayElement(1'000'000'001, QStringLiteral("action"), QStringLiteral("It begins."))};
    auto doc = NativeSharedScriptModel::create(model, creatorId, QStringLiteral("a@example.com"), std::nullopt, at);
    if (!doc)
        std::abort();
    auto saved = doc->save();
    auto record = NativeSharedScriptModel::membership(*doc);
    if (!saved || !record || !*record)
        std::abort();
    return {*saved, **record};
}

// One input through `read(record, key)`, the script's reader being the good script's creator and the author
// of its sealed snapshots.
template<typename Read>
int readSnapshotMembership(const uint8_t* data, size_t size, const QString& scriptId, const QString& readerId,
                           Read read)
{
    static const auto good = goodScript(readerId);
    static const QString goodSnapshot = sealedSnapshot(good.first, scriptId, readerId);
    static const NativeSharedDocumentKey key = TestKeyring::key(1);
    static const std::array<qint64, 5> generations{1, 2, 0, -1, 9'007'199'254'740'992};
    if (size == 0)
        return 0;

    NativeSharedLocalRecord record;
    record.documentId = scriptId;
    record.generation = generations[(data[0] >> 1) % generations.size()];
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        record.snapshotCt = QString::fromUtf8(rest);
        record.snapshotCt.replace(QStringLiteral("@sealed@"), goodSnapshot);
    } else {
        record.snapshotCt = sealedSnapshot(rest, scriptId, readerId);
    }

    const std::optional<NativeSharedMembership> found = read(std::as_const(record), key);
    if (found && record.generation != 1)
        std::abort(); // the envelope is bound to its generation
    if (data[0] % 2 == 0 && record.snapshotCt == goodSnapshot && record.generation == 1 && found != good.second)
        std::abort();
    return 0;
}

} // namespace
