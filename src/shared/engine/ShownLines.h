#pragma once

#include "shared/engine/NativeObjectIdentityLookup.h"
#include "shared/engine/PatchTouch.h"
#include "shared/engine/ShownLinesMismatch.h"
#include "shared/model/NativeObjectIdentity.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedModelError.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <expected>
#include <optional>
#include <utility>
#include <variant>

class AutomergeDocument;

using ShownLinesError = std::variant<ShownLinesMismatch, SharedModelError>;

// The script's lines as the editor shows them, kept beside the document and brought up to date from the
// patches of each change, re-reading only the lines they name. `items` follows the element list entry by
// entry (none for an entry that is no map); `shown` holds each visible listed line; `elements` is `items`
// read through `shown`. Built without identities (`uncached`), only `elements` is kept and every update
// asks for a rebuild.
struct ShownLines {
    QList<std::optional<NativeObjectIdentity>> items;
    QSet<NativeObjectIdentity> listed;
    QHash<NativeObjectIdentity, NativeVisibleElement> shown;
    QList<NativeVisibleElement> elements;
    bool uncached = false;

    // Reads the whole document. A read failure stops it where it got.
    SharedResult<void> rebuild(const AutomergeDocument& doc, const NativeObjectIdentityLookup& identity);
    // Applies one change's touch: the ids of the elements whose shown form changed, appeared or went.
    // ShownLinesMismatch, or a read failure, when the view must be rebuilt instead.
    std::expected<QSet<qint64>, ShownLinesError> update(const AutomergeDocument& doc, const PatchTouch& touch);

    // Whether two shown lines look the same: every field, texts by their code units, the restored flag
    // and the versions.
    static bool sameShown(const NativeVisibleElement& a, const NativeVisibleElement& b);

    // `elements` made again from `items` and `shown`.
    void recompute();

    friend bool operator==(const ShownLines&, const ShownLines&) = default;

private:
    // Puts each rewritten line (what it showed, its identity) into its place in `elements`; false when a
    // place is not certain, and `elements` is then to be recomputed.
    bool rewriteInPlace(const QList<std::pair<NativeVisibleElement, NativeObjectIdentity>>& rewritten);
};
