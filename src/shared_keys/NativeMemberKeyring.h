#pragma once

#include "shared_keys/NativeHeldKey.h"
#include "shared_keys/NativeSharedKeySummary.h"
#include "shared_keys/NativeTrustedKeyLookup.h"

#include "crypto/E2EEError.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativePendingWraps.h"
#include "service/NativeSharedLibraryRow.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/store/NativeSharedSealedKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class NativeIdentityKeyPair;
class NativeSharedLocalStore;

// One member's key ring for one shared script: learns the service's current wrap of the script key for
// this member, checks who sealed it, opens it with the member's identity key, holds every opened
// generation for its life, keeps the boxes that opened in the store so they reopen offline, tells the
// service about wraps that can never open, and lends the current key's raw bytes to whoever seals it to
// other members. It makes no request of its own: every service call is an operation handed to it.
//
// Held through std::shared_ptr (make): a refresh in flight keeps it alive. Every operation is safe from
// any thread that runs an event loop; the state is guarded by one lock never held across a wait.
class NativeMemberKeyring final : public NativeSharedKeyring, public std::enable_shared_from_this<NativeMemberKeyring> {
public:
    // The role under which a user may seal the script key now; none when they may not.
    using SealerRole = std::function<Task<std::optional<NativeSharedRole>>(QString userId)>;
    // The script's membership record: the record; an inner none when the script holds none or it cannot
    // be read; an outer none when nothing can be said yet.
    using Membership = std::function<Task<std::optional<std::optional<NativeSharedMembership>>>()>;
    using Summary = std::function<Task<NativeSharedKeySummary>()>;
    using ReportUnopenableWrap = std::function<Task<void>(QString wrappedKey)>;
    using Rotations = std::function<Task<NativeRotationHistory>()>;
    using FetchRow = std::function<Task<NativeSharedLibraryRow>()>;

    struct Parts {
        QString documentId;
        QString userId;
        std::shared_ptr<const NativeIdentityKeyPair> identity;
        std::shared_ptr<NativeSharedLocalStore> store;
        std::shared_ptr<NativeTrustedKeyLookup> directory;
        SealerRole sealerRole;
        Membership membership;
        Summary summary;
        ReportUnopenableWrap reportUnopenableWrap; // empty: nothing is reported
        Rotations rotations;                       // empty: no rotation history
    };

    // One opened key and the box it came from.
    struct Opened {
        NativeSharedDocumentKey key;
        QString wrappedKey;
        QString wrappedBy;
        QByteArray sender; // the sealer's public key the box opened with
    };

    using Refreshed = std::expected<std::optional<NativeSharedDocumentKey>, NativeAnyError>;

    // The mutable part; read and written only under the lock.
    struct State {
        QMap<qint64, Opened> opened;
        QSet<QString> unopenable; // wrapped key text ":" sealer public key (base64url)
        QSet<QString> settled;    // wrapped key texts whose failure the service took note of
        std::optional<qint64> currentGeneration;
        std::optional<std::pair<qint64, QFuture<Refreshed>>> refreshing;
        qint64 refreshes = 0;
        std::shared_ptr<const NativeIdentityKeyPair> identity;
    };

    static std::shared_ptr<NativeMemberKeyring> make(Parts parts);

    // The summary source of a script: the row handed in answers the first call, every later call fetches.
    // A row of another script is invalidResponse.
    static Summary summaries(std::optional<NativeSharedLibraryRow> first, QString documentId, FetchRow fetch);

    const QString& documentId() const { return m_documentId; }
    const QString& userId() const { return m_userId; }
    const QByteArray& ownPublicKey() const { return m_ownPublicKey; }
    const QString& ownKeyId() const { return m_ownKeyId; }

