// The script window and the library as main assembles them, worked by the keyboard alone and read by a
// screen reader through Qt's accessibility interface: every control a writer can click is reached by Tab
// and carries a name, Space and Return work the buttons, the menus open with Alt and their letter or F10.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/MenuMnemonics.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellWindowActions.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayFindBar.h"
#include "editor/ScreenplayTextView.h"
#include "library/CloudLibraryView.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "recovery/AutosavePreferences.h"
#include "support/AccessibleNames.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/KeyboardFocusRing.h"
#include "window/NativeEditorPickers.h"
#include "window/NativePopUpMenuButton.h"
#include "window/SceneOutlineButton.h"
#include "window/SceneSummaryPopover.h"
#include "window/ScreenplayRulerBar.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayStatusBar.h"
#include "window/SidePanelHost.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace AssemblyKeyboard {

using namespace AppTest;

constexpr int Wait = 30'000;

// A script window on screen and active, with three scenes typed and the scene outline strip showing.
ScreenplayDocumentWindow* openWindowWithScenes(QuirewellApp& app)
{
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    ScreenplayDocument* document = newScreenplay(app);
    ScreenplayDocumentWindow* window = document ? windowOf(*document) : nullptr;
    if (!window || !window->editor())
        return nullptr;
    window->resize(1400, 900);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    text->setSelectedRange({0, 0});
    for (const QString& line : {u"INT. LIGHTHOUSE - NIGHT"_s, u"A lamp turns."_s, u"EXT. QUAY - DAWN"_s, u"Gulls."_s,
                                u"INT. CABIN - DAY"_s}) {
        if (line.startsWith(u"INT."_s) || line.startsWith(u"EXT."_s)) {
            if (!text->toPlainText().isEmpty())
                QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, line);
            QTest::keyClick(text, Qt::Key_Return);
        } else {
            QTest::keyClicks(text, line);
        }
    }
    if (!window->showsSceneStrip())
        app.menuCommands().action(u"toggleSceneStrip"_s)->trigger();
    const bool chips = QTest::qWaitFor(
        [&] {
            int shown = 0;
            for (SceneOutlineButton* chip : window->findChildren<SceneOutlineButton*>())
                shown += chip->isVisible() ? 1 : 0;
            return shown == 3;
        },
        Wait);
    return chips ? window : nullptr;
}

QString described(QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u" \""_s + nameOf(widget) + u"\""_s;
}

// What a writer can click in the window: its buttons, sliders, fields, lists, the ruler's handles and the
// text. Scroll bars are
// the mouse's, and a field's clear button belongs to its field.
QList<QWidget*> clickables(QWidget& window)
{
    QList<QWidget*> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != &window)
            continue;
        if (qobject_cast<QScrollBar*>(widget) || qobject_cast<QLineEdit*>(widget->parentWidget()))
            continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSlider*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget)
            || qobject_cast<QTextEdit*>(widget) || qobject_cast<ScreenplayRulerBar*>(widget))
            found.append(widget);
    }
    return found;
}

// The keyboard on `control`, its window active first (a pop-up menu that closed hands the activation back
// on a later pass).
bool focusOn(QWidget* control)
{
    QWidget* window = control->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, Wait))
            return false;
    }
    control->setFocus(Qt::TabFocusReason);
    return control->hasFocus();
}

// The widgets Tab visits from `start`, in order, until it comes back round; in the script's text, where Tab
// is the script's, the writer goes on with Ctrl+Tab.
QList<QWidget*> tabRound(QWidget* start)
{
    QList<QWidget*> visited;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 400; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (i > 0 && focus == start) || visited.contains(focus))
            break;
        visited.append(focus);
        press(Qt::Key_Tab, qobject_cast<ScreenplayTextView*>(focus) ? Qt::ControlModifier : Qt::NoModifier);
    }
    return visited;
}

