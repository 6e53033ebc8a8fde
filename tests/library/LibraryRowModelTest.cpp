// The library panes' row model: its rows and roles, the narrow changes it tells its view when the rows it is
// given differ from those it shows, and the times it writes again only where their text changes.
#include "LibraryTestSupport.h"

#include "library/LibraryRowModel.h"
#include "support/ManualClock.h"
#include "support/ModelChangeLog.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using LibraryRow = LibraryRowModel::Row;

// `count` Recent rows, "file:/s/1" first, each an hour older than the one before it.
QList<LibraryRow> recentRows(int count)
{
    // Built afresh on each call with equal values, so two calls can stand for the rows shown and
    // the same rows given again.
    QList<LibraryRow> rows;
    for (int i = 0; i < count; ++i) {
        LibraryRow row;
        row.id = u"file:/s/%1"_s.arg(i + 1);
        row.symbol = u"doc.text"_s;
        row.title = u"Script %1"_s.arg(i + 1);
        row.location = NativeScriptStorage::ThisComputer;
        // Counted back from at(1440), the time the clocks below start at: row 0 gets at(1380), one
        // hour old, and row 9 gets at(840), ten hours old.
        row.modifiedAt = at(24 * 60 - 60 * (i + 1));
        rows.append(row);
    }
    return rows;
}

QStringList shownIds(const LibraryRowModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.index(row).data(LibraryRowModel::IdRole).toString());
    return shown;
}

} // namespace

