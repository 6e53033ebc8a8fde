#pragma once

// What a screen reader hears of the script window's controls that draw themselves: the ruler is a slider
// (its handles move with the arrow keys), the scene timeline's scroller a scroll bar, rather than
// unnamed fillers.
namespace WindowControlsAccessibility {
// Installs it, once per process.
void install();
} // namespace WindowControlsAccessibility
