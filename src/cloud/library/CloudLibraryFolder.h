#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <optional>

// One cloud folder as the service's library listing gives it. Read only: never written back.
struct CloudLibraryFolder {
    QString id;
    std::optional<QString> updatedAt; // as the service sent it, never parsed
    std::optional<QString> name;      // plain name, shown only when there is no sealed one
    std::optional<QString> nameCt;    // base64url of the sealed name (a folderName envelope)

    // The folder from a JSON object: nothing without a string "id" or when a member has another kind;
    // a missing or null optional member is absent.
    static std::optional<CloudLibraryFolder> read(const JSONValue* value);

    friend bool operator==(const CloudLibraryFolder&, const CloudLibraryFolder&) = default;
};
