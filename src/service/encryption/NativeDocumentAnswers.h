#pragma once

#include "errors/NativeAnyError.h"
#include "errors/NativeCloudError.h"
#include "platform/JSONValue.h"
#include "service/encryption/NativeMigrationAPI.h"
#include "service/encryption/NativeReidentificationAPI.h"

#include <QByteArrayView>

#include <expected>
#include <optional>

// Readers of the service's answers to the document calls of the migration and the re-identification:
// each takes the status and body of one answer and gives the call's result or its error. Outside input:
// anything not exactly as described is invalidResponse, never a partial result.
namespace NativeDocumentAnswers {

// GET "/api/documents": 200 with {"library": {"documents": [...], "folders": [...]}}.
std::expected<NativeMigrationLibrary, NativeAnyError> library(int status, QByteArrayView body);
// GET "/api/documents/<id>": 404 nothing; 200 nothing for a sealed script, else its JSON and revision.
std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError> plaintextDocument(int status,
                                                                                             QByteArrayView body);
// GET "/api/documents/<id>": 404 nothing; 200 the stored script, sealed or plaintext.
std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError> storedDocument(int status, QByteArrayView body);
// PUT "/api/documents/<id>".
std::expected<NativeMigrationSave, NativeAnyError> documentSave(int status, QByteArrayView body);
// PATCH "/api/folders/<id>": a 409 other than "folder_already_private" means the name is taken.
std::expected<NativeMigrationFolderSave, NativeAnyError> folderSave(int status, QByteArrayView body);
// POST "/api/encryption/finalize": true only for {"state": "encrypted"}; 409 is false.
std::expected<bool, NativeAnyError> finalize(int status, QByteArrayView body);
// POST "/api/documents/<id>/reidentify".
std::expected<NativeReidentificationOutcome, NativeAnyError> move(int status, QByteArrayView body);

// Pieces the document calls of cloud sync share with these readers.
// The body as a JSON object; nothing for a body that is not JSON or not an object.
std::optional<JSONObject> object(QByteArrayView body);
// A revision's whole-number part, held within the 64-bit range.
qint64 wholeRevision(double number);
// A script object written back as the platform writer writes it with no options.
std::expected<QByteArray, NativeAnyError> scriptJSON(const JSONObject& script);

// The service error of these calls: the body's "error" text when it says something, else "Quirewell Cloud
// returned HTTP <status>.".
NativeCloudError failure(int status, QByteArrayView body);

} // namespace NativeDocumentAnswers
