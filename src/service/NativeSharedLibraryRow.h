#pragma once

#include "service/NativeCollaborationEnums.h"

#include <QString>

#include <optional>

struct JSONValue;

// A shared script as the service lists it for this account.
struct NativeSharedLibraryRow {
    QString id;
    NativeSharedRole role = NativeSharedRole::editor;
    std::optional<QString> sharedByName;
    qint64 generation = 1;
    // The script's key of `generation` sealed for this account, who sealed it and with which identity
    // key; all three absent while the service holds no wrap for this account.
    std::optional<QString> wrappedKey;
    std::optional<QString> wrappedBy;
    std::optional<QString> wrappedByKeyId;
    std::optional<QString> metaCt;
    std::optional<QString> metaAuthorId;
    std::optional<QString> folderId;
    QString joinedAt;
    qint64 lastSeq = 0;
    QString updatedAt;
    std::optional<QString> deletedAt; // present while the script is in the trash
    NativeSharedAccess access = NativeSharedAccess::Read;
    bool listenAndAnalysisAllowed = false;
    bool rotationRequired = false; // the only field callers may change after reading

    // The row, or nothing when any field breaks its rule.
    static std::optional<NativeSharedLibraryRow> read(const JSONValue* value);

    friend bool operator==(const NativeSharedLibraryRow&, const NativeSharedLibraryRow&) = default;
};
