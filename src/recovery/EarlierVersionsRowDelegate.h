#pragma once

#include <QStyledItemDelegate>

// Draws the rows of the Earlier Versions list: a day's heading as a quiet caption on the row's bottom
// edge, a version as three lines (the time, the kind, and the pages beside the words) in the list's text
// colour, over the list's own row background and selection, laid out as the labels of a row widget were.
class EarlierVersionsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
