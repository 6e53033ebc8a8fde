#pragma once

#include "automerge/AutomergeDocument.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedModelError.h"

#include <functional>
#include <optional>

// What the engine's edit call runs inside SharedAutomerge::change for the element and field kinds of
// shared edits, on the working copy.
namespace NativeSharedEditBodies {

// Records that the live document's actor belongs to the signed-in user; its errors are dropped. Empty
// when the engine hands none.
using ClaimStep = std::function<void(AutomergeDocument&)>;

// An element edit computed at some heads: placed through the change's anchor (with the edit's own
// shadows) when the working copy also holds own later changes; otherwise written at exactly those
// heads with the shown lines the engine passed.
SharedResult<NativeElementEditResult> elements(AutomergeDocument& working, const NativeChangeAt& at,
                                               const QList<ScreenplayElement>& before,
                                               const QList<ScreenplayElement>& after,
                                               const std::optional<NativeTextPlacement>& placement,
                                               const std::optional<QList<NativeVisibleElement>>& current, bool inUndo,
                                               const NativeRandomSource& random, const ClaimStep& claim = {});

// An element edit at the current heads with the placement or shown lines exactly as the engine built them.
SharedResult<NativeElementEditResult> elementsHere(AutomergeDocument& working, const QList<ScreenplayElement>& before,
                                                   const QList<ScreenplayElement>& after,
                                                   const std::optional<NativeTextPlacement>& placement,
                                                   const std::optional<QList<NativeVisibleElement>>& current,
                                                   bool inUndo, const NativeRandomSource& random,
                                                   const ClaimStep& claim = {});

SharedResult<void> fields(AutomergeDocument& working, const NativeDocumentFields& before,
                          const NativeDocumentFields& after, const ClaimStep& claim = {});

} // namespace NativeSharedEditBodies
