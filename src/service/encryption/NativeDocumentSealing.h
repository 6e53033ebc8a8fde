#pragma once

#include "crypto/documents/NativeSealedDocument.h"
#include "platform/JSONValue.h"
#include "platform/JsonError.h"
#include "errors/NativeAnyError.h"

#include <QByteArray>
#include <QString>

#include <expected>

class E2EEAccountKey;

// The one definition of how a private cloud script is sealed from its JSON object, and of its meta JSON
// (what the library lists, sorts and labels scripts by without opening them). Content and meta are written
// in the canonical form (compact, every object's keys sorted), so the same object always gives the same
// bytes: the migration compares what it opens with a fresh serialisation byte for byte. Pure; any thread.
namespace NativeDocumentSealing {

// The script with "id" set to the document id, its keys and unrecognised members otherwise unchanged,
// under a document key drawn fresh for this call. Fails with the JSON writer's JsonError (a value JSON
// can't carry) or the envelope's E2EEError (an empty id or user id, one holding ":", a negative revision).
std::expected<NativeSealedDocument, NativeAnyError> seal(const JSONObject& document, const QString& documentId,
                                                         qint64 revision, const E2EEAccountKey& account,
                                                         const QString& userId);

// {"title", "pages" (at least 1), "words" (at least 0), "lineage" when any entry is readable}. Never fails:
// a missing or mistyped input takes its default.
JSONObject meta(const JSONObject& document);

// The bytes the content and meta envelopes of `document` hold.
std::expected<QByteArray, JsonError> contentJSON(const JSONObject& document, const QString& documentId);
std::expected<QByteArray, JsonError> metaJSON(const JSONObject& document);

} // namespace NativeDocumentSealing