TEST(LibraryRowModel, ARowCarriesWhatItsRowShowsAndWhatAScreenReaderHears)
{
    const auto clock = std::make_shared<ManualClock>(at(24 * 60));
    LibraryRowModel model(clock);
    LibraryRow recent;
    recent.id = u"file:/s/Heist.fdx"_s;
    recent.symbol = u"doc.richtext"_s;
    recent.title = u"Heist"_s;
    recent.location = NativeScriptStorage::ThisComputer;
    recent.detail = u"Final Draft"_s;
    recent.modifiedAt = at(24 * 60 - 5);
    recent.accessibleName = u"Heist"_s;
    recent.accessibleDescription = u"This Computer, Final Draft"_s;
    // Has no location and no accessible description, so the roles for those must come back invalid
    // rather than empty. Opening and not enabled are set together, as for a script being opened
    // while the rest of the list is out of reach.
    LibraryRow cloud;
    cloud.id = u"cloud:doc-1"_s;
    cloud.symbol = u"lock.doc"_s;
    cloud.title = u"Locked"_s;
    cloud.muted = true;
    cloud.captions = {{u"lock"_s, u"Unlock to see this script"_s}, {u"folder"_s, u"Act One"_s}};
    cloud.marksNotEncrypted = true;
    cloud.modifiedAt = at(24 * 60 - 3 * 60);
    cloud.opening = true;
    cloud.enabled = false;
    cloud.accessibleName = u"Locked"_s;
    // As recent as the first row, so its missing time text below can only come from offersRestore.
    LibraryRow shared;
    shared.id = u"shared:doc-2"_s;
    shared.title = u"Harbour Lights"_s;
    shared.unread = true;
    shared.offersRestore = true;
    shared.modifiedAt = at(24 * 60 - 5);
    shared.accessibleName = u"Harbour Lights"_s;

    model.setRows({recent, cloud, shared});

    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex file = model.index(0);
    EXPECT_EQ(file.data(LibraryRowModel::IdRole).toString(), u"file:/s/Heist.fdx"_s);
    EXPECT_EQ(file.data(Qt::DisplayRole).toString(), u"Heist"_s);
    EXPECT_EQ(file.data(LibraryRowModel::SymbolRole).toString(), u"doc.richtext"_s);
    EXPECT_FALSE(file.data(LibraryRowModel::MutedRole).toBool());
    EXPECT_EQ(file.data(LibraryRowModel::LocationRole).toInt(), int(NativeScriptStorage::ThisComputer));
    EXPECT_EQ(file.data(LibraryRowModel::DetailRole).toString(), u"Final Draft"_s);
    // The clock stands at 1440 minutes and the file at 1435, hence five.
    EXPECT_EQ(file.data(LibraryRowModel::TimeTextRole).toString(), u"5 min. ago"_s);
    EXPECT_EQ(file.data(LibraryRowModel::ModifiedAtRole).toDateTime(), at(24 * 60 - 5));
    EXPECT_EQ(file.data(Qt::AccessibleTextRole).toString(), u"Heist"_s);
    EXPECT_EQ(file.data(Qt::AccessibleDescriptionRole).toString(), u"This Computer, Final Draft"_s);
    EXPECT_EQ(file.data(Qt::ToolTipRole).toString(), u"A file on this computer"_s) << "what its place means";
    // Compared as a whole, so an extra flag such as editable or draggable would fail too.
    EXPECT_EQ(model.flags(file), Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    const QModelIndex locked = model.index(1);
    EXPECT_TRUE(locked.data(LibraryRowModel::MutedRole).toBool());
    EXPECT_FALSE(locked.data(LibraryRowModel::LocationRole).isValid()) << "a cloud list's row names no place";
    EXPECT_FALSE(locked.data(Qt::ToolTipRole).isValid());
    // Each caption is a pair of symbol and text, handed to the view as two parallel lists; entry n
    // of one belongs to entry n of the other.
    EXPECT_EQ(locked.data(LibraryRowModel::CaptionTextsRole).toStringList(),
              (QStringList{u"Unlock to see this script"_s, u"Act One"_s}));
    EXPECT_EQ(locked.data(LibraryRowModel::CaptionSymbolsRole).toStringList(), (QStringList{u"lock"_s, u"folder"_s}));
    EXPECT_TRUE(locked.data(LibraryRowModel::MarksNotEncryptedRole).toBool());
    EXPECT_TRUE(locked.data(LibraryRowModel::OpeningRole).toBool());
    // The row is three hours old and would otherwise have a time to show.
    EXPECT_TRUE(locked.data(LibraryRowModel::TimeTextRole).toString().isEmpty()) << "progress instead of the time";
    EXPECT_FALSE(locked.data(Qt::AccessibleDescriptionRole).isValid()) << "nothing more is said of it";
    EXPECT_EQ(model.flags(locked), Qt::ItemIsSelectable) << "out of reach while another script opens";

    EXPECT_FALSE(file.data(LibraryRowModel::UnreadRole).toBool());
    EXPECT_FALSE(file.data(LibraryRowModel::RestoreRole).toBool());
    const QModelIndex trashed = model.index(2);
    EXPECT_TRUE(trashed.data(LibraryRowModel::UnreadRole).toBool());
    EXPECT_TRUE(trashed.data(LibraryRowModel::RestoreRole).toBool());
    EXPECT_TRUE(trashed.data(LibraryRowModel::TimeTextRole).toString().isEmpty()) << "Restore instead of the time";
    EXPECT_EQ(trashed.data(Qt::AccessibleTextRole).toString(), u"Harbour Lights"_s);
    EXPECT_EQ(model.rowOf(u"shared:doc-2"_s), 2);
    EXPECT_EQ(model.rowOf(u"cloud:none"_s), -1);
    // One past the last row gives an invalid index, whose data is an invalid variant.
    EXPECT_FALSE(model.index(3).data().isValid());
}

// The rows the model is given against the rows it shows: what it tells the view.
TEST(LibraryRowModel, TellsOnlyTheRowsThatMoved)
{
    // edit gets its own copy of the ten rows and returns what the model is given next. The
    // expected lines name the first and last row of each range, both included.
    struct Case {
        const char* name;
        std::function<QList<LibraryRow>(QList<LibraryRow>)> edit;
        QStringList expected;
    };
    const QList<Case> cases{
        {"the same rows", [](QList<LibraryRow> rows) { return rows; }, {}},
        {"a script renamed",
         [](QList<LibraryRow> rows) {
             rows[3].title = u"Renamed"_s;
             return rows;
         },
         {u"changed 3-3"_s}},
        {"a cloud script begins to open, the others stop answering",
         [](QList<LibraryRow> rows) {
             // Row 2 differs in two fields and the others in one, yet all ten are neighbours, so
             // one range covers them.
             rows[2].opening = true;
             for (LibraryRow& row : rows)
                 row.enabled = false;
             return rows;
         },
         {u"changed 0-9"_s}},
        {"the first and the last row",
         [](QList<LibraryRow> rows) {
             // Rows 0 and 9 are not neighbours, so each gets its own range; a single 0-9 would
             // also repaint the eight rows between them.
             rows.first().detail = u"Fountain"_s;
             rows.last().muted = true;
             return rows;
         },
         {u"changed 0-0"_s, u"changed 9-9"_s}},
        {"a new script saved: it comes first",
         [](QList<LibraryRow> rows) {
             // The copy keeps the first row's title and differs in id and time. The ten old rows
             // shift down to 1-10 unchanged, and only the insertion is told.
             LibraryRow made = rows.first();
             made.id = u"file:/s/new"_s;
             made.modifiedAt = at(24 * 60);
             rows.prepend(made);
             return rows;
         },
         {u"inserted 0-0"_s}},
        {"a script saved again moves to the top",
         [](QList<LibraryRow> rows) {
             // Taking row 4 to the front pushes rows 0-3 down to 1-4 and leaves 5-9 where they
             // were. The count stays the same, so the five places with new contents are told as
             // changed, without a removal or an insertion.
             LibraryRow saved = rows.takeAt(4);
             saved.modifiedAt = at(24 * 60);
             rows.prepend(saved);
             return rows;
         },
         {u"changed 0-4"_s}},
        {"two scripts deleted",
         [](QList<LibraryRow> rows) {
             // Rows 5 and 6 go, and the old 7-9 become 5-7 without being told as changed.
             rows.remove(5, 2);
             return rows;
         },
         {u"removed 5-6"_s}},
        {"a shared script read, and another trashed",
         [](QList<LibraryRow> rows) {
             // Different fields change, but the rows are neighbours and share one range.
             rows[7].unread = true;
             rows[8].offersRestore = true;
             return rows;
         },
         {u"changed 7-8"_s}},
        {"every row gone", [](QList<LibraryRow>) { return QList<LibraryRow>{}; }, {u"removed 0-9"_s}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto clock = std::make_shared<ManualClock>(at(24 * 60));
        LibraryRowModel model(clock);
        // Filled before the log is attached, so the log holds only what the second setRows()
        // tells.
        model.setRows(recentRows(10));
        ModelChangeLog log(model);
        const QList<LibraryRow> edited = each.edit(recentRows(10));

        model.setRows(edited);

        EXPECT_EQ(log.take(), each.expected);
        // The right signals could still come with the wrong contents, so the ids and titles are
        // read back from the model as well.
        QStringList expectedIds;
        for (const LibraryRow& row : edited)
            expectedIds.append(row.id);
        EXPECT_EQ(shownIds(model), expectedIds);
        for (qsizetype i = 0; i < edited.size(); ++i)
            ASSERT_EQ(model.index(int(i)).data().toString(), edited[i].title) << i;
    }
}

// The times are written against one present, which moves on only when some row's text changes: then only
// the rows whose text changed are told. Rows set later are written against the present of that moment.
TEST(LibraryRowModel, TheTimesMoveOnAtTheMomentTheirTextChangesAndOnlyThoseRowsAreTold)
{
    const auto clock = std::make_shared<ManualClock>(at(24 * 60));
    LibraryRowModel model(clock);
    QList<LibraryRow> rows = recentRows(3);
    rows[0].modifiedAt = at(24 * 60 - 5);            // "5 min. ago", next change in a minute
    rows[1].modifiedAt = at(24 * 60 - 3 * 60 - 10);  // "3 hr. ago", next change in 50 minutes
    rows[2].modifiedAt = at(24 * 60 - 30 * 24 * 60); // a date: it never changes by itself
    model.setRows(rows);
    ModelChangeLog log(model);
    // Asks the model afresh at each call, so it gives the texts as they stand then.
    const auto times = [&] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data(LibraryRowModel::TimeTextRole).toString());
        return shown;
    };
    ASSERT_EQ(times().mid(0, 2), (QStringList{u"5 min. ago"_s, u"3 hr. ago"_s}));
    EXPECT_TRUE(model.isWaiting());

    // The clock advances in seconds while at() counts minutes. At 1441 the first row is 6 minutes
    // old; the second, from 1250, is 191 minutes old and still reads 3 hours.
    clock->advance(60);
    drainEvents();

    EXPECT_EQ(times().mid(0, 2), (QStringList{u"6 min. ago"_s, u"3 hr. ago"_s}));
    EXPECT_EQ(log.take(), QStringList{u"changed 0-0"_s}) << "only the row whose text changed";
    EXPECT_EQ(model.referenceDate(), at(24 * 60 + 1));

    // Brings the clock to 1491: the first row is 1491 - 1435 = 56 minutes old, the second 241
    // minutes, just past its fourth hour.
    clock->advance(50 * 60);
    drainEvents();

    EXPECT_EQ(times().mid(0, 2), (QStringList{u"56 min. ago"_s, u"4 hr. ago"_s}));
    // Taking the log also empties it, so the check after the next setRows() sees that call alone.
    EXPECT_FALSE(log.take().isEmpty());

    // A row set now is written against now, not against the last wake-up.
    clock->advance(30);
    // The clock is at 1491 and a half, so this row is 30 seconds old. The second row still reads 4
    // hours and is not told.
    rows[0].modifiedAt = at(24 * 60 + 51);
    model.setRows(rows);
    EXPECT_EQ(times().first(), u"now"_s);
    EXPECT_EQ(log.take(), QStringList{u"changed 0-0"_s});

    model.setRows({});
    EXPECT_FALSE(model.isWaiting()) << "no row waits for its time to change";
}

