#pragma once

// What a screen reader hears of a script window's toolbar button: a toggle button (a button that is
// pressed while its pane or window is active), by its title; the desktop's own reading of a checkable
// tool button would be a check box.
namespace NativeToolbarActionLabelAccessibility {
// Installs it, once per process.
void install();
} // namespace NativeToolbarActionLabelAccessibility
