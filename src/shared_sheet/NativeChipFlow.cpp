/*
 * Arranges layout items in wrapping rows. The size queries go through measure() and the real
 * positions through place(), both fed by ideals(). The two walk the items with the same wrap rule
 * and must change together, or the height promised for a width would not match the rows drawn in
 * it.
 */
#include "shared_sheet/NativeChipFlow.h"

#include <QWidget>

#include <algorithm>
#include <limits>

NativeChipFlow::NativeChipFlow(int spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

NativeChipFlow::~NativeChipFlow()
{
    // The layout owns its items, and takeAt(0) gives null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QSize NativeChipFlow::measure(const QList<QSize>& ideal, std::optional<int> width, int spacing)
{
    // Without a width nothing reaches the limit, so all items share one row. The 64-bit sum keeps
    // x plus an item's width from overflowing.
    const qint64 available = width ? qint64(*width) : std::numeric_limits<qint64>::max();
    qint64 x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (const QSize& size : ideal) {
        // With spacing 10 and width 100, items 40, 50 and 30 wide wrap before the third: 50 + 50
        // just fits, 110 + 30 does not. At x = 0 nothing wraps, so a too wide item cannot leave an
        // empty row above it.
        if (x > 0 && x + size.width() > available) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
        // x already includes the gap after the item, which is no part of the row's width.
        widest = std::max(widest, int(x - spacing));
    }
    return QSize(width ? *width : widest, y + rowHeight);
}

QList<QPoint> NativeChipFlow::place(const QList<QSize>& ideal, const QRect& rect, int spacing)
{
    QList<QPoint> points;
    int pen = rect.left();
    int top = rect.top();
    int rowHeight = 0;
    // QRect::right() is one less than left plus width, so the edge is computed here.
    const int right = rect.left() + rect.width();
    for (const QSize& size : ideal) {
        if (pen > rect.left() && pen + size.width() > right) {
            top += rowHeight + spacing;
            pen = rect.left();
            rowHeight = 0;
        }
        points.append(QPoint(pen, top));
        pen += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return points;
}

void NativeChipFlow::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* NativeChipFlow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The caller owns the item from here on.
    return m_items.takeAt(index);
}

QList<QSize> NativeChipFlow::ideals() const
{
    QList<QSize> sizes;
    // An empty item still gets an entry, as setGeometry() pairs sizes, points and items by index.
    for (QLayoutItem* item : m_items)
        sizes.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return sizes;
}

int NativeChipFlow::heightForWidth(int width) const
{
    return measure(ideals(), width, m_spacing).height();
}

QSize NativeChipFlow::sizeHint() const
{
    return measure(ideals(), std::nullopt, m_spacing);
}

QSize NativeChipFlow::minimumSize() const
{
    int widest = 0;
    for (const QSize& size : ideals())
        widest = std::max(widest, size.width());
    // The cap lets the layout shrink below a very wide item. The height is left at 0 because it
    // depends on the width, which heightForWidth() answers.
    return QSize(std::min(widest, 150), 0);
}

void NativeChipFlow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QSize> sizes = ideals();
    const QList<QPoint> points = place(sizes, rect, m_spacing);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(points[i], sizes[i]));
}
