/*
 * Keeps the content of one table and answers the view's questions about it from members that only
 * setContent() changes. Each call there compares the new content with the kept one and either
 * resets the model or reports the header look, the message and the body rows on their own. Table
 * row 0 is made from the column definitions and body row n is table row n + 1, so signals add one
 * and lookups take one off. The dots of script notes are kept apart, by colour, and outlive the
 * content.
 */
#include "navigator/NavigatorTableModel.h"

#include "platform/ListRowChanges.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

bool NavigatorTableModel::setContent(NavigatorTab tab, const QList<NavigatorColumnDefinition>& columns, QList<Row> rows,
                                     std::optional<QString> message, const HeaderLook& header)
{
    // A message stands in for the rows, so m_rows is empty whenever m_message is set.
    if (message)
        rows.clear();
    // Another table: nothing of the rows shown carries over.
    if (!m_hasContent || tab != m_tab || columns != m_columns || message.has_value() != m_message.has_value()) {
        beginResetModel();
        m_hasContent = true;
        m_tab = tab;
        m_columns = columns;
        m_rows = std::move(rows);
        m_message = std::move(message);
        m_header = header;
        endResetModel();
        return true;
    }
    // From here on the tab, the columns and the presence of a message are the same as before, so
    // row 0 and the column count stay put.
    const int lastColumn = int(m_columns.size()) - 1;
    bool changed = false;
    if (header != m_header) {
        m_header = header;
        Q_EMIT dataChanged(index(0, 0), index(0, lastColumn));
        changed = true;
    }
    if (message) {
        // Both sides hold a text here: a message on one side only has already led to the reset.
        if (*message != *m_message) {
            m_message = std::move(message);
            Q_EMIT dataChanged(index(1, 0), index(1, lastColumn));
            changed = true;
        }
        return changed;
    }

    // Table rows are one below their body row: the first row names the columns.
    const bool moved =
        changeRowsTo(m_rows, rows,
                     {[this, lastColumn](qsizetype first, qsizetype last) {
                          // Both ends are inclusive: body rows 2 to 4 are reported as table rows 3
                          // to 5.
                          Q_EMIT dataChanged(index(int(first) + 1, 0), index(int(last) + 1, lastColumn));
                      },
                      [this](qsizetype first, qsizetype last) { beginInsertRows({}, int(first) + 1, int(last) + 1); },
                      [this] { endInsertRows(); },
                      [this](qsizetype first, qsizetype last) { beginRemoveRows({}, int(first) + 1, int(last) + 1); },
                      [this] { endRemoveRows(); }});
    // The same values; kept as the caller's list, whose unchanged rows the next content shares.
    m_rows = std::move(rows);
    return changed || moved;
}

int NavigatorTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_hasContent)
        return 0;
    // Three body rows give 4, a message gives 2, and an empty list without a message leaves only
    // the naming row, 1.
    return 1 + int(m_message ? 1 : m_rows.size());
}

int NavigatorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant NavigatorTableModel::data(const QModelIndex& index, int role) const
{
    // Past this check the index belongs to this model and lies within its rows and columns, which
    // the lookups by column and by row - 1 rely on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    const NavigatorColumnDefinition& definition = m_columns[column];
    if (index.row() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return definition.label;
        case Qt::FontRole:
            return m_header.font;
        case Qt::ForegroundRole:
            return m_header.foreground;
        case Qt::BackgroundRole:
            return m_header.background ? QVariant(*m_header.background) : QVariant();
        case Qt::TextAlignmentRole:
            return int(definition.alignment | Qt::AlignVCenter);
        case HeaderRowRole:
            return true;
        default:
            return {};
        }
    }
    if (m_message) {
        switch (role) {
        case Qt::DisplayRole:
            // The text sits in the first column only; the other cells stay empty.
            return column == 0 ? *m_message : QString();
        case Qt::ForegroundRole:
            return m_header.foreground;
        case HeaderRowRole:
            return false;
        default:
            return {};
        }
    }
    const Row& row = m_rows[index.row() - 1];
    switch (role) {
    case Qt::DisplayRole:
        // A row with fewer cells than the table has columns gives empty text for the rest.
        return row.cells.value(column);
    case Qt::TextAlignmentRole:
        return int(definition.alignment | Qt::AlignVCenter);
    case Qt::DecorationRole:
        // The icon belongs to the first column, while DotColorRole answers in every column of the
        // row.
        return column == 0 && row.dot ? QVariant(dotIcon(*row.dot)) : QVariant();
    case TargetRole:
        return row.target ? QVariant(*row.target) : QVariant();
    case DotColorRole:
        return row.dot ? QVariant(*row.dot) : QVariant();
    case HeaderRowRole:
        return false;
    default:
        return {};
    }
}

QVariant NavigatorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The view's own header is hidden; it names the columns for screen readers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].label;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags NavigatorTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The column-naming row is no place for the keyboard or the selection.
    if (index.row() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QIcon NavigatorTableModel::dotIcon(const QColor& color) const
{
    // Equal colours, alpha included, share one icon, so it is drawn once and not at each repaint.
    const QRgb key = color.rgba();
    if (const auto found = m_dots.constFind(key); found != m_dots.cend())
        return *found;
    QPixmap pixmap(9, 9);
    // A new pixmap's pixels are undefined; without the fill the corners around the circle could
    // show anything.
    pixmap.fill(Qt::transparent);
    {
        // The painter must end before the icon takes the pixmap, hence the block around it.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(0, 0, 9, 9));
    }
    const QIcon icon(pixmap);
    m_dots.insert(key, icon);
    return icon;
}
