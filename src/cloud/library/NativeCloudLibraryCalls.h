#pragma once

#include "cloud/library/NativeCloudLibraryAPI.h"
#include "service/NativeCloudAPIClient.h"

#include <QByteArrayView>

// The cloud library's calls over the service client. Ids travel as one percent-encoded path segment
// ("/" as %2F); an id that can't be one (empty, ".", "..") is refused as invalidResponse and nothing is
// sent, so that no call reaches another path.
class NativeCloudLibraryCalls final : public NativeCloudLibraryAPI {
public:
    explicit NativeCloudLibraryCalls(NativeCloudAPIClient client)
        : m_client(std::move(client))
    {}

    Task<NativeCloudLibraryListing> cloudLibrary(QString token) const override;
    Task<NativeCloudFolderWrite> createFolder(QString id, NativeSealedFolderName sealed, QString token) const override;
    Task<NativeCloudFolderWrite> renameFolder(QString id, NativeSealedFolderName sealed, QString token) const override;
    Task<NativeCloudFolderWrite> deleteFolder(QString id, QString token) const override;
    Task<NativeCloudFolderWrite> moveDocument(QString id, std::optional<QString> folderId,
                                              QString token) const override;
    QCoro::Task<void> signOut(QString token) const override;

    // The listing from a 200 answer's body: {"library": {"documents": [...], "folders": [...] or null}};
    // nothing for any other shape. Outside input: no partial result.
    static std::optional<NativeCloudLibraryListing> listing(QByteArrayView body);
    // The outcome of an answered folder write: 2xx done, 404 notFound, 409 conflict or, with
    // {"code": "encryption_not_set_up"}, NativeCloudSyncRefusal::notSetUp; any other status is a
    // NativeAPIFailure carrying the body's "error" or "Quirewell Cloud returned HTTP <status>.".
    static std::expected<NativeCloudFolderWrite, NativeAnyError> folderWriteAnswer(int status, QByteArrayView body);

private:
    Task<NativeCloudFolderWrite> folderWrite(std::optional<QString> path, QByteArray method,
                                             std::optional<JSONObject> body, QString token) const;

    NativeCloudAPIClient m_client;
};
