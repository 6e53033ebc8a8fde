#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>

// SHA-256, HMAC-SHA256 and HKDF-SHA256 (RFC 5869). In-memory hashing fails only when the library cannot
// allocate; that stops the process rather than return a digest that is not one.
namespace E2EEDigest {

constexpr qsizetype Length = 32;

QByteArray sha256(QByteArrayView data);
// The digest of the parts joined, without joining them.
QByteArray sha256(std::initializer_list<QByteArrayView> parts);

QByteArray hmacSHA256(QByteArrayView key, QByteArrayView data);
QByteArray hmacSHA256(QByteArrayView key, std::initializer_list<QByteArrayView> parts);

// Extract and expand; an empty salt stands for 32 zero bytes as RFC 5869 says. length is at most 8160.
// The caller wipes the result once it holds key material.
QByteArray hkdfSHA256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info, qsizetype length = Length);

} // namespace E2EEDigest
