#pragma once

#include "shared/model/NativeObjectIdentity.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

// The engine's cached view of the script's lines: one identity per entry of the element list (none for
// an entry that is no identifiable element map), the identities listed, each element as last read, what
// the editor shows in order, and whether the next update must rebuild everything.
struct ShownLines {
    QList<std::optional<NativeObjectIdentity>> items;
    QSet<NativeObjectIdentity> listed;
    QHash<NativeObjectIdentity, NativeVisibleElement> shown;
    QList<NativeVisibleElement> elements;
    bool uncached = false;
};
