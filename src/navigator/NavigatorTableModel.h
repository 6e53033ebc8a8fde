#pragma once

#include "navigator/NavigatorColumnLayout.h"
#include "navigator/NavigatorTab.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <optional>

// The table the navigator window shows: the chosen tab's columns, a first row that names them (it
// scrolls with the rows, so it is a row of the table rather than the view's header) and then either the
// body rows or one message line. The view sets what it shows with setContent(); the model tells its view
// only what moved: the rows between the unchanged head and tail as dataChanged, and the rows the
// difference in length adds or takes as rowsInserted or rowsRemoved. Another tab, a message coming or
// going, or other columns reset it. Main thread only.
class NavigatorTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        // The element a click on the row goes to (qint64), invalid where the row goes nowhere.
        TargetRole = Qt::UserRole + 1,
        // The colour of a script note's dot (QColor), invalid without a dot.
        DotColorRole,
        // Whether the row is the column-naming first row (bool).
        HeaderRowRole,
    };

    struct Row {
        QStringList cells;
        std::optional<qint64> target;
        std::optional<QColor> dot;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The look of the column-naming row, taken from the view's palette.
    struct HeaderLook {
        QFont font;
        QColor foreground;
        std::optional<QColor> background;
        friend bool operator==(const HeaderLook&, const HeaderLook&) = default;
    };

    using QAbstractTableModel::QAbstractTableModel;

    NavigatorTab tab() const { return m_tab; }
    const QList<NavigatorColumnDefinition>& columns() const { return m_columns; }
    const std::optional<QString>& message() const { return m_message; }
    // The body rows, without the column-naming row.
    const QList<Row>& rows() const { return m_rows; }
    bool hasContent() const { return m_hasContent; }

    // Shows `rows` (or `message` instead of rows) under the columns of `tab`. Returns whether anything
    // shown changed.
    bool setContent(NavigatorTab tab, const QList<NavigatorColumnDefinition>& columns, QList<Row> rows,
                    std::optional<QString> message, const HeaderLook& header);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QIcon dotIcon(const QColor& color) const;

    bool m_hasContent = false;
    NavigatorTab m_tab = NavigatorTab::scenes;
    QList<NavigatorColumnDefinition> m_columns;
    QList<Row> m_rows;
    std::optional<QString> m_message;
    HeaderLook m_header;
    mutable QHash<QRgb, QIcon> m_dots;
};
