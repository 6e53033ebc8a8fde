#pragma once

#include "platform/JSONValue.h"
#include "platform/VocabularyWord.h"

#include <QString>

#include <optional>

// Where a pairing stands, as the service names it: open while "pending" or "answered"; "keyed", "declined",
// "expired" and "completed" end it.
enum class NativePairingStatus : quint8 {
    Other,
    Pending,
    Answered,
    Keyed,
    Declined,
    Expired,
    Completed
};

template<> struct VocabularyTexts<NativePairingStatus> {
    static constexpr std::array<QStringView, 7> texts{u"",         u"pending", u"answered", u"keyed",
                                                      u"declined", u"expired", u"completed"};
};

// One device pairing as the service reports it. Keys, nonce, commitment and wrapped key are opaque
// text; the service alone decides `status` and `expiresAt`.
struct NativePairing {
    QString id;                                // "id"
    std::optional<QString> commitment;         // "commitment"
    std::optional<QString> approverPublicKey;  // "approverPublicKey", the trusted device's
    std::optional<QString> requesterPublicKey; // "requesterPublicKey", else "publicKey": the new device's
    std::optional<QString> nonce;              // "nonce"
    std::optional<QString> wrappedAmk;         // "wrappedAmk"
    std::optional<VocabularyWord<NativePairingStatus>> status; // "status"
    std::optional<QString> expiresAt;                          // "expiresAt", not parsed

    // A pairing object; nothing when "id" is missing or any member is of another type.
    static std::optional<NativePairing> read(const JSONValue& value);

    friend bool operator==(const NativePairing&, const NativePairing&) = default;
};
