#pragma once

#include "automerge/AutomergeDocument.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedUndoEdits.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedModelError.h"

#include <functional>
#include <optional>

// What the engine's edit call runs inside SharedAutomerge::change for each kind of shared edit, on the
// working copy. The element bodies also give the undo lines of the lines whose text they changed
// (`marks`, when asked for). `known`: the list's ids as the caller keeps them for the live document,
// used only where the edit runs at its heads.
namespace NativeSharedEditBodies {

// Records that the live document's actor belongs to the signed-in user; its errors are dropped. Empty
// when the engine hands none.
using ClaimStep = std::function<void(AutomergeDocument&)>;

// An element edit computed at some heads: placed through the change's anchor (with the edit's own
// shadows) when the working copy also holds own later changes; otherwise written at exactly those
// heads with the shown lines the engine passed.
SharedResult<NativeElementEditResult> elements(AutomergeDocument& working, const NativeChangeAt& at,
                                               const ScreenplayElementList& before, const ScreenplayElementList& after,
                                               const std::optional<NativeTextPlacement>& placement,
                                               const std::optional<QList<NativeVisibleElement>>& current, bool inUndo,
                                               const NativeRandomSource& random, const ClaimStep& claim = {},
                                               QList<NativeSharedUndoLine>* marks = nullptr,
                                               const NativeElementIdsSource& known = {});

// An element edit at the current heads with the placement or shown lines exactly as the engine built them.
SharedResult<NativeElementEditResult>
elementsHere(AutomergeDocument& working, const ScreenplayElementList& before, const ScreenplayElementList& after,
             const std::optional<NativeTextPlacement>& placement,
             const std::optional<QList<NativeVisibleElement>>& current, bool inUndo, const NativeRandomSource& random,
             const ClaimStep& claim = {}, QList<NativeSharedUndoLine>* marks = nullptr,
             const NativeElementIdsSource& known = {});

SharedResult<void> fields(AutomergeDocument& working, const NativeDocumentFields& before,
                          const NativeDocumentFields& after, const ClaimStep& claim = {});

// Takes back undo lines: the redo lines and the number of elements skipped.
SharedResult<NativeSharedUndoOutcome> undo(AutomergeDocument& working, const QList<NativeSharedUndoLine>& lines,
                                           const ClaimStep& claim = {});

// Where a board edit is written: at the heads it was computed against when the live document holds every
// change of them, else at the current heads (a board shown from unknown heads is no failure).
SharedResult<AutomergeHeads> boardHeads(AutomergeDocument& live, const std::optional<AutomergeHeads>& at);

// A change of the beat board, with no claim: the new ids of added cards, under their keys in `after`.
SharedResult<QMap<QString, JSONValue>> board(AutomergeDocument& working, const JSONArray& before,
                                             const JSONArray& after, bool inUndo, const NativeRandomSource& random);

// Drops a restored card's mark, with no claim; whether it did is not needed.
SharedResult<void> acknowledgeRestoredCard(AutomergeDocument& working, const QString& key);

// The ids of elements in both lists whose text differs.
QSet<qint64> retyped(const ScreenplayElementList& before, const ScreenplayElementList& after);

} // namespace NativeSharedEditBodies
