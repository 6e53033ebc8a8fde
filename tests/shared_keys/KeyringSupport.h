/*
 * Builds a real NativeMemberKeyring whose calls to the service are answered by a plain struct. The
 * ring and the test share that struct, so a test can change an answer between two calls, make a
 * call fail or hold it back, and then read the counters. Boxes and notes are sealed with the real
 * crypto, so the ring opens them as it would genuine ones, and a wrong sender, document or
 * generation shows.
 */
#pragma once

// Members with real identity keys, member key boxes sealed between them, and a stand-in for the service
// side of a key ring (its summary, roles, membership record, reports and rotation history) that tests
// set and count.

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeMemberKeyring.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "service/NativeSharedMember.h"
#include "service/NativeSharedSyncError.h"

#include <QCoro/QCoroFuture>
#include <QFuture>

struct TestMember {
    QString userId;
    E2EEX25519::PrivateKey privateKey;
    QByteArray publicKey;
    QString keyId;

    static TestMember make(const QString& userId)
    {
        const auto key = *E2EEX25519::privateKey(E2EERandom::bytes(32));
        return {userId, key, key.publicKey(), E2EEBytes::base64URL(E2EEIdentityKey::keyId(key.publicKey()))};
    }
    NativeListedKey listed(qint64 version = 1) const { return {E2EEBytes::base64URL(publicKey), keyId, version}; }
    // The pair carries the key id as raw bytes, while keyId above holds the same id as base64url
    // text.
    std::shared_ptr<const NativeIdentityKeyPair> pair() const
    {
        return std::make_shared<const NativeIdentityKeyPair>(userId, publicKey, E2EEIdentityKey::keyId(publicKey),
                                                             privateKey, 1);
    }
};

inline E2EEKey freshScriptKey()
{
    return *E2EEKey::fromRaw(E2EERandom::bytes(E2EEKey::RawLength));
}

// The box bytes of a script key sealed by `from` to `to`.
inline QByteArray boxBytes(const E2EEKey& key, const TestMember& from, const TestMember& to, const QString& documentId,
                           qint64 generation)
{
    // Sender, recipient, document and generation all go into the seal, so a test that wants a box
    // to open must pass the same values as the ring. A failed seal is not handled: the result is
    // dereferenced at once.
    return *E2EEMemberKey::seal(key, from.privateKey, to.publicKey, from.userId, to.userId, documentId, generation);
}

inline NativeSharedKeySummary wrapSummary(const E2EEKey& key, const TestMember& from, const TestMember& to,
                                          const QString& documentId, qint64 generation)
{
    return {generation, E2EEBytes::base64URL(boxBytes(key, from, to, documentId, generation)), from.userId, from.keyId};
}

// A rotation note to `generation`, sealed by `author` under the key of the generation before it.
inline QString rotationNote(const E2EEKey& previous, const QString& author, const QString& documentId,
                            qint64 generation, const QStringList& members)
{
    // A note to generation 5 says 5 inside but is sealed in the context of generation 4, because
    // its readers hold the key of 4 when they open it.
    const QByteArray plain = *SharedEnvelopes::rotationNotePlaintext({generation, members});
    const E2EEContext context{
        E2EEEnvelopeKind::sharedRotation, author, documentId, generation - 1, std::nullopt, std::nullopt};
    return E2EEBytes::base64URL(*E2EEEnvelope::seal(plain, previous, context, false, true));
}

// False when nothing is held. Both the secret part and the id must match.
inline bool sameKey(const std::optional<NativeSharedDocumentKey>& held, const E2EEKey& key)
{
    return held && E2EEBytes::equal(held->key.key(), key.key()) && held->keyId == key.id();
}

struct FakeKeyService {
    NativeSharedKeySummary summary;
    std::optional<NativeAnyError> failure;
    std::optional<QFuture<void>> gate; // summaries wait for it while set
    int summaryCalls = 0;

