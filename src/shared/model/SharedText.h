#pragma once

#include "automerge/AutomergeCursor.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <memory>

class AutomergeDocument;

// Exact text equality, code unit by code unit: canonically equivalent texts with other code units differ.
bool sameUnits(QStringView a, QStringView b);

// One splice of a text object, in UTF-16 code units.
struct NativeSplice {
    qint64 index = 0;
    qint64 remove = 0;
    QString insert;
    friend bool operator==(const NativeSplice&, const NativeSplice&) = default;
};

namespace NativeTextDiff {
// The smallest single splice from `from` to `to`: common prefix and suffix cut off, never inside a
// surrogate pair, the suffix never overlapping the prefix.
NativeSplice splice(QStringView from, QStringView to);
// A short list of splices from `from` to `to`, ascending and counted in `from`; apply them from the last
// to the first. Changes less than four characters apart go in one splice; past 400 edits in the changed
// middle, the single splice above.
QList<NativeSplice> diff(QStringView from, QStringView to);
} // namespace NativeTextDiff

// Where a writer's view of one text stands in the document: a cursor per code unit, and the end.
struct NativeTextShadow {
    QList<AutomergeCursor> cursors;
    AutomergeCursor end;
    friend bool operator==(const NativeTextShadow&, const NativeTextShadow&) = default;
};

// Lets element edits made against older text land where the writer saw it: the document as the writer
// saw it (shared, not copied) and the shadows the previous edit gave back.
struct NativeTextPlacement {
    std::shared_ptr<AutomergeDocument> anchor;
    QMap<qint64, NativeTextShadow> shadows;
};