// The controls of `window` a writer can click that Tab from `start` never reaches.
QStringList missedByTab(QWidget& window, QWidget* start)
{
    const QList<QWidget*> round = tabRound(start);
    QStringList missed;
    for (QWidget* control : clickables(window))
        if (!round.contains(control))
            missed << described(control);
    return missed;
}

// Runs `then` with the pop-up menu `menu` once it is on screen (a menu opened by a key runs its own loop).
void whenShown(QMenu* menu, std::function<void(QMenu*)> then)
{
    auto* once = new QObject(menu);
    QObject::connect(menu, &QMenu::aboutToShow, once, [menu, once, then = std::move(then)] {
        once->deleteLater();
        QMetaObject::invokeMethod(
            menu, [menu, then] { then(menu); }, Qt::QueuedConnection);
    });
}

} // namespace AssemblyKeyboard

using namespace AssemblyKeyboard;

// Tab reaches every control of the script window a writer can click, scene chips, pickers, zoom and full
// screen included, each with a name a screen reader speaks; Ctrl+Tab leaves the text, where Tab types.
TEST(AssemblyKeyboard, TabReachesEveryControlOfTheScriptWindowAndEachHasAName)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openWindowWithScenes(app);
    ASSERT_TRUE(window);
    ScreenplayTextView* text = window->editor()->textView();

    // Tab in the text is the script's (it changes the element); Ctrl+Tab takes the keyboard on.
    text->setFocus();
    press(Qt::Key_Tab);
    EXPECT_TRUE(text->hasFocus()) << "Tab stays in the text";
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(text->hasFocus()) << "Ctrl+Tab leaves the text";
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, window);
    QWidget* after = QApplication::focusWidget();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(text->hasFocus()) << "Shift+Tab comes back";
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(text->hasFocus()) << "Ctrl+Shift+Tab leaves the text backwards";

    // A scene typed with the strip on screen gets its chip; Tab still takes the chips in the script's order.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"EXT. ROAD - DUSK"_s);
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChildren<SceneOutlineButton*>().size() == 4; }, Wait));

    EXPECT_EQ(after ? nameOf(after) : QString(), u"Enter or exit full screen"_s) << "after the text, the status bar";
    QWidget* first = nullptr;
    for (QWidget* control : clickables(*window))
        if (nameOf(control) == u"Library"_s)
            first = control;
    ASSERT_TRUE(first);
    const QList<QWidget*> round = tabRound(first);
    QStringList missed;
    QStringList unnamed;
    for (QWidget* control : clickables(*window)) {
        if (!round.contains(control) && control != text)
            missed << described(control);
        if (nameOf(control).trimmed().isEmpty())
            unnamed << described(control);
    }
    EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches: " << missed.join(u", "_s).toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << "no name: " << unnamed.join(u", "_s).toStdString();
    EXPECT_TRUE(round.contains(text)) << "the text is on the round too";

    // What the check covered, by name, so that a control left out of the walk shows.
    QStringList reached;
    for (QWidget* control : round)
        reached << nameOf(control);
    for (const QString& name :
         {u"Library"_s, u"Views"_s, u"Beat Board"_s, u"Title Page"_s, u"Elements"_s, u"Writing Stats"_s, u"Show/Hide"_s,
          u"Navigator"_s, u"Scene 1: INT. LIGHTHOUSE - NIGHT"_s, u"Scene 3: INT. CABIN - DAY"_s,
          u"Enter or exit full screen"_s, u"Start a writing sprint"_s, u"Zoom Out"_s, u"Zoom the screenplay"_s,
          u"Zoom In"_s, u"Screenplay ruler"_s, u"Screenplay"_s})
        EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " in " << reached.join(u" | "_s).toStdString();

    // Tab reads the window as the writer does: the toolbar, the chips in order, the text, the status bar.
    const auto at = [&](const QString& name) {
        for (qsizetype i = 0; i < round.size(); ++i)
            if (nameOf(round.at(i)) == name)
                return i;
        return qsizetype(-1);
    };
    const QList<qsizetype> order = {at(u"Library"_s),
                                    at(u"Listen"_s),
                                    at(u"Scene 1: INT. LIGHTHOUSE - NIGHT"_s),
                                    at(u"Scene 2: EXT. QUAY - DAWN"_s),
                                    at(u"Scene 3: INT. CABIN - DAY"_s),
                                    at(u"Scene 4: EXT. ROAD - DUSK"_s),
                                    at(u"Screenplay ruler"_s),
                                    at(u"Screenplay"_s),
                                    at(u"Enter or exit full screen"_s),
                                    at(u"Zoom In"_s)};
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && !order.contains(-1))
        << reached.join(u" | "_s).toStdString();
    EXPECT_EQ(at(u"Scene 2: EXT. QUAY - DAWN"_s), at(u"Scene 1: INT. LIGHTHOUSE - NIGHT"_s) + 1);
    EXPECT_EQ(at(u"Scene 4: EXT. ROAD - DUSK"_s), at(u"Scene 3: INT. CABIN - DAY"_s) + 1);

    // The focus shows where the keyboard is.
    for (SceneOutlineButton* chip : window->findChildren<SceneOutlineButton*>())
        if (nameOf(chip).startsWith(u"Scene 2"_s))
            chip->setFocus(Qt::TabFocusReason);
    savePicture(*window, u"keyboard-scene-chip-focus.png"_s);

    // Every element of the window a screen reader can move to has a name.
    const QStringList silent = QwTest::unnamedFocusables(*window);
    EXPECT_TRUE(silent.isEmpty()) << "unnamed: " << silent.join(u", "_s).toStdString();
    window->document()->close();
}

