// The script window, its navigator and Settings as main assembles them, worked by the keyboard alone and
// read through Qt's accessibility interface: each Tab stop shows the keyboard (the lists of the library,
// the navigator and Settings too), the navigator's tabs are Tab stops and a list of tabs, Escape and Quit
// answer in Settings (and Quit in the Writing Stats sheet, Escape in Earlier Versions), Share and Changes
// have menu items, a screen reader hears each paragraph's element and the toolbar's toggle buttons, and the
// library's rows are heard by what they show and worked by the arrows, typing, the menu keys and Return.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "library/CloudLibraryView.h"
#include "library/LibraryRowModel.h"
#include "library/LibrarySource.h"
#include "library/LocalLibraryPane.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalLibraryView.h"
#include "model/QuirewellDocumentModel.h"
#include "navigator/NavigatorWindow.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/EarlierVersionsList.h"
#include "recovery/EarlierVersionsView.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/ScreenplayPagesPreview.h"
#include "settings/window/NativeSettingsView.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/KeyboardFocusRing.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayStatusBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace keyboardandreader {

using namespace AppTest;

constexpr int Wait = 30'000;

// The two keys that open the current row's menu.
struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
constexpr MenuKey RowMenuKeys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier},
                                   {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};

// Presses the key and answers the menu it opened, none if no menu came.
QMenu* menuOpenedBy(const MenuKey& each)
{
    press(each.key, each.modifiers);
    QMenu* menu = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        Wait);
    return opened ? menu : nullptr;
}

// A menu's items as a writer reads them: no separators, no mnemonic marks.
QStringList itemsOf(const QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            items << action->text().remove(u'&');
    return items;
}

ScreenplayDocumentWindow* openScript(QuirewellApp& app)
{
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    ScreenplayDocumentWindow* window = windowOf(newScreenplay(app));
    if (!window || !window->editor())
        return nullptr;
    window->resize(1400, 900);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"A lamp turns."_s);
    return window;
}

// The signed-in writer's new script saved to the cloud: its window once the service keeps a revision of it,
// none if any step fails.
ScreenplayDocumentWindow* openCloudScript(ApplicationAssembly& assembly, ReferenceService& service, QuirewellApp& app)
{
    if (!assembly.setUpEncryption())
        return nullptr;
    app.assembly().cloudSyncPreferences().setNewScriptsUseAutoSave(true);
    ScreenplayDocumentWindow* window = openScript(app);
    if (!window)
        return nullptr;
    const QString id = window->document()->model().id;
    const bool kept = QTest::qWaitFor([&] { return !service.keptRevisions(assembly.userId(), id).isEmpty(); }, Wait);
    return kept ? window : nullptr;
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The pixels of `area` in a picture of a window that are drawn in the highlight colour, as a ring is,
// where the picture without the keyboard on the control has none.
int ringPixels(const QImage& shown, const QImage& resting, const QRect& area, QRgb highlight)
{
    int count = 0;
    const QRect inside = area.intersected(shown.rect()).intersected(resting.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count +=
                distance(shown.pixel(x, y), highlight) < 60 && distance(resting.pixel(x, y), highlight) >= 60 ? 1 : 0;
    return count;
}

// The objects under `window` a screen reader hears as fillers although Tab stops on them: controls
// with no role, or scrollers that take the keyboard from what they hold.
QStringList focusableFillers(QWidget* window)
{
    QStringList fillers;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* element, int depth) {
        if (!element || depth > 40)
            return;
        const QAccessible::State state = element->state();
        if (element->role() == QAccessible::Client && state.focusable && !state.invisible)
            fillers << (element->object() ? QString::fromLatin1(element->object()->metaObject()->className()) : u"?"_s);
        for (int i = 0; i < element->childCount(); ++i)
            walk(element->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return fillers;
}

// The stops of a Tab round through `window`, from the keyboard on `start` until it comes round: each by
// name and class, and those that show no plain ring of the highlight colour (pictured against the window
// with the keyboard taken off the stop). The window is saved as `picture` while its first list has the
// keyboard.
struct TabRound {
    QStringList visited;
    QStringList faint;
};

TabRound ringsRound(QWidget& window, QWidget* start, const QString& picture)
{
    TabRound round;
    QList<QWidget*> seen;
    bool pictured = false;
    // Given the keyboard afresh, as Tab gives it.
    start->clearFocus();
    start->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 60; ++step) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != &window || seen.contains(focus))
            break;
        seen << focus;
        const QString name = nameOf(focus) + u" ("_s + QString::fromLatin1(focus->metaObject()->className()) + u')';
        round.visited << name;
        // What of the stop is in sight: a list may stand partly outside a scrolling column.
        QRect area(focus->mapTo(&window, QPoint(0, 0)), focus->size());
        for (QWidget* up = focus->parentWidget(); up && up != &window; up = up->parentWidget())
            area &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
        const QImage focused = window.grab().toImage();
        if (!pictured && qobject_cast<QAbstractItemView*>(focus)) {
            savePicture(window, picture);
            pictured = true;
        }
        // The same stop as a click leaves it: a list keeps the keyboard (it paints its rows apart while it has
        // it), anything else gives it up.
        focus->clearFocus();
        if (qobject_cast<QAbstractScrollArea*>(focus))
            focus->setFocus(Qt::MouseFocusReason);
        const QImage resting = window.grab().toImage();
        const int perimeter = area.width() + area.height();
        // A field shows its caret instead.
        const bool field = qobject_cast<QLineEdit*>(focus) != nullptr;
        const QRgb highlight = focus->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        if (!field && ringPixels(focused, resting, area, highlight) < perimeter / 2)
            round.faint << name;
        focus->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
    }
    return round;
}

