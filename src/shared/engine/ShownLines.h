#pragma once

#include "shared/engine/NativeObjectIdentityLookup.h"
#include "shared/engine/NativeSharedRemoteChange.h"
#include "shared/engine/PatchTouch.h"
#include "shared/engine/ShownLinesMismatch.h"
#include "shared/model/NativeElementIds.h"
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
    // The "id" of every listed line, hidden ones too, and those ids counted: what an element edit
    // otherwise reads from every line to draw a fresh id. A rebuild reads them with the rest and an
    // update follows them; lines kept without them (read back from a record) take them with `keepIds`.
    std::optional<QHash<NativeObjectIdentity, std::optional<qint64>>> idOf;
    NativeElementIds ids;
    // How many lines at the start and at the end of `elements` stand, the same lines in the same places,
    // as they stood when `keepEnds` was last called: what a reader that holds the lines of then needs to
    // look at is the stretch between. None when that is not known (before the first call, and after the
    // lines were placed again whole).
    std::optional<NativeKeptEnds> keptEnds;
    void keepEnds() { keptEnds = NativeKeptEnds{elements.size(), elements.size()}; }

    // The first `count` shown lines of `doc`, read a line map at a time instead of the whole list: what a
    // first page needs before the whole read. Fewer when the list holds fewer; the same lines, in the same
    // order, as `elements` after a rebuild.
    static SharedResult<QList<NativeVisibleElement>> firstShown(const AutomergeDocument& doc, qsizetype count);

    // Reads the whole document. A read failure stops it where it got.
    SharedResult<void> rebuild(const AutomergeDocument& doc, const NativeObjectIdentityLookup& identity);
    // Applies one change's touch: the ids of the elements whose shown form changed, appeared or went.
    // ShownLinesMismatch, or a read failure, when the view must be rebuilt instead.
    std::expected<QSet<qint64>, ShownLinesError> update(const AutomergeDocument& doc, const PatchTouch& touch);

    // The counted ids of the list as it stands in `doc` (which these lines follow), read whole the first
    // time; none for lines without identities or when they cannot be read.
    const NativeElementIds* keepIds(const AutomergeDocument& doc);

    // Whether two shown lines look the same: every field, texts by their code units, the restored flag
    // and the versions.
    static bool sameShown(const NativeVisibleElement& a, const NativeVisibleElement& b);

    // `elements` made again from `items` and `shown`.
    void recompute();

    // The same lines; the counted ids are left out, which lines read back from a record lack until asked.
    friend bool operator==(const ShownLines& a, const ShownLines& b)
    {
        return a.items == b.items && a.listed == b.listed && a.shown == b.shown && a.elements == b.elements
            && a.uncached == b.uncached;
    }

private:
    // Puts each rewritten line (what it showed, its identity) into its place in `elements`; false when a
    // place is not certain, and `elements` is then to be recomputed.
    bool rewriteInPlace(const QList<std::pair<NativeVisibleElement, NativeObjectIdentity>>& rewritten);
    // Puts the shown lines of one insertion into `elements` after the shown line before them; false when
    // that place is not certain.
    bool insertInPlace(const ListChange& change);
    // `removed` lines at `at` of a list of `size` were replaced by others.
    void narrowKeptEnds(qsizetype at, qsizetype removed, qsizetype size);
};