    // NativeSharedKeyring.
    std::optional<NativeSharedDocumentKey> heldCurrent() const override;
    std::optional<NativeSharedDocumentKey> opened(qint64 generation) const override;
    Task<std::optional<NativeSharedDocumentKey>> refresh() override;
    Task<std::optional<NativeSharedDocumentKey>> forGeneration(qint64 generation) override;
    Task<std::optional<NativeSharedDocumentKey>> confirm(qint64 generation) override;

    // What is held for a generation, opening its kept box when needed; never fails.
    QCoro::Task<NativeHeldKey> heldKey(qint64 generation);

    // Lends the current key's 48 raw bytes (id, then key) and its generation to `body` and wipes them when
    // it ends; none without calling body when no current key is open or the identity is gone. R is not a
    // bare byte array (see NativeMemberPublicKey).
    template<typename R, typename Body> Task<std::optional<R>> withCurrentKeyBytes(Body body);

    // The owner letting go of key material, under the lock. Without the identity nothing opens any more;
    // at sign-out the opened keys and the current generation go too.
    void letGoOfIdentity();
    void signOut();
    // The state under the lock, for the owner's short reads; never wait inside `read`.
    template<typename F> auto withState(F read) const
    {
        std::lock_guard guard(m_lock);
        return read(m_state);
    }

    // Whether an error means the service could not be asked, so kept boxes may stand in.
    static bool unreachable(const NativeAnyError& error);
    // Generations that count: 1 ... 2^53 - 1.
    static bool isValidGeneration(qint64 generation);

private:
    struct Payload {
        QByteArray bytes; // 48: wiped by the caller
        qint64 generation = 0;
    };

    explicit NativeMemberKeyring(Parts parts);

    // Overwrites bytes with zeros, however many hold them.
    static void wipeLent(QByteArray& bytes);

    // The current entry's raw payload, opened again; none when it cannot be had.
    std::optional<Payload> currentPayload() const;

    Task<std::optional<NativeSharedDocumentKey>> fetchAndOpen();
    Task<std::optional<NativeSharedDocumentKey>> open(NativeSharedKeySummary summary, bool current, bool kept,
                                                      bool replace);
    Task<std::optional<NativeSharedDocumentKey>> fromKept(NativeAnyError failure);
    QCoro::Task<bool> keep(NativeSharedKeySummary summary);
    QCoro::Task<void> report(QString wrappedKey);
    QCoro::Task<QList<NativeSharedSealedKey>> keptBoxes();

    // ---- sealer checks and rotation notes
    Task<std::optional<NativeMemberPublicKey>> expectedSender(NativeSharedKeySummary summary, bool kept);
    QCoro::Task<bool> holdsAnyKey();
    QCoro::Task<bool> namedByRotations(NativeSharedKeySummary summary, QString sealer);
    QCoro::Task<std::optional<NativeSharedDocumentKey>> openPast(NativeSharedKeySummary summary);

    const QString m_documentId;
    const QString m_userId;
    const QByteArray m_ownPublicKey;
    const QString m_ownKeyId;
    const std::shared_ptr<NativeSharedLocalStore> m_store;
    const std::shared_ptr<NativeTrustedKeyLookup> m_directory;
    const SealerRole m_sealerRole;
    const Membership m_membership;
    const Summary m_summary;
    const ReportUnopenableWrap m_reportUnopenableWrap;
    const Rotations m_rotations;

    mutable std::mutex m_lock;
    State m_state;
};

template<typename R, typename Body> auto NativeMemberKeyring::withCurrentKeyBytes(Body body) -> Task<std::optional<R>>
{
    std::optional<Payload> payload = currentPayload();
    if (!payload)
        co_return std::optional<R>();
    // The body sees a buffer of its own, wiped whatever the body does.
    QByteArray lent(payload->bytes.constData(), payload->bytes.size());
    wipeLent(payload->bytes);
    auto task = body(QByteArrayView(lent), payload->generation);
    std::expected<R, NativeAnyError> result = co_await std::move(task);
    wipeLent(lent);
    if (!result)
        co_return std::unexpected(std::move(result.error()));
    co_return std::optional<R>(std::move(*result));
}
