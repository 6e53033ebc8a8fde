// The application as main assembles it says this desktop's words in every text its windows show as they
// open: no "Mac", "Macs", "macOS", "Finder", "Dock", "iCloud" or "Touch ID" as a word in a widget's text,
// title, tooltip, status tip, "What's This", placeholder, accessible name or description, in a list's
// rows, in any command of any menu (each opened as the writer opens it), in a window's title or in a
// message box. The walk reads the library with its first question and a file's menu, a script window with
// its menus, toolbar, status bar and panels and the question on closing it, and the windows the menus open.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayFindBar.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "library/CloudLibraryView.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsWindow.h"
#include "settings/window/NativeSettingsView.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/SidePanelHost.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace shownwords {

using namespace AppTest;

constexpr int Wait = 30'000;

// The words of another desktop, whole and case-sensitive: "MacBook" and "Docked" are other words.
const QRegularExpression otherDesktopWord(u"(?<!\\w)(Mac|Macs|macOS|Finder|Dock|iCloud|Touch ID)(?!\\w)"_s,
                                          QRegularExpression::UseUnicodePropertiesOption);

// The properties of widgets and actions that hold a text the writer sees or hears.
constexpr const char* shownProperties[] = {"text",
                                           "title",
                                           "windowTitle",
                                           "windowIconText",
                                           "iconText",
                                           "toolTip",
                                           "statusTip",
                                           "whatsThis",
                                           "accessibleName",
                                           "accessibleDescription",
                                           "placeholderText",
                                           "informativeText",
                                           "detailedText",
                                           "labelText",
                                           "prefix",
                                           "suffix",
                                           "specialValueText"};

// The roles of a list's rows that hold a text the writer sees or hears.
constexpr Qt::ItemDataRole shownRoles[] = {Qt::DisplayRole,   Qt::ToolTipRole,        Qt::StatusTipRole,
                                           Qt::WhatsThisRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole};

QString named(const QObject& object)
{
    const QString kind = QString::fromLatin1(object.metaObject()->className());
    return object.objectName().isEmpty() ? kind : kind + u" \""_s + object.objectName() + u'"';
}

// Every text the windows walked so far show, with where it shows.
class ShownTexts {
public:
    // What `window` shows now: its own texts and those of every part it shows, the commands of its menus
    // (closed ones too, as they read when they open) and what a screen reader hears of it.
    void collect(QWidget& window, const QString& where)
    {
        add(where + u" title"_s, window.windowTitle());
        object(window, where);
        for (QWidget* part : window.findChildren<QWidget*>()) {
            if (auto* menu = qobject_cast<QMenu*>(part)) {
                if (QWidget* owner = menu->parentWidget();
                    owner && !qobject_cast<QMenu*>(owner) && (owner == &window || owner->isVisibleTo(&window)))
                    collectMenu(*menu, where + u" › "_s + menu->title());
                continue;
            }
            if (part->window() != &window || !part->isVisibleTo(&window))
                continue;
            widget(*part, where + u" › "_s + named(*part));
        }
        accessible(QAccessible::queryAccessibleInterface(&window), where + u" (screen reader)"_s, 0);
    }

    // The commands of `menu` and of its submenus.
    void collectMenu(QMenu& menu, const QString& where)
    {
        add(where + u" title"_s, menu.title());
        for (QAction* action : menu.actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            object(*action, where + u" › "_s + action->text());
            if (QMenu* submenu = action->menu(); submenu && submenu != &menu)
                collectMenu(*submenu, where + u" › "_s + action->text());
        }
    }

    // "where: text" for each text that names another desktop.
    QStringList otherDesktopWords() const
    {
        QStringList found;
        for (const auto& [where, text] : m_texts)
            if (otherDesktopWord.match(text).hasMatch())
                found.append(where + u": "_s + text);
        found.removeDuplicates();
        return found;
    }

