#pragma once

#include "service/NativeAnyError.h"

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

// The library-migration calls; the service client implements them, tests substitute their own. Failures
// are the service errors of the client's shared response check.
class NativeMigrationAPI {
public:
    virtual ~NativeMigrationAPI() = default;

    virtual QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>> migrationLibrary(QString token) const = 0;
    // Posts "/api/encryption/finalize"; true when the service answers that the account is "encrypted".
    virtual QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString token) const = 0;
};
