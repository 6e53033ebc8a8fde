#pragma once

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <string_view>

// The account key sealed for one kind of unlock method (recovery key, passkey): an accountKey envelope of
// its 32 raw bytes under a key derived from the method's secret by HKDF-SHA256, with the user id's UTF-8
// bytes as salt and the method's label as info. The derived key carries the account key's id, and the
// envelope is bound to the user and to the method's object id, so a wrap opens for neither another user
// nor another method. Shared by the wraps of each method so that sealer and opener derive alike.
namespace E2EEAccountKeyWrap {

std::expected<QByteArray, E2EEError> seal(const E2EEAccountKey& accountKey, QByteArrayView secret,
                                          const QString& userId, std::string_view label, const QString& objectId);

// The account key, only when its check equals the account's; the derived key's id is the check's first 16
// bytes, as the account key's own id is.
std::expected<E2EEAccountKey, E2EEError> open(QByteArrayView wrap, QByteArrayView secret, const QString& userId,
                                              std::string_view label, const QString& objectId,
                                              QByteArrayView accountCheck);

} // namespace E2EEAccountKeyWrap
