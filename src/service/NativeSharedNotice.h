#pragma once

#include "service/NativeCollaborationEnums.h"

#include <QString>

#include <optional>

struct JSONValue;

// A collaboration notice: a script was shared with this account, or someone asked to join one.
struct NativeSharedNotice {
    QString id;
    NativeSharedNoticeKind kind = NativeSharedNoticeKind::shared;
    QString documentId;
    QString actorId; // the member who caused the notice
    QString createdAt;

    static std::optional<NativeSharedNotice> read(const JSONValue* value);

    friend bool operator==(const NativeSharedNotice&, const NativeSharedNotice&) = default;
};

// Whether collaboration is on for the account.
struct NativeCollaborationStatus {
    bool enabled = false;

    static std::optional<NativeCollaborationStatus> read(const JSONValue* value);

    friend bool operator==(const NativeCollaborationStatus&, const NativeCollaborationStatus&) = default;
};