NavigatorWindow* shownNavigator()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* navigator = qobject_cast<NavigatorWindow*>(widget); navigator && navigator->isVisible())
            return navigator;
    return nullptr;
}

// Ctrl+Tab out of the text and each Tab after it land on a control on screen that shows the keyboard
// plainly (a ring, not the style's faint tint), all the way round back to the text.
TEST(KeyboardFocus, EachTabStopShowsTheKeyboard)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    ScreenplayTextView* text = window->editor()->textView();

    press(Qt::Key_Tab, Qt::ControlModifier);
    QStringList faint;
    QStringList offScreen;
    QStringList visited;
    for (int step = 0; step < 60; ++step) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (focus == text)
            break;
        const QString name = nameOf(focus) + u" ("_s + QString::fromLatin1(focus->metaObject()->className()) + u')';
        visited << name;
        const QRect area(focus->mapTo(window, QPoint(0, 0)), focus->size());
        if (focus->visibleRegion().isEmpty() || !window->rect().contains(area))
            offScreen << name;
        const QImage focused = window->grab().toImage();
        if (step == 0)
            savePicture(*window, u"keyboard-ctrl-tab-ring.png"_s);
        // The same control without the keyboard, as a click leaves it.
        text->setFocus(Qt::MouseFocusReason);
        const QImage resting = window->grab().toImage();
        const int perimeter = focus->width() + focus->height();
        if (ringPixels(focused, resting, area, focus->palette().color(QPalette::Active, QPalette::Highlight).rgb())
            < perimeter / 2)
            faint << name;
        focus->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), text)
        << "the round comes back to the text: " << visited.join(u" | "_s).toStdString();
    EXPECT_GE(visited.size(), 10) << visited.join(u" | "_s).toStdString();
    EXPECT_TRUE(faint.isEmpty()) << "no plain sign of the keyboard on: " << faint.join(u", "_s).toStdString();
    EXPECT_TRUE(offScreen.isEmpty()) << "out of sight: " << offScreen.join(u", "_s).toStdString();

    // A click puts no ring on a control.
    QToolButton* zoomIn = nullptr;
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (nameOf(button) == u"Zoom In"_s)
            zoomIn = button;
    ASSERT_TRUE(zoomIn);
    zoomIn->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(KeyboardFocusRing::ringed(), nullptr);
    window->document()->close();
}

