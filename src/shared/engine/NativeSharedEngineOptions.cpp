/*
 * Supplies the default callbacks of the engine options: random numbers, batch ids, collision
 * detection, object identity and snapshot sealing. Most hand straight over to a library or model
 * function. Sealing first checks the envelope kind and key generation, and returns an error before
 * any encryption if either is unfit.
 */
#include "shared/engine/NativeSharedEngineOptions.h"

#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/authorship/NativeCollisions.h"
#include "shared/model/SharedAutomergeGenesis.h"

#include <QRandomGenerator>
#include <QUuid>

double NativeSharedEngineOptions::builtInRandom()
{
    // Draws from the system's generator, so there is no seed to set and runs don't repeat.
    return QRandomGenerator::system()->generateDouble();
}

QString NativeSharedEngineOptions::builtInBatchId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

SharedResult<QList<NativeRewriteCollision>>
NativeSharedEngineOptions::builtInDetectCollisions(AutomergeDocument& doc, const AutomergeHeads& local,
                                                   const AutomergeHeads& remote)
{
    return NativeCollisions::detect(doc, local, remote);
}

std::optional<NativeObjectIdentity> NativeSharedEngineOptions::builtInIdentity(const AutomergeObjectId& object)
{
    return SharedAutomerge::identity(object);
}

std::expected<QByteArray, E2EEError> NativeSharedEngineOptions::builtInSealSnapshot(const QByteArray& bytes,
                                                                                    const NativeSharedDocumentKey& key,
                                                                                    const QString& userId,
                                                                                    const QString& documentId)
{
    if (!SharedEnvelopes::isSharedKind(E2EEEnvelopeKind::sharedSnapshot))
        return std::unexpected(E2EEError{E2EEError::Reason::kind,
                                         QStringLiteral("A shared-snapshot envelope isn't one of a shared script's.")});
    // Generation 0 is refused, while 1 and MaxWhole itself are accepted. The check comes first
    // because the generation becomes part of the context the envelope is sealed with.
    if (key.generation < 1 || key.generation > SharedEnvelopes::MaxWhole)
        return std::unexpected(
            E2EEError{E2EEError::Reason::context,
                      QStringLiteral("A shared script's key generation is a whole number, one or more.")});
    // The user, document and generation given here are bound into the envelope, so opening it
    // needs the same values. The two optional parts stay empty for a snapshot.
    const E2EEContext context{
        E2EEEnvelopeKind::sharedSnapshot, userId, documentId, key.generation, std::nullopt, std::nullopt};
    return E2EEEnvelope::seal(bytes, key.key, context, false, true);
}
