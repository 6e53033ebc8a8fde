#pragma once

#include <QSize>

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

} // namespace WindowPlacement
