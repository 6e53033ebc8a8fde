#pragma once

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

// The account key sealed for a passkey unlock method, under a key derived from the passkey's PRF output
// (object id "passkey"). The PRF output is key material: callers wipe it once used.
namespace E2EEPasskeyWrap {

constexpr qsizetype PrfOutputLength = 32;

// Reason key unless the PRF output is 32 bytes; otherwise the envelope's own failures.
std::expected<QByteArray, E2EEError> seal(const E2EEAccountKey& accountKey, QByteArrayView prfOutput,
                                          const QString& userId);

// The same derivation for the unlock: the key only when its check is the account's.
std::expected<E2EEAccountKey, E2EEError> open(QByteArrayView wrap, QByteArrayView prfOutput, const QString& userId,
                                              QByteArrayView accountCheck);

} // namespace E2EEPasskeyWrap
