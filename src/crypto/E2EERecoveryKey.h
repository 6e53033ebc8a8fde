#pragma once

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <expected>

// The text form of a recovery key: 16 random bytes and a 12-bit checksum written as 28 Crockford Base32
// symbols in seven groups of four ("7K3M-…"). The checksum carries no secret; it only catches typing errors.
namespace E2EERecoveryKey {

constexpr qsizetype Length = 16;

// Why a typed text is not a recovery key, in the order the checks run. The words belong to the screen.
enum class ParseFailure {
    invalidCharacter,
    wrongLength,
    checksumMismatch
};

// Fails with reason key unless given exactly 16 bytes.
std::expected<QString, E2EEError> format(QByteArrayView recoveryKey);

// What the writer typed, read back to the 16 bytes: case, white space, dashes, underscores and full stops
// do not matter, and O reads as 0, I and L as 1. The caller wipes the bytes once used.
std::expected<QByteArray, ParseFailure> parse(QStringView text);

// Opens a recovery wrap (E2EEAccountKey::sealForRecovery) with the parsed recovery key: the account key only
// when its check is the account's. A wrong key that passed the checksum fails to authenticate.
std::expected<E2EEAccountKey, E2EEError> openWrap(QByteArrayView wrap, QByteArrayView recoveryKey,
                                                  const QString& userId, QByteArrayView accountCheck);

// Typed text reduced to its letters and numbers, upper case, with the same look-alike reading as parse();
// for comparing a part of a recovery key the writer types back.
QString normalized(QStringView text);

} // namespace E2EERecoveryKey