    // Whether a text the walk read holds `part` (the walk reached where it shows).
    bool saw(const QString& part) const
    {
        return std::any_of(m_texts.cbegin(), m_texts.cend(),
                           [&](const auto& shown) { return shown.second.contains(part); });
    }

private:
    void add(const QString& where, const QString& text)
    {
        if (!text.trimmed().isEmpty())
            m_texts.append({where, text});
    }

    void object(const QObject& object, const QString& where)
    {
        const QMetaObject* meta = object.metaObject();
        for (const char* name : shownProperties) {
            const int index = meta->indexOfProperty(name);
            if (index >= 0 && meta->property(index).metaType() == QMetaType::fromType<QString>())
                add(where + u'.' + QLatin1StringView(name), meta->property(index).read(&object).toString());
        }
    }

    void widget(QWidget& part, const QString& where)
    {
        object(part, where);
        for (QAction* action : part.actions())
            if (action->isVisible() && !action->isSeparator())
                object(*action, where + u" › action"_s);
        if (auto* tabs = qobject_cast<QTabBar*>(&part)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                add(where + u" tab"_s, tabs->tabText(tab));
                add(where + u" tab tooltip"_s, tabs->tabToolTip(tab));
                add(where + u" tab what's this"_s, tabs->tabWhatsThis(tab));
            }
        }
        if (auto* choices = qobject_cast<QComboBox*>(&part))
            model(choices->model(), {}, where + u" choices"_s);
        if (auto* view = qobject_cast<QAbstractItemView*>(&part); view && view->model())
            model(view->model(), view->rootIndex(), where + u" rows"_s);
    }

    void model(const QAbstractItemModel* rows, const QModelIndex& parent, const QString& where, int depth = 0)
    {
        if (!rows || depth > 8)
            return;
        for (int row = 0; row < rows->rowCount(parent); ++row) {
            for (int column = 0; column < rows->columnCount(parent); ++column) {
                const QModelIndex index = rows->index(row, column, parent);
                for (const Qt::ItemDataRole role : shownRoles)
                    add(where + u" row "_s + QString::number(row), rows->data(index, role).toString());
                if (column == 0 && rows->hasChildren(index))
                    model(rows, index, where, depth + 1);
            }
        }
    }

    void accessible(QAccessibleInterface* shown, const QString& where, int depth)
    {
        if (!shown || !shown->isValid() || depth > 40 || shown->state().invisible)
            return;
        add(where + u" name"_s, shown->text(QAccessible::Name));
        add(where + u" description"_s, shown->text(QAccessible::Description));
        add(where + u" help"_s, shown->text(QAccessible::Help));
        for (int child = 0; child < shown->childCount(); ++child)
            accessible(shown->child(child), where, depth + 1);
    }

    QList<std::pair<QString, QString>> m_texts;
};

void expectThisDesktopsWords(const ShownTexts& shown)
{
    const QStringList found = shown.otherDesktopWords();
    EXPECT_TRUE(found.isEmpty()) << "texts that name another desktop:\n" << found.join(u'\n').toStdString();
}

void save(QWidget& window, const QString& name)
{
    savePicture(window, u"platform-words-"_s + name + u".png"_s);
}

// The windows on screen, apart from pop-ups and tooltips.
QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip)
            shown.insert(widget);
    return shown;
}

// The window `open` brings on screen, once it shows.
QWidget* windowOpenedBy(const std::function<void()>& open)
{
    const QSet<QWidget*> before = shownWindows();
    open();
    QWidget* opened = nullptr;
    const bool shows = QTest::qWaitFor(
        [&] {
            for (QWidget* widget : shownWindows())
                if (!before.contains(widget))
                    opened = widget;
            return opened != nullptr;
        },
        Wait);
    return shows && QTest::qWaitForWindowExposed(opened) ? opened : nullptr;
}

// A script file of two scenes, opened in its window.
ScreenplayDocumentWindow* openScriptFile(const QString& path)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain on the window."_s),
                      ScreenplayElement(3, u"scene"_s, u"EXT. QUAY - DAWN"_s)};
    ScreenplayDocument* document = writeScript(path, model) ? openFile(path) : nullptr;
    ScreenplayDocumentWindow* script = document ? windowOf(*document) : nullptr;
    return script && QTest::qWaitForWindowExposed(script) ? script : nullptr;
}