// Ctrl+Tab, which takes the keyboard out of the text, goes on from the control it reached as Tab does, and
// Ctrl+Shift+Tab back; the first Ctrl+Tab lands on the full-screen button, and a second one stayed there.
TEST(AssemblyKeyboard, CtrlTabGoesOnFromEachControlAsTabDoes)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openWindowWithScenes(app);
    ASSERT_TRUE(window);
    ScreenplayTextView* text = window->editor()->textView();
    const auto named = [&](const QString& name) -> QWidget* {
        for (QWidget* control : clickables(*window))
            if (nameOf(control) == name)
                return control;
        return nullptr;
    };

    text->setFocus(Qt::MouseFocusReason);
    press(Qt::Key_Tab, Qt::ControlModifier);
    QWidget* fullScreen = QApplication::focusWidget();
    ASSERT_EQ(fullScreen ? nameOf(fullScreen) : QString(), u"Enter or exit full screen"_s);
    press(Qt::Key_Tab, Qt::ControlModifier);

    QWidget* second = QApplication::focusWidget();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, fullScreen) << "a second Ctrl+Tab goes on";
    EXPECT_TRUE(KeyboardFocusRing::ringed() == second || second->property(KeyboardFocusRing::drawsOwnRing).toBool())
        << "and " << described(second).toStdString() << " shows the ring";
    savePicture(*window, u"keyboard-second-ctrl-tab.png"_s);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), fullScreen) << "Ctrl+Shift+Tab comes back";

    // From each of these, Ctrl+Tab and Ctrl+Shift+Tab go where Tab and Shift+Tab go.
    for (const QString& name : {u"Enter or exit full screen"_s, u"Library"_s, u"Zoom In"_s,
                                u"Scene 1: INT. LIGHTHOUSE - NIGHT"_s, u"Screenplay ruler"_s}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* control = named(name);
        ASSERT_TRUE(control);
        for (const bool back : {false, true}) {
            const Qt::Key key = back ? Qt::Key_Backtab : Qt::Key_Tab;
            const Qt::KeyboardModifiers shift = back ? Qt::ShiftModifier : Qt::NoModifier;
            ASSERT_TRUE(focusOn(control));
            press(key, shift);
            QWidget* byTab = QApplication::focusWidget();
            ASSERT_TRUE(focusOn(control));
            press(key, shift | Qt::ControlModifier);
            EXPECT_EQ(QApplication::focusWidget(), byTab)
                << (back ? "back" : "on") << " to " << (byTab ? described(byTab).toStdString() : std::string("nothing"))
                << ", not "
                << (QApplication::focusWidget() ? described(QApplication::focusWidget()).toStdString() : "nothing");
        }
    }
    window->document()->close();
}

