// The bytes of the local record: a saved document (the base) with the changes since appended, so that the
// engine's thread spends a full save only now and then.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"

#include <QSet>

#include <algorithm>

namespace {

bool holds(AutomergeDocument& doc, const AutomergeChangeHash& hash)
{
    auto held = doc.holdsChange(hash);
    return held && *held;
}

bool holdsAll(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    return std::all_of(heads.begin(), heads.end(), [&](const AutomergeChangeHash& hash) { return holds(doc, hash); });
}

const AutomergeChangeHash& rootHash()
{
    static const AutomergeChangeHash hash = [] {
        const auto parsed = SharedAutomerge::chunks(SharedAutomerge::sharedRootChange());
        return parsed && !parsed->isEmpty() ? parsed->first().hash : AutomergeChangeHash();
    }();
    return hash;
}

} // namespace

std::optional<NativeSharedDocumentEngine::RecordBytes> NativeSharedDocumentEngine::takeRecordBytes()
{
    // A document that lacks a head of the base was replaced or rebuilt since: the base no longer
    // describes it, and only a full save holds everything.
    if (recordBase && !recordBase->heads.isEmpty() && holdsAll(*doc, recordBase->heads)) {
        const qsizetype baseSize = recordBase->bytes.size();
        if (auto tail = doc->encodeChangesSince(recordBase->heads);
            tail && tail->size() <= NativeRecordBase::tailLimit(baseSize)
            && baseSize + tail->size() < NativeRecordBase::largestRecord) {
            restartReplay(recordBase->bytes, *tail, false);
            return RecordBytes{recordBase->bytes, std::move(*tail)};
        }
    }
    recordBase.reset();

    // The heads first: reading them closes an open change, which the save then holds.
    auto heads = doc->heads();
    if (!heads)
        return std::nullopt;
    // Only this writer reads the record back, so deflating every column buys nothing but size; a
    // document whose uncompressed form does not fit is kept compressed.
    auto saved = doc->saveUncompressed();
    if (saved && saved->size() >= NativeRecordBase::largestRecord)
        saved = doc->save();
    if (!saved)
        return std::nullopt;
    if (saved->size() >= NativeRecordBase::largestRecord) {
        log({NativeSharedProblem::Kind::snapshotTooLarge});
        return std::nullopt;
    }
    recordBase = NativeRecordBase{*saved, *heads};
    restartReplay(*saved, QByteArray(), true);
    return RecordBytes{std::move(*saved), QByteArray()};
}

void NativeSharedDocumentEngine::keepRecordBase(const QByteArray& saved)
{
    recordBase.reset();
    if (!doc)
        return;
    // The package stops reading at the first chunk it cannot take and keeps what came before: changes
    // appended after such a chunk would be lost at the next opening. So the bytes are a base only when
    // every chunk in them is now in the document. The shared root change is put in before the bytes are
    // read, so a document chunk that names nothing past it proves nothing.
    const auto parts = SharedAutomerge::savedParts(saved);
    if (!parts || !holdsAll(*doc, parts->heads))
        return;
    if (std::all_of(parts->heads.begin(), parts->heads.end(), [](const AutomergeChangeHash& hash) { return hash == rootHash(); }))
        return;
    // The base's heads as its own chunks give them, whatever else the document held before: what the
    // document chunk names and each appended change, less those an appended change depends on.
    QSet<AutomergeChangeHash> covered;
    for (const NativeChangeChunk& chunk : parts->changes) {
        if (!holds(*doc, chunk.hash))
            return;
        for (const AutomergeChangeHash& dep : chunk.deps)
            covered.insert(dep);
    }
    QList<AutomergeChangeHash> heads;
    const auto addHead = [&](const AutomergeChangeHash& hash) {
        if (!covered.contains(hash) && !heads.contains(hash))
            heads.append(hash);
    };
    for (const AutomergeChangeHash& hash : parts->heads)
        addHead(hash);
    for (const NativeChangeChunk& chunk : parts->changes)
        addHead(chunk.hash);
    recordBase = NativeRecordBase{saved, AutomergeHeads(heads)};
}
