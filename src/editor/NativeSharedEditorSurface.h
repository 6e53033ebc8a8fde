#pragma once

#include "model/ScreenplayElementList.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <optional>

class ScreenplayTextView;

// How a shared script's binding changes the editor: the editor's coordinator is the one implementation,
// found as the text view's delegate. Main thread.
class NativeSharedEditorSurface {
public:
    virtual ~NativeSharedEditorSurface() = default;

    // Shows `elements` with a minimal patch, re-examining only the lines whose ids are in `mayDiffer`
    // (all lines without it); true when the text was rewritten.
    virtual bool apply(const ScreenplayElementList& elements, bool preservingSelection,
                       const std::optional<QSet<qint64>>& mayDiffer = {}) = 0;
    // Gives lines the ids the shared engine chose (old id to new), leaving text, selection and layout.
    virtual void renameShared(const QMap<qint64, qint64>& renames) = 0;
    virtual ScreenplayTextView* textView() const = 0;
};
