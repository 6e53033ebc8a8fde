// The navigator's table model: its rows and roles, and the narrow changes it tells its view when the rows
// it is given differ from those it shows.
#include "navigator/NavigatorTableModel.h"
#include "support/ModelChangeLog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Row = NavigatorTableModel::Row;

// Shared by the tests that want a header band. The third value is optional: the message test below
// passes none and expects no background role on row 0.
const NavigatorTableModel::HeaderLook header{QFont(), QColor(0x80, 0x80, 0x80), QColor(0xee, 0xee, 0xee)};

// A Scenes table of `count` scenes, one element apart.
QList<Row> scenes(int count)
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        // Targets are i * 10 + 1, so scenes(3) gives 1, 11 and 21, and scenes(500) ends at 4991.
        // The 9997 to 9999 used for added rows below therefore never match an existing scene.
        rows.append(Row{{QString::number(i + 1), u"1"_s, u"INT. ROOM %1 - DAY"_s.arg(i + 1), u"ROOM %1"_s.arg(i + 1),
                         u"DAY"_s, u"12"_s},
                        qint64(i * 10 + 1),
                        std::nullopt});
    }
    return rows;
}

QStringList column(const NavigatorTableModel& model, int column)
{
    QStringList texts;
    // Starts at table row 0, so the column's label comes first in the result, ahead of the body
    // cells.
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, column).data().toString());
    return texts;
}

TEST(NavigatorTableModel, TheFirstRowNamesTheColumnsAndBodyRowsCarryTheirTargetsAndDots)
{
    NavigatorTableModel model;
    const QList<NavigatorColumnDefinition>& columns = NavigatorColumnLayout::notes();
    const QColor blue(0x3a, 0x7b, 0xd5);

    model.setContent(
        NavigatorTab::notes, columns,
        {Row{{u"Too neat?"_s, u"4"_s}, 4, blue}, Row{{u"Does the count change?"_s, u"9"_s}, 9, std::nullopt}},
        std::nullopt, header);

    // Two body rows plus the row of column names.
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), columns.size());
    const QModelIndex title = model.index(0, 0);
    EXPECT_EQ(title.data().toString(), columns[0].label);
    EXPECT_TRUE(title.data(NavigatorTableModel::HeaderRowRole).toBool());
    EXPECT_EQ(title.data(Qt::ForegroundRole).value<QColor>(), header.foreground);
    EXPECT_EQ(title.data(Qt::BackgroundRole).value<QColor>(), *header.background);
    EXPECT_EQ(model.flags(title), Qt::ItemIsEnabled) << "the header row takes no selection";
    // An invalid variant, not a zero id, tells the header row apart from a row that has somewhere
    // to go.
    EXPECT_FALSE(title.data(NavigatorTableModel::TargetRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), columns[1].label);

    const QModelIndex note = model.index(1, 0);
    EXPECT_EQ(note.data().toString(), u"Too neat?"_s);
    EXPECT_FALSE(note.data(NavigatorTableModel::HeaderRowRole).toBool());
    EXPECT_EQ(note.data(NavigatorTableModel::TargetRole).toLongLong(), 4);
    EXPECT_EQ(note.data(NavigatorTableModel::DotColorRole).value<QColor>(), blue);
    EXPECT_FALSE(note.data(Qt::DecorationRole).value<QIcon>().isNull()) << "the dot is drawn in the first cell";
    EXPECT_FALSE(model.index(1, 1).data(Qt::DecorationRole).isValid());
    // The column definition holds only the horizontal part of the alignment; the model is expected
    // to add the vertical centring.
    EXPECT_EQ(model.index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(columns[1].alignment | Qt::AlignVCenter));
    EXPECT_EQ(model.flags(note), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The second note was given no colour, so both the dot colour and its icon must be absent
    // rather than default values.
    EXPECT_FALSE(model.index(2, 0).data(NavigatorTableModel::DotColorRole).isValid());
    EXPECT_FALSE(model.index(2, 0).data(Qt::DecorationRole).isValid());
}

