#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Lays its items out in rows from the left, each at its ideal size, wrapping to a new row when the next
// item would pass the right edge; rows stand `spacing` apart and are as tall as their tallest item. An
// item wider than the width is put alone at the start of its row, at its full width.
class NativeChipFlow final : public QLayout {
public:
    explicit NativeChipFlow(int spacing, QWidget* parent = nullptr);
    ~NativeChipFlow() override;

    // The size the items need: the proposed width (or the widest row without one) and the rows' height.
    static QSize measure(const QList<QSize>& ideal, std::optional<int> width, int spacing);
    // Where each item's top-left corner goes in the granted rectangle.
    static QList<QPoint> place(const QList<QSize>& ideal, const QRect& rect, int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> ideals() const;

    int m_spacing;
    QList<QLayoutItem*> m_items;
};
