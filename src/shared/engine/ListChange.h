#pragma once

#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergePatch.h"
#include "shared/engine/NativeObjectIdentityLookup.h"
#include "shared/model/NativeObjectIdentity.h"

#include <QList>

#include <optional>

// A line map in the element list: its name in every copy and its object id in this one.
struct NativeListItem {
    NativeObjectIdentity identity;
    AutomergeObjectId object;
    friend bool operator==(const NativeListItem&, const NativeListItem&) = default;
};

// One change of the element list that the shown lines can follow: entries inserted before `index`,
// `length` entries removed from `index`, or the entry at `index` replaced (`items` holds the one new
// item). An item is none for a value that is no map.
struct ListChange {
    enum class Kind {
        Insert,
        Delete,
        Put
    };

    Kind kind = Kind::Insert;
    qint64 index = 0;
    qint64 length = 0;
    QList<std::optional<NativeListItem>> items;

    // The list change of a patch on the element list itself; none for any other action, and for a map
    // value without identity (the list can then not be followed).
    static std::optional<ListChange> from(const AutomergePatch& patch, const NativeObjectIdentityLookup& identity);

    friend bool operator==(const ListChange&, const ListChange&) = default;
};
