#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The frame the window system puts around a window: read from a window already shown on the screen,
// or, before any is, a common title bar and borders, the bottom one wider than most, so that a first window
// as tall as the screen keeps its lower edge on it.
QMargins frameMargins(const QScreen* screen)
{
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->screen() != screen || window->flags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins frame = window->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    return {4, 36, 4, 8};
}

QSize frameAround(const QScreen* screen)
{
    const QMargins frame = frameMargins(screen);
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// The step from the window a new one opens from: enough to show the older window's title bar.
constexpr int cascade = 28;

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

QPoint openingPosition(QSize size, std::optional<QPoint> placed, std::optional<QRect> from, const QScreen* screen)
{
    if (!screen)
        return placed.value_or(QPoint(0, 0));
    const QRect room = screen->availableGeometry();
    const QSize frame = size + frameAround(screen);
    QPoint at;
    if (placed)
        at = *placed;
    else if (from && room.intersects(*from))
        at = from->topLeft() + QPoint(cascade, cascade);
    else
        at = room.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // Right and bottom first, so that a frame larger than the room keeps its title bar on screen.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
    return at;
}

QPoint centredOver(QSize size, QRect over, const QScreen* screen)
{
    const QSize frame = size + (screen ? frameAround(screen) : QSize());
    const QPoint centred(over.x() + (over.width() - frame.width()) / 2,
                         over.y() + (over.height() - frame.height()) / 2);
    return openingPosition(size, centred, std::nullopt, screen);
}

QPoint contentOffset(const QScreen* screen)
{
    const QMargins frame = frameMargins(screen);
    return {frame.left(), frame.top()};
}

} // namespace WindowPlacement
