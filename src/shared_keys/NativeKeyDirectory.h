#pragma once

#include "shared_keys/NativeKeyChange.h"
#include "shared_keys/NativeKeySource.h"
#include "shared_keys/NativeKeyStanding.h"
#include "shared_keys/NativeOlderJudgement.h"
#include "shared_keys/NativeSealingStanding.h"
#include "shared_keys/NativeTrustedKeyLookup.h"

#include "service/NativeSharedMember.h"
#include "shared/engine/NativeSharedStoreError.h"
#include "shared/store/NativeKnownKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeKnownKeyStore;

// This writer's memory of every member identity key it has seen, over the user's "KnownKeys.json": the
// first valid key of a user is trusted at once; a later different key is trusted too, ranked above the
// others and reported as a key change until the writer verifies it; only a user's newest trusted key is
// sealed to, older ones still open what they sealed.
//
// Every operation reads the store afresh and writes through one read-modify-write step of the store, so
// two directories over one store agree and nothing here needs ordering. Malformed input (a user id not in
// Unicode form C, a key that does not decode or whose id is not its own) never reaches the store. Safe
// from any thread that runs an event loop.
class NativeKeyDirectory final : public NativeTrustedKeyLookup {
public:
    template<typename T> using Task = QCoro::Task<std::expected<T, NativeAnyError>>;
    using Now = std::function<QDateTime()>;

    // A listed key that passed the checks.
    struct CheckedKey {
        QByteArray publicKey; // 32 bytes
        QString keyId;        // canonical text
        QString publicKeyText;
    };

    // `now` defaults to the system clock.
    explicit NativeKeyDirectory(std::shared_ptr<NativeKnownKeyStore> store, Now now = {});

    Task<NativeKeyStanding> lookup(QString userId, NativeListedKey key);
    Task<NativeSealingStanding> sealingStanding(QString userId, NativeListedKey key);
    // The user's newest trusted key when its id is `keyId`.
    Task<std::optional<NativeMemberPublicKey>> sealingKey(QString userId, QString keyId);
    Task<std::optional<NativeMemberPublicKey>> trustedKey(QString userId, QString keyId) override;
    Task<NativeOlderJudgement> isOlder(QString userId, QString keyId, qint64 version);
    // Unverified replacing keys that are their user's newest, by replacedAt, userId, keyId.
    Task<QList<NativeKeyChange>> keyChanges();
    // Records a sighting; answers the standing before it.
    Task<NativeKeyStanding> see(QString userId, NativeListedKey key, NativeKeySource source,
                                std::optional<QString> documentId);
    Task<void> markVerified(QString userId, QString keyId);
    Task<void> dismissChange(QString userId, QString keyId);

    // The rules, on plain values.
    static bool acceptsUserId(const QString& userId);
    static std::optional<CheckedKey> checked(const QString& publicKey, const QString& keyId);
    static std::optional<QString> canonicalKeyId(const QString& keyId);
    static NativeKeyStanding standing(const CheckedKey& key, const QList<NativeKnownKey>& records);
    static std::optional<NativeKnownKey> newestTrusted(const QList<NativeKnownKey>& records);
    static NativeOlderJudgement older(const QList<NativeKnownKey>& records, const QString& keyId, qint64 version);
    // One above the highest rank of the other keys, at least 1; unavailable past the 64-bit range.
    static std::expected<qint64, NativeSharedStoreError> rankAbove(const QList<NativeKnownKey>& records,
                                                                   const QString& keyId);
    static void put(const NativeKnownKey& record, QList<NativeKnownKey>& records);
    // Rounded half away from zero, saturating; a non-number gives 0.
    static qint64 milliseconds(double seconds);

private:
    std::shared_ptr<NativeKnownKeyStore> m_store;
    Now m_now;
};
