/*
 * Connects to a model's change signals on construction and appends one line of text for each
 * signal as it arrives. take hands the lines over and empties the log, so a test can compare the
 * changes of one step at a time.
 */
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QStringList>

#include <utility>

// Every change an item model tells its views, as text: "changed 3-3" (with " columns 0-2" when the columns
// are asked for), "inserted 4-5", "removed 2-2", "reset", "layout".
class ModelChangeLog {
public:
    // Whether the text of a data change leaves the columns out or shows them; the other entries
    // are the same either way.
    enum class Columns {
        Left,
        Shown
    };

    explicit ModelChangeLog(QAbstractItemModel& model, Columns columns = Columns::Left)
    {
        using namespace Qt::StringLiterals;
        // With m_context as the receiver, the connections end when the log is destroyed, so a
        // model that outlives it never calls a lambda holding a dangling pointer.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this, columns](const QModelIndex& from, const QModelIndex& to) {
                             // A change of row 3 over columns 0 to 2 reads "changed 3-3", or
                             // "changed 3-3 columns 0-2" when columns are shown.
                             QString entry = u"changed %1-%2"_s.arg(from.row()).arg(to.row());
                             if (columns == Columns::Shown)
                                 entry += u" columns %1-%2"_s.arg(from.column()).arg(to.column());
                             m_entries.append(entry);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex&, int first, int last) {
                             // The parent index is dropped, so in a tree the same rows under
                             // different parents read alike.
                             m_entries.append(u"inserted %1-%2"_s.arg(first).arg(last));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex&, int first, int last) {
                             m_entries.append(u"removed %1-%2"_s.arg(first).arg(last));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] { m_entries.append(u"reset"_s); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_context,
                         [this] { m_entries.append(u"layout"_s); });
    }
    // The changes told since the last call.
    QStringList take() { return std::exchange(m_entries, {}); }

private:
    // Being a QObject, it also makes the log uncopyable, which the lambdas that captured this rely
    // on.
    QObject m_context;
    QStringList m_entries;
};
