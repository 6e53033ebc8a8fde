#pragma once

class QWidget;
class ScreenplayDocumentView;

namespace WritingSprintWindowHook {

// The status-bar control of a script window with the window's sprint session: fed every new count of the
// window's measurements with the time of the change it measured, and driving the editor's forward-only
// switch while Vomit Mode is active. The session lives as long as the control.
QWidget* make(ScreenplayDocumentView& view, QWidget* parent);

} // namespace WritingSprintWindowHook
