#pragma once

#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEError.h"
#include "crypto/E2EEKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

namespace E2EEX25519 {
class PrivateKey;
}

// A member key box: one generation of a shared script's key, addressed to a member's identity key and
// authenticated by the sender's, because the wrapping key mixes in a secret only those two can compute.
// Layout, 160 bytes: ephemeral public key (32), sender's identity public key (32), a member-key envelope
// over the key's 48-byte raw form, unpadded and uncompressed (96). The service stores boxes, reads none.
namespace E2EEMemberKey {

inline constexpr qsizetype BoxLength = 160;
inline constexpr qsizetype EnvelopeOffset = 64;

struct Header {
    QByteArray senderPublicKey;
    E2EEEnvelopeHeader envelope;
    QByteArray envelopeBytes;
};

// The clear parts of a box, authenticated by nothing: for choosing a key or refusing early only.
std::expected<Header, E2EEError> header(QByteArrayView box);

// Seals the script key for one recipient and generation under a fresh ephemeral key; the box's text form
// (E2EEBytes::base64URL) is 214 characters.
std::expected<QByteArray, E2EEError> seal(const E2EEKey& scriptKey, const E2EEX25519::PrivateKey& sender,
                                          QByteArrayView recipientPublicKey, const QString& senderUserId,
                                          const QString& recipientUserId, const QString& documentId, qint64 generation);

// The 48-byte raw key. The expected sender key comes from what the caller knows of the sender, never from
// the box. The caller wipes the result once used.
std::expected<QByteArray, E2EEError> openRaw(QByteArrayView box, const E2EEX25519::PrivateKey& identity,
                                             QByteArrayView senderPublicKey, const QString& senderUserId,
                                             const QString& recipientUserId, const QString& documentId,
                                             qint64 generation);

std::expected<E2EEKey, E2EEError> open(QByteArrayView box, const E2EEX25519::PrivateKey& identity,
                                       QByteArrayView senderPublicKey, const QString& senderUserId,
                                       const QString& recipientUserId, const QString& documentId, qint64 generation);

} // namespace E2EEMemberKey