// Opens each menu of `window`'s bar as the writer does, with a click on its title, and each submenu with
// the Right key, reading each as it shows.
void collectMenuBar(QMainWindow& window, const QString& where, ShownTexts& shown)
{
    QMenuBar* bar = window.menuBar();
    ASSERT_TRUE(bar);
    ASSERT_FALSE(bar->actions().isEmpty());
    ASSERT_TRUE(bringForward(window));
    std::function<void(QMenu&, const QString&)> open = [&](QMenu& menu, const QString& path) {
        shown.collectMenu(menu, path);
        for (QAction* action : menu.actions()) {
            QMenu* submenu = action->menu();
            if (!submenu || !action->isVisible() || !action->isEnabled())
                continue;
            menu.setActiveAction(action);
            QTest::keyClick(&menu, Qt::Key_Right);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == submenu; }, Wait))
                << path.toStdString() << " › " << action->text().toStdString();
            open(*submenu, path + u" › "_s + action->text());
            QTest::keyClick(submenu, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, Wait));
        }
    };
    for (QAction* title : bar->actions()) {
        QMenu* menu = title->menu();
        if (!menu || !title->isVisible())
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu; }, Wait))
            << where.toStdString() << ": " << title->text().toStdString() << " opens";
        open(*menu, where + u" menu "_s + title->text());
        menu->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, Wait));
    }
}

// The menu a right click on `row` of `rows` opens, once it shows.
QMenu* rightClick(QAbstractItemView& rows, int row)
{
    const QPoint on = rows.visualRect(rows.model()->index(row, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, on, rows.viewport()->mapToGlobal(on));
    QApplication::sendEvent(rows.viewport(), &click);
    QMenu* menu = nullptr;
    const bool opens = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        Wait);
    return opens && QTest::qWaitForWindowExposed(menu) ? menu : nullptr;
}

void closePopup(QMenu& menu)
{
    menu.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, Wait));
}

// Settings opened from the menu, each of its panes shown in turn.
void collectSettings(QuirewellApp& app, QWidget& from, const QString& where, ShownTexts& shown)
{
    ASSERT_TRUE(bringForward(from));
    app.menuCommands().action(u"settings"_s)->trigger();
    NativeSettingsView& settings = app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    for (const NativeSettingsView::Tab tab : NativeSettingsView::allTabs) {
        settings.segment(tab)->click();
        const QString name = NativeSettingsView::rawValue(tab);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QAccessible::queryAccessibleInterface(settings.segment(tab))->state().selected; }, Wait))
            << name.toStdString();
        shown.collect(settings, where + u" "_s + name);
        save(settings, where.toLower().replace(u' ', u'-') + u'-' + name.toLower());
    }
    settings.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.isVisible(); }, Wait));
}

