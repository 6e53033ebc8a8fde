#pragma once

class QAbstractButton;
class QWidget;

// What screen readers hear a widget as where its class says something else. A row of buttons that picks
// the pane shown is a list of tabs, each button a tab that is selected while it is checked (not a row of
// check boxes); a window made of a plain widget is a window, not a filler. Each mark is made before
// anything asks for the widget's accessible interface (in its maker), as Qt keeps the first one made.
namespace AccessibleRoles {
void markTabList(QWidget& strip);
void markTab(QAbstractButton& tab);
void markWindow(QWidget& window);
// The strip along a window's foot that says where the writer is and how the script stands, which a
// screen reader's "read the status bar" looks for.
void markStatusBar(QWidget& bar);
} // namespace AccessibleRoles
