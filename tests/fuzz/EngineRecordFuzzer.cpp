// A script opened from this computer's local record, into a fresh engine for each input, the service holding
// a good snapshot. Two kinds of input: the record file as the store keeps it (any bytes; "@sealed@" stands
// for a good sealed snapshot, so mutations reach past the envelope), or a record written through the store
// with any plaintext sealed under the right key and small row numbers from the input. Whatever the record
// holds, the script opens readable, from the record or from the service's snapshot (a record that does not
// open is set aside), unless the record is sealed in a newer envelope than this build reads; and what the
// engine saves opens again holding every change.
#include "EngineOpening.h"

#include "shared/store/NativeSharedFileStore.h"
#include "support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startOnce();
    static const QByteArray script = startingScript();
    static const QByteArray goodSnapshot = sealedSnapshot(script, Owner).toLatin1();
    // Kept past exit, like the application's host.
    static auto& transport = *new std::shared_ptr<SnapshotService>([] {
        auto made = std::make_shared<SnapshotService>();
        made->set({1, 0, 1, false, 0, Other, sealedSnapshot(script, Other)});
        return made;
    }());
    static auto* folder = new QTemporaryDir;
    static auto& store =
        *new std::shared_ptr<NativeSharedFileStore>(std::make_shared<NativeSharedFileStore>(folder->path()));
    if (size == 0)
        return 0;
    waitForTask(store->purge(ScriptId));

    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        bytes.replace("@sealed@", goodSnapshot);
        QDir().mkpath(folder->filePath(QStringLiteral("Records")));
        QFile file(folder->filePath(QStringLiteral("Records/doc-1.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    } else {
        // Row numbers from the first three bytes: last row, revision seen, and up to three refused rows.
        NativeSharedLocalRecord record;
        record.documentId = ScriptId;
        const auto take = [&bytes]() -> int {
            if (bytes.isEmpty())
                return 0;
            const int value = quint8(bytes[0]);
            bytes.remove(0, 1);
            return value;
        };
        record.lastSeq = take() % 16;
        record.revisionSeen = take() % 4 - 1;
        for (int refused = take() % 4; refused > 0; --refused)
            record.refusedSeqs.append(take() % 24);
        record.snapshotCt = sealedSnapshot(bytes, Owner);
        record.savedAt = 1'700'000'000'000;
        if (!waitForTask(store->save(record)))
            std::abort();
    }

    NativeSharedSyncStatus status = NativeSharedSyncStatus::opening;
    const auto heads = openAndClose(transport, store, &status);
    if (!heads) {
        if (status != NativeSharedSyncStatus::needsUpdate)
            std::abort();
        return 0;
    }
    reopensWithNothingLost(*heads, transport, store);
    return 0;
}
