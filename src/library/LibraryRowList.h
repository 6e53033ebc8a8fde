#pragma once

#include <functional>

class LibraryRowModel;
class QListView;
class QMenu;
class QStackedWidget;
class QString;
class QWidget;

// A library pane's list of scripts, the same in every pane: a view of the pane's LibraryRowModel drawn by a
// LibraryRowDelegate, inset from the pane's edges, reached by Tab, moved along by the arrow keys; a click or
// Return opens a row (the rest of a double click is kept from the window it opens), a right click shows the
// row's menu; a row's Restore button is worked by a click on it, and by Return, Enter or Space on the current
// row. Rows whose content changes are laid out again, so a row that grows or shrinks keeps its room.
namespace LibraryRowList {

// Makes the list of `rows`, named `accessibleName`, on an inset page added to `content`; `notEncryptedYet`
// makes the mark of a cloud script not yet encrypted (none draws no mark).
QListView* make(QStackedWidget& content, const QString& accessibleName, LibraryRowModel& rows,
                std::function<QWidget*(QWidget*)> notEncryptedYet = {});

// Opens rows with `open`; `menu` makes a row's menu with its parent, or none; `restore` answers a row's
// Restore button.
void wire(QListView& list, QWidget& pane, std::function<void(int row)> open,
          std::function<QMenu*(int row, QWidget* parent)> menu, std::function<void(int row)> restore = {});

} // namespace LibraryRowList