// The lists a writer Tabs to show the keyboard with a ring as every other stop does: the library's sources,
// folders, Recent and the cloud list, the navigator's tables and the replacements of Settings.
TEST(KeyboardFocus, EachListTabReachesShowsTheKeyboard)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openCloudScript(assembly, service, app);
    ASSERT_TRUE(window) << "a script saved to the cloud";

    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->resize(1100, 720);
    const auto rowsOf = [&](bool cloud) -> QListView* {
        if (cloud)
            return library->view().cloudPane() ? library->view().cloudPane()->list() : nullptr;
        return library->view().localPane()->list();
    };
    const struct {
        LibrarySource source;
        bool cloud;
        QString picture;
        QStringList lists;
    } sources[] = {
        // The cloud list first: choosing it lists the cloud again, and Recent mixes in what it lists.
        {LibrarySource::cloud(),
         true,
         u"keyboard-ring-library-cloud.png"_s,
         {u"Library (QListWidget)"_s, u"Folders (QListWidget)"_s, u"Scripts (QListView)"_s}},
        {LibrarySource::local(),
         false,
         u"keyboard-ring-library-recent.png"_s,
         {u"Library (QListWidget)"_s, u"Folders (QListWidget)"_s, u"Recent (QListView)"_s}},
    };
    for (const auto& each : sources) {
        SCOPED_TRACE(each.picture.toStdString());
        library->view().select(each.source);
        // The source's rows are listed (the cloud list once the script is in it and the cloud library, which
        // shows the folders, has loaded), in the library the writer brought forward.
        app.showLibrary();
        const CloudDocumentLibrary& cloud = AppTest::objects().cloudSync().cloudLibrary();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QListView* rows = rowsOf(each.cloud);
                return QApplication::activeWindow() == library && rows && rows->isVisible()
                    && rows->model()->rowCount() > 0
                    && (!each.cloud
                        || (cloud.state().kind == CloudLibraryState::Kind::loaded && !cloud.isRefreshing()));
            },
            Wait))
            << "the source lists the script";
        QWidget* sources = nullptr;
        for (QListWidget* list : library->findChildren<QListWidget*>())
            if (nameOf(list) == u"Library"_s)
                sources = list;
        ASSERT_TRUE(sources);
        const TabRound round = ringsRound(*library, sources, each.picture);
        for (const QString& list : each.lists)
            EXPECT_TRUE(round.visited.join(u'|').contains(list))
                << list.toStdString() << " in " << round.visited.join(u" | "_s).toStdString();
        EXPECT_TRUE(round.faint.isEmpty()) << "no ring on: " << round.faint.join(u", "_s).toStdString();
    }

    // The navigator's tables.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    app.menuCommands().action(u"toggleNavigator"_s)->trigger();
    NavigatorWindow* navigator = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (navigator = shownNavigator()) != nullptr; }, Wait));
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator));
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    TabRound round = ringsRound(*navigator, first, u"keyboard-ring-navigator.png"_s);
    EXPECT_TRUE(round.visited.join(u'|').contains(u"Scenes (QTableView)"_s))
        << round.visited.join(u" | "_s).toStdString();
    EXPECT_TRUE(round.faint.isEmpty()) << "no ring on: " << round.faint.join(u", "_s).toStdString();
    navigator->close();

    // The replacements of Settings.
    app.menuCommands().action(u"settings"_s)->trigger();
    NativeSettingsView& settings = app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    settings.segment(NativeSettingsView::Tab::autocorrect)->click();
    round = ringsRound(settings, settings.segment(NativeSettingsView::Tab::autocorrect),
                       u"keyboard-ring-settings-replacements.png"_s);
    EXPECT_TRUE(round.visited.join(u'|').contains(u"Replacements (QTableWidget)"_s))
        << round.visited.join(u" | "_s).toStdString();
    EXPECT_TRUE(round.faint.isEmpty()) << "no ring on: " << round.faint.join(u", "_s).toStdString();

    // Scrolled with the keyboard on it, the table keeps its ring at its edges, and no copy of it moves off
    // with the rows: inside the edges it looks as it does clicked.
    QAbstractItemView* table = nullptr;
    for (QAbstractItemView* each : settings.findChildren<QAbstractItemView*>())
        if (nameOf(each) == u"Replacements"_s)
            table = each;
    ASSERT_TRUE(table);
    QScrollBar* scroller = table->verticalScrollBar();
    ASSERT_GT(scroller->maximum(), 0) << "the replacements scroll";
    table->clearFocus();
    table->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    (void)table->grab();
    scroller->setValue(scroller->maximum() / 2);
    const QImage ringed = table->grab().toImage();
    savePicture(settings, u"keyboard-ring-settings-replacements-scrolled.png"_s);
    table->clearFocus();
    table->setFocus(Qt::MouseFocusReason);
    const QImage clicked = table->grab().toImage();
    const QRgb highlight = table->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    EXPECT_GE(ringPixels(ringed, clicked, table->rect(), highlight), (table->width() + table->height()) / 2)
        << "the ring after scrolling";
    EXPECT_LT(ringPixels(ringed, clicked, table->rect().adjusted(4, 4, -4, -4), highlight), table->width() / 4)
        << "nothing of the ring inside the table";
    settings.close();
    window->document()->close();
}