// Space and Return work what Tab reaches: zoom, full screen, the pickers' menus and a scene chip.
TEST(AssemblyKeyboard, SpaceAndReturnWorkTheButtonsOfTheScriptWindow)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openWindowWithScenes(app);
    ASSERT_TRUE(window);
    ScreenplayStatusBar* status = window->screenplayStatusBar();

    const double zoom = window->zoom();
    ASSERT_TRUE(focusOn(status->zoomInButton()));
    press(Qt::Key_Space);
    EXPECT_DOUBLE_EQ(window->zoom(), zoom + 10) << "Space on Zoom In";
    ASSERT_TRUE(focusOn(status->zoomOutButton()));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(window->zoom(), zoom) << "Return on Zoom Out";
    ASSERT_TRUE(focusOn(status->zoomSlider()));
    press(Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(window->zoom(), zoom + 10) << "Page Up on the zoom slider";

    ASSERT_TRUE(focusOn(status->fullScreenButton()));
    press(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, Wait)) << "Space enters full screen";
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, Wait)) << "Return leaves it";

    // The Views picker: Space opens its menu, Down and Return choose the next view.
    auto* views = window->findChild<NativeViewModePicker*>();
    ASSERT_TRUE(views);
    QToolButton* viewsButton = views->container()->button();
    ASSERT_EQ(nameOf(viewsButton), u"Views"_s);
    bool menuShown = false;
    whenShown(viewsButton->menu(), [&](QMenu* menu) {
        menuShown = menu->isVisible();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ASSERT_TRUE(focusOn(viewsButton));
    press(Qt::Key_Space);
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->viewMode() == NativeEditorViewMode::Page; }, Wait))
        << NativeEditorViewModes::rawValue(window->viewMode()).toStdString();

    // The Show/Hide picker opens on Return.
    auto* options = window->findChild<NativeDisplayOptionsPicker*>();
    ASSERT_TRUE(options);
    QToolButton* optionsButton = options->container()->button();
    bool optionsShown = false;
    whenShown(optionsButton->menu(), [&](QMenu* menu) {
        optionsShown = menu->isVisible();
        menu->close();
    });
    ASSERT_TRUE(focusOn(optionsButton)) << optionsButton->isVisible() << optionsButton->isEnabled() << " popup "
                                        << (QApplication::activePopupWidget() != nullptr) << " active "
                                        << (QApplication::activeWindow() == window) << " focus "
                                        << (QApplication::focusWidget()
                                                ? described(QApplication::focusWidget()).toStdString()
                                                : "none");
    press(Qt::Key_Return);
    EXPECT_TRUE(optionsShown) << "Return opens Show/Hide";

    // A scene chip: Return selects its scene and shows its summary; Escape puts the summary away.
    SceneOutlineButton* second = nullptr;
    for (SceneOutlineButton* chip : window->findChildren<SceneOutlineButton*>())
        if (nameOf(chip).startsWith(u"Scene 2: "_s))
            second = chip;
    ASSERT_TRUE(second);
    ASSERT_TRUE(focusOn(second));
    press(Qt::Key_Return);
    SceneSummaryPopover* summary = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            summary = qobject_cast<SceneSummaryPopover*>(QApplication::activePopupWidget());
            return summary && summary->isVisible();
        },
        Wait));
    savePicture(*window, u"keyboard-scene-chip-summary.png"_s);
    QPointer<SceneSummaryPopover> shown(summary);
    QTest::keyClick(summary, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, Wait)) << "Escape closes the summary";
    ASSERT_TRUE(focusOn(second));
    press(Qt::Key_Space);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<SceneSummaryPopover*>(QApplication::activePopupWidget()); }, Wait))
        << "Space works the chip too";
    QApplication::activePopupWidget()->close();
    window->document()->close();
}