TEST(NavigatorTableModel, AMessageTakesTheOneRowUnderTheColumnNames)
{
    NavigatorTableModel model;
    const NavigatorTableModel::HeaderLook plain{QFont(), QColor(0x80, 0x80, 0x80), std::nullopt};

    // A row is passed along with the message on purpose: the message wins, and the row count stays
    // at the header plus one.
    model.setContent(NavigatorTab::worthALook, NavigatorColumnLayout::worthALook(), {Row{{u"ignored"_s}, {}, {}}},
                     u"Nothing to flag right now."_s, plain);

    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), u"Nothing to flag right now."_s);
    // The message sits in the first column alone; an invalid variant also reads as an empty string
    // here.
    EXPECT_EQ(model.index(1, 1).data().toString(), QString());
    EXPECT_EQ(model.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), plain.foreground);
    EXPECT_FALSE(model.index(0, 0).data(Qt::BackgroundRole).isValid()) << "Worth a Look's header row has no band";
}

// The rows the model is given against the rows it shows: what it tells the view. Table rows count the
// column-naming row, so body row i is table row i + 1.
TEST(NavigatorTableModel, TellsOnlyTheRowsThatMoved)
{
    const QList<NavigatorColumnDefinition>& columns = NavigatorColumnLayout::scenes();
    const int last = int(columns.size()) - 1;
    struct Case {
        const char* name;
        std::function<QList<Row>(QList<Row>)> edit;
        QStringList expected;
    };
    const QList<Case> cases{
        {"the same rows", [](QList<Row> rows) { return rows; }, {}},
        {"a word in the middle scene",
         [](QList<Row> rows) {
             // Only one cell differs, yet the expected change spans every column: rows are
             // compared and reported whole. Body row 250 is table row 251.
             rows[250].cells[5] = u"13"_s;
             return rows;
         },
         {u"changed 251-251 columns 0-%1"_s.arg(last)}},
        {"the first and the last scene",
         [](QList<Row> rows) {
             // Two edits far apart must come as two narrow changes, not as one span from 1 to 500.
             rows.first().cells[2] = u"EXT. YARD - DAY"_s;
             rows.last().cells[2] = u"EXT. ROAD - NIGHT"_s;
             return rows;
         },
         {u"changed 1-1 columns 0-%1"_s.arg(last), u"changed 500-500 columns 0-%1"_s.arg(last)}},
        {"a scene added in the middle",
         [](QList<Row> rows) {
             // A row with a single cell: its other columns have no text to show, which the final
             // loop checks through column 2.
             rows.insert(250, Row{{u"x"_s}, 9999, std::nullopt});
             return rows;
         },
         {u"inserted 251-251"_s}},
        {"two scenes taken from the middle",
         [](QList<Row> rows) {
             rows.remove(100, 2);
             return rows;
         },
         {u"removed 101-102"_s}},
        {"a scene split in two, the rest unchanged",
         [](QList<Row> rows) {
             // The edited scene keeps its place and is reported as changed; the new one after it,
             // body row 301, is then inserted as table row 302.
             rows[300].cells[5] = u"6"_s;
             rows.insert(301, Row{{u"x"_s, u"1"_s, u"INT. HALL - DAY"_s}, 9998, std::nullopt});
             return rows;
         },
         {u"changed 301-301 columns 0-%1"_s.arg(last), u"inserted 302-302"_s}},
        {"every scene after the middle renumbered and one added",
         [](QList<Row> rows) {
             // The added row takes number 251 and each later scene moves up by one, so no row at
             // the end matches an old one. The first 250 rows are equal, the next 250 pair up by
             // position as changed 251-500, and the one left over is inserted at 501.
             rows.insert(250, Row{{u"251"_s}, 9997, std::nullopt});
             for (qsizetype i = 251; i < rows.size(); ++i)
                 rows[i].cells[0] = QString::number(i + 1);
             return rows;
         },
         {u"changed 251-500 columns 0-%1"_s.arg(last), u"inserted 501-501"_s}},
        {"all rows gone", [](QList<Row>) { return QList<Row>{}; }, {u"removed 1-500"_s}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        NavigatorTableModel model;
        model.setContent(NavigatorTab::scenes, columns, scenes(500), std::nullopt, header);
        // Attached after the first fill, so the log holds only what the second setContent tells.
        ModelChangeLog log(model, ModelChangeLog::Columns::Shown);
        // Built from a second call to scenes, so unchanged rows are equal by value but are not the
        // same list the model was given.
        const QList<Row> edited = each.edit(scenes(500));

        const bool changed = model.setContent(NavigatorTab::scenes, columns, edited, std::nullopt, header);

        EXPECT_EQ(log.take(), each.expected);
        // The return value must agree with the signals: true exactly when the view was told
        // something.
        EXPECT_EQ(changed, !each.expected.isEmpty());
        EXPECT_EQ(model.rows(), edited);
        // Fatal on a mismatch, so the loop below does not read rows the model lacks.
        ASSERT_EQ(model.rowCount(), edited.size() + 1);
        // cells.value(2) gives an empty string for rows too short to have a heading, where
        // indexing would fail an assertion.
        for (qsizetype i = 0; i < edited.size(); ++i)
            ASSERT_EQ(model.index(int(i) + 1, 2).data().toString(), edited[i].cells.value(2)) << i;
    }
}

TEST(NavigatorTableModel, AnotherTableOrAMessageComingOrGoingResetsIt)
{
    NavigatorTableModel model;
    model.setContent(NavigatorTab::scenes, NavigatorColumnLayout::scenes(), scenes(3), std::nullopt, header);
    ModelChangeLog log(model, ModelChangeLog::Columns::Shown);

    // The tab and its columns change together, so the old rows cannot be matched against the new
    // and the view starts over.
    model.setContent(NavigatorTab::characters, NavigatorColumnLayout::characters(), {Row{{u"MARA"_s}, 3, {}}},
                     std::nullopt, header);
    EXPECT_EQ(log.take(), QStringList{u"reset"_s});
    EXPECT_EQ(column(model, 0), (QStringList{u"Character"_s, u"MARA"_s}));

    model.setContent(NavigatorTab::worthALook, NavigatorColumnLayout::worthALook(), {}, u"Insights are off."_s, header);
    EXPECT_EQ(log.take(), QStringList{u"reset"_s});
    // Same tab, message to message: the single body row stays and only its text changes, so there
    // is no reset.
    model.setContent(NavigatorTab::worthALook, NavigatorColumnLayout::worthALook(), {}, u"Nothing to flag right now."_s,
                     header);
    EXPECT_EQ(log.take(), QStringList{u"changed 1-1 columns 0-2"_s}) << "another message is the same row";
    // The table has two rows before and after, but the body row turns from a message into real
    // content, which is a reset and not a changed row.
    model.setContent(NavigatorTab::worthALook, NavigatorColumnLayout::worthALook(),
                     {Row{{u"a"_s, u"b"_s, u"c"_s}, {}, {}}}, std::nullopt, header);
    EXPECT_EQ(log.take(), QStringList{u"reset"_s});
    EXPECT_EQ(column(model, 1), (QStringList{NavigatorColumnLayout::worthALook()[1].label, u"b"_s}));

    // Only the foreground differs and the rows passed are equal, so the change must stay on table
    // row 0.
    NavigatorTableModel::HeaderLook darker = header;
    darker.foreground = QColor(0x40, 0x40, 0x40);
    model.setContent(NavigatorTab::worthALook, NavigatorColumnLayout::worthALook(),
                     {Row{{u"a"_s, u"b"_s, u"c"_s}, {}, {}}}, std::nullopt, darker);
    EXPECT_EQ(log.take(), QStringList{u"changed 0-0 columns 0-2"_s}) << "a new palette repaints the header row";
}

} // namespace
