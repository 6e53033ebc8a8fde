#pragma once

class QObject;
class ScreenplayDocument;

// The navigator window as the document windows wire it: a click on a row posts the go-to-element
// command for the script, which its document window answers.
namespace ScreenplayNavigatorWindows {

// Shows `existing` again, or a new navigator window for the document; returns the window shown.
QObject* show(ScreenplayDocument& document, QObject* existing);

} // namespace ScreenplayNavigatorWindows