// Each menu title and item shows an underlined letter, none twice within one menu; Alt and a menu's letter
// opens it, and F10 opens the first menu, in the script window and the library alike. The titles read as
// before, the letter aside.
TEST(AssemblyKeyboard, MenusOpenByTheirLettersAndF10)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openWindowWithScenes(app);
    ASSERT_TRUE(window);

    QMenuBar* bar = window->menuBar();
    QStringList titles;
    QSet<QChar> barLetters;
    const auto letterOf = [](const QString& text) {
        const QString shown = MenuMnemonics::plain(text);
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() && text.at(at + 1) != u'&' && text.count(u'&') == 1
            ? std::optional(text.at(at + 1).toLower())
            : std::nullopt;
    };
    std::function<void(QMenu*)> checkMenu = [&](QMenu* menu) {
        QSet<QChar> letters;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const std::optional<QChar> letter = letterOf(action->text());
            EXPECT_TRUE(letter) << MenuMnemonics::plain(menu->title()).toStdString() << " ▸ "
                                << action->text().toStdString() << " has one underlined letter";
            if (letter) {
                EXPECT_FALSE(letters.contains(*letter)) << MenuMnemonics::plain(menu->title()).toStdString() << " ▸ "
                                                        << action->text().toStdString() << " shares its letter";
                letters.insert(*letter);
            }
            if (action->menu())
                checkMenu(action->menu());
        }
    };
    for (QAction* menuAction : bar->actions()) {
        titles << MenuMnemonics::plain(menuAction->text());
        const std::optional<QChar> letter = letterOf(menuAction->text());
        ASSERT_TRUE(letter) << menuAction->text().toStdString();
        EXPECT_FALSE(barLetters.contains(*letter)) << menuAction->text().toStdString();
        barLetters.insert(*letter);
        checkMenu(menuAction->menu());
    }
    EXPECT_EQ(titles, (QStringList{"Quirewell", "File", "Edit", "View", "Format", "Insert", "Document", "Help"}));
    const auto menuTitled = [&](const QString& title) -> QMenu* {
        for (QAction* menuAction : bar->actions())
            if (MenuMnemonics::plain(menuAction->text()) == title)
                return menuAction->menu();
        return nullptr;
    };
    EXPECT_EQ(menuTitled(u"File"_s)->title(), u"&File"_s);
    EXPECT_EQ(menuTitled(u"Edit"_s)->title(), u"&Edit"_s);
    EXPECT_EQ(menuTitled(u"View"_s)->title(), u"&View"_s);
    EXPECT_EQ(menuTitled(u"Help"_s)->title(), u"&Help"_s);
    // The letters a desktop writer expects of the common commands.
    for (const auto& [key, marked] :
         {std::pair(u"save"_s, u"&Save"_s), std::pair(u"saveAs"_s, u"Save &As…"_s), std::pair(u"open"_s, u"&Open…"_s),
          std::pair(u"print"_s, u"&Print…"_s), std::pair(u"close"_s, u"&Close"_s), std::pair(u"cut"_s, u"Cu&t"_s),
          std::pair(u"copy"_s, u"&Copy"_s), std::pair(u"paste"_s, u"&Paste"_s)})
        EXPECT_EQ(app.menuCommands().action(key)->text(), marked) << key.toStdString();
    // A title that changes keeps its letter: "Undo Typing" is still under U.
    QTest::keyClicks(window->editor()->textView(), u"Rain."_s);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return app.menuCommands().action(u"undo"_s)->text() == u"&Undo Typing"_s; }, Wait))
        << app.menuCommands().action(u"undo"_s)->text().toStdString();

    // Alt+F opens File, Escape closes it; Alt+E then opens Edit.
    window->editor()->textView()->setFocus();
    QMenu* file = menuTitled(u"File"_s);
    press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == file; }, Wait)) << "Alt+F opens File";
    savePicture(*file, u"keyboard-file-menu.png"_s);
    // What a screen reader hears of File: titles only, never a command's inner key, hidden items too.
    QAccessibleInterface* fileShown = QAccessible::queryAccessibleInterface(file);
    ASSERT_TRUE(fileShown);
    for (int i = 0; i < fileShown->childCount(); ++i) {
        const QString name = fileShown->child(i)->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty() && fileShown->child(i)->role() != QAccessible::Separator) << i;
        EXPECT_FALSE(app.menuCommands().action(name)) << name.toStdString() << " is a command's key";
    }
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, Wait));
    press(Qt::Key_Escape); // the bar lets the keyboard go
    press(Qt::Key_E, Qt::AltModifier);
    QMenu* edit = menuTitled(u"Edit"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == edit; }, Wait)) << "Alt+E opens Edit";
    edit->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, Wait));

    // F10 opens the bar's first menu.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->editor()->textView()->setFocus();
    press(Qt::Key_F10);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activePopupWidget() == bar->actions().first()->menu(); }, Wait))
        << "F10 opens the first menu";
    QApplication::activePopupWidget()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, Wait));

    // The library's menu bar answers the same keys.
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->show();
    library->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(library));
    QTest::keyClick(library, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() == library->menuBar()->actions().first()->menu(); }, Wait))
        << "F10 in the library";
    QApplication::activePopupWidget()->close();
    window->document()->close();
}

