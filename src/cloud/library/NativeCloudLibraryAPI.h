#pragma once

#include "cloud/library/CloudLibraryFolder.h"
#include "service/CloudLibraryDocument.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

struct NativeSealedFolderName;

// The account's listing: scripts and folders in the service's order (no folders when it sent none).
struct NativeCloudLibraryListing {
    QList<CloudLibraryDocument> documents;
    QList<CloudLibraryFolder> folders;

    friend bool operator==(const NativeCloudLibraryListing&, const NativeCloudLibraryListing&) = default;
};

// A folder write the service answered without an error: 404 and 409 are outcomes, so that the folder
// operations can word them for the writer.
enum class NativeCloudFolderWrite {
    done,
    conflict,
    notFound
};

// The cloud library's calls: the listing and the four folder writes. Each takes the session token last.
// Errors are the service client's (transport, unauthorized, updateRequired, NativeAPIFailure) and, from a
// folder write, NativeCloudSyncRefusal::notSetUp. Implemented over the service client by
// NativeCloudLibraryCalls; tests may drive the library with a fake.
class NativeCloudLibraryAPI {
public:
    template<typename T> using Task = QCoro::Task<std::expected<T, NativeAnyError>>;

    virtual ~NativeCloudLibraryAPI() = default;

    // GET "/api/documents".
    virtual Task<NativeCloudLibraryListing> cloudLibrary(QString token) const = 0;
    // POST "/api/folders".
    virtual Task<NativeCloudFolderWrite> createFolder(QString id, NativeSealedFolderName sealed,
                                                      QString token) const = 0;
    // PATCH "/api/folders/<id>".
    virtual Task<NativeCloudFolderWrite> renameFolder(QString id, NativeSealedFolderName sealed,
                                                      QString token) const = 0;
    // DELETE "/api/folders/<id>".
    virtual Task<NativeCloudFolderWrite> deleteFolder(QString id, QString token) const = 0;
    // PATCH "/api/documents/<id>" with {"folderId": folder or null}.
    virtual Task<NativeCloudFolderWrite> moveDocument(QString id, std::optional<QString> folderId,
                                                      QString token) const = 0;
    // POST "/api/auth/sign-out": the session ends at the service; whatever it answers changes nothing.
    // A library driven by a fake that has no service sends nothing.
    virtual QCoro::Task<void> signOut(QString) const { co_return; }
};
