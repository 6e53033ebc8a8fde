#include "library/LibraryRowList.h"

#include "library/LibraryDoubleClickGuard.h"
#include "library/LibraryRowDelegate.h"
#include "library/LibraryRowModel.h"

#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A list whose rows are measured again when their content changes: a row that begins to open, or whose
// captions change, may need another height than it had.
class RowListView final : public QListView {
public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override
    {
        QListView::dataChanged(topLeft, bottomRight, roles);
        scheduleDelayedItemsLayout();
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
    list->setItemDelegate(new LibraryRowDelegate(*list, std::move(notEncryptedYet)));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches the list, the arrow keys move along it and Return opens the row, as a click does.
    list->setFocusPolicy(Qt::TabFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    insetLayout->addWidget(list);
    content.addWidget(inset);
    return list;
}

void LibraryRowList::wire(QListView& list, QWidget& pane, std::function<void(int row)> open,
                          std::function<QMenu*(int row, QWidget* parent)> menu)
{
    // The rest of a double click on a row must not reach the window the row opens.
    auto* clicks = new LibraryDoubleClickGuard(*list.viewport());
    QListView* rows = &list;
    QObject::connect(rows, &QAbstractItemView::clicked, &pane, [clicks, open](const QModelIndex& index) {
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
