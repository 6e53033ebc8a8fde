#pragma once

#include <QByteArrayView>

// Ed25519 signatures (RFC 8032, the pure form) through OpenSSL.
namespace Ed25519 {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;

// Whether `signature` is a valid signature of `message` under the raw 32-byte `publicKey`. A key or
// signature of the wrong size, or a key OpenSSL refuses, verifies nothing. Runs in time linear in the
// message; safe on any thread.
bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

} // namespace Ed25519
