// The menu bar: every menu's items with their titles, order and shortcuts, and which are enabled and
// shown with and without the services they call.
#include "app/MenuMnemonics.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"
#include "library/LibraryWindow.h"

#include "RecordingServices.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// One line per shown item: "Menu | title | shortcuts | off" ("off" only when disabled); "—" is a separator
// line and "▸" opens a submenu.
QStringList inventory(QMenuBar* bar)
{
    // Each entry of the bar must carry a menu, since menu() is followed without a check. Rows come
    // out menu by menu, in the order the actions were added, so comparing two inventories compares
    // the order too.
    QStringList rows;
    for (QAction* menuAction : bar->actions()) {
        QMenu* menu = menuAction->menu();
        for (QAction* action : menu->actions()) {
            // Tested before the separator check, so a hidden separator gives no row either. A
            // hidden command is therefore absent from the inventory, while a disabled one stays
            // with "off".
            if (!action->isVisible())
                continue;
            if (action->isSeparator()) {
                rows << MenuMnemonics::plain(menu->title()) + QStringLiteral(" | —");
                continue;
            }
            // PortableText writes the modifiers the same way on each platform, so one expected
            // list serves wherever the tests run.
            QStringList shortcuts;
            for (const QKeySequence& shortcut : action->shortcuts())
                shortcuts << shortcut.toString(QKeySequence::PortableText);
            // A submenu is marked but not entered: its own items give no rows here, which is why
            // Change Element To has a test of its own.
            QString row = MenuMnemonics::plain(menu->title()) + QStringLiteral(" | ")
                + MenuMnemonics::plain(action->text()) + (action->menu() ? QStringLiteral(" ▸") : QString());
            // Without a shortcut the column is left out rather than left empty, so "off" may come
            // third, as in "File | Share… | off", or fourth, as in "File | New Screenplay | Ctrl+N
            // | off".
            if (!shortcuts.isEmpty())
                row += QStringLiteral(" | ") + shortcuts.join(QStringLiteral(", "));
            if (!action->isEnabled())
                row += QStringLiteral(" | off");
            rows << row;
        }
    }
    return rows;
}

class QuirewellMenuCommandsTest : public ::testing::Test {
protected:
    // The starting point of each test is signed in, with Listen on and an update check allowed. A
    // test that needs something else sets the field before it builds the app, or later and then
    // refreshes.
    QuirewellMenuCommandsTest()
    {
        fakes.signedIn = true;
        fakes.listenEnabled = true;
        fakes.canCheck = true;
    }

    QStringList libraryMenus(QuirewellApp& app)
    {
        // Enabled and shown states are brought up to date by refresh(), so a test can change a
        // fake between two calls and see the difference in the second inventory.
        app.menuCommands().refresh();
        return inventory(app.libraryWindow().menuBar());
    }

    // Each test builds its app as a local of the test body, so the app is gone before this member
    // is destroyed and the fakes outlive it.
    RecordingServices fakes;
};

} // namespace

TEST_F(QuirewellMenuCommandsTest, theMenuBarListsEveryCommandInOrderWithItsShortcut)
{
    QuirewellApp app(fakes.services());

    // The comparison is row by row: an item added, moved, retitled or given another shortcut must
    // be changed here too. Several shortcuts of one action keep the action's own order, as in
    // "Ctrl++, Ctrl+=".
    const QStringList expected = {
        "Quirewell | About Quirewell",
        "Quirewell | Check for Updates…",
        "Quirewell | —",
        "Quirewell | Settings… | Ctrl+,",
        "Quirewell | —",
        "Quirewell | Quit Quirewell | Ctrl+Q",
        "File | New Screenplay | Ctrl+N",
        "File | Open… | Ctrl+O",
        "File | —",
        "File | Show Quirewell Folder",
        "File | —",
        "File | Save | Ctrl+S",
        "File | Save As… | Ctrl+Shift+S",
        "File | Move to Quirewell Cloud… | off",
        "File | Browse Earlier Versions…",
        "File | Restore Unsaved Changes…",
        "File | —",
        "File | Export as PDF… | Ctrl+Shift+P",
        "File | Export as Final Draft…",
        "File | Export as Fountain…",
        "File | —",
        "File | Share… | off",
        "File | —",
        "File | Print… | Ctrl+P",
        "File | —",
        "File | Close | Ctrl+W",
        "Edit | Undo | Ctrl+Z",
        "Edit | Redo | Ctrl+Shift+Z",
        "Edit | —",
        "Edit | Cut | Ctrl+X",
        "Edit | Copy | Ctrl+C",
        "Edit | Paste | Ctrl+V",
        "Edit | Select All | Ctrl+A",
        "Edit | —",
        "Edit | Find ▸",
        "View | Show Local Library | Ctrl+Shift+O",
        "View | Show/Hide Scene Navigator | Ctrl+Alt+0",
        "View | Show/Hide Analysis | Ctrl+Alt+A",
        "View | Show/Hide Listen | Ctrl+Shift+L",
        "View | —",
        "View | Script – Normal View",
        "View | Script – Page View",
        "View | Script – Speed View",
        "View | Beat Board",
        "View | —",
        "View | Show/Hide Scene Outline",
        "View | Show/Hide Ruler",
        "View | Show/Hide ScriptNotes",
        "View | —",
        "View | Zoom In | Ctrl++, Ctrl+=",
        "View | Zoom Out | Ctrl+-",
        "View | Actual Size | Ctrl+0",
        "Format | Change Element To ▸",
        "Format | —",
        "Format | Dual Dialogue | off",
        "Insert | Page Break | Ctrl+Return, Ctrl+Enter",
        "Insert | —",
        "Insert | Bookmark | off",
        "Insert | ScriptNote",
        "Document | Title Page… | Ctrl+Shift+T",
        "Document | Writing Stats…",
        "Document | Script Assist…",
        "Document | Page Layout… | off",
        "Document | Header and Footer… | off",
        "Document | Mores and Continueds… | off",
        "Document | Watermark… | off",
        "Help | Send Diagnostics…",
    };

    EXPECT_EQ(libraryMenus(app), expected);
}