    QMap<QString, NativeSharedRole> roles;
    // Outer none: nothing can be said yet; inner none: the script holds no record.
    std::optional<std::optional<NativeSharedMembership>> membership = std::optional<NativeSharedMembership>();

    QStringList reports;
    std::optional<NativeAnyError> reportFailure;

    NativeRotationHistory history;
    int rotationCalls = 0;
    bool withRotations = true;
};

namespace FakeKeyServiceCalls {

// The service is taken by value so that the coroutine's own frame keeps it alive while it is
// suspended.
inline NativeSharedKeyring::Task<NativeSharedKeySummary> summary(std::shared_ptr<FakeKeyService> service)
{
    // Counted before the wait, so a test can see that a call has arrived while the gate still
    // holds it.
    ++service->summaryCalls;
    if (service->gate) {
        // Waits on a copy, because a test may clear or replace the gate while this call is
        // suspended.
        const QFuture<void> gate = *service->gate;
        co_await gate;
    }
    // Looked at after the gate, so a failure set during the wait still takes effect; the same goes
    // for the summary below.
    if (service->failure)
        co_return std::unexpected(*service->failure);
    co_return NativeSharedKeySummary(service->summary); // a copy: QCoro moves from a returned lvalue
}

inline NativeSharedKeyring::Task<std::optional<NativeSharedRole>> role(std::shared_ptr<FakeKeyService> service,
                                                                       QString userId)
{
    // A user without an entry gets an empty role and not an error.
    const auto found = service->roles.constFind(userId);
    co_return found == service->roles.cend() ? std::nullopt : std::optional(*found);
}

inline NativeSharedKeyring::Task<std::optional<std::optional<NativeSharedMembership>>>
membership(std::shared_ptr<FakeKeyService> service)
{
    co_return std::optional<std::optional<NativeSharedMembership>>(service->membership);
}

inline NativeSharedKeyring::Task<void> report(std::shared_ptr<FakeKeyService> service, QString wrappedKey)
{
    // Noted before the failure is returned, so failed reports appear in the list too.
    service->reports << wrappedKey;
    if (service->reportFailure)
        co_return std::unexpected(*service->reportFailure);
    co_return {};
}

inline NativeSharedKeyring::Task<NativeRotationHistory> rotations(std::shared_ptr<FakeKeyService> service)
{
    ++service->rotationCalls;
    co_return NativeRotationHistory(service->history);
}

} // namespace FakeKeyServiceCalls

// A key ring of `me` over the fake service.
inline std::shared_ptr<NativeMemberKeyring> fakeServiceKeyring(const TestMember& me, const QString& documentId,
                                                               std::shared_ptr<NativeSharedLocalStore> store,
                                                               std::shared_ptr<NativeTrustedKeyLookup> directory,
                                                               std::shared_ptr<FakeKeyService> service)
{
    using namespace FakeKeyServiceCalls;
    // The parts are given by position, so their order must follow the declaration of Parts. The
    // last, the rotation history, starts empty.
    NativeMemberKeyring::Parts parts{
        documentId,
        me.userId,
        me.pair(),
        std::move(store),
        std::move(directory),
        [service](QString userId) { return role(service, std::move(userId)); },
        [service] { return membership(service); },
        [service] { return summary(service); },
        [service](QString wrappedKey) { return report(service, std::move(wrappedKey)); },
        {},
    };
    // Set just on request, which lets a test build a ring that has no way to ask for the history.
    // The flag is read once, here; changing it later does not affect a ring already made.
    if (service->withRotations)
        parts.rotations = [service] { return rotations(service); };
    return NativeMemberKeyring::make(std::move(parts));
}

// A membership record naming members recorded by the first of them.
inline NativeSharedMembership recordNaming(const QStringList& userIds)
{
    NativeSharedMembership record;
    // For ada and ben, both entries name ada as the recorder, so ada vouches for herself. An empty
    // list gives an empty record, as first is not reached.
    for (const QString& userId : userIds)
        record.members.insert(userId, {NativeMembershipRole::Editor, userIds.first(), std::nullopt});
    return record;
}
