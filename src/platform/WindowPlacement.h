#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <optional>

class QScreen;

// Where new top-level windows open: within the screen they open on.
namespace WindowPlacement {

// The screen a new window opens on: the screen of the window the writer is working in, else the
// primary screen.
QScreen* openingScreen();

// `wanted` as a window's content size, made smaller where the available geometry of the screen it opens
// on has no room for it and the window system's frame around it. Never below 1 × 1.
QSize withinScreen(QSize wanted);
QSize withinScreen(QSize wanted, const QScreen* screen);

// Where a window of content size `size` opens on `screen`, as the top-left of its frame: at `placed`
// where the window already stands there (it was open before, or was put there), else a little below and
// right of `from` (the frame of the window it opens from), else centred; in each case moved so that the
// whole frame lies inside the screen's available geometry. A window left to the window manager was put
// where only part of it showed, so every window says where it opens.
QPoint openingPosition(QSize size, std::optional<QPoint> placed, std::optional<QRect> from, const QScreen* screen);

// Where a sheet of content size `size` opens over the frame `over` of the window it belongs to, as the
// top-left of its frame: centred on that window, moved so that the whole frame lies inside the screen.
QPoint centredOver(QSize size, QRect over, const QScreen* screen);

// Where a window's content stands inside the frame the window system puts around it on `screen`.
QPoint contentOffset(const QScreen* screen);

// Brings a top-level window forward and gives it the keyboard: shown if it is hidden, restored if it is
// minimized (to what it was before: a maximized or full-screen window comes back so), raised over the
// others and activated. Showing, raising and activating alone leave a minimized window where it is, an
// icon, and the writer who asked for it an empty screen. Every command that brings a window forward does
// it through this. `Window` is a QWidget (a template, so that this floor needs no widgets of its own).
template<typename Window> void bringForward(Window& window)
{
    window.show();
    if (const Qt::WindowStates states = window.windowState(); states.testFlag(Qt::WindowMinimized))
        window.setWindowState(states & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}

} // namespace WindowPlacement