TEST_F(QuirewellMenuCommandsTest, changeElementToListsTheNineteenElementTypes)
{
    QuirewellApp app(fakes.services());

    // Counted from zero, the bar holds Quirewell, File, Edit, View and then Format at 4, whose
    // first action opens the submenu. A menu put in before Format would shift this index.
    QMenu* format = app.libraryWindow().menuBar()->actions().at(4)->menu();
    QMenu* elements = format->actions().first()->menu();

    // An ASSERT, because the loop below follows the pointer.
    ASSERT_NE(elements, nullptr);
    QStringList labels;
    for (QAction* action : elements->actions())
        labels << MenuMnemonics::plain(action->text());
    EXPECT_EQ(labels,
              (QStringList{"General", "Scene Heading", "Action", "Character", "Parenthetical", "Dialogue", "Transition",
                           "Shot", "Cast List", "Centered", "Lyrics", "New Act", "End of Act", "Summary", "Outline 1",
                           "Outline 2", "Outline 3", "Note", "Sequence"}));
}

TEST_F(QuirewellMenuCommandsTest, commandsOfMissingServicesAreDisabledAndListenAndAnalysisAbsent)
{
    // Left as constructed, with no service filled in, so the app has to cope with each one
    // missing.
    QuirewellServices none;
    QuirewellApp app(none);

    const QStringList rows = libraryMenus(app);

    // Whole rows are matched, so a command must keep its title and shortcut while being off. The
    // titles hold "…", which takes several bytes, hence fromUtf8.
    for (const char* off :
         {"File | New Screenplay | Ctrl+N | off", "File | Open… | Ctrl+O | off", "File | Show Quirewell Folder | off",
          "File | Browse Earlier Versions… | off", "File | Restore Unsaved Changes… | off",
          "Quirewell | Check for Updates… | off", "Help | Send Diagnostics… | off"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(off))) << off;
    // Searched as fragments of the joined text: a row that was merely disabled would still be
    // found and fail the test.
    for (const char* absent : {"Move to", "Show/Hide Analysis", "Show/Hide Listen", "Show/Hide Changes"})
        EXPECT_FALSE(rows.join(u'\n').contains(QLatin1StringView(absent))) << absent;
    // The full list in the first test has 67 rows. Taking away Move to Quirewell Cloud, Show/Hide
    // Analysis and Show/Hide Listen leaves 64, so the count shows that no other row came or went.
    EXPECT_EQ(rows.size(), 64);
}

TEST_F(QuirewellMenuCommandsTest, listenAndAnalysisFollowTheirPreference)
{
    fakes.listenEnabled = false;
    QuirewellApp app(fakes.services());
    EXPECT_FALSE(libraryMenus(app).join(u'\n').contains(QStringLiteral("Show/Hide Listen")));

    // Changed while the same app lives on: the preference has to be read again on refresh, not
    // just when the menus are built.
    fakes.listenEnabled = true;
    const QStringList rows = libraryMenus(app);

    // indexOf gives -1 for a missing row, and mid(0, 3) would then compare the first rows of the
    // bar instead, so the test stops here in that case.
    const qsizetype navigator = rows.indexOf(QStringLiteral("View | Show/Hide Scene Navigator | Ctrl+Alt+0"));
    ASSERT_GE(navigator, 0);
    // The three rows after the navigator show that Listen returns to its old place, between
    // Analysis and the separator, and not at the end of the menu.
    EXPECT_EQ(
        rows.mid(navigator + 1, 3),
        (QStringList{"View | Show/Hide Analysis | Ctrl+Alt+A", "View | Show/Hide Listen | Ctrl+Shift+L", "View | —"}));
}

