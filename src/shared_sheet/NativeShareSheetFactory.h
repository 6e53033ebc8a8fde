#pragma once

#include <functional>
#include <memory>

class NativeSafetyCodeCache;
class NativeShareSheetController;
class ScreenplayDocument;

// The share sheet's controller for one script window: bound to the window's shared session, with the
// window's ways of handing over held edits and of closing once the writer has left.
namespace NativeShareSheetFactory {

// None when the document has no shared window. The sheet's safety codes come from `codes`; once the writer
// left the script, its window closes and `showLibrary` (optional) brings the library window forward.
std::shared_ptr<NativeShareSheetController> forWindow(ScreenplayDocument& document, NativeSafetyCodeCache* codes,
                                                      std::function<void()> showLibrary);

} // namespace NativeShareSheetFactory