// A screen reader hears the script's text, the Find and Replace fields with their clear buttons, and every
// row of Recent by the script's name; the library's list is reached by Tab and Return opens its row.
TEST(AssemblyKeyboard, AScreenReaderHearsTheTextTheFindFieldsAndTheRecentRows)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openWindowWithScenes(app);
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();

    EXPECT_EQ(nameOf(window->editor()->textView()), u"Screenplay"_s);
    app.menuCommands().action(u"find"_s)->trigger();
    ScreenplayFindBar* find = window->editor()->findBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->isVisible(); }, Wait));
    QTest::keyClicks(find->findField(), u"lamp"_s);
    EXPECT_EQ(nameOf(find->findField()), u"Find"_s);
    QLineEdit* replace = find->replaceField();
    ASSERT_TRUE(replace && replace != find->findField());
    EXPECT_EQ(nameOf(replace), u"Replace"_s);
    QTest::keyClicks(replace, u"torch"_s);
    QStringList clears;
    for (QLineEdit* field : {find->findField(), replace})
        for (QAbstractButton* clear : field->findChildren<QAbstractButton*>())
            clears << nameOf(clear);
    EXPECT_EQ(clears, (QStringList{u"Clear Find"_s, u"Clear Replace"_s}));
    const QStringList silent = QwTest::unnamedFocusables(*find);
    EXPECT_TRUE(silent.isEmpty()) << "unnamed: " << silent.join(u", "_s).toStdString();
    savePicture(*window, u"keyboard-find-bar.png"_s);
    find->close();

    // Saved, the script is a row of Recent.
    app.menuCommands().action(u"save"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isEdited() && !document->filePath().isEmpty(); }, Wait));
    const QString title = QFileInfo(document->filePath()).completeBaseName();
    LibraryWindow* library = activeLibrary();
    ASSERT_TRUE(library);
    LocalLibraryPane& recent = *library->view().localPane();
    QListView* list = recent.list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() >= 1 && list->isVisible(); }, Wait));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows && rows->tableInterface());
    QStringList names;
    for (int r = 0; r < rows->tableInterface()->rowCount(); ++r)
        if (QAccessibleInterface* cell = rows->tableInterface()->cellAt(r, 0))
            names << cell->text(QAccessible::Name);
    EXPECT_EQ(names.size(), list->model()->rowCount());
    EXPECT_TRUE(names.contains(title)) << title.toStdString() << " in " << names.join(u" | "_s).toStdString();
    EXPECT_FALSE(names.contains(QString())) << "every row has a name";

    // Tab reaches the list; Down and Return open the script's row, as a click does.
    const QList<QWidget*> round = tabRound(library);
    EXPECT_TRUE(round.contains(list)) << "Tab reaches Recent";
    QStringList libraryMissed;
    for (QWidget* control : clickables(*library))
        if (!round.contains(control))
            libraryMissed << described(control);
    EXPECT_TRUE(libraryMissed.isEmpty()) << "Tab never reaches: " << libraryMissed.join(u", "_s).toStdString();
    const QStringList librarySilent = QwTest::unnamedFocusables(*library);
    EXPECT_TRUE(librarySilent.isEmpty()) << "unnamed: " << librarySilent.join(u", "_s).toStdString();
    savePicture(*library, u"keyboard-library-recent.png"_s);
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(Qt::AccessibleTextRole).toString() == title)
            row = r;
    ASSERT_GE(row, 0);
    window->hide();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(row, 0));
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, Wait)) << "Return opens the row's script";
    document->close();
}

