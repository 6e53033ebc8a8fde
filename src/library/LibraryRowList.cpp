#include "library/LibraryRowList.h"

#include "library/LibraryDoubleClickGuard.h"
#include "library/LibraryRowDelegate.h"
#include "library/LibraryRowModel.h"

#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A list whose rows are measured again when their content changes (a row that begins to open, or whose
// captions change, may need another height than it had), whose times move on only while it is on screen,
// whose current row's menu opens from the keyboard (the Menu key, Shift+F10) as a right click opens it, and
// whose current row's Restore button, if it has one, is pressed by Return, Enter or Space.
class RowListView final : public QListView {
public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override
    {
        QListView::dataChanged(topLeft, bottomRight, roles);
        scheduleDelayedItemsLayout();
    }

    void showEvent(QShowEvent* event) override
    {
        QListView::showEvent(event);
        setRowsShowing(true);
    }

    void hideEvent(QHideEvent* event) override
    {
        QListView::hideEvent(event);
        setRowsShowing(false);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
        const bool presses =
            plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
        if (const QModelIndex current = currentIndex();
            presses && current.data(LibraryRowModel::RestoreRole).toBool()) {
            if (auto* rows = qobject_cast<LibraryRowDelegate*>(itemDelegate()))
                rows->restore(current);
            event->accept();
            return;
        }
        const bool menuKey = event->key() == Qt::Key_Menu && plain;
        const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
        if (!menuKey && !shiftF10) {
            QListView::keyPressEvent(event);
            return;
        }
        // The menu opens at the middle of the current row, where the list's own handler looks for the row.
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            scrollTo(current);
            Q_EMIT customContextMenuRequested(visualRect(current).center());
        }
        event->accept();
    }

private:
    // The rows the list shows now (none once their model is gone).
    void setRowsShowing(bool showing)
    {
        if (auto* rows = qobject_cast<LibraryRowModel*>(model()))
            rows->setShowing(showing);
    }
};

} // namespace

QListView* LibraryRowList::make(QStackedWidget& content, const QString& accessibleName, LibraryRowModel& rows,
                                std::function<QWidget*(QWidget*)> notEncryptedYet)
{
    auto* inset = new QWidget(&content);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(16, 10, 16, 10);
    auto* list = new RowListView(inset);
    list->setAccessibleName(accessibleName);
    list->setModel(&rows);
    // The times wait on the clock only once the list is on screen.
    rows.setShowing(false);
    list->setItemDelegate(new LibraryRowDelegate(*list, std::move(notEncryptedYet)));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches the list, the arrow keys move along it and Return opens the row, as a click does.
    list->setFocusPolicy(Qt::TabFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows take the list's width, their texts cut to it: the times never scroll out of sight.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    insetLayout->addWidget(list);
    content.addWidget(inset);
    return list;
}

void LibraryRowList::wire(QListView& list, QWidget& pane, std::function<void(int row)> open,
                          std::function<QMenu*(int row, QWidget* parent)> menu, std::function<void(int row)> restore)
{
    if (auto* delegate = qobject_cast<LibraryRowDelegate*>(list.itemDelegate()); delegate && restore)
        QObject::connect(delegate, &LibraryRowDelegate::restoreRequested, &pane, restore);
    // The rest of a double click on a row must not reach the window the row opens.
    auto* clicks = new LibraryDoubleClickGuard(*list.viewport());
    QListView* rows = &list;
    QObject::connect(rows, &QAbstractItemView::clicked, &pane, [clicks, open](const QModelIndex& index) {
        // A row that offers Restore does not open: a click on it is one on its button or nothing.
        if (index.data(LibraryRowModel::RestoreRole).toBool())
            return;
        clicks->rowOpened();
        open(index.row());
    });
    QObject::connect(rows, &QAbstractItemView::activated, &pane, [open](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsEnabled)
            open(index.row());
    });
    QObject::connect(rows, &QWidget::customContextMenuRequested, &pane,
                     [rows, paneWidget = &pane, menu](const QPoint& position) {
                         const QModelIndex index = rows->indexAt(position);
                         QMenu* shown = index.isValid() ? menu(index.row(), paneWidget) : nullptr;
                         if (!shown)
                             return;
                         shown->setAttribute(Qt::WA_DeleteOnClose);
                         shown->popup(rows->viewport()->mapToGlobal(position));
                     });
}