// The walk's words are whole and case-sensitive, as the writer reads them.
TEST(AssemblyPlatformWords, AWordOfAnotherDesktopIsFoundWholeAndByItsCase)
{
    const struct {
        const char16_t* text;
        bool names;
    } cases[] = {
        {u"Open it on this Mac.", true},
        {u"your other Macs", true},
        {u"Show in Finder", true},
        {u"Keep in Dock", true},
        {u"(macOS)", true},
        {u"iCloud Keychain", true},
        {u"With Touch ID", true},
        {u"\u201CMac\u201D", true},
        {u"MacBook", false},
        {u"iMac", false},
        {u"thisMac", false},
        {u"Docked", false},
        {u"icloud", false},
        {u"mac", false},
        {u"\u00C9Mac", false},
        {u"Touch IDs", false},
        {u"this computer", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(otherDesktopWord.match(QString::fromUtf16(each.text)).hasMatch(), each.names)
            << QString::fromUtf16(each.text).toStdString();
}

// The library at a first launch with its question about Auto-Save, its menus, and, once a file was open,
// the file's row and the menu a right click on it opens.
TEST(AssemblyPlatformWords, TheLibraryItsQuestionItsMenusAndAFilesMenuSayThisDesktopsWords)
{
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    LibraryWindow& library = app.libraryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));
    QWidget* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : shownWindows())
                if (widget->inherits("AutosaveOnboardingView"))
                    question = widget;
            return question != nullptr;
        },
        Wait))
        << "a fresh home is asked about Auto-Save";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));

    ShownTexts shown;
    shown.collect(library, u"library"_s);
    shown.collect(*question, u"Auto-Save question"_s);
    save(library, u"library"_s);
    save(*question, u"autosave-question"_s);
    QAbstractButton* notNow = buttonReading(*question, u"Not Now"_s);
    ASSERT_TRUE(notNow);
    const QPointer<QWidget> asked = question;
    notNow->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked || !asked->isVisible(); }, Wait));
    collectMenuBar(library, u"library"_s, shown);

    // A file opened and closed again is a row of the library.
    QTemporaryDir folder;
    ScreenplayDocumentWindow* script = openScriptFile(folder.filePath(u"Harbour.qwg"_s));
    ASSERT_TRUE(script);
    script->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.isVisible(); }, Wait));
    auto* pane = library.findChild<LocalLibraryPane*>();
    ASSERT_TRUE(pane);
    QListView* rows = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QListView* list : pane->findChildren<QListView*>())
                if (list->isVisible() && list->model()->rowCount() > 0)
                    rows = list;
            return rows != nullptr;
        },
        Wait))
        << "the file is listed";
    ASSERT_TRUE(bringForward(library));
    shown.collect(library, u"library with a file"_s);
    save(library, u"library-with-a-file"_s);

    QMenu* menu = rightClick(*rows, 0);
    ASSERT_TRUE(menu) << "a right click on the file's row opens its menu";
    shown.collectMenu(*menu, u"library › the file's menu"_s);
    save(*menu, u"library-file-menu"_s);
    closePopup(*menu);

    // The walk reached the texts that name this computer's parts.
    for (const QString& text :
         {u"Whatever you type is always kept safe on this computer"_s, u"Files on this computer open immediately"_s,
          u"This Computer"_s, u"A file on this computer"_s, u"Show in file manager"_s, u"Quit Quirewell"_s})
        EXPECT_TRUE(shown.saw(text)) << text.toStdString();
    expectThisDesktopsWords(shown);
}