// Off screen the times do not wake; back on screen a change that fell due meanwhile is written at once, telling
// only the rows whose text changed, and the next one is waited for again. Rows set off screen are written
// against that moment and wait for nothing until shown.
TEST(LibraryRowModel, TheTimesWakeOnlyWhileShownAndCatchUpWhenShownAgain)
{
    const auto clock = std::make_shared<ManualClock>(at(24 * 60));
    LibraryRowModel model(clock);
    QList<LibraryRow> rows = recentRows(2);
    rows[0].modifiedAt = at(24 * 60 - 5);           // "5 min. ago", next change in a minute
    rows[1].modifiedAt = at(24 * 60 - 3 * 60 - 10); // "3 hr. ago", next change in 50 minutes
    model.setRows(rows);
    ModelChangeLog log(model);
    const auto times = [&] {
        return QStringList{model.index(0).data(LibraryRowModel::TimeTextRole).toString(),
                           model.index(1).data(LibraryRowModel::TimeTextRole).toString()};
    };
    ASSERT_TRUE(model.isShowing()) << "a bare model is shown";
    ASSERT_TRUE(model.isWaiting());

    model.setShowing(false);
    EXPECT_FALSE(model.isWaiting());
    // Looks at the clock itself: the wake-up must be withdrawn, not merely ignored when it fires.
    EXPECT_EQ(clock->pendingCount(), 0) << "nothing left on the clock";
    clock->advance(3 * 60);
    drainEvents();
    // The clock has reached 1443, yet reading the role still gives the texts of 1440; they follow
    // the model's present, not the moment of reading.
    EXPECT_EQ(times(), (QStringList{u"5 min. ago"_s, u"3 hr. ago"_s}));
    EXPECT_TRUE(log.take().isEmpty());

    model.setShowing(true);
    drainEvents();
    // 1443 - 1435 gives 8 minutes, reached in one step: the 6 and 7 that passed off screen are
    // never told. The second row is 193 minutes old and keeps its text.
    EXPECT_EQ(times(), (QStringList{u"8 min. ago"_s, u"3 hr. ago"_s}));
    EXPECT_EQ(log.take(), QStringList{u"changed 0-0"_s}) << "only the row whose text changed";
    EXPECT_EQ(model.referenceDate(), at(24 * 60 + 3));
    EXPECT_TRUE(model.isWaiting());

    // Shown again before anything fell due: nothing is told, and the same change is waited for.
    model.setShowing(false);
    model.setShowing(true);
    drainEvents();
    EXPECT_TRUE(log.take().isEmpty());
    // The first row reads 9 minutes at 1444, a minute from now. Exactly one wake-up there shows
    // that hiding and showing left no second one behind.
    EXPECT_EQ(clock->pendingIn(60), 1);

    model.setShowing(false);
    clock->advance(30);
    // The clock is at 1443 and a half, so the row is 30 seconds old.
    rows[0].modifiedAt = at(24 * 60 + 3);
    model.setRows(rows);
    EXPECT_EQ(times().first(), u"now"_s) << "written against the moment they were set";
    EXPECT_EQ(log.take(), QStringList{u"changed 0-0"_s});
    EXPECT_FALSE(model.isWaiting());
    // Showing starts the wait by itself, without the rows being set again.
    model.setShowing(true);
    EXPECT_TRUE(model.isWaiting());
}
