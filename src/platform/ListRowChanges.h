#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <functional>

// How an item model tells its view that its rows became `next`: the rows between the unchanged head and tail
// are the ones that moved; those both lists have change their values, one `changed(first, last)` for each
// run of rows that differ, and the rest is inserted or removed at the end of that stretch, between
// `beginInsert(first, last)` and `endInsert()` (or `beginRemove` and `endRemove`). Rows are counted within
// the list; the model adds its own offset. Comparing rows is cheap where they share their data, as rows
// made once and kept do. Answers whether any row differed.
struct ListRowSteps {
    std::function<void(qsizetype first, qsizetype last)> changed;
    std::function<void(qsizetype first, qsizetype last)> beginInsert;
    std::function<void()> endInsert;
    std::function<void(qsizetype first, qsizetype last)> beginRemove;
    std::function<void()> endRemove;
};

template<typename Row> bool changeRowsTo(QList<Row>& rows, const QList<Row>& next, const ListRowSteps& steps)
{
    const qsizetype oldCount = rows.size();
    const qsizetype newCount = next.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && rows[head] == next[head])
        ++head;
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head && rows[oldCount - 1 - tail] == next[newCount - 1 - tail])
        ++tail;
    const qsizetype oldMiddle = oldCount - head - tail;
    const qsizetype newMiddle = newCount - head - tail;
    const qsizetype common = std::min(oldMiddle, newMiddle);
    for (qsizetype row = head; row < head + common;) {
        if (rows[row] == next[row]) {
            ++row;
            continue;
        }
        qsizetype end = row + 1;
        while (end < head + common && !(rows[end] == next[end]))
            ++end;
        std::copy(next.cbegin() + row, next.cbegin() + end, rows.begin() + row);
        steps.changed(row, end - 1);
        row = end;
    }
    if (newMiddle > common) {
        steps.beginInsert(head + common, head + newMiddle - 1);
        rows.insert(head + common, newMiddle - common, Row{});
        std::copy(next.cbegin() + head + common, next.cbegin() + head + newMiddle, rows.begin() + head + common);
        steps.endInsert();
    } else if (oldMiddle > common) {
        steps.beginRemove(head + common, head + oldMiddle - 1);
        rows.remove(head + common, oldMiddle - common);
        steps.endRemove();
    }
    return oldMiddle > 0 || newMiddle > 0;
}

// A list model whose rows are those of one list, counted from its first row: rowSteps() tells its views of
// what changeRowsTo changed through the model's own signals.
class ListRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    ListRowSteps rowSteps()
    {
        return {[this](qsizetype first, qsizetype last) { Q_EMIT dataChanged(index(int(first)), index(int(last))); },
                [this](qsizetype first, qsizetype last) { beginInsertRows({}, int(first), int(last)); },
                [this] { endInsertRows(); },
                [this](qsizetype first, qsizetype last) { beginRemoveRows({}, int(first), int(last)); },
                [this] { endRemoveRows(); }};
    }
};
