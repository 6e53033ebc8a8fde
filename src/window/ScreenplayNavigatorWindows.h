#pragma once

class NativeIntelligencePreferences;
class QWidget;
class ScreenplayDocument;
class ScreenplayWindowCommands;

// The navigator window as script windows open it: a click on a row posts the go-to-element command for
// the script, which its document window answers.
namespace ScreenplayNavigatorWindows {

// A new navigator window for the document, not yet shown; the document keeps it as a reading window. Its
// insights follow `intelligence` (which outlives the window); none shows no insights. A click posts to
// `commands`, the centre of the windows it is made among; none reaches no window.
QWidget* make(ScreenplayDocument& document, NativeIntelligencePreferences* intelligence,
              ScreenplayWindowCommands* commands);

} // namespace ScreenplayNavigatorWindows
