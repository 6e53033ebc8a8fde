#include "library/LibraryRowList.h"

#include "library/LibraryDoubleClickGuard.h"

#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

QListWidget* LibraryRowList::make(QStackedWidget& content, const QString& accessibleName)
{
    auto* inset = new QWidget(&content);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(16, 10, 16, 10);
    auto* list = new QListWidget(inset);
    list->setAccessibleName(accessibleName);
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

void LibraryRowList::wire(QListWidget& list, QWidget& pane, std::function<void(int row)> open,
                          std::function<QMenu*(int row, QWidget* parent)> menu)
{
    // The rest of a double click on a row must not reach the window the row opens.
    auto* clicks = new LibraryDoubleClickGuard(*list.viewport());
    QListWidget* rows = &list;
    QObject::connect(rows, &QListWidget::itemClicked, &pane, [rows, clicks, open](QListWidgetItem* item) {
        clicks->rowOpened();
        open(rows->row(item));
    });
    QObject::connect(rows, &QListWidget::activated, &pane, [open](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsEnabled)
            open(index.row());
    });
    QObject::connect(rows, &QWidget::customContextMenuRequested, &pane, [rows, paneWidget = &pane, menu](const QPoint& position) {
        const QListWidgetItem* item = rows->itemAt(position);
        QMenu* shown = item ? menu(rows->row(item), paneWidget) : nullptr;
        if (!shown)
            return;
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(rows->viewport()->mapToGlobal(position));
    });
}
