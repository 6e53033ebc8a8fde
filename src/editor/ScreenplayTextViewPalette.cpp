// The element palette of the text view: opened under the caret by Return in an empty paragraph (above it
// when the screen ends first).
#include "editor/NativeElementPalette.h"
#include "editor/ScreenplayTextView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

void ScreenplayTextView::showElementPalette()
{
    // A second call while the palette is shown closes it and changes nothing else.
    if (m_elementPalettePopover && m_elementPalettePopover->isVisible()) {
        m_elementPalettePopover->close();
        m_elementPalettePopover->deleteLater();
        m_elementPalettePopover = nullptr;
        return;
    }

    const QPointer<ScreenplayTextView> view(this);
    auto popover = std::make_shared<QPointer<QWidget>>();
    auto onSelect = [view, popover](ElementType type) {
        if (view)
            view->setCurrentElementType(type);
        if (*popover) {
            (*popover)->close();
            (*popover)->deleteLater();
        }
        if (view) {
            view->m_elementPalettePopover = nullptr;
            if (view->window() != view) {
                view->activateWindow();
                view->setFocus(Qt::PopupFocusReason);
            }
        }
    };
    // A popup: it closes when the writer clicks anywhere else, and goes with the view.
    auto* palette = new NativeElementPalette(currentElementType(), std::move(onSelect), this);
    // A letter typed while it is open closes it and goes into the script, where the writer is typing.
    palette->setOnTyped([view, popover](const QKeyEvent& key) {
        if (*popover) {
            (*popover)->close();
            (*popover)->deleteLater();
        }
        if (!view)
            return;
        view->m_elementPalettePopover = nullptr;
        if (view->window() != view)
            view->activateWindow();
        view->setFocus(Qt::PopupFocusReason);
        QKeyEvent typed(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
        QCoreApplication::sendEvent(view, &typed);
    });
    palette->setWindowFlags(Qt::Popup);
    *popover = palette;

    if (m_elementPalettePopover && m_elementPalettePopover != palette)
        m_elementPalettePopover->deleteLater();
    m_elementPalettePopover = palette;
    placeElementPalette();
    palette->show();
}

void ScreenplayTextView::placeElementPalette()
{
    if (!m_elementPalettePopover)
        return;
    const QRectF caret = NativeElementPalette::anchorRect(selectedRangeRect());
    const QPointF origin = mapToGlobal(QPointF(caret.left() * m_scale, caret.top() * m_scale));
    const QRectF anchor(origin, caret.size() * m_scale);
    const QScreen* shownOn = QGuiApplication::screenAt(anchor.center().toPoint());
    if (!shownOn)
        shownOn = screen();
    // Placed by its own rectangle, not by a frame's corner: a frame the window system may add stays out of it.
    const QPoint opening = NativeElementPalette::openingPosition(anchor, shownOn->availableGeometry());
    m_elementPalettePopover->setGeometry(QRect(opening, m_elementPalettePopover->size()));
}
