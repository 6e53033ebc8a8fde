#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// What an envelope holds. The value is the wire byte in the envelope's header; the order is fixed.
enum class E2EEEnvelopeKind : quint8 {
    content = 1,
    meta,
    dek,
    folderName,
    accountKey,
    pairing,
    analysisRunKey, // reserved: never sealed or opened here
    analysisScript, // reserved
    analysisFindings,
    listenAudio, // reserved
    memberKey,
    identityKey,
    sharedChange,
    sharedSnapshot,
    sharedMeta,
    presence,
    sharedRotation,
};

namespace E2EEEnvelopeKinds {

inline constexpr std::array<E2EEEnvelopeKind, 17> all{
    E2EEEnvelopeKind::content,        E2EEEnvelopeKind::meta,           E2EEEnvelopeKind::dek,
    E2EEEnvelopeKind::folderName,     E2EEEnvelopeKind::accountKey,     E2EEEnvelopeKind::pairing,
    E2EEEnvelopeKind::analysisRunKey, E2EEEnvelopeKind::analysisScript, E2EEEnvelopeKind::analysisFindings,
    E2EEEnvelopeKind::listenAudio,    E2EEEnvelopeKind::memberKey,      E2EEEnvelopeKind::identityKey,
    E2EEEnvelopeKind::sharedChange,   E2EEEnvelopeKind::sharedSnapshot, E2EEEnvelopeKind::sharedMeta,
    E2EEEnvelopeKind::presence,       E2EEEnvelopeKind::sharedRotation,
};

constexpr quint8 wireByte(E2EEEnvelopeKind kind)
{
    return static_cast<quint8>(kind);
}
// Nothing for 0 and for 18 to 255.
std::optional<E2EEEnvelopeKind> fromWireByte(quint8 byte);

// The text bound into every envelope of the kind and named in messages, e.g. "folder-name".
QString label(E2EEEnvelopeKind kind);

// What sealing does when the caller leaves padding open.
bool paddedByDefault(E2EEEnvelopeKind kind);
// A padded body is never shorter than this; it applies also when padding is forced on.
qsizetype paddingFloor(E2EEEnvelopeKind kind);

} // namespace E2EEEnvelopeKinds
