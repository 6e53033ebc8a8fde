#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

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

} // namespace WindowPlacement
