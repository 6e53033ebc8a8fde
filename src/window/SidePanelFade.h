#pragma once

class QAbstractAnimation;
class QWidget;

// A side panel's new content eases in from transparent as the panel moves to another phase (the Analysis
// and Listen panels), and is drawn as it was once the motion ends.
namespace SidePanelFade {

constexpr int milliseconds = 200;

// Starts the motion `elapsed` milliseconds in; it belongs to `content` and goes with it.
QAbstractAnimation* fadeIn(QWidget* content, int elapsed = 0);

} // namespace SidePanelFade
