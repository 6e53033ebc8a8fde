#pragma once

// What a screen reader hears of the script window's controls that draw themselves: the ruler is a slider
// (its handles move with the arrow keys), the scene timeline's scroller a scroll bar, rather than
// unnamed fillers; a splitter's handle (the library's column edge) is a separator, not "unknown".
namespace WindowControlsAccessibility {
// Installs it, once per process.
void install();
} // namespace WindowControlsAccessibility
