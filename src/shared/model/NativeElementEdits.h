#pragma once

#include "automerge/AutomergeDocument.h"
#include "model/NativeElementSameLine.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"
#include "shared/model/NativeElementIds.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedModelError.h"
#include "shared/model/SharedText.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// What an element edit did: lines inserted under new ids (the caller's id to the document's), whether
// anything was written, and the text shadows to pass back with the next placement.
struct NativeElementEditResult {
    QMap<qint64, qint64> idChanges;
    bool changed = false;
    QMap<qint64, NativeTextShadow> shadows;
};

// One 64-bit random draw; the engine passes the system generator.
using NativeRandomSource = std::function<quint64()>;

// Writes a change of the element list into a shared document, as small as the change: a changed line
// gets its changed fields and one splice, a deleted line is hidden with "deletedAs", a moved line is
// hidden and copied under a new id, a new line is inserted under a new id. No list item is ever removed.
namespace NativeElementEdits {

// The element attributes compared and written one by one.
const QSet<QString>& knownFields();

// The smallest UTF-16 splice from one text to another (NativeTextDiff::splice).
NativeSplice splice(QStringView from, QStringView to);
// Exact equality of JSON values: strings by code units, numbers as doubles, objects in any order.
bool sameValue(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b);
// Positions of one longest strictly increasing run.
QSet<qsizetype> longestIncreasing(const QList<qint64>& values);
// A random id from 1,000,000,001 to 2^48 - 1 that `taken` does not hold.
qint64 newSharedId(const QSet<qint64>& taken, const NativeRandomSource& random);
// The same with the taken ids asked one by one; `takenCount` is at least how many are taken.
qint64 newSharedId(const std::function<bool(qint64)>& isTaken, qint64 takenCount, const NativeRandomSource& random);

// `current` (the lines shown now; only their ids count) and `placement` exclude each other. `known`, asked
// for when a line is added, gives the ids of the list as it stands in `doc` and spares reading every line
// for them; ids counted for a list of another length are not used.
SharedResult<NativeElementEditResult> apply(AutomergeDocument& doc, const ScreenplayElementList& before,
                                            const ScreenplayElementList& after,
                                            const std::optional<QList<NativeVisibleElement>>& current,
                                            const std::optional<NativeTextPlacement>& placement, bool inUndo,
                                            const NativeRandomSource& random, const NativeElementIdsSource& known = {});

} // namespace NativeElementEdits