// The navigator's five tabs are each a stop of Tab, named, and a screen reader hears them as a list of
// tabs with the shown one selected; Space on one shows its table; the search field has a name.
TEST(KeyboardFocus, TheNavigatorsTabsAreTabStopsAndAListOfTabs)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    app.menuCommands().action(u"toggleNavigator"_s)->trigger();
    NavigatorWindow* navigator = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (navigator = shownNavigator()) != nullptr; }, Wait));
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator));

    QStringList reached;
    for (int step = 0; step < 12; ++step) {
        reached << nameOf(QApplication::focusWidget());
        press(Qt::Key_Tab);
    }
    for (const QString& tab : {u"Scenes"_s, u"Characters"_s, u"Locations"_s, u"Notes"_s, u"Worth a Look"_s})
        EXPECT_TRUE(reached.contains(tab)) << tab.toStdString() << " in " << reached.join(u" | "_s).toStdString();
    EXPECT_TRUE(reached.contains(u"Search"_s)) << "the search field is named";

    QList<QToolButton*> tabs;
    for (QToolButton* button : navigator->findChildren<QToolButton*>())
        if (!nameOf(button).isEmpty() && button->isCheckable())
            tabs << button;
    ASSERT_EQ(tabs.size(), 5);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tabs.first())->parent();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), u"Navigator"_s);
    QToolButton* characters = nullptr;
    for (QToolButton* tab : tabs) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(tab);
        EXPECT_EQ(shown->role(), QAccessible::PageTab) << nameOf(tab).toStdString();
        EXPECT_EQ(shown->state().selected, nameOf(tab) == u"Scenes"_s) << nameOf(tab).toStdString();
        if (nameOf(tab) == u"Characters"_s)
            characters = tab;
    }
    ASSERT_TRUE(characters);
    characters->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(characters)->state().selected);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* table : navigator->findChildren<QWidget*>())
                if (table->inherits("QTableView") && nameOf(table) == u"Characters"_s)
                    return true;
            return false;
        },
        Wait))
        << "Space shows the Characters table";
    int checked = 0;
    for (QToolButton* tab : tabs)
        checked += tab->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1) << "one tab shows at a time";
    // A second press on the tab shown leaves it shown.
    press(Qt::Key_Space);
    EXPECT_TRUE(characters->isChecked());
    savePicture(*navigator, u"keyboard-navigator-tabs.png"_s);
    navigator->close();
    window->document()->close();
}

// Settings closes with Escape, and Ctrl+Q quits while it is in front.
TEST(KeyboardFocus, SettingsClosesWithEscapeAndQuitAnswersThere)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    app.menuCommands().action(u"settings"_s)->trigger();
    NativeSettingsView& settings = app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    savePicture(settings, u"keyboard-settings-open.png"_s);

    const int quits = assembly.quitRequests();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &settings, Qt::Key_Q,
                    Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return assembly.quitRequests() == quits + 1; }, Wait)) << "Ctrl+Q in Settings";

    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.isVisible(); }, Wait)) << "Escape closes Settings";
}

// Escape closes the Earlier Versions window, wherever its keyboard is: on the window, or in its list.
TEST(KeyboardFocus, EarlierVersionsClosesWithEscape)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    const auto shownVersions = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* versions = qobject_cast<EarlierVersionsWindow*>(widget); versions && versions->isVisible())
                return versions;
        return static_cast<EarlierVersionsWindow*>(nullptr);
    };

    for (const bool inTheList : {false, true}) {
        SCOPED_TRACE(inTheList ? "the keyboard in the list" : "the keyboard on the window");
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        app.menuCommands().action(u"earlierVersions"_s)->trigger();
        EarlierVersionsWindow* versions = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (versions = shownVersions()) != nullptr; }, Wait));
        ASSERT_TRUE(QTest::qWaitForWindowActive(versions));
        if (inTheList) {
            QWidget* list = nullptr;
            for (QWidget* each : versions->findChildren<QWidget*>())
                if (each->inherits("QListView") && nameOf(each) == u"Earlier versions"_s)
                    list = each;
            ASSERT_TRUE(list);
            list->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(list->hasFocus());
        }
        savePicture(*versions,
                    inTheList ? u"keyboard-earlier-versions-list.png"_s : u"keyboard-earlier-versions.png"_s);

        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !versions->isVisible(); }, Wait)) << "Escape closes Earlier Versions";
    }
    window->document()->close();
}

