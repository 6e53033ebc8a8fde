#pragma once

#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QString>

#include <expected>

// The 60 digits two writers compare to check that the service has not swapped their identity keys. Each
// writer's half comes from that writer alone, so both computers show the same code whoever computes it.
namespace E2EESafetyCode {

struct Party {
    QString userId;
    QByteArray publicKey; // the raw 32-byte X25519 identity public key
};

// Twelve groups of five digits, single spaces between: first the six of the party whose user id sorts
// first by UTF-8 bytes, then the other's. Symmetric in its arguments; 10,400 SHA-256 rounds, so callers
// compute it off the main thread.
std::expected<QString, E2EEError> code(const Party& first, const Party& second);

} // namespace E2EESafetyCode
