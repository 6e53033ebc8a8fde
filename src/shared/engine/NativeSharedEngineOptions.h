#pragma once

#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeHeads.h"
#include "crypto/E2EEError.h"
#include "shared/engine/NativeCompactionPolicy.h"
#include "shared/engine/NativeSharedAccess.h"
#include "shared/engine/NativeSharedDocumentKey.h"
#include "shared/engine/NativeSharedProblem.h"
#include "shared/model/NativeCollisions.h"
#include "shared/model/NativeObjectIdentity.h"
#include "shared/model/SharedModelError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AutomergeDocument;
class AutomergeObjectId;
class NativeSharedClock;
class NativeSharedKeyring;
class NativeSharedLocalStore;
class NativeSharedTransport;

// How one engine is set up; kept unchanged for the engine's life. Every callback may be called from the
// engine's thread and must be safe from any thread.
struct NativeSharedEngineOptions {
    QString documentId;
    QString userId; // the author bound into every envelope the engine seals
    // Asked afresh each time it matters; the session answers under its own lock.
    std::function<NativeSharedAccess()> access;
    std::shared_ptr<NativeSharedTransport> transport;
    std::shared_ptr<NativeSharedKeyring> keyring;
    std::shared_ptr<NativeSharedLocalStore> store;
    std::shared_ptr<NativeSharedClock> clock;
    std::optional<AutomergeActorId> actor; // none: a fresh random actor
    // No defaults: the session gives 0.3 s, 2 s and 500 batches / 4,194,304 characters.
    double uploadDelay = 0;
    double recordSaveDelay = 0;
    NativeCompactionPolicy compaction;

    // Uniform in [0, 1).
    std::function<double()> random = builtInRandom;
    std::function<QString()> newBatchId = builtInBatchId;
    std::function<void(const NativeSharedProblem&)> log = [](const NativeSharedProblem&) {};
    // Lines two people rewrote at once, given the document, the heads before a merge and the heads it added.
    std::function<SharedResult<QList<NativeRewriteCollision>>(AutomergeDocument&, const AutomergeHeads&,
                                                              const AutomergeHeads&)>
        detectCollisions = builtInDetectCollisions;
    std::function<std::optional<NativeObjectIdentity>(const AutomergeObjectId&)> identity = builtInIdentity;
    // Seals a whole-document save as a snapshot envelope; given the bytes, the key, the user id and the
    // document id.
    std::function<std::expected<QByteArray, E2EEError>(const QByteArray&, const NativeSharedDocumentKey&,
                                                       const QString&, const QString&)>
        sealSnapshot = builtInSealSnapshot;

    static double builtInRandom();
    // A new random UUID, 36 lower-case characters.
    static QString builtInBatchId();
    static SharedResult<QList<NativeRewriteCollision>>
    builtInDetectCollisions(AutomergeDocument& doc, const AutomergeHeads& local, const AutomergeHeads& remote);
    static std::optional<NativeObjectIdentity> builtInIdentity(const AutomergeObjectId& object);
    // A "shared-snapshot" envelope under the key, bound to the user as author, the document and the key's
    // generation, padded and not compressed.
    static std::expected<QByteArray, E2EEError> builtInSealSnapshot(const QByteArray& bytes,
                                                                    const NativeSharedDocumentKey& key,
                                                                    const QString& userId, const QString& documentId);
};
