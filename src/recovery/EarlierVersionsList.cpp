#include "recovery/EarlierVersionsList.h"

#include <algorithm>

void EarlierVersionsList::setRows(QList<Row> rows)
{
    // The rows between the unchanged head and tail are the ones that moved: those both lists have change
    // their values, and the rest is added or taken at the end of that stretch. Comparing rows is cheap
    // where they share their data, as rows made once and kept do.
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_rows[head] == rows[head])
        ++head;
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head && m_rows[oldCount - 1 - tail] == rows[newCount - 1 - tail])
        ++tail;
    const qsizetype oldMiddle = oldCount - head - tail;
    const qsizetype newMiddle = newCount - head - tail;
    const qsizetype common = std::min(oldMiddle, newMiddle);
    // Each run of rows that differ is one change.
    for (qsizetype row = head; row < head + common;) {
        if (m_rows[row] == rows[row]) {
            ++row;
            continue;
        }
        qsizetype end = row + 1;
        while (end < head + common && !(m_rows[end] == rows[end]))
            ++end;
        std::copy(rows.cbegin() + row, rows.cbegin() + end, m_rows.begin() + row);
        Q_EMIT dataChanged(index(int(row)), index(int(end - 1)));
        row = end;
    }
    if (newMiddle > common) {
        beginInsertRows({}, int(head + common), int(head + newMiddle - 1));
        m_rows.insert(head + common, newMiddle - common, Row{});
        std::copy(rows.cbegin() + head + common, rows.cbegin() + head + newMiddle, m_rows.begin() + head + common);
        endInsertRows();
    } else if (oldMiddle > common) {
        beginRemoveRows({}, int(head + common), int(head + oldMiddle - 1));
        m_rows.remove(head + common, oldMiddle - common);
        endRemoveRows();
    }
}

int EarlierVersionsList::rowOf(const QString& id) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row].heading && m_rows[row].versionId == id)
            return int(row);
    }
    return -1;
}

int EarlierVersionsList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EarlierVersionsList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::AccessibleTextRole:
        // Screen readers hear a version's row as what it shows.
        if (row.heading)
            return {};
        return QStringLiteral("%1, %2, %3, %4").arg(row.text, row.kind, row.pages, row.words);
    case HeadingRole:
        return row.heading;
    case VersionIdRole:
        return row.versionId;
    case KindTextRole:
        return row.kind;
    case PagesTextRole:
        return row.pages;
    case WordsTextRole:
        return row.words;
    default:
        return {};
    }
}

Qt::ItemFlags EarlierVersionsList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A day's heading: never chosen, skipped by the arrow keys.
    if (m_rows[index.row()].heading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
