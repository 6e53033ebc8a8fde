#pragma once

#include "crypto/E2EEError.h"

#include <QString>

#include <expected>

class E2EEAccountKey;

// The stable id under which the sealed note of one Analysis finding is stored.
namespace E2EEAnalysisNotes {

// 43 characters of base64url. Reason context for an empty document id or a line feed in either part; the
// finding key may be empty.
std::expected<QString, E2EEError> noteId(const E2EEAccountKey& account, const QString& documentId,
                                         const QString& findingKey);

} // namespace E2EEAnalysisNotes
