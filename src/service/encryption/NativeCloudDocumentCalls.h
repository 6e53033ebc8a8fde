#pragma once

#include "service/NativeCloudAPIClient.h"
#include "service/encryption/NativeMigrationAPI.h"
#include "service/encryption/NativeReidentificationAPI.h"

// The service client's document calls of the migration and the re-identification: listing, reading a
// script as plaintext or as stored, saving a sealed script or folder name, finalizing, and moving a script
// to a new identifier. Each sends one request with the bearer token through the client's shared response
// step (transport failures, 401, 426) and reads the answer with NativeDocumentAnswers.
//
// Ids travel as one percent-encoded path segment ("/" as %2F). An id that can't stay a segment of its own
// (empty, "." or "..") is refused as invalidResponse before anything is sent: such an id can only come
// from a damaged answer, and would send the call to another path.
class NativeCloudDocumentCalls final : public NativeMigrationAPI, public NativeReidentificationAPI {
public:
    explicit NativeCloudDocumentCalls(NativeCloudAPIClient client)
        : m_client(std::move(client))
    {}

    QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>> migrationLibrary(QString token) const override;
    QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
    plaintextDocument(QString id, QString token) const override;
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString token) const override;
    QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>>
    saveDocument(QString id, qint64 baseRevision, NativeSealedDocument sealed, QString token) const override;
    QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
    saveFolderName(QString id, NativeSealedFolderName sealed, QString token) const override;
    QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString token) const override;

    QCoro::Task<std::expected<QStringList, NativeAnyError>> cloudDocumentIDs(QString token) const override;
    QCoro::Task<std::expected<NativeReidentificationOutcome, NativeAnyError>>
    moveDocument(QString formerID, QString newID, qint64 baseRevision, NativeSealedDocument sealed,
                 QString token) const override;

    // The bodies of the saves and the move. Each document save carries a fresh lower-case "mutationId".
    static JSONObject documentSaveBody(qint64 baseRevision, const NativeSealedDocument& sealed);
    static JSONObject folderSaveBody(const NativeSealedFolderName& sealed);
    static JSONObject moveBody(const QString& newID, qint64 baseRevision, const NativeSealedDocument& sealed);

    // "/api/documents/" or "/api/folders/" (the collection) + the encoded id + suffix; nothing for an id
    // that can't be one segment.
    static std::optional<QString> path(const QString& collection, const QString& id, const QString& suffix = {});

private:
    // The request with the token and, when given, the body written compactly.
    std::optional<NativeURLRequest> request(const std::optional<QString>& path, const QByteArray& method,
                                            const QString& token, const std::optional<JSONObject>& body = {}) const;
    QCoro::Task<NativeCloudResult<NativeHTTPResponse>> answer(const std::optional<QString>& path, QByteArray method,
                                                              QString token, std::optional<JSONObject> body = {},
                                                              int timeoutMs = 0) const;

    NativeCloudAPIClient m_client;
};
