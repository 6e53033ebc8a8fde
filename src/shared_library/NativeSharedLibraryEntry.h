#pragma once

#include "service/NativeCollaborationEnums.h"
#include "shared_library/NativeOpenedShared.h"
#include "shared_library/NativeSharedText.h"

#include <QString>

#include <optional>

// One shared script as the library lists it, in "Shared with you" or among the trashed scripts. Lists
// tell entries apart by `id`; equality compares every field, so a changed entry redraws its row.
struct NativeSharedLibraryEntry {
    QString id;
    QString title;
    std::optional<QString> byline;
    std::optional<QString> status;
    qint64 pages = 0;
    qint64 words = 0;
    QString updatedAt; // as the service sent it; the list's sort key
    QString joinedAt;
    NativeSharedRole role = NativeSharedRole::editor;
    bool unread = false;
    std::optional<QString> folderId;
    NativeOpenedShared::Kind state = NativeOpenedShared::Kind::waiting;
    bool trashed = false;

    friend bool operator==(const NativeSharedLibraryEntry& a, const NativeSharedLibraryEntry& b)
    {
        using NativeSharedText::same;
        return same(a.id, b.id) && same(a.title, b.title) && same(a.byline, b.byline) && same(a.status, b.status)
            && a.pages == b.pages && a.words == b.words && same(a.updatedAt, b.updatedAt)
            && same(a.joinedAt, b.joinedAt) && a.role == b.role && a.unread == b.unread && same(a.folderId, b.folderId)
            && a.state == b.state && a.trashed == b.trashed;
    }
};
