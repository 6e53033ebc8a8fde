#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// AES-256-GCM with a 12-byte nonce and a 16-byte tag, the one cipher of every envelope and box.
namespace E2EEAESGCM {

constexpr qsizetype KeyLength = 32;
constexpr qsizetype NonceLength = 12;
constexpr qsizetype TagLength = 16;

// The ciphertext followed by the tag. The key must be 32 bytes and the nonce 12: anything else is a
// programming error, not input.
QByteArray seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext, QByteArrayView additionalData);

// The same, encrypting `length` bytes at `data` where they lie and writing the tag to `tag`, so that a
// large body is never copied.
void sealInPlace(QByteArrayView key, QByteArrayView nonce, char* data, qsizetype length, QByteArrayView additionalData,
                 char* tag);

// Nothing when the input is shorter than a tag or does not authenticate; no partial plaintext survives.
std::optional<QByteArray> open(QByteArrayView key, QByteArrayView nonce, QByteArrayView ciphertextAndTag,
                               QByteArrayView additionalData);

} // namespace E2EEAESGCM
