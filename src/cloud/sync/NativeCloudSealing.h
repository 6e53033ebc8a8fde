#pragma once

#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/JSONValue.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QByteArray>
#include <QString>

#include <expected>

// The pure steps of sealing and opening a private cloud script under its document key. Any thread: the
// engine runs them on its executor and keeps the state (the held key) itself.
namespace NativeCloudSealing {

template<typename T> using Result = std::expected<T, NativeAnyError>;

// Opens a wrapped document key (base64url text); invalidResponse when the text is not base64url.
Result<E2EEKey> unwrap(const QString& wrapped, const CloudLibraryDecryption::Key& key, const QString& documentId);
// The script's JSON object as the file writer makes it (app, updatedAt and stats stamped), its id set to
// the cloud script's.
Result<JSONObject> scriptObject(QuirewellDocumentModel model, const QString& documentId);
// Content and meta of the object sealed under `dek` for `revision`; `wrapped` is the wrapped key's bytes.
Result<NativeSealedDocument> seal(const JSONObject& object, const E2EEKey& dek, const QByteArray& wrapped,
                                  qint64 revision, const CloudLibraryDecryption::Key& key, const QString& documentId);
// The script in a content envelope presented at `revision`; reason context when it is another script.
Result<QuirewellDocumentModel> open(const QByteArray& content, const E2EEKey& dek, qint64 revision,
                                    const CloudLibraryDecryption::Key& key, const QString& documentId);
// Whole scripts held as plaintext by the service: read strictly, given this script's id.
Result<QuirewellDocumentModel> openPlaintext(const QByteArray& json, const QString& documentId);

NativeAnyError invalidResponse();
NativeAnyError differentScript();

} // namespace NativeCloudSealing
