#pragma once

#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelopeKind.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>
#include <optional>

class E2EEKey;

// The clear first 32 bytes of an envelope. Authenticated when the envelope opens, not before.
struct E2EEEnvelopeHeader {
    quint8 version = 1;
    quint8 suite = 1;
    E2EEEnvelopeKind kind = E2EEEnvelopeKind::content;
    quint8 flags = 0;
    QByteArray keyId;
    QByteArray nonce;

    friend bool operator==(const E2EEEnvelopeHeader&, const E2EEEnvelopeHeader&) = default;
};

// The one sealed format of everything the service stores or relays encrypted:
// version, suite, kind, flags, key id (16), nonce (12), AES-256-GCM ciphertext, tag (16). The additional data
// is the header followed by the context's binding text.
namespace E2EEEnvelope {

inline constexpr qsizetype HeaderLength = 32;
inline constexpr qsizetype Overhead = 48;
inline constexpr quint8 Compressed = 0x01;
inline constexpr quint8 Padded = 0x02;
// Bodies come from other members too; a small authenticated body must not inflate without bound. Far above
// the padding cap, so nothing this format is meant to carry reaches it.
inline constexpr qsizetype InflatedLimit = 64 * 1'048'576;

// Compression comes before padding. pad absent: the kind's default.
std::expected<QByteArray, E2EEError> seal(QByteArrayView payload, const E2EEKey& key, const E2EEContext& context,
                                          bool compress, std::optional<bool> pad = std::nullopt);

// Follows the flags the envelope was sealed with, whatever the kind's defaults.
std::expected<QByteArray, E2EEError> open(QByteArrayView envelope, const E2EEKey& key, const E2EEContext& context);

// Without a key and unauthenticated: only for choosing a key or refusing early.
std::expected<E2EEEnvelopeHeader, E2EEError> header(QByteArrayView envelope);

} // namespace E2EEEnvelope