TEST_F(QuirewellMenuCommandsTest, checkForUpdatesFollowsTheControllerAndRecordsTheCheck)
{
    fakes.canCheck = false;
    QuirewellApp app(fakes.services());
    // Fetched once and used throughout, so refresh() must update this same action and not put a
    // new one in its place.
    QAction* check = app.menuCommands().action(QStringLiteral("checkForUpdates"));
    app.menuCommands().refresh();
    EXPECT_FALSE(check->isEnabled());
    check->trigger(); // disabled: nothing happens
    EXPECT_FALSE(fakes.log.contains(QStringLiteral("updates.check")));

    // Changing the fake does not reach the action by itself; the refresh carries it over.
    fakes.canCheck = true;
    app.menuCommands().refresh();
    check->trigger();

    EXPECT_TRUE(check->isEnabled());
    // Just the last two entries are compared, since building the app may log others before them.
    // Their order matters: the event is captured before the check starts.
    EXPECT_EQ(fakes.log.mid(fakes.log.size() - 2),
              (QStringList{"analytics.capture update_check_started", "updates.check"}));
    EXPECT_EQ(fakes.captured.value(QStringLiteral("source")), NativeAnalyticsValue::member(QStringLiteral("app_menu")));
}

TEST_F(QuirewellMenuCommandsTest, libraryCommandsReachTheLibrary)
{
    fakes.newScriptsFolder = QStringLiteral("folder-7");
    QuirewellApp app(fakes.services());
    QuirewellMenuCommands& commands = app.menuCommands();
    // Drops whatever building the app has logged, so the comparison below covers the triggered
    // commands alone.
    fakes.log.clear();

    for (const char* key : {"newScreenplay", "open", "showFolder", "restoreUnsaved", "sendDiagnostics"})
        commands.action(QLatin1StringView(key))->trigger();

    // One entry for each of the five commands, in the order triggered. The new script gets its
    // default title and the folder set in newScriptsFolder.
    EXPECT_EQ(fakes.log,
              (QStringList{"library.create Untitled Screenplay folder-7", "library.chooseAndOpen", "library.showFolder",
                           "recovery.showFromMenu", "diagnostics.show"}));
}

TEST_F(QuirewellMenuCommandsTest, aQuitWithScriptsOpenClosesThemBeforeTheDelegateIsAsked)
{
    fakes.openDocuments = true;
    fakes.closeAllSucceeds = false; // the writer keeps one open
    QuirewellApp app(fakes.services());
    app.launch({});
    fakes.log.clear();

    // sendEvent delivers the quit to the application at once; processEvents then runs what was
    // posted meanwhile, so a later step of the quit would have its chance to be logged.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    QCoreApplication::processEvents();

    // The next test shows the entries that follow when closing succeeds,
    // documents.sealCloudChanges and cloud.mustFlush. Their absence here shows that the quit
    // stopped at the script kept open.
    EXPECT_EQ(fakes.log, QStringList{"documents.closeAll"});
}

TEST_F(QuirewellMenuCommandsTest, onceTheScriptsHaveClosedTheQuitGoesOnThroughTheDelegate)
{
    // Sees the quits that the application lets through, and keeps them from ending the test program.
    struct QuitCatcher : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Quit)
                return false;
            // Returning true after counting ends the event's delivery, so qApp does not act on it.
            // Other events pass untouched.
            ++letThrough;
            return true;
        }
        int letThrough = 0;
    } catcher;
    qApp->installEventFilter(&catcher); // before the application's gate, so it is asked after it
    fakes.openDocuments = true;
    // Handed to the app as its way of quitting. Each call sends a new Quit event through the
    // filters on qApp, so a repeated quit meets the same gate as the first.
    const auto quit = [] {
        QEvent request(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &request);
    };
    QuirewellApp app(fakes.services(), quit);
    app.launch({});
    fakes.log.clear();

    app.menuCommands().action(QStringLiteral("quit"))->trigger();
    // Straight after the trigger the gate still holds the quit back; it comes through once the
    // scripts are closed, which takes turns of the event loop, hence the wait.
    EXPECT_EQ(catcher.letThrough, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return catcher.letThrough == 1; }));

    EXPECT_EQ(fakes.log, (QStringList{"documents.closeAll", "documents.sealCloudChanges", "cloud.mustFlush"}));
}
