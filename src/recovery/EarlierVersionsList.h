#pragma once

#include "platform/ListRowChanges.h"

#include <QList>
#include <QString>

// The rows of the Earlier Versions list: each day's heading, then its versions, newest first. A heading is
// never chosen; a version row carries its id and the texts its row shows. setRows() tells the view only
// what moved: the rows between the unchanged head and tail as dataChanged, and what the difference in
// length adds or takes as rowsInserted or rowsRemoved. Main thread only.
class EarlierVersionsList : public ListRowModel {
    Q_OBJECT

public:
    enum Role {
        // Whether the row is a day's heading (bool).
        HeadingRole = Qt::UserRole + 1,
        // The version's id (QString), empty for a heading.
        VersionIdRole,
        // The version's kind, pages and words as its row writes them (QString).
        KindTextRole,
        PagesTextRole,
        WordsTextRole,
    };

    // A heading has its day's title as `text` and nothing else; a version row its time as `text`.
    struct Row {
        bool heading = false;
        QString text;
        QString versionId;
        QString kind;
        QString pages;
        QString words;
        friend bool operator==(const Row&, const Row&) = default;
    };

    using ListRowModel::ListRowModel;

    const QList<Row>& rows() const { return m_rows; }
    void setRows(QList<Row> rows);
    // The row of the version with `id`, or -1.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Row> m_rows;
};
