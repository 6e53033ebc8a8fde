#pragma once

#include "window/ScreenplayWindowServices.h"

#include <functional>

class QWidget;
class ScreenplayDocument;

// The views a shared script adds to its document window, made for the document's shared window; none
// for a document that is not shared.
namespace NativeSharedWindowViews {

QWidget* make(ScreenplayWindowServices::SharedView kind, ScreenplayDocument& document, QWidget* parent);
// The toolbar's Changes button of the document's shared window; none for a document that is not shared.
QWidget* changesButton(ScreenplayDocument& document, std::function<void()> onOpen, QWidget* parent);

} // namespace NativeSharedWindowViews
