#pragma once

#include "analysis/NativeAnalysisAPI.h"

#include "crypto/E2EEError.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>

// The sealed form of a deeper read's notes: {"findings": [...]} sealed, compressed and padded, under a key
// derived from the account key, bound to the user, the script and the run, as base64url without "=".
namespace NativeAnalysisNotes {

// The notes in the plaintext, dropping any single note that does not read. Fails ("Sealed notes hold no
// findings.") when there is no "findings" array.
std::expected<QList<NativeAnalysisAPI::ModelFinding>, E2EEError> decode(QByteArrayView plaintext);
QByteArray encode(const QList<NativeAnalysisAPI::ModelFinding>& findings);

std::expected<QString, E2EEError> seal(const QList<NativeAnalysisAPI::ModelFinding>& findings,
                                       const CloudLibraryDecryption::Key& key, const QString& documentID,
                                       const QString& runID);
std::expected<QList<NativeAnalysisAPI::ModelFinding>, E2EEError>
open(const QString& sealed, const CloudLibraryDecryption::Key& key, const QString& documentID, const QString& runID);

} // namespace NativeAnalysisNotes
