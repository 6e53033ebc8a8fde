#pragma once

#include <memory>

class QWidget;
class ScreenplayDocument;
class SpellChecker;

// The title-page window as script windows open it: one per document, kept and closed by the document.
namespace TitlePageWindows {

// A new title-page window for the document, not yet shown: "Title Page — " and the script's name,
// 760 x 900, at least 620 x 680, with the script's edited mark. Closing it hides it; the document deletes
// it when the script closes.
// Its fields check their spelling with `checker`; none checks nothing.
QWidget* make(ScreenplayDocument& document, std::shared_ptr<SpellChecker> checker);

} // namespace TitlePageWindows
