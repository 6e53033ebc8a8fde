// The element palette of the text view: opened under the caret by Return in an empty paragraph.
#include "editor/NativeElementPalette.h"
#include "editor/ScreenplayTextView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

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
    auto onSelect = [view, popover](const QString& type) {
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

    const QRectF caret = NativeElementPalette::anchorRect(selectedRangeRect());
    const QPointF below(caret.left() * m_scale, caret.bottom() * m_scale);
    if (m_elementPalettePopover && m_elementPalettePopover != palette)
        m_elementPalettePopover->deleteLater();
    m_elementPalettePopover = palette;
    palette->move(mapToGlobal(below.toPoint()));
    palette->show();
}
