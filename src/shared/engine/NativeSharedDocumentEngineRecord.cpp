// The bytes of the local record: a saved document (the base) with the changes since appended, so that the
// engine's thread spends a full save only now and then; and the steps after the record, so that a save
// writes what changed rather than the whole script again.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "platform/Async.h"
#include "shared/engine/NativeSharedLocalRecord.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/engine/PatchTouch.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"

#include <QSet>

#include <algorithm>

namespace {

bool documentHolds(AutomergeDocument& doc, const AutomergeChangeHash& hash)
{
    auto held = doc.holdsChange(hash);
    return held && *held;
}

bool holdsAll(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    return std::all_of(heads.begin(), heads.end(),
                       [&](const AutomergeChangeHash& hash) { return documentHolds(doc, hash); });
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
        if (auto tail = doc->encodeChangesSince(recordBase->heads); tail
            && tail->size() <= NativeRecordBase::tailLimit(baseSize)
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
    if (std::all_of(parts->heads.begin(), parts->heads.end(),
                    [](const AutomergeChangeHash& hash) { return hash == rootHash(); }))
        return;
    // The base's heads as its own chunks give them, whatever else the document held before: what the
    // document chunk names and each appended change, less those an appended change depends on.
    QSet<AutomergeChangeHash> covered;
    for (const NativeChangeChunk& chunk : parts->changes) {
        if (!documentHolds(*doc, chunk.hash))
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

QString NativeSharedDocumentEngine::recordHashOf(QByteArrayView sealedSnapshot)
{
    // OpenSSL's SHA-256, several times as fast as Qt's own on a record of megabytes.
    return QString::fromLatin1(E2EEDigest::sha256(sealedSnapshot).toHex());
}

QCoro::Task<bool> NativeSharedDocumentEngine::saveStep()
{
    // The record on disk must still describe the document: the same base, and every head it and its steps
    // hold still in the document (a replaced or rebuilt document, or a failed step, writes the record). A
    // record without lines is written again once there are lines to keep.
    if (!recordSteps || !recordBase || !holdsAll(*doc, recordSteps->heads) || !holdsAll(*doc, recordBase->heads))
        co_return false;
    if (!recordSteps->withLines && linesTrusted && !lines.uncached)
        co_return false;
    auto heads = doc->heads();
    if (!heads)
        co_return false;
    auto changes = doc->encodeChangesSince(recordSteps->heads);
    if (!changes)
        co_return false;
    // Past the tail's bound the record is written again, as a full save.
    if (recordSteps->appended + changes->size() > NativeRecordBase::tailLimit(recordBase->bytes.size()))
        co_return false;

    const NativeSharedLocalRecord place = recordPlace();
    NativeSharedRecordStep step;
    step.documentId = place.documentId;
    step.recordHash = recordSteps->recordHash;
    step.lastSeq = place.lastSeq;
    step.revisionSeen = place.revisionSeen;
    step.refusedSeqs = place.refusedSeqs;
    step.attribution = place.attribution;

    dirty = false;
    auto keyed = co_await sealingKey();
    if (!keyed || !*keyed || frozen) {
        dirty = true;
        co_return true;
    }
    const NativeSharedDocumentKey key = **keyed;
    // Steps are sealed as their record is: under another key the record is written again.
    if (!recordSteps || key.generation != recordSteps->generation) {
        dirty = true;
        co_return false;
    }
    step.generation = key.generation;
    step.savedAt = nowMs();
    const qsizetype stepBytes = changes->size();
    if (!changes->isEmpty()) {
        auto seal = [bytes = std::move(*changes), key, userId = options.userId, documentId = options.documentId,
                     sealSnapshot = options.sealSnapshot]() -> std::optional<QString> {
            auto sealed = sealSnapshot(bytes, key, userId, documentId);
            if (!sealed)
                return std::nullopt;
            return E2EEBytes::base64URL(*sealed);
        };
        auto sealing = runInBackground(std::move(seal));
        const std::optional<QString> sealed = co_await sealing;
        if (!sealed || frozen) {
            dirty = true;
            co_return true;
        }
        step.changesCt = *sealed;
    }
    const std::shared_ptr<NativeSharedLocalStore> store = options.store;
    auto appending = store->appendStep(std::move(step));
    const auto appended = co_await appending;
    if (!appended) {
        // The step may be there cut short, hiding any added after it: the record is written next.
        recordSteps.reset();
        dirty = true;
        scheduleSave();
        co_return true;
    }
    if (recordSteps) {
        recordSteps->heads = *heads;
        recordSteps->appended += stepBytes;
    }
    co_return true;
}

NativeSharedDocumentEngine::TakenSteps NativeSharedDocumentEngine::takeSteps(const NativeSharedLocalRecord& record,
                                                                             const QString& recordHash,
                                                                             const QList<NativeSharedRecordStep>& steps,
                                                                             const NativeSharedDocumentKey& key)
{
    recordSteps.reset();
    const bool withLines = recordShown.has_value();
    TakenSteps taken;
    QByteArray changes;
    for (const NativeSharedRecordStep& step : steps) {
        // Steps an earlier record left behind are passed over; the record's own follow it in order.
        if (step.recordHash != recordHash)
            continue;
        if (step.documentId != options.documentId || step.generation != record.generation)
            break;
        if (!step.changesCt.isEmpty()) {
            const auto bytes = E2EEBytes::data(step.changesCt);
            if (!bytes)
                break;
            const auto plain =
                SharedEnvelopes::openSnapshot(*bytes, key.key, options.userId, options.documentId, step.generation);
            if (!plain)
                break;
            changes += *plain;
        }
        taken.last = step;
    }
    if (!changes.isEmpty()) {
        // The record's lines follow the steps' changes, as they would a row's: a returning opening still
        // shows them without reading every line again.
        if (recordShown) {
            auto applied = SharedAutomerge::applyWithPatches(changes, *doc);
            const PatchTouch touch(applied ? *applied : QList<AutomergePatch>(), options.identity);
            auto followed =
                applied ? recordShown->first.update(*doc, touch) : std::expected<QSet<qint64>, ShownLinesError>();
            auto heads = doc->heads();
            if (applied && followed && heads)
                recordShown->second = *heads;
            else
                recordShown.reset();
            taken.failed = !applied;
        } else {
            taken.failed = !SharedAutomerge::apply(changes, *doc);
        }
        // Whatever went in, went in: a rebuild takes it in too.
        noteReplay(changes, false);
    }
    auto heads = doc->heads();
    if (taken.failed || !heads) {
        // The record's own place holds: rows since it are pulled again, and the next save writes the record.
        taken.failed = true;
        taken.last.reset();
        recordShown.reset();
        return taken;
    }
    // The record just taken in is the base now (keepRecordBase), so only the steps count past it.
    recordSteps = RecordSteps{recordHash, *heads, record.generation, changes.size(), withLines};
    return taken;
}
