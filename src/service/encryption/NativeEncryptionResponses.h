#pragma once

#include "service/encryption/NativeEncryptionAccount.h"
#include "service/encryption/NativePairing.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

// The envelopes the encryption calls' answers come in. Each is read leniently: the record under its
// member when there is one, else the whole body as the record. Internal to the service client; the
// readers are public so tests and the fuzzer reach them.
namespace NativeEncryptionResponses {

// {"account": …}, or the account itself.
struct AccountResponse {
    NativeEncryptionAccount account;
    static std::optional<AccountResponse> decoded(QByteArrayView body);
};

// {"pairing": …}, or the pairing itself.
struct PairingResponse {
    NativePairing pairing;
    static std::optional<PairingResponse> decoded(QByteArrayView body);
};

// {"pairings": […]} with the member required, or a bare array of pairings.
struct PendingPairingsResponse {
    QList<NativePairing> pairings;
    static std::optional<PendingPairingsResponse> decoded(QByteArrayView body);
};

} // namespace NativeEncryptionResponses
