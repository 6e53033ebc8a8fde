#pragma once

#include <QMap>

class ScreenplayTextView;

// What a shared script's binding asks of the editor besides the document: the editor's coordinator is the
// one implementation, found as the text view's delegate. The lines themselves never go this way: the
// binding hands them to the document, whose change the editor shows. Main thread.
class NativeSharedEditorSurface {
public:
    virtual ~NativeSharedEditorSurface() = default;

    // Gives lines the ids the shared engine chose (old id to new), leaving text, selection and layout: no
    // line's content changes, only the name the engine knows it by.
    virtual void renameShared(const QMap<qint64, qint64>& renames) = 0;
    virtual ScreenplayTextView* textView() const = 0;
};
