#pragma once

#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

// The two SHA-256 computations of device pairing. Public keys are uncompressed P-256 points (65 bytes,
// first 0x04); only the form is checked here, the curve where the key agreement happens.
namespace E2EEPairing {

// SHA-256 of the public key followed by the nonce: what the requester publishes before revealing either.
std::expected<QByteArray, E2EEError> commitment(QByteArrayView publicKey, QByteArrayView nonce);

// Six decimal digits both devices show. Roles matter: requester's key, approver's key, requester's nonce.
std::expected<QString, E2EEError> code(QByteArrayView requesterPublicKey, QByteArrayView approverPublicKey,
                                       QByteArrayView requesterNonce);

// The form of a pairing public key: 65 bytes, first 0x04 (whether it is on the curve is the key agreement's).
std::expected<void, E2EEError> requirePublicKey(QByteArrayView publicKey);

// The code of a digest, from its first four bytes read big-endian, modulo 1,000,000, zero-padded to six.
QString codeOfDigest(QByteArrayView digest);

} // namespace E2EEPairing
