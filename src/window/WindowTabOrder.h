#pragma once

class QWidget;

// The order Tab takes through a script window: as the writer reads it, the toolbar from left to right,
// then the window's content row by row (the scene chips, the text, the find bar, the side panel), the
// status bar last; controls made later (a chip for a new scene) take their place in it at once.
namespace WindowTabOrder {

// The control after `from` (before it, when not `forward`) among the window's controls that Tab stops at,
// going round at the ends; none when the window has no such control.
QWidget* next(QWidget& window, QWidget* from, bool forward);

} // namespace WindowTabOrder