// A screen reader hears each row of Earlier Versions as what it shows (time, kind, pages and words), not as a
// silent row: the list's rows are what it reads, and the widget drawn over each one is not.
TEST(ScreenReader, HearsEachEarlierVersionByWhatItsRowShows)
{
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    app.menuCommands().action(u"save"_s)->trigger();
    app.menuCommands().action(u"earlierVersions"_s)->trigger();
    EarlierVersionsWindow* versions = nullptr;
    QListView* list = nullptr;
    const auto isVersion = [&](int row) {
        return !list->model()->index(row, 0).data(EarlierVersionsList::HeadingRole).toBool();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<EarlierVersionsWindow*>(widget); shown && shown->isVisible())
                    versions = shown;
            if (versions)
                list = versions->view()->list();
            if (!list)
                return false;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (isVersion(row))
                    return true;
            return false;
        },
        Wait))
        << "Earlier Versions lists a version of the saved script";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(versions));

    QAccessibleInterface* shownList = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(shownList);
    int rows = 0;
    for (int index = 0; index < list->model()->rowCount(); ++index) {
        if (!isVersion(index))
            continue;
        ++rows;
        const QModelIndex row = list->model()->index(index, 0);
        QAccessibleInterface* cell =
            shownList->tableInterface() ? shownList->tableInterface()->cellAt(index, 0) : shownList->child(index);
        ASSERT_TRUE(cell) << index;
        const QString heard = cell->text(QAccessible::Name);
        const QStringList shownTexts{row.data().toString(), row.data(EarlierVersionsList::KindTextRole).toString(),
                                     row.data(EarlierVersionsList::PagesTextRole).toString(),
                                     row.data(EarlierVersionsList::WordsTextRole).toString()};
        EXPECT_EQ(heard, shownTexts.join(u", "_s)) << index;
        for (const QString& text : shownTexts) {
            EXPECT_FALSE(text.isEmpty()) << index;
            EXPECT_TRUE(heard.contains(text)) << heard.toStdString() << " lacks " << text.toStdString();
        }
    }
    EXPECT_GT(rows, 0);

    // The window is heard as a window by its title, and the chosen version's preview by its name.
    QAccessibleInterface* shownWindow = QAccessible::queryAccessibleInterface(versions);
    ASSERT_TRUE(shownWindow);
    EXPECT_EQ(shownWindow->role(), QAccessible::Window) << "a window, not a filler";
    EXPECT_EQ(shownWindow->text(QAccessible::Name), versions->windowTitle());
    for (int index = 0; index < list->model()->rowCount() && !versions->view()->preview(); ++index)
        if (isVersion(index))
            list->setCurrentIndex(list->model()->index(index, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return versions->view()->preview() != nullptr; }, Wait));
    QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(versions->view()->preview());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->text(QAccessible::Name), u"Preview"_s);
    savePicture(*versions, u"screen-reader-earlier-versions.png"_s);
    versions->close();
    window->document()->close();
}

// The library's Recent list, worked by the keyboard and read by a screen reader: each row is heard by the
// script it names and where it lives, as its row shows them; the arrow keys and typing the start of a title
// move along the rows, the Menu key and Shift+F10 open the current row's menu as a right click does, and
// Return opens the row's script.
TEST(ScreenReader, HearsEachLibraryRowByWhatItsRowShowsAndTheKeyboardWorksItsRows)
{
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    // The screenplay folder, once the library has located it.
    LocalDocumentLibrary& scripts = app.localLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.libraryPath().has_value(); }, Wait));
    const std::optional<QString> folder = scripts.libraryPath();
    ASSERT_TRUE(QDir().mkpath(*folder));
    const QStringList titles{u"Lighthouse"_s, u"Harbour Night"_s, u"Cliff Road"_s};
    for (const QString& title : titles)
        ASSERT_TRUE(writeScript(*folder + u'/' + title + u".qwg"_s, QuirewellDocumentModel::blank(title)));

    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->resize(1100, 720);
    library->view().select(LibrarySource::local());
    app.showLibrary();
    QListView* list = library->view().localPane()->list();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == library && list->isVisible() && list->model()->rowCount() == 3; },
        Wait))
        << "Recent lists the three scripts";

    QAccessibleInterface* shownList = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(shownList);
    QStringList heardTitles;
    for (int index = 0; index < list->model()->rowCount(); ++index) {
        SCOPED_TRACE(index);
        const QModelIndex row = list->model()->index(index, 0);
        QAccessibleInterface* cell =
            shownList->tableInterface() ? shownList->tableInterface()->cellAt(index, 0) : shownList->child(index);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), row.data().toString()) << "the title the row shows";
        EXPECT_EQ(cell->text(QAccessible::Description), u"This Computer"_s) << "where the script lives";
        EXPECT_FALSE(cell->state().invisible);
        heardTitles << cell->text(QAccessible::Name);
    }
    heardTitles.sort();
    QStringList sortedTitles = titles;
    sortedTitles.sort();
    EXPECT_EQ(heardTitles, sortedTitles);

    const auto currentTitle = [&] { return list->currentIndex().data().toString(); };
    const auto titleAt = [&](int index) { return list->model()->index(index, 0).data().toString(); };
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, Wait));
    list->setCurrentIndex(list->model()->index(0, 0));
    press(Qt::Key_Down);
    EXPECT_EQ(currentTitle(), titleAt(1)) << "Down moves to the next row";
    press(Qt::Key_Up);
    EXPECT_EQ(currentTitle(), titleAt(0)) << "Up moves back";
    QTest::keyClicks(list, u"harb"_s);
    EXPECT_EQ(currentTitle(), u"Harbour Night"_s) << "typing the start of a title goes to its row";
    savePicture(*library, u"screen-reader-library-recent.png"_s);

    for (const auto& each : RowMenuKeys) {
        SCOPED_TRACE(each.name);
        QMenu* menu = menuOpenedBy(each);
        ASSERT_TRUE(menu) << "the current row's menu opens";
        EXPECT_EQ(itemsOf(*menu), (QStringList{u"Open"_s, u"Show in file manager"_s}));
        // It opens on the current row, not far from it.
        const QRect row = list->visualRect(list->currentIndex());
        EXPECT_TRUE(QRect(list->viewport()->mapToGlobal(row.topLeft()), row.size()).contains(menu->pos()))
            << "at " << menu->pos().x() << "," << menu->pos().y();
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, Wait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, Wait)) << "the keyboard comes back to the list";
        EXPECT_EQ(currentTitle(), u"Harbour Night"_s);
    }

    // Return opens the current row's script.
    const QString path = list->currentIndex().data(LibraryRowModel::IdRole).toString().mid(5);
    ASSERT_TRUE(path.endsWith(u"/Harbour Night.qwg"_s)) << path.toStdString();
    press(Qt::Key_Return);
    ScreenplayDocument* opened = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (opened = documents().documentForPath(path)) != nullptr; }, Wait))
        << "Return opens the script";
    ScreenplayDocumentWindow* window = windowOf(opened);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    opened->close();
}

