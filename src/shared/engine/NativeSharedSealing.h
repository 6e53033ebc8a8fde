#pragma once

#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

struct NativeSharedDocumentKey;

// The two sealed forms of a shared script's content as this writer makes and checks them: a
// "shared-change" batch of changes and a "shared-snapshot" of the whole document. Both are padded and not
// compressed and bound to the author, the script and the key's generation.
namespace NativeSharedSealing {

// Seals a batch plaintext (changes joined end to end) under the key, authored by `userId`.
std::expected<QByteArray, E2EEError> sealChange(QByteArrayView plaintext, const NativeSharedDocumentKey& key,
                                                const QString& userId, const QString& documentId);

// Opens a "shared-snapshot" envelope as every reader does: kind and generation first, then the size, the
// header's kind and flags, then the envelope itself for the author.
std::expected<QByteArray, E2EEError> openSnapshot(QByteArrayView envelope, const NativeSharedDocumentKey& key,
                                                  const QString& authorId, const QString& documentId);

} // namespace NativeSharedSealing
