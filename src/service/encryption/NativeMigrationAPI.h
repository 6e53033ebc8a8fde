#pragma once

#include "crypto/documents/NativeSealedDocument.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/NativeStoredCloudDocument.h"

#include <QByteArray>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

// The cloud library as the migration of older scripts sees it: which documents and folders are still
// readable on the service.
struct NativeMigrationLibrary {
    struct Document {
        QString id;
        bool encrypted = false;
        std::optional<QString> folderId;

        friend bool operator==(const Document&, const Document&) = default;
    };
    struct Folder {
        QString id;
        QString name;
        bool encrypted = false;
        std::optional<QString> nameCt;

        friend bool operator==(const Folder&, const Folder&) = default;
    };

    QList<Document> documents;
    QList<Folder> folders;

    friend bool operator==(const NativeMigrationLibrary&, const NativeMigrationLibrary&) = default;
};

// One script as the service holds it before encryption: its JSON object, written back compactly, and its
// revision.
struct NativePlaintextCloudDocument {
    QByteArray json;
    qint64 revision = 0;

    friend bool operator==(const NativePlaintextCloudDocument&, const NativePlaintextCloudDocument&) = default;
};

// What saving a sealed script over its plaintext gave.
enum class NativeMigrationSave {
    saved,
    conflict,
    gone
};
// What saving a sealed folder name gave; nameTaken asks the caller to try another name.
enum class NativeMigrationFolderSave {
    saved,
    gone,
    nameTaken
};

// The library-migration calls; the service client implements them, tests substitute their own. Failures
// are the service errors of the client's shared response check.
class NativeMigrationAPI {
public:
    virtual ~NativeMigrationAPI() = default;

    virtual QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>>
    migrationLibrary(QString token) const = 0;
    // Nothing when the script is gone or already sealed.
    virtual QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
    plaintextDocument(QString id, QString token) const = 0;
    // Nothing when the service has no script under the id.
    virtual QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString token) const = 0;
    virtual QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>>
    saveDocument(QString id, qint64 baseRevision, NativeSealedDocument sealed, QString token) const = 0;
    virtual QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
    saveFolderName(QString id, NativeSealedFolderName sealed, QString token) const = 0;
    // Posts "/api/encryption/finalize"; true when the service answers that the account is "encrypted".
    virtual QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString token) const = 0;
};
