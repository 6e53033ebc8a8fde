#pragma once

#include <QList>

#include <functional>

class QWidget;

// The order Tab takes through a script window: as the writer reads it, the toolbar from left to right,
// then the window's content row by row (the scene chips, the text, the find bar, the side panel), the
// status bar last; controls made later (a chip for a new scene) take their place in it at once.
namespace WindowTabOrder {

// The control after `from` (before it, when not `forward`) among the window's controls that Tab stops at,
// going round at the ends; none when the window has no such control.
QWidget* next(QWidget& window, QWidget* from, bool forward);

// Controls made after the rest of a window join its keyboard order at its end, after what is drawn below
// them. These put them back where they are drawn.
// The controls inside `group` that Tab may stop at, in the keyboard order.
QList<QWidget*> controlsOf(QWidget& group);
// Puts `controls`, in turn, after the last control before `below` that Tab may stop at and that `passedOver`
// does not pass over; leaves the order as it is when there is none.
void placeAbove(QWidget& below, const QList<QWidget*>& controls, const std::function<bool(QWidget*)>& passedOver);

} // namespace WindowTabOrder