// The cloud list the same way: each cloud row is heard by its first line as the row shows it, and the Menu key
// and Shift+F10 open the current row's menu of a cloud script.
TEST(ScreenReader, HearsEachCloudRowByWhatItShowsAndItsMenuOpensByKeyboard)
{
    QAccessible::setActive(true);
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openCloudScript(assembly, service, app);
    ASSERT_TRUE(window) << "a script saved to the cloud";

    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->resize(1100, 720);
    library->view().select(LibrarySource::cloud());
    app.showLibrary();
    QListView* list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            list = library->view().cloudPane() ? library->view().cloudPane()->list() : nullptr;
            return QApplication::activeWindow() == library && list && list->isVisible()
                && list->model()->rowCount() > 0;
        },
        Wait))
        << "the cloud list lists the script";

    QAccessibleInterface* shownList = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(shownList);
    for (int index = 0; index < list->model()->rowCount(); ++index) {
        SCOPED_TRACE(index);
        const QModelIndex row = list->model()->index(index, 0);
        QAccessibleInterface* cell =
            shownList->tableInterface() ? shownList->tableInterface()->cellAt(index, 0) : shownList->child(index);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(row.data().toString().isEmpty());
        EXPECT_EQ(cell->text(QAccessible::Name), row.data().toString()) << "the first line the row shows";
    }

    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, Wait));
    list->setCurrentIndex(list->model()->index(0, 0));
    savePicture(*library, u"screen-reader-library-cloud.png"_s);
    for (const auto& each : RowMenuKeys) {
        SCOPED_TRACE(each.name);
        QMenu* menu = menuOpenedBy(each);
        ASSERT_TRUE(menu) << "the current row's menu opens";
        EXPECT_EQ(itemsOf(*menu), (QStringList{u"Open"_s, u"Move to Folder"_s, u"Move to This Computer…"_s}));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, Wait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, Wait)) << "the keyboard comes back to the list";
    }
    window->document()->close();
}

// Ctrl+Q quits while the Writing Stats sheet is in front: the sheet blocks its script window, menu bar and all.
TEST(KeyboardFocus, QuitAnswersWhileTheWritingStatsSheetIsInFront)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    app.menuCommands().action(u"writingStats"_s)->trigger();
    QDialog* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QDialog* dialog : window->findChildren<QDialog*>())
                if (dialog->isVisible())
                    sheet = dialog;
            return sheet && QApplication::activeWindow() == sheet;
        },
        Wait))
        << "Document > Writing Stats opens its sheet in front";
    savePicture(*sheet, u"keyboard-writing-stats-in-front.png"_s);

    const int quits = assembly.quitRequests();
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return assembly.quitRequests() == quits + 1; }, Wait))
        << "Ctrl+Q with Writing Stats in front";
    press(Qt::Key_Escape);
    window->document()->close();
}

