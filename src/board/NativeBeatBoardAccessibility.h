#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The board's canvas as assistive technology sees it: one button per card, named by its type label and
// title ("Editing " in front while edited), with the hint "Double-click to edit. Drag to move." and
// selected while the card is. Installed once as a factory for the canvas class.
namespace NativeBeatBoardAccessibility {

void install();
QAccessibleInterface* factory(const QString& className, QObject* object);

} // namespace NativeBeatBoardAccessibility
