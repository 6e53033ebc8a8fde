#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The frame the window system puts around a window: read from a window already shown on the screen,
// or, before any is, a common title bar and borders.
QSize frameAround(const QScreen* screen)
{
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->screen() != screen || window->flags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins frame = window->frameMargins();
        if (!frame.isNull())
            return {frame.left() + frame.right(), frame.top() + frame.bottom()};
    }
    return {8, 40};
}

} // namespace

namespace WindowPlacement {

QScreen* openingScreen()
{
    if (const QWindow* focus = QGuiApplication::focusWindow(); focus && focus->screen())
        return focus->screen();
    return QGuiApplication::primaryScreen();
}

QSize withinScreen(QSize wanted)
{
    return withinScreen(wanted, openingScreen());
}

QSize withinScreen(QSize wanted, const QScreen* screen)
{
    if (!screen)
        return wanted;
    const QSize room = screen->availableGeometry().size() - frameAround(screen);
    return {std::clamp(wanted.width(), 1, std::max(1, room.width())),
            std::clamp(wanted.height(), 1, std::max(1, room.height()))};
}

} // namespace WindowPlacement
