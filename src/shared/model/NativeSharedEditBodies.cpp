#include "shared/model/NativeSharedEditBodies.h"

namespace NativeSharedEditBodies {

namespace {
void claimed(AutomergeDocument& working, const ClaimStep& claim)
{
    if (claim)
        claim(working);
}
} // namespace

SharedResult<NativeElementEditResult> elements(AutomergeDocument& working, const NativeChangeAt& at,
                                               const QList<ScreenplayElement>& before,
                                               const QList<ScreenplayElement>& after,
                                               const std::optional<NativeTextPlacement>& placement,
                                               const std::optional<QList<NativeVisibleElement>>& current, bool inUndo,
                                               const NativeRandomSource& random, const ClaimStep& claim)
{
    claimed(working, claim);
    if (at.ownChangesAfter) {
        // The anchor belongs to the change call and outlives this body: shared without owning it.
        NativeTextPlacement placed{std::shared_ptr<AutomergeDocument>(std::shared_ptr<void>(), at.anchor),
                                   placement ? placement->shadows : QMap<qint64, NativeTextShadow>()};
        return NativeElementEdits::apply(working, before, after, std::nullopt, placed, inUndo, random);
    }
    return NativeElementEdits::apply(working, before, after, current, std::nullopt, inUndo, random);
}

SharedResult<NativeElementEditResult> elementsHere(AutomergeDocument& working, const QList<ScreenplayElement>& before,
                                                   const QList<ScreenplayElement>& after,
                                                   const std::optional<NativeTextPlacement>& placement,
                                                   const std::optional<QList<NativeVisibleElement>>& current,
                                                   bool inUndo, const NativeRandomSource& random, const ClaimStep& claim)
{
    claimed(working, claim);
    return NativeElementEdits::apply(working, before, after, current, placement, inUndo, random);
}

SharedResult<void> fields(AutomergeDocument& working, const NativeDocumentFields& before, const NativeDocumentFields& after,
                          const ClaimStep& claim)
{
    claimed(working, claim);
    return NativeDocumentFieldEdits::apply(working, before, after);
}

} // namespace NativeSharedEditBodies
