#pragma once

#include "window/ScreenplayWindowServices.h"

class QWidget;
class ScreenplayDocument;

// The views a shared script adds to its document window, made for the document's shared window; none
// for a document that is not shared, and none for the Changes panel, which is not built yet.
namespace NativeSharedWindowViews {

QWidget* make(ScreenplayWindowServices::SharedView kind, ScreenplayDocument& document, QWidget* parent);

} // namespace NativeSharedWindowViews
