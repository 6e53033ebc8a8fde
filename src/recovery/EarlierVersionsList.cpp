/*
 * A flat list model that mixes day headings with the versions under them. setRows() passes the
 * current and the new rows to changeRowsTo(), data() serves a row's texts by role, and flags()
 * keeps headings from being selected.
 */
#include "recovery/EarlierVersionsList.h"

void EarlierVersionsList::setRows(QList<Row> rows)
{
    changeRowsTo(m_rows, rows, rowSteps());
}

// Headings are skipped, so the result is always a version's row; -1 means that no version has the
// id.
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
    // Must come before the row lookup: it turns away indexes that are invalid, out of range or
    // from another model.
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
        // All four texts go in with one arg() call, so a "%2" inside a row's text is not taken for
        // a placeholder.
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
