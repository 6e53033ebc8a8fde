#pragma once

#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <expected>
#include <string_view>

class E2EEKey;

// The account master key: 32 random bytes only the writer's devices hold. Its check value (an HMAC of a
// fixed label under the key) and id (the check's first half) go to the service, so a device can tell that
// a key it unwrapped is the account's without the service ever holding it. Built only from the raw bytes;
// the bytes are wiped when the value goes away.
class E2EEAccountKey {
public:
    static constexpr qsizetype Length = 32;
    static constexpr qsizetype IdLength = 16;

    // Reason key for any length but 32.
    static std::expected<E2EEAccountKey, E2EEError> fromRawRepresentation(QByteArrayView raw);
    // For keys that arrive from outside: reason check unless the computed check equals the expected one.
    static std::expected<E2EEAccountKey, E2EEError> fromRawRepresentation(QByteArrayView raw,
                                                                          QByteArrayView expectedCheck);

    E2EEAccountKey(const E2EEAccountKey& other) = default;
    E2EEAccountKey& operator=(const E2EEAccountKey& other) = default;
    ~E2EEAccountKey();

    const QByteArray& id() const { return m_id; }
    const QByteArray& check() const { return m_check; }
    QByteArrayView material() const { return QByteArrayView(m_material.data(), Length); }
    // A copy of the 32 raw bytes: the caller wipes it (E2EEBytes::wipe) once used.
    QByteArray rawRepresentation() const;

    // A key derived by HKDF-SHA256 (empty salt, label as info) that carries this key's id, for wrapping what
    // the account owns.
    E2EEKey derivedKey(std::string_view label) const;
    // The 32 bytes of such a derivation, for keyed identifiers; the caller wipes them.
    QByteArray derivedBytes(std::string_view label) const;

    // 22 characters of base64url recognising a document's lineage; never fails, ids are taken as given.
    QString documentLineageTag(const QString& userId, const QString& documentId) const;

    // The recovery wrap, with the recovery key's text form (E2EERecoveryKey): this key sealed under a key
    // derived from the 16-byte recovery key and the user id. Reason key unless the recovery key is 16 bytes.
    std::expected<QByteArray, E2EEError> sealForRecovery(QByteArrayView recoveryKey, const QString& userId) const;

private:
    E2EEAccountKey() = default;

    std::array<char, Length> m_material{};
    QByteArray m_check;
    QByteArray m_id;
};
