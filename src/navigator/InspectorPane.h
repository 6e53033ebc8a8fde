#pragma once

// The panes of a script window's side panel, in tab order. No pane means the panel is closed.
enum class InspectorPane {
    Analysis,
    Listen,
};