// A script window as it opens from a file, its menus, its panels shown (the scene outline, the ruler, the
// script notes, the find and replace bar, Analysis and Listen where this build has them), its navigator,
// and the question on closing it with changes unsaved.
TEST(AssemblyPlatformWords, TheScriptWindowItsMenusPanelsAndClosingQuestionSayThisDesktopsWords)
{
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    QTemporaryDir folder;
    ScreenplayDocumentWindow* window = openScriptFile(folder.filePath(u"Harbour.qwg"_s));
    ASSERT_TRUE(window);
    window->resize(1400, 900);
    ASSERT_TRUE(bringForward(*window));

    ShownTexts shown;
    shown.collect(*window, u"script window"_s);
    save(*window, u"script-window"_s);
    collectMenuBar(*window, u"script window"_s, shown);

    const auto command = [&](const QString& key) {
        EXPECT_TRUE(bringForward(*window)) << key.toStdString();
        app.menuCommands().action(key)->trigger();
    };
    const struct {
        QString key;
        std::function<bool()> shows;
    } panels[] = {
        {u"toggleSceneStrip"_s, [&] { return window->showsSceneStrip(); }},
        {u"toggleRuler"_s, [&] { return window->showsRuler(); }},
        {u"toggleScriptNotes"_s, [&] { return window->showsScriptNotes(); }},
        {u"find"_s,
         [&] {
             auto* find = window->findChild<ScreenplayFindBar*>();
             return find && find->isVisible();
         }},
    };
    for (const auto& panel : panels) {
        if (panel.shows())
            continue;
        command(panel.key);
        ASSERT_TRUE(QTest::qWaitFor(panel.shows, Wait)) << panel.key.toStdString() << " shows its panel";
    }
    shown.collect(*window, u"script window with its panels"_s);
    save(*window, u"script-window-panels"_s);
    // The side panel's two panes, each once its tab reads as the one selected.
    const auto paneShown = [&](const QString& name) {
        for (QAbstractButton* tab : window->findChildren<QAbstractButton*>()) {
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(tab);
            if (tab->isVisible() && heard->role() == QAccessible::PageTab && heard->text(QAccessible::Name) == name)
                return bool(heard->state().selected);
        }
        return false;
    };
    for (const auto& [key, pane] :
         {std::pair(u"toggleAnalysis"_s, u"Analysis"_s), std::pair(u"toggleListen"_s, u"Listen"_s)}) {
        if (!app.menuCommands().action(key)->isVisible())
            continue; // Listen and Analysis are off in this build
        command(key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return paneShown(pane); }, Wait)) << pane.toStdString() << " shows";
        shown.collect(*window, u"script window with "_s + pane);
        save(*window, u"script-window-"_s + pane.toLower());
    }

    QWidget* navigator = windowOpenedBy([&] { command(u"toggleNavigator"_s); });
    ASSERT_TRUE(navigator) << "the navigator opens";
    shown.collect(*navigator, u"navigator"_s);
    save(*navigator, u"navigator"_s);
    navigator->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigator->isVisible(); }, Wait));

    // A change, then the window's close button: the question asks whether to save it.
    ASSERT_TRUE(bringForward(*window));
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, u" Gulls."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->document()->isEdited(); }, Wait));
    QWidget* opened = windowOpenedBy([&] { window->close(); });
    auto* box = qobject_cast<QMessageBox*>(opened);
    ASSERT_TRUE(box) << "closing with a change asks about it";
    shown.collect(*box, u"closing question"_s);
    save(*box, u"closing-question"_s);
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::RejectRole)
            cancel = button;
    ASSERT_TRUE(cancel);
    const QPointer<QMessageBox> asking = box;
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asking || !asking->isVisible(); }, Wait));
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps the window";

    for (const QString& text : {u"Show/Hide Scene Navigator"_s, u"Writing Stats…"_s, u"Find Next"_s,
                                u"Your changes will be lost if you don’t save them."_s})
        EXPECT_TRUE(shown.saw(text)) << text.toStdString();
    expectThisDesktopsWords(shown);
    window->document()->close();
}

// The windows the menus open beside a script: Settings with each of its panes, the title page, earlier
// versions, writing stats, unsaved changes to restore, diagnostics to send and the about box.
TEST(AssemblyPlatformWords, SettingsAndTheWindowsTheMenusOpenSayThisDesktopsWords)
{
    QAccessible::setActive(true);
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    QTemporaryDir folder;
    ScreenplayDocumentWindow* script = openScriptFile(folder.filePath(u"Harbour.qwg"_s));
    ASSERT_TRUE(script);

    ShownTexts shown;
    collectSettings(app, *script, u"Settings"_s, shown);

    for (const QString& key : {u"titlePage"_s, u"earlierVersions"_s, u"writingStats"_s, u"restoreUnsaved"_s,
                               u"sendDiagnostics"_s, u"about"_s}) {
        ASSERT_TRUE(bringForward(*script)) << key.toStdString();
        QWidget* window = windowOpenedBy([&] { app.menuCommands().action(key)->trigger(); });
        ASSERT_TRUE(window) << key.toStdString() << " opens a window";
        // Earlier Versions reads its list in the background: it is read once the list is in.
        if (auto* versions = qobject_cast<EarlierVersionsWindow*>(window)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return versions->model()->hasLoaded(); }, Wait));
        }
        shown.collect(*window, key);
        save(*window, key);
        const QPointer<QWidget> open = window;
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, Wait)) << key.toStdString();
    }

    for (const QString& text : {u"Saving files on this computer"_s, u"Scripts saved on this computer"_s,
                                u"Earlier Versions"_s, u"stay on this computer."_s,
                                u"If Quirewell or your computer ever stops"_s, u"A screenwriting application."_s})
        EXPECT_TRUE(shown.saw(text)) << text.toStdString();
    expectThisDesktopsWords(shown);
    script->document()->close();
}

