#pragma once

#include "errors/NativeAnyError.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QString>

#include <expected>

// The wrapped document key of a script new to the cloud: 16 random id bytes and 32 random key bytes,
// sealed under the account key's document-key wrapping key for this script, as base64url without "=".
// Small enough for any thread.
std::expected<QString, NativeAnyError> newWrappedDocumentKey(const CloudLibraryDecryption::Key& key,
                                                             const QString& documentId);
