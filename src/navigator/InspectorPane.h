#pragma once

// The pane a script window's side panel shows; a window without a chosen pane shows no panel.
enum class InspectorPane { analysis, listen };