// The toolbar's Share and Changes have menu items too: File ▸ Share… (available while the toolbar offers
// Share) and View ▸ Show/Hide Changes (present in a shared script, as the Changes button is).
TEST(KeyboardFocus, ShareAndChangesHaveMenuItems)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    const auto itemOf = [&](const QString& menuName, const QString& key) -> QAction* {
        for (QAction* menu : window->menuBar()->actions())
            if (menu->menu() && menu->menu()->objectName() == menuName)
                for (QAction* item : menu->menu()->actions())
                    if (item->objectName() == key)
                        return item;
        return nullptr;
    };
    app.menuCommands().refresh();
    app.menuCommands().refreshToolbarCommands();

    QAction* share = itemOf(u"File"_s, u"share"_s);
    ASSERT_TRUE(share);
    EXPECT_EQ(share->text().remove(u'&'), u"Share…"_s);
    EXPECT_FALSE(share->isEnabled()) << "no Share in a script on this computer without collaboration";
    QAction* changes = itemOf(u"View"_s, u"toggleChanges"_s);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->text().remove(u'&'), u"Show/Hide Changes"_s);
    EXPECT_FALSE(changes->isVisible()) << "a script that is not shared has no Changes";
    window->document()->close();
}

// A screen reader hears the element of the caret's paragraph (the text's description follows the caret and
// a retyping), the toolbar's buttons as toggle buttons, pressed while their pane is open, the ruler as a
// slider, the timeline's scroller as a scroll bar and the strip at the foot as the status bar.
TEST(ScreenReader, HearsEachParagraphsElementAndTheToolbarsToggleButtons)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    ScreenplayTextView* text = window->editor()->textView();
    QAccessibleInterface* script = QAccessible::queryAccessibleInterface(text);
    ASSERT_TRUE(script);

    EXPECT_EQ(script->text(QAccessible::Description), u"Action"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(script->text(QAccessible::Description), u"Character"_s) << "Tab made a cue";
    QTest::keyClicks(text, u"MARA"_s);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(script->text(QAccessible::Description), u"Dialogue"_s);
    text->moveCursor(QTextCursor::Start);
    EXPECT_EQ(script->text(QAccessible::Description), u"Scene Heading"_s);

    QStringList checkBoxes;
    for (NativeToolbarActionLabel* label : window->findChildren<NativeToolbarActionLabel*>()) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
        if (shown->role() != QAccessible::Button || !shown->state().checkable)
            checkBoxes << label->text();
        EXPECT_EQ(shown->state().checked, label->isActive()) << label->text().toStdString();
        EXPECT_TRUE(shown->actionInterface()
                    && shown->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    EXPECT_TRUE(checkBoxes.isEmpty()) << "not toggle buttons: " << checkBoxes.join(u", "_s).toStdString();

    // The ruler is a slider and the timeline's scroller a scroll bar; nothing the keyboard reaches is a
    // filler without a use.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->inherits("ScreenplayRulerBar"))
            EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->role(), QAccessible::Slider);
        if (control->inherits("SceneTimelinePositionScroller"))
            EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->role(), QAccessible::ScrollBar);
    }
    const QStringList fillers = focusableFillers(window);
    EXPECT_TRUE(fillers.isEmpty()) << "focusable fillers: " << fillers.join(u", "_s).toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->screenplayStatusBar())->role(), QAccessible::StatusBar)
        << "the strip at the foot is the window's status bar";
    window->document()->close();
}

// Settings is a window to a screen reader, its five segments a list of tabs with the pane shown selected;
// no pane's scroller is a stop of Tab, and the replacements' table has a name and is one stop of Tab.
TEST(ScreenReader, SettingsIsAWindowWhoseSegmentsAreAListOfTabs)
{
    // As with a screen reader running: the window's parts are read as they are made.
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    app.menuCommands().action(u"settings"_s)->trigger();
    NativeSettingsView& settings = app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));

    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&settings);
    EXPECT_EQ(shown->role(), QAccessible::Window) << "not a filler";
    EXPECT_EQ(shown->text(QAccessible::Name), u"Settings"_s);
    for (const NativeSettingsView::Tab tab : NativeSettingsView::allTabs) {
        settings.segment(tab)->click();
        for (const NativeSettingsView::Tab each : NativeSettingsView::allTabs) {
            QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(settings.segment(each));
            EXPECT_EQ(segment->role(), QAccessible::PageTab) << NativeSettingsView::rawValue(each).toStdString();
            EXPECT_EQ(segment->state().selected, each == tab) << NativeSettingsView::rawValue(each).toStdString();
            EXPECT_EQ(segment->parent()->role(), QAccessible::PageTabList);
        }
        const QStringList fillers = focusableFillers(&settings);
        EXPECT_TRUE(fillers.isEmpty()) << NativeSettingsView::rawValue(tab).toStdString()
                                       << ": focusable fillers: " << fillers.join(u", "_s).toStdString();
        // From the segment, Tab goes to the pane's first control, not to its scroller.
        settings.segment(tab)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        ASSERT_TRUE(next);
        EXPECT_FALSE(next->inherits("SettingsForm")) << NativeSettingsView::rawValue(tab).toStdString();
        EXPECT_FALSE(nameOf(next).isEmpty())
            << NativeSettingsView::rawValue(tab).toStdString() << ": " << next->metaObject()->className();
        savePicture(settings, u"screen-reader-settings-"_s + NativeSettingsView::rawValue(tab).toLower() + u".png"_s);
    }
    settings.segment(NativeSettingsView::Tab::autocorrect)->click();
    QWidget* table = nullptr;
    for (QWidget* each : settings.findChildren<QWidget*>())
        if (each->inherits("QTableWidget"))
            table = each;
    ASSERT_TRUE(table);
    EXPECT_EQ(nameOf(table), u"Replacements"_s);
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    table->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table) << "Tab leaves the table, not cell by cell";
    EXPECT_EQ(nameOf(QApplication::focusWidget()), u"Add replacement"_s);
    settings.close();
}

