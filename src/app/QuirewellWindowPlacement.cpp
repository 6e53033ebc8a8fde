#include "app/QuirewellWindowPlacement.h"

#include "platform/WindowPlacement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool placesItself(const QWidget& window)
{
    switch (window.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer: // a dialog given the sheet flag: the two flags together
        return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    default:
        return true;
    }
}

// The window a sheet belongs to: a window-modal dialog, or one made a sheet, over a window on screen.
const QWidget* sheetOwner(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Sheet && type != Qt::Drawer && window.windowModality() != Qt::WindowModal)
        return nullptr;
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    return owner && owner->isVisible() ? owner : nullptr;
}

// Puts the frame of `window` at `at` on `screen`. By its show event the window has its native window, and
// until the window manager frames it a move places its content there, the frame's title bar above: so
// the content goes where the frame puts it.
void moveFrame(QWidget& window, QPoint at, const QScreen* screen)
{
    const QWindow* handle = window.windowHandle();
    window.move(handle && handle->frameMargins().isNull() ? at + WindowPlacement::contentOffset(screen) : at);
}

// A sheet opens over its window, centred on it.
void placeSheet(QWidget& sheet, const QWidget& owner)
{
    const QScreen* screen = owner.screen();
    moveFrame(sheet, WindowPlacement::centredOver(sheet.size(), owner.frameGeometry(), screen), screen);
}

} // namespace

QuirewellWindowPlacement::QuirewellWindowPlacement(QObject* parent)
    : QObject(parent)
{}

void QuirewellWindowPlacement::install()
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool QuirewellWindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped, so the window system gets the position with it.
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || placesItself(*window))
        return QObject::eventFilter(watched, event);
    if (const QWidget* owner = sheetOwner(*window)) {
        placeSheet(*window, *owner);
        return QObject::eventFilter(watched, event);
    }
    std::optional<QPoint> placed;
    std::optional<QRect> from;
    const QScreen* screen = nullptr;
    if (window->testAttribute(Qt::WA_Moved)) {
        placed = window->pos();
        screen = QGuiApplication::screenAt(window->geometry().center());
    }
    if (const QWindow* focus = QGuiApplication::focusWindow();
        focus && focus != window->windowHandle() && focus->type() != Qt::Popup) {
        from = focus->frameGeometry();
        if (!screen)
            screen = focus->screen();
    }
    if (!screen)
        screen = WindowPlacement::openingScreen();
    const QPoint at = WindowPlacement::openingPosition(window->size(), placed, from, screen);
    if (!placed || at != *placed)
        moveFrame(*window, at, screen);
    // A window's content shows before the window itself: a sheet it opened then comes along to where the
    // window now stands.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && sheetOwner(*child) == window)
            placeSheet(*child, *window);
    return QObject::eventFilter(watched, event);
}
