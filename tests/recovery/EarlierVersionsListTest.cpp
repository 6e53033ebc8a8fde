// The rows of the Earlier Versions list: headings and version rows with their roles, and the narrow
// changes it tells its view when the versions it is given differ from those it shows.
#include "recovery/EarlierVersionsList.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Row = EarlierVersionsList::Row;

// The leading true marks the row as a heading; its id and the three detail texts stay empty.
Row heading(const QString& title)
{
    return Row{true, title, {}, {}, {}, {}};
}

// Kind, pages and words are the same for each version row, so rows made here differ by id and time
// alone.
Row version(const QString& id, const QString& time)
{
    return Row{false, time, id, u"Saved"_s, u"3 pages"_s, u"512 words"_s};
}

// Replaces the rows and returns the change signals in the order they came, as text such as
// "inserted 1-1". A reset is noted too, so a model that rebuilt itself fails the comparison. The
// local context object ends the connections on return, which matters because the lambdas refer to
// local variables.
QStringList changesOf(EarlierVersionsList& model, const QList<Row>& rows)
{
    QStringList entries;
    QObject context;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         entries.append(u"changed %1-%2"_s.arg(from.row()).arg(to.row()));
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context, [&](const QModelIndex&, int first, int last) {
        entries.append(u"inserted %1-%2"_s.arg(first).arg(last));
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context, [&](const QModelIndex&, int first, int last) {
        entries.append(u"removed %1-%2"_s.arg(first).arg(last));
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &context, [&] { entries.append(u"reset"_s); });
    model.setRows(rows);
    return entries;
}

TEST(EarlierVersionsList, HeadingsAreNeverChosenAndVersionRowsAreHeardAsTheyShow)
{
    EarlierVersionsList model;
    model.setRows({heading(u"Today"_s), version(u"v2"_s, u"8:52 AM"_s), version(u"v1"_s, u"8:40 AM"_s)});

    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex today = model.index(0);
    EXPECT_EQ(today.data().toString(), u"Today"_s);
    EXPECT_TRUE(today.data(EarlierVersionsList::HeadingRole).toBool());
    EXPECT_EQ(model.flags(today), Qt::NoItemFlags);
    // An invalid value lets assistive technology fall back on the display text, so the title is
    // not given twice.
    EXPECT_FALSE(today.data(Qt::AccessibleTextRole).isValid()) << "a heading is heard by its title";

    const QModelIndex newest = model.index(1);
    EXPECT_EQ(newest.data().toString(), u"8:52 AM"_s);
    EXPECT_EQ(newest.data(EarlierVersionsList::VersionIdRole).toString(), u"v2"_s);
    EXPECT_EQ(newest.data(EarlierVersionsList::KindTextRole).toString(), u"Saved"_s);
    EXPECT_EQ(newest.data(EarlierVersionsList::PagesTextRole).toString(), u"3 pages"_s);
    EXPECT_EQ(newest.data(EarlierVersionsList::WordsTextRole).toString(), u"512 words"_s);
    EXPECT_EQ(newest.data(Qt::AccessibleTextRole).toString(), u"8:52 AM, Saved, 3 pages, 512 words"_s);
    // A version row can be selected but not edited or dragged, while a heading has no flags at
    // all, so the view skips it as a choice.
    EXPECT_EQ(model.flags(newest), Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    EXPECT_EQ(model.rowOf(u"v1"_s), 2);
    EXPECT_EQ(model.rowOf(u"gone"_s), -1);
}

TEST(EarlierVersionsList, TellsOnlyTheRowsThatMoved)
{
    // Row numbers in the expected texts refer to this list: 0 Today, 1 v3, 2 v2, 3 Yesterday, 4
    // v1.
    const QList<Row> shown{heading(u"Today"_s), version(u"v3"_s, u"8:52 AM"_s), version(u"v2"_s, u"8:40 AM"_s),
                           heading(u"Yesterday"_s), version(u"v1"_s, u"10:05 PM"_s)};
    struct Case {
        const char* name;
        QList<Row> rows;
        QStringList expected;
    };
    // The new version lands right below its heading, hence 1-1. Pruning v1 takes its emptied
    // heading along, hence 3-4 in one removal. When the day turns, the version rows between the
    // two headings stay as they are, so two separate changes are told and not one for 0-3.
    // Emptying the list is a removal of 0-4, not a reset.
    const QList<Case> cases{
        {"the same versions", shown, {}},
        {"a newer version kept",
         {heading(u"Today"_s), version(u"v4"_s, u"9:10 AM"_s), version(u"v3"_s, u"8:52 AM"_s),
          version(u"v2"_s, u"8:40 AM"_s), heading(u"Yesterday"_s), version(u"v1"_s, u"10:05 PM"_s)},
         {u"inserted 1-1"_s}},
        {"the oldest pruned", shown.mid(0, 3), {u"removed 3-4"_s}},
        {"the day turned: its heading renamed",
         {heading(u"Yesterday"_s), version(u"v3"_s, u"8:52 AM"_s), version(u"v2"_s, u"8:40 AM"_s),
          heading(u"Sunday, March 1"_s), version(u"v1"_s, u"10:05 PM"_s)},
         {u"changed 0-0"_s, u"changed 3-3"_s}},
        {"none left", {}, {u"removed 0-4"_s}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EarlierVersionsList model;
        // Filled before changesOf connects, so these first insertions are not among the recorded
        // changes.
        model.setRows(shown);

        EXPECT_EQ(changesOf(model, each.rows), each.expected);
        // The signals alone would not show that the rows themselves ended up right.
        EXPECT_EQ(model.rows(), each.rows);
    }
}

} // namespace