// The side panel's Analysis and Listen are a list of two tabs, the pane shown selected; its close button
// stands apart, and neither pane's scroller is a stop of Tab.
TEST(ScreenReader, TheSidePanelsPanesAreAListOfTabs)
{
    // As with a screen reader running: the panel's parts are read as they are made.
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    QAction* analysis = app.menuCommands().action(u"toggleAnalysis"_s);
    if (!analysis->isVisible())
        GTEST_SKIP() << "Listen and Analysis are off in this build";
    analysis->trigger();
    QAbstractButton* analysisTab = nullptr;
    QAbstractButton* listenTab = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                if (!button->isVisible()
                    || QAccessible::queryAccessibleInterface(button)->role() != QAccessible::PageTab)
                    continue;
                if (nameOf(button) == u"Analysis"_s)
                    analysisTab = button;
                if (nameOf(button) == u"Listen"_s)
                    listenTab = button;
            }
            return analysisTab && listenTab;
        },
        Wait))
        << "the panel's tabs are tabs, not check boxes";

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(analysisTab)->parent();
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->childCount(), 2) << "the close button stands apart";
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(analysisTab)->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(listenTab)->state().selected);
    QStringList fillers = focusableFillers(window);
    EXPECT_TRUE(fillers.isEmpty()) << "Analysis: focusable fillers: " << fillers.join(u", "_s).toStdString();
    savePicture(*window, u"screen-reader-side-panel-analysis.png"_s);

    listenTab->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QAccessible::queryAccessibleInterface(listenTab)->state().selected; }, Wait));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(analysisTab)->state().selected);
    fillers = focusableFillers(window);
    EXPECT_TRUE(fillers.isEmpty()) << "Listen: focusable fillers: " << fillers.join(u", "_s).toStdString();
    savePicture(*window, u"screen-reader-side-panel-listen.png"_s);
    window->document()->close();
}

// Escape out of a menu gives the keyboard back to the text: the letters typed next go into the script,
// and Return after them starts a new element instead of opening the menu again.
TEST(KeyboardFocus, EscapeFromAMenuGivesTheKeyboardBack)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openScript(app);
    ASSERT_TRUE(window);
    ScreenplayTextView* text = window->editor()->textView();
    QMenu* edit = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu() && menu->menu()->objectName() == u"Edit"_s)
            edit = menu->menu();
    ASSERT_TRUE(edit);
    const qsizetype elements = window->document()->model().elements.size();

    press(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == edit; }, Wait));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }, Wait));
    // The window's keyboard is the text's again, not the bar's (the offscreen desktop may activate the menu's
    // window late, after it has gone; a window manager gives the script window its activation back).
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->focusWidget() == text && !window->menuBar()->activeAction(); }, Wait))
        << "the keyboard is back in the text, not in "
        << (window->focusWidget() ? window->focusWidget()->metaObject()->className() : "nothing");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text; }, Wait));

    press(Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(), u"Waves."_s);
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), u"Gulls."_s);
    EXPECT_FALSE(QApplication::activePopupWidget()) << "Return opened no menu";
    EXPECT_TRUE(text->toPlainText().contains(u"A lamp turns. Waves.\nGulls."_s)) << text->toPlainText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->document()->model().elements.size() == elements + 1; }, Wait));
    savePicture(*window, u"keyboard-after-menu-escape.png"_s);
    window->document()->close();
}

} // namespace keyboardandreader
