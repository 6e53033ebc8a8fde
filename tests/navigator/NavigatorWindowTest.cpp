// The navigator window: its title and size, its header row and rows, a click, keeping its state when
// shown again, and a picture of it for people to look at.
#include "NavigatorTestSupport.h"

#include "navigator/NavigatorTableModel.h"
#include "navigator/NavigatorWindow.h"
#include "navigator/NavigatorWindowView.h"
#include "support/ModelChangeLog.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

namespace {

class NavigatorWindowTest : public NavigatorDocumentTest {
protected:
    // Shows the document's navigator window as its script window does: the one it keeps, or a new one.
    NavigatorWindow* show(ScreenplayDocument& document)
    {
        auto* window = qobject_cast<NavigatorWindow*>(document.windows().reading(ScriptWindows::Reading::Navigator));
        if (!window) {
            NavigatorWindowModel::Services services;
            services.goToElement = [this](ScreenplayDocument*, qint64 id) { jumps.append(id); };
            window = new NavigatorWindow(document, services);
            document.windows().setReading(ScriptWindows::Reading::Navigator, window);
        }
        window->show();
        return window;
    }

    QList<qint64> jumps;
};

// The text the table shows at `row` and `column` (row 0 is the column header row).
QString cell(const QTableView* table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

int rowCount(const QTableView* table)
{
    return table->model()->rowCount();
}

const QList<ScreenplayElement> smallScript = elementsOf({
    {u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT"_s},
    {u"action"_s, u"Rain on the window. Mara crosses the kitchen and stops at the door."_s},
    {u"character"_s, u"MARA"_s},
    {u"dialogue"_s, u"Eleven went out. Nine came back."_s},
    {u"character"_s, u"TOMAS (O.S.)"_s},
    {u"dialogue"_s, u"Count them again."_s},
    {u"scene"_s, u"EXT. QUAY - DAWN"_s},
    {u"action"_s, u"Boats knock together in the swell."_s},
    {u"note"_s, u"Does the count change here?"_s},
    {u"scene"_s, u"INT. HARBOUR HOUSE - DAY"_s},
    {u"character"_s, u"MARA"_s},
    {u"dialogue"_s, u"Nine."_s},
});

TEST_F(NavigatorWindowTest, ShowsOneWindowPerScriptThatKeepsItsTabAndSearch)
{
    auto document = makeDocument(smallScript, {scriptNote(u"n1"_s, 4, u"Too neat?"_s, u""_s)});
    document->setDisplayName(u"Harbour"_s);
    NavigatorWindow* window = show(*document);
    EXPECT_EQ(window->windowTitle(), u"Navigator — Harbour"_s);
    EXPECT_EQ(window->minimumSize(), QSize(760, 460));
    EXPECT_EQ(window->size(), QSize(1040, 650));
    EXPECT_EQ(NavigatorWindow::title(u""_s, u"The Harbour"_s), u"Navigator — The Harbour"_s);

    QTableView* table = window->view()->table();
    ASSERT_EQ(rowCount(table), 4); // the header row and three scenes
    EXPECT_EQ(cell(table, 0, 2), u"Scene heading"_s);
    EXPECT_EQ(cell(table, 3, 2), u"INT. HARBOUR HOUSE - DAY"_s);
    window->view()->clickRow(1);
    EXPECT_EQ(jumps, (QList<qint64>{7}));

    window->findChild<QAbstractButton*>(u"characters"_s)->click();
    window->view()->searchField()->setText(u"tom"_s);
    EXPECT_EQ(window->model()->tab(), NavigatorTab::characters);
    ASSERT_EQ(rowCount(table), 2);
    EXPECT_EQ(cell(table, 1, 0), u"TOMAS"_s);

    // Closing hides it; showing again brings back the same window as it was left.
    window->close();
    EXPECT_EQ(show(*document), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->searchField()->text(), u"tom"_s);

    // A blocked shared script loses its navigator; the next one starts afresh.
    document->sharedBlocked(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(document->windows().reading(ScriptWindows::Reading::Navigator));
    NavigatorWindow* fresh = show(*document);
    EXPECT_EQ(fresh->model()->tab(), NavigatorTab::scenes);
    EXPECT_EQ(fresh->model()->query(), u""_s);
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(NavigatorWindowTest, EditsThatLeaveTheTablesShapeKeepItsCells)
{
    auto document = makeDocument(smallScript);
    NavigatorWindow* window = show(*document);
    QTableView* table = window->view()->table();
    ASSERT_EQ(rowCount(table), 4);
    ModelChangeLog changes(*table->model());

    // Typing in a line keeps every row: the table is told of nothing until the analysis comes.
    const QString words = cell(table, 1, 5);
    QList<ScreenplayElement> edited = smallScript;
    edited[3] = ScreenplayElement(4, u"dialogue"_s, u"Eleven went out. Nine came back. Ten?"_s);
    document->replaceElements(edited);
    EXPECT_EQ(changes.take(), QStringList());
    settle([&] { return cell(table, 1, 5) != words; });
    EXPECT_EQ(changes.take(), QStringList{u"changed 1-1"_s}) << "the first scene's words";

    // A renamed heading shows once the analysis arrives, in the row the table had: a table of the same
    // shape changes only what changed.
    edited[0] = ScreenplayElement(1, u"scene"_s, u"INT. LIGHTHOUSE - NIGHT"_s);
    document->replaceElements(edited);
    settle([&] { return cell(table, 1, 2) == u"INT. LIGHTHOUSE - NIGHT"_s; });
    EXPECT_EQ(cell(table, 3, 2), u"INT. HARBOUR HOUSE - DAY"_s);
    EXPECT_EQ(cell(table, 1, 3), u"LIGHTHOUSE"_s);
    EXPECT_EQ(changes.take(), QStringList{u"changed 1-1"_s});

    // A new scene at the end is one row more, and the rows before it stay as they are.
    edited.append(ScreenplayElement(13, u"scene"_s, u"EXT. CLIFF - DAY"_s));
    document->replaceElements(edited);
    settle([&] { return rowCount(table) == 5; });
    EXPECT_EQ(cell(table, 4, 2), u"EXT. CLIFF - DAY"_s);
    EXPECT_EQ(changes.take(), QStringList{u"inserted 4-4"_s});
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// In a long script an edit in the middle reaches the table as the rows it changed, never as a table made
// again: a renamed heading is its one row, a new scene its row added and the renumbered rows after it.
TEST_F(NavigatorWindowTest, AnEditInTheMiddleOfALongScriptChangesOnlyItsRows)
{
    QList<ScreenplayElement> elements;
    for (int scene = 0; scene < 400; ++scene) {
        elements.append(ScreenplayElement(scene * 2 + 1, u"scene"_s, u"INT. ROOM %1 - DAY"_s.arg(scene + 1)));
        elements.append(ScreenplayElement(scene * 2 + 2, u"action"_s, u"Someone waits."_s));
    }
    auto document = makeDocument(elements);
    NavigatorWindow* window = show(*document);
    QTableView* table = window->view()->table();
    ASSERT_EQ(rowCount(table), 401);
    ModelChangeLog changes(*table->model());

    QList<ScreenplayElement> edited = elements;
    edited[400] = ScreenplayElement(401, u"scene"_s, u"EXT. ROOF - NIGHT"_s); // scene 201
    document->replaceElements(edited);
    settle([&] { return cell(table, 201, 2) == u"EXT. ROOF - NIGHT"_s; });

    EXPECT_EQ(changes.take(), QStringList{u"changed 201-201"_s});

    edited.insert(402, ScreenplayElement(9001, u"scene"_s, u"EXT. STAIRS - NIGHT"_s)); // after scene 201's action
    document->replaceElements(edited);
    // The Page column follows at once: the scenes after the new one that moved to the next page.
    const QStringList pages = changes.take();
    EXPECT_FALSE(pages.isEmpty());
    for (const QString& change : pages) {
        const QStringList parts = change.split(u' ');
        ASSERT_EQ(parts.value(0), u"changed"_s) << change.toStdString();
        const QStringList range = parts.value(1).split(u'-');
        EXPECT_EQ(range.value(0), range.value(1)) << change.toStdString();
        EXPECT_GE(range.value(0).toInt(), 202) << change.toStdString();
        EXPECT_LE(range.value(0).toInt(), 400) << change.toStdString();
    }
    settle([&] { return rowCount(table) == 402; });

    EXPECT_EQ(cell(table, 202, 2), u"EXT. STAIRS - NIGHT"_s);
    EXPECT_EQ(cell(table, 203, 2), u"INT. ROOM 202 - DAY"_s);
    EXPECT_EQ(cell(table, 401, 0), u"401"_s);
    EXPECT_EQ(cell(table, 401, 2), u"INT. ROOM 400 - DAY"_s);
    EXPECT_EQ(changes.take(), (QStringList{u"changed 202-400"_s, u"inserted 401-401"_s}))
        << "with the analysis, the renumbered rows and one more";
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(NavigatorWindowTest, LocationsRowsTakeNoClicksAndInsightMessagesSpanTheRow)
{
    auto document = makeDocument(smallScript, {});
    NavigatorWindow* window = show(*document);
    window->model()->setTab(NavigatorTab::locations);
    window->view()->clickRow(0);
    EXPECT_TRUE(jumps.isEmpty());

    window->model()->setTab(NavigatorTab::worthALook);
    QTableView* table = window->view()->table();
    ASSERT_EQ(rowCount(table), 2);
    EXPECT_EQ(cell(table, 0, 0), u"What was noticed"_s);
    EXPECT_EQ(cell(table, 1, 0), u"Nothing to flag right now."_s);
    EXPECT_EQ(table->columnSpan(1, 0), 3);
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(NavigatorWindowTest, EveryTabsFirstRowShowsItsCellsAfterWorthALook)
{
    auto document = makeDocument(smallScript, {});
    NavigatorWindow* window = show(*document);
    QTableView* table = window->view()->table();
    for (const NavigatorTab tab : {NavigatorTab::scenes, NavigatorTab::characters, NavigatorTab::locations}) {
        SCOPED_TRACE(int(tab));
        window->model()->setTab(NavigatorTab::worthALook);
        ASSERT_EQ(table->columnSpan(1, 0), 3);

        window->model()->setTab(tab);

        const QStringList first = window->model()->rows(tab).value(0).cells;
        ASSERT_FALSE(first.isEmpty());
        ASSERT_EQ(table->model()->columnCount(), NavigatorColumnLayout::of(tab).size());
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            EXPECT_EQ(table->columnSpan(1, c), 1) << c;
            ASSERT_TRUE(table->model()->index(1, c).isValid()) << c;
            EXPECT_EQ(cell(table, 1, c), first.value(c)) << c;
            EXPECT_FALSE(table->visualRect(table->model()->index(1, c)).isEmpty()) << c;
        }
    }
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/navigator-locations-after-worth-a-look.png"_s));
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A scene that starts on a forced new page shows that page in the Page column, and so does every
// scene after it.
TEST_F(NavigatorWindowTest, TheSceneAfterAForcedPageBreakShowsItsOwnPage)
{
    QList<ScreenplayElement> elements = smallScript;
    elements[6].setPageBreakBefore(true); // EXT. QUAY - DAWN
    auto document = makeDocument(elements);
    NavigatorWindow* window = show(*document);
    QTableView* table = window->view()->table();
    ASSERT_EQ(cell(table, 0, 1), u"Page"_s);
    ASSERT_EQ(rowCount(table), 4);
    QStringList pages;
    for (int row = 1; row < rowCount(table); ++row)
        pages.append(cell(table, row, 1));
    EXPECT_EQ(pages, (QStringList{u"1"_s, u"2"_s, u"2"_s}));
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/navigator-forced-page.png"_s));
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(NavigatorWindowTest, SavesAPictureOfTheNavigator)
{
    auto document = makeDocument(smallScript, {scriptNote(u"n1"_s, 4, u"Too neat?"_s, u""_s)});
    document->setDisplayName(u"Harbour"_s);
    NavigatorWindow* window = show(*document);
    const QDir folder(QwTest::artifactDir());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QImage scenes = window->grab().toImage();
    EXPECT_EQ(scenes.size(), QSize(1040, 650) * window->devicePixelRatioF());
    EXPECT_TRUE(scenes.save(folder.filePath(u"navigator-scenes.png"_s)));
    window->model()->setTab(NavigatorTab::characters);
    EXPECT_TRUE(window->grab().toImage().save(folder.filePath(u"navigator-characters.png"_s)));
    window->model()->setTab(NavigatorTab::notes);
    EXPECT_TRUE(window->grab().toImage().save(folder.filePath(u"navigator-notes.png"_s)));
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

TEST_F(NavigatorWindowTest, AHiddenNavigatorCatchesUpWhenItShows)
{
    auto document = makeDocument(smallScript);
    NavigatorWindow* window = show(*document);
    QTableView* table = window->view()->table();
    ModelChangeLog changes(*table->model());
    window->model()->setQuery(u""_s);
    document->replaceElements(smallScript); // the same rows: the table is told of nothing
    EXPECT_EQ(changes.take(), QStringList());

    window->close();
    window->model()->setTab(NavigatorTab::locations);
    EXPECT_EQ(cell(table, 0, 0), u"#"_s); // not drawn while hidden
    show(*document);
    EXPECT_EQ(cell(table, 0, 0), u"Location / time"_s);
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

// The key event goes where the keyboard is: to the window's focus widget, as a key press would.
void press(QWidget& window, Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == &window ? focus : &window, key);
}

// The navigator by keyboard alone: Tab reaches the table, Down leaves the search field for the first row,
// Return goes to the row's scene from the search field or the table, and Escape closes the window.
TEST_F(NavigatorWindowTest, TheKeyboardReachesTheTableAndGoesToAScene)
{
    auto document = makeDocument(smallScript);
    NavigatorWindow* window = show(*document);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* search = window->view()->searchField();
    QTableView* table = window->view()->table();
    ASSERT_TRUE(search->hasFocus()) << "the keyboard starts in the search field";

    // Tab from the search field reaches the table, and Shift+Tab comes back.
    press(*window, Qt::Key_Tab);
    EXPECT_TRUE(table->hasFocus()) << "Tab reaches the table";
    EXPECT_EQ(table->currentIndex().row(), 1) << "on the first row, not the column header";
    press(*window, Qt::Key_Backtab);
    EXPECT_TRUE(search->hasFocus());

    // Down from the search field moves into the table; Return there goes to that row's scene.
    press(*window, Qt::Key_Down);
    ASSERT_TRUE(table->hasFocus()) << "Down moves into the table";
    EXPECT_EQ(table->currentIndex().row(), 1);
    press(*window, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 2);
    EXPECT_FALSE(table->selectionModel()->selectedIndexes().isEmpty()) << "the row under the keyboard shows";
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/navigator-keyboard-row.png"_s));
    press(*window, Qt::Key_Return);
    EXPECT_EQ(jumps, (QList<qint64>{7})) << "Return goes to EXT. QUAY - DAWN";
    // Up from the first row goes back to the search field.
    press(*window, Qt::Key_Up);
    press(*window, Qt::Key_Up);
    EXPECT_TRUE(search->hasFocus());

    // Return in the search field goes to the first scene it keeps.
    QTest::keyClicks(search, u"day"_s);
    ASSERT_EQ(rowCount(table), 2);
    press(*window, Qt::Key_Return);
    EXPECT_EQ(jumps, (QList<qint64>{7, 10}));

    // Rows the search takes or gives back while the keyboard is elsewhere leave the table without a
    // keyboard row: Tab into it starts at the first row again.
    search->clear();
    ASSERT_EQ(rowCount(table), 4);
    table->setFocus(Qt::TabFocusReason);
    press(*window, Qt::Key_Down);
    press(*window, Qt::Key_Down);
    ASSERT_EQ(table->currentIndex().row(), 3);
    search->setFocus(Qt::BacktabFocusReason);
    QTest::keyClicks(search, u"h"_s); // the quay at dawn goes
    ASSERT_EQ(rowCount(table), 3);
    press(*window, Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(cell(table, 1, 2), u"INT. HARBOUR HOUSE - NIGHT"_s);
    search->clear();
    search->setFocus(Qt::BacktabFocusReason);

    // Escape closes the navigator, from the search field and from the table.
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Escape closes the navigator";
    show(*document);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(search->hasFocus()) << "opened again, the keyboard starts in the search field again";
    table->setFocus();
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a screen reader is told: the navigator is a window, and the table's columns carry their names.
TEST_F(NavigatorWindowTest, AScreenReaderHearsAWindowAndNamedColumns)
{
    auto document = makeDocument(smallScript);
    NavigatorWindow* window = show(*document);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(window);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->role(), QAccessible::Window) << "a window, not a filler";
    EXPECT_TRUE(shown->text(QAccessible::Name).startsWith(u"Navigator — "_s))
        << shown->text(QAccessible::Name).toStdString();

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window->view()->table());
    ASSERT_TRUE(table && table->tableInterface());
    const auto columns = [&] {
        QStringList names;
        for (int c = 0; c < table->tableInterface()->columnCount(); ++c)
            names.append(table->tableInterface()->columnDescription(c));
        return names;
    };
    EXPECT_EQ(columns(), (QStringList{u"#"_s, u"Page"_s, u"Scene heading"_s, u"Location"_s, u"Time"_s, u"Words"_s}));
    window->model()->setTab(NavigatorTab::characters);
    EXPECT_EQ(columns().value(0), u"Character"_s);
    EXPECT_EQ(columns().value(6), u"Extensions"_s);
    EXPECT_FALSE(window->view()->table()->horizontalHeader()->isVisible())
        << "the header row stays the table's first row";

    // The search field's clear button is named as the find bar's are.
    QLineEdit* search = window->view()->searchField();
    QTest::keyClicks(search, u"mar"_s);
    QStringList clears;
    for (QAbstractButton* clear : search->findChildren<QAbstractButton*>()) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(clear);
        ASSERT_TRUE(button);
        clears << button->text(QAccessible::Name);
    }
    EXPECT_EQ(clears, QStringList{u"Clear Search"_s});
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