// A signed-in writer with encryption set up: a cloud script's window with its menus, the library listing
// it beside a file with each row's menu, and Settings with each pane as it reads signed in.
TEST(AssemblyPlatformWords, ASignedInWritersCloudScriptLibraryAndSettingsSayThisDesktopsWords)
{
    QAccessible::setActive(true);
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly::Edges edges;
    edges.service = &service;
    edges.signedInAs = u"ada@example.org"_s;
    ApplicationAssembly assembly(edges);
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(assembly.setUpEncryption());
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    ShownTexts shown;

    // A file, then a script that saves itself to the cloud.
    QTemporaryDir folder;
    ScreenplayDocumentWindow* file = openScriptFile(folder.filePath(u"Harbour.qwg"_s));
    ASSERT_TRUE(file);
    shown.collect(*file, u"signed-in file window"_s);
    collectMenuBar(*file, u"signed-in file window"_s, shown);
    AppTest::objects().cloudSyncPreferences().setNewScriptsUseAutoSave(true);
    ScreenplayDocument* cloud = nullptr;
    ScreenplayDocumentWindow* window = nullptr;
    QWidget* opened = windowOpenedBy([&] { app.menuCommands().action(u"newScreenplay"_s)->trigger(); });
    ASSERT_TRUE((window = qobject_cast<ScreenplayDocumentWindow*>(opened))) << "a new script opens in its window";
    cloud = window->document();
    ASSERT_EQ(cloud->storage(), NativeScriptStorage::Cloud);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !service.keptRevisions(assembly.userId(), cloud->model().id).isEmpty(); }, Wait))
        << "the script is in the cloud";
    ASSERT_TRUE(bringForward(*window));
    shown.collect(*window, u"cloud script window"_s);
    save(*window, u"cloud-script-window"_s);
    collectMenuBar(*window, u"cloud script window"_s, shown);

    // The library lists both, each row with its menu.
    LibraryWindow& library = app.libraryWindow();
    ASSERT_TRUE(bringForward(*window));
    app.menuCommands().action(u"showLibrary"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.isVisible(); }, Wait)) << "Show Local Library shows it";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));
    library.view().select(LibrarySource::local());
    LocalLibraryPane& recent = *library.view().localPane();
    QListView* rows = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QListView* list : recent.findChildren<QListView*>())
                if (list->isVisible() && list->model()->rowCount() == 2 && recent.entries().size() == 2)
                    rows = list;
            return rows != nullptr;
        },
        Wait))
        << "Recent lists the file and the cloud script";
    ASSERT_TRUE(bringForward(library));
    shown.collect(library, u"signed-in library"_s);
    save(library, u"signed-in-library"_s);
    collectMenuBar(library, u"signed-in library"_s, shown);
    for (int row = 0; row < rows->model()->rowCount(); ++row) {
        const QString where =
            u"signed-in library › "_s + (recent.entries().at(row).file() ? u"the file"_s : u"the cloud script"_s);
        QMenu* menu = rightClick(*rows, row);
        ASSERT_TRUE(menu) << where.toStdString();
        shown.collectMenu(*menu, where + u"'s menu"_s);
        closePopup(*menu);
    }
    library.view().select(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CloudLibraryView* pane = library.view().cloudPane();
            return pane && pane->isVisible();
        },
        Wait));
    shown.collect(library, u"signed-in library's cloud"_s);
    save(library, u"signed-in-library-cloud"_s);

    collectSettings(app, library, u"Signed-in Settings"_s, shown);

    for (const QString& text : {u"Move to This Computer…"_s, u"Move to Quirewell Cloud…"_s, u"Show in file manager"_s,
                                u"Scripts on This Computer and in Quirewell Cloud"_s})
        EXPECT_TRUE(shown.saw(text)) << text.toStdString();
    expectThisDesktopsWords(shown);
    cloud->close();
    file->document()->close();
}

} // namespace shownwords
