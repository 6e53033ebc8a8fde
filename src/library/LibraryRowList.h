#pragma once

#include <functional>

class QListWidget;
class QMenu;
class QStackedWidget;
class QString;
class QWidget;

// A library pane's list of scripts, the same in every pane: inset from the pane's edges, reached by Tab,
// moved along by the arrow keys; a click or Return opens a row (the rest of a double click is kept from the
// window it opens), a right click shows the row's menu.
namespace LibraryRowList {

// Makes the list, named `accessibleName`, on an inset page added to `content`.
QListWidget* make(QStackedWidget& content, const QString& accessibleName);

// Opens rows with `open`; `menu` makes a row's menu with its parent, or none.
void wire(QListWidget& list, QWidget& pane, std::function<void(int row)> open,
          std::function<QMenu*(int row, QWidget* parent)> menu);

} // namespace LibraryRowList