// The Writing Stats sheet and the library's cloud column hold controls of their own: Tab reaches them too,
// and each has a name.
TEST(AssemblyKeyboard, TabReachesTheWritingStatsSheetAndTheCloudColumn)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = openWindowWithScenes(app);
    ASSERT_TRUE(window);
    // The toolbar's Writing Stats, worked by the keyboard, opens its sheet over the script.
    QAbstractButton* stats = nullptr;
    for (QWidget* control : clickables(*window))
        if (nameOf(control) == u"Writing Stats"_s)
            stats = qobject_cast<QAbstractButton*>(control);
    ASSERT_TRUE(stats && focusOn(stats));
    press(Qt::Key_Space);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QDialog* dialog : window->findChildren<QDialog*>())
                if (dialog->isVisible())
                    sheet = dialog;
            return sheet != nullptr;
        },
        Wait))
        << "Space on Writing Stats opens its sheet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, Wait));
    QStringList missed = missedByTab(*sheet, sheet);
    EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches: " << missed.join(u", "_s).toStdString();
    const QStringList silent = QwTest::unnamedFocusables(*sheet);
    EXPECT_TRUE(silent.isEmpty()) << "unnamed: " << silent.join(u", "_s).toStdString();
    savePicture(*sheet, u"keyboard-writing-stats-sheet.png"_s);
    QPointer<QDialog> shown(sheet);
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, Wait)) << "Escape closes the sheet";

    LibraryWindow* library = activeLibrary();
    ASSERT_TRUE(library);
    library->view().select(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->view().localPane()->isVisible(); }, Wait));
    missed = missedByTab(*library, library);
    EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches: " << missed.join(u", "_s).toStdString();
    const QStringList cloudSilent = QwTest::unnamedFocusables(*library);
    EXPECT_TRUE(cloudSilent.isEmpty()) << "unnamed: " << cloudSilent.join(u", "_s).toStdString();
    savePicture(*library, u"keyboard-library-cloud.png"_s);
    window->document()->close();
}

