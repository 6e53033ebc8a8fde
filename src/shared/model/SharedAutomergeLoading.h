#pragma once

#include "automerge/AutomergeChangeHash.h"
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergePatch.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <expected>

// Taking saved documents and change chunks into a document the caller owns, keeping its actor.
//
// Each operation may swap the caller's document for a fresh one (an empty target whose first load fails
// on a shared script's snapshot is rebuilt): `document` always holds the one to use afterwards.
namespace SharedAutomerge {

std::expected<QList<AutomergePatch>, SharedAutomergeError> applyWithPatches(QByteArrayView bytes,
                                                                            AutomergeDocument& document);
std::expected<void, SharedAutomergeError> apply(QByteArrayView bytes, AutomergeDocument& document);
// Loads into a document without heads, with the shared script's root change put in first.
std::expected<QList<AutomergePatch>, SharedAutomergeError> loadEmpty(QByteArrayView bytes, AutomergeDocument& document,
                                                                     bool patches);
// The hashes of the changes a saved document carries waiting for their dependencies.
QSet<AutomergeChangeHash> waitingChanges(QByteArrayView saved);
// Whether `document` holds every head of the saved document.
bool holdsEverything(QByteArrayView saved, AutomergeDocument& document);

// The change chunks that follow a saved document's document chunk; nothing when the bytes are not
// a saved document or their framing is broken.
std::optional<QByteArray> changesAfterDocument(QByteArrayView bytes);
// A saved document as its chunks give it: the heads its document chunk names and the change chunks after
// it. Nothing unless the bytes are one document chunk whose checksum holds, followed only by change chunks
// that `chunks` reads.
struct SavedParts {
    AutomergeHeads heads;
    QList<NativeChangeChunk> changes;
};
std::optional<SavedParts> savedParts(QByteArrayView bytes);
// The actors of a saved document, its table's and those of the change chunks after it, sorted; nothing
// when the bytes do not begin with a readable document chunk (NativeAttribution reads them).
std::optional<QStringList> snapshotActors(QByteArrayView bytes);

} // namespace SharedAutomerge
