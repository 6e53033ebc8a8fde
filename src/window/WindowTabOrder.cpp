/*
 * Works out keyboard order from where controls are drawn, and adjusts Qt's focus chain for
 * controls added late. next() ranks the window's tab stops afresh on each call by band, row and
 * horizontal centre, so it follows the current geometry and not the chain. controlsOf() and
 * placeAbove() work on the chain itself: the first collects a group's controls, the second links a
 * list of controls in at another place.
 */
#include "window/WindowTabOrder.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace {

// Controls whose centres lie within this many pixels of each other, top to bottom, read as one row.
constexpr int rowHeight = 16;

bool stopsTab(const QWidget& widget, const QWidget& window)
{
    // The window() test leaves out children that are windows of their own, such as dialogs; a
    // widget with a focus proxy is skipped because focus would go to the proxy.
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isVisible() && widget.isEnabled()
        && widget.window() == &window && !widget.focusProxy();
}

// 0 for the toolbar, 2 for the status bar at the foot, 1 for everything between.
int band(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* up = &widget; up && up != &window; up = up->parentWidget()) {
        if (qobject_cast<const QToolBar*>(up))
            return 0;
        if (up->objectName() == QLatin1StringView("statusBar") || qobject_cast<const QStatusBar*>(up))
            return 2;
    }
    return 1;
}

} // namespace

QWidget* WindowTabOrder::next(QWidget& window, QWidget* from, bool forward)
{
    QList<QWidget*> stops;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (stopsTab(*widget, window) && !qobject_cast<QMenuBar*>(widget))
            stops.append(widget);
    }
    if (stops.isEmpty())
        return nullptr;
    const auto place = [&window](const QWidget* widget) {
        const QPoint centre = widget->mapTo(&window, widget->rect().center());
        // Centres at heights 20 and 30 both give row 1 and then sort by x, while 34 gives row 2.
        const int part = band(*widget, window);
        // The toolbar and the status bar are single rows; the content reads in rows.
        return std::tuple(part, part == 1 ? centre.y() / rowHeight : 0, centre.x());
    };
    std::stable_sort(stops.begin(), stops.end(),
                     [&place](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    const qsizetype at = stops.indexOf(from);
    if (at < 0)
        return forward ? stops.constFirst() : stops.constLast();
    const qsizetype count = stops.size();
    // Adding count keeps the remainder from going negative: with 3 stops, going back from 0 gives
    // (-1 + 3) % 3 = 2.
    return stops.at(((forward ? at + 1 : at - 1) + count) % count);
}

// The walk ends at the first widget outside the group, so a control that sits later in the chain
// is not collected.
QList<QWidget*> WindowTabOrder::controlsOf(QWidget& group)
{
    QList<QWidget*> controls;
    for (QWidget* next = group.nextInFocusChain(); next != &group && group.isAncestorOf(next);
         next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus)
            controls.append(next);
    return controls;
}

void WindowTabOrder::placeAbove(QWidget& below, const QList<QWidget*>& controls,
                                const std::function<bool(QWidget*)>& passedOver)
{
    QWidget* previous = below.previousInFocusChain();
    while (previous && previous != &below && (passedOver(previous) || !(previous->focusPolicy() & Qt::TabFocus)))
        previous = previous->previousInFocusChain();
    if (!previous || previous == &below)
        return;
    // Each control becomes the anchor for the next, so A followed by the list B, C gives A, B, C.
    for (QWidget* control : controls) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}