// Signed in, the cloud column's rows and Recent's cloud rows are named by the script's title too, and so is
// every control the cloud column adds.
TEST(AssemblyKeyboard, AScreenReaderHearsTheCloudRowsByTheirTitles)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(assembly.setUpEncryption());
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    ScreenplayDocument* cloud = newCloudScreenplay(app, service, assembly);
    ASSERT_TRUE(cloud);
    const QString id = cloud->model().id;
    // The script's window on screen first: showing it sends the library away.
    ScreenplayDocumentWindow* window = windowOf(*cloud);
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));

    LibraryWindow* library = activeLibrary();
    ASSERT_TRUE(library);
    const auto rowNames = [](QListView* list) {
        QStringList names;
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        for (int r = 0; rows && rows->tableInterface() && r < rows->tableInterface()->rowCount(); ++r)
            if (QAccessibleInterface* cell = rows->tableInterface()->cellAt(r, 0))
                names << cell->text(QAccessible::Name);
        return names;
    };
    const QString title = u"Untitled Screenplay"_s; // the title New Screenplay gives
    library->view().select(LibrarySource::local());
    QListView* recent = library->view().localPane()->list();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(recent).contains(title); }, Wait))
        << title.toStdString() << " in " << rowNames(recent).join(u" | "_s).toStdString();

    library->view().select(LibrarySource::cloud());
    QListView* rows = library->view().cloudPane()->list();
    // The script's window, activated late on a loaded machine, may send the library away once more: the
    // writer brings it back.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!library->isVisible())
                library->show();
            return rows->isVisible() && rowNames(rows).contains(title);
        },
        Wait))
        << title.toStdString() << " in " << rowNames(rows).join(u" | "_s).toStdString();
    // Signed in, the column offers more (Refresh, Sign Out, New Folder, the folders): each is named.
    const QStringList silent = QwTest::unnamedFocusables(*library);
    EXPECT_TRUE(silent.isEmpty()) << "unnamed: " << silent.join(u", "_s).toStdString();
    savePicture(*library, u"keyboard-library-cloud-rows.png"_s);
    cloud->close();
}

// The letters themselves: an item takes its preferred letter when it is free, else its first free initial,
// else its first free letter; one that finds none has no mark. A title's own ampersand shows as written.
TEST(AssemblyKeyboard, MenuLettersNeverClashAndTitlesReadAsWritten)
{
    const QHash<QString, QChar> letters = MenuMnemonics::assign({{u"cut"_s, u"Cut"_s},
                                                                 {u"copy"_s, u"Copy"_s},
                                                                 {u"paste"_s, u"Paste"_s},
                                                                 {u"page"_s, u"Page Break"_s},
                                                                 {u"pp"_s, u"PP"_s},
                                                                 {u"one"_s, u"Outline 1"_s},
                                                                 {u"two"_s, u"Outline 2"_s}},
                                                                {{u"cut"_s, u't'}, {u"page"_s, u'z'}});
    EXPECT_EQ(letters.value(u"cut"_s), u't') << "preferred and free";
    EXPECT_EQ(letters.value(u"copy"_s), u'c') << "its initial, free once Cut took its t";
    EXPECT_EQ(letters.value(u"paste"_s), u'p');
    EXPECT_EQ(letters.value(u"page"_s), u'b') << "a preferred letter the title lacks is passed over";
    EXPECT_FALSE(letters.contains(u"pp"_s)) << "no free letter: no mark";
    EXPECT_EQ(letters.value(u"one"_s), u'o');
    EXPECT_EQ(letters.value(u"two"_s), u'2') << "the next initial, a digit";

    const struct {
        QString title;
        QChar letter;
        QString marked;
    } cases[] = {
        {u"File"_s, u'f', u"&File"_s},
        {u"Save As…"_s, u'a', u"Save &As…"_s},
        {u"Show/Hide Scene Outline"_s, u'o', u"Show/Hide Scene &Outline"_s},
        {u"Export as Final Draft…"_s, u'f', u"Export as &Final Draft…"_s},
        {u"Shot"_s, u'h', u"S&hot"_s},
        {u"Rock & Roll"_s, u'r', u"&Rock && Roll"_s},
        {u"Rock & Roll"_s, QChar(), u"Rock && Roll"_s},
        {u"Undo Typing"_s, u'x', u"Undo Typing"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuMnemonics::marked(c.title, c.letter), c.marked) << c.title.toStdString();
        EXPECT_EQ(MenuMnemonics::plain(MenuMnemonics::marked(c.title, c.letter)), c.title) << c.title.toStdString();
    }
}
