#include "app/QuirewellMenuCommands.h"

#include "app/ExportMenuItems.h"
#include "app/MenuMnemonics.h"
#include "app/QuirewellDocumentActions.h"
#include "app/SaveMenuItems.h"
#include "app/ScriptAssistMenuItem.h"
#include "app/ScriptNoteMenuItem.h"
#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayFindBar.h"
#include "shared_sheet/NativeShareToolbarButton.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentExport.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowCommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>
#include <QWidget>

#include <algorithm>

namespace {

using Commands = ScreenplayWindowCommands;

// The element types in the editor's order, with their labels; the editor's own list of element options
// takes this one's place when the editor is built.
constexpr std::pair<ElementType, const char*> elementOptions[] = {
    {ElementType::General, "General"},
    {ElementType::Scene, "Scene Heading"},
    {ElementType::Action, "Action"},
    {ElementType::Character, "Character"},
    {ElementType::Parenthetical, "Parenthetical"},
    {ElementType::Dialogue, "Dialogue"},
    {ElementType::Transition, "Transition"},
    {ElementType::Shot, "Shot"},
    {ElementType::CastList, "Cast List"},
    {ElementType::Centered, "Centered"},
    {ElementType::Lyrics, "Lyrics"},
    {ElementType::NewAct, "New Act"},
    {ElementType::EndOfAct, "End of Act"},
    {ElementType::Summary, "Summary"},
    {ElementType::Outline1, "Outline 1"},
    {ElementType::Outline2, "Outline 2"},
    {ElementType::Outline3, "Outline 3"},
    {ElementType::Note, "Note"},
    {ElementType::Sequence, "Sequence"},
};

// The key of a "Change Element To" command: "element." and the type's stored name ("element.scene").
QString elementCommandKey(ElementType type)
{
    return QStringLiteral("element.") + elementTypeName(type);
}

// The view modes in their order, with the titles of their items.
constexpr std::pair<NativeEditorViewMode, const char*> viewModes[] = {
    {NativeEditorViewMode::Normal, "Script – Normal View"},
    {NativeEditorViewMode::Page, "Script – Page View"},
    {NativeEditorViewMode::Speed, "Script – Speed View"},
    {NativeEditorViewMode::BeatBoard, "Beat Board"},
};

// The key of a view mode's command: "viewMode." and the mode's text ("viewMode.beatBoard").
QString viewModeCommandKey(NativeEditorViewMode mode)
{
    return QStringLiteral("viewMode.") + NativeEditorViewModes::rawValue(mode);
}

const QString separator = QStringLiteral("-");
const QString elementSubmenu = QStringLiteral(">element");
const QString findSubmenu = QStringLiteral(">find");

// The Find submenu's commands in their order.
const QStringList findItemKeys = {QStringLiteral("find"), QStringLiteral("findNext"), QStringLiteral("findPrevious"),
                                  QStringLiteral("useSelectionForFind"), QStringLiteral("replace")};

// The toolbar of the key script window; none while that window is being taken down (it lets its toolbar go
// first).
QWidget* keyToolbar()
{
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(QuirewellDocumentActions::keyWindow());
    return window ? window->toolbar() : nullptr;
}

// The toolbar's Share button of the key script window, while it offers to share or manage (not hidden).
NativeShareToolbarButton* keyShareButton()
{
    QWidget* toolbar = keyToolbar();
    NativeShareToolbarButton* share = toolbar ? toolbar->findChild<NativeShareToolbarButton*>() : nullptr;
    return share && share->plan() != NativeShareToolbarButton::Plan::hidden ? share : nullptr;
}

// The toolbar's Changes button of the key window (a shared script's), or none.
QAbstractButton* keyChangesButton()
{
    QWidget* toolbar = keyToolbar();
    if (!toolbar)
        return nullptr;
    for (auto* button : toolbar->findChildren<QAbstractButton*>())
        if (button->inherits("NativeChangesToolbarButton"))
            return button;
    return nullptr;
}

// The find bar of the key window's script editor, while the editor is on screen (not the beat board).
ScreenplayFindBar* keyFindBar()
{
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(QuirewellDocumentActions::keyWindow());
    NativeScreenplayEditor* editor = window ? window->editor() : nullptr;
    return editor && editor->isVisible() ? editor->findBar() : nullptr;
}

const QStringList saveItemKeys = {QStringLiteral("save"), QStringLiteral("saveAs"),
                                  QLatin1StringView(MoveScriptMenuItem::key), QStringLiteral("earlierVersions")};
const QStringList exportItemKeys = {QStringLiteral("exportPDF"), QStringLiteral("exportFDX"),
                                    QStringLiteral("exportFountain")};

// The titles the item views' commands carry until a view names them (a hidden item keeps its title, so
// that what a screen reader finds of it is a title, never the key).
const QHash<QString, QString> itemTitles = {
    {QStringLiteral("save"), QStringLiteral("Save")},
    {QStringLiteral("saveAs"), QStringLiteral("Save As…")},
    {QLatin1StringView(MoveScriptMenuItem::key), QStringLiteral("Move to Quirewell Cloud…")},
    {QStringLiteral("earlierVersions"), QStringLiteral("Browse Earlier Versions…")},
    {QStringLiteral("exportPDF"), QStringLiteral("Export as PDF…")},
    {QStringLiteral("exportFDX"), QStringLiteral("Export as Final Draft…")},
    {QStringLiteral("exportFountain"), QStringLiteral("Export as Fountain…")},
    {QStringLiteral("scriptNote"), QStringLiteral("ScriptNote")},
    {QStringLiteral("scriptAssist"), QStringLiteral("Script Assist…")},
};

// Underlined letters where this desktop's habit differs from the first free initial.
const QHash<QString, QChar> preferredLetters = {
    // Folder's F, so that Save keeps its S and Save As its A.
    {QStringLiteral("showFolder"), u'f'},
    {QStringLiteral("saveAs"), u'a'},
    {QStringLiteral("cut"), u't'},
    {QStringLiteral("Format"), u'o'},
    // So that Note, later in the list, keeps its N.
    {QStringLiteral("element.new-act"), u'w'},
};

// The menus in their order, each with its commands in order: "-" is a separator line.
QList<std::pair<QString, QStringList>> menuLayout()
{
    QStringList view = {QStringLiteral("showLibrary"),    QStringLiteral("toggleNavigator"),
                        QStringLiteral("toggleAnalysis"), QStringLiteral("toggleListen"),
                        QStringLiteral("toggleChanges"),  separator};
    for (const auto& [mode, title] : viewModes)
        view.append(viewModeCommandKey(mode));
    view += {separator,
             QStringLiteral("toggleSceneStrip"),
             QStringLiteral("toggleRuler"),
             QStringLiteral("toggleScriptNotes"),
             separator,
             QStringLiteral("zoomIn"),
             QStringLiteral("zoomOut"),
             QStringLiteral("actualSize")};
    return {
        {QStringLiteral("Quirewell"),
         {QStringLiteral("about"), QStringLiteral("checkForUpdates"), separator, QStringLiteral("settings"), separator,
          QStringLiteral("quit")}},
        {QStringLiteral("File"),
         QStringList{QStringLiteral("newScreenplay"), QStringLiteral("open"), separator, QStringLiteral("showFolder"),
                     separator}
             + saveItemKeys + QStringList{QStringLiteral("restoreUnsaved"), separator} + exportItemKeys
             + QStringList{separator, QStringLiteral("share"), separator, QStringLiteral("print"), separator,
                           QStringLiteral("close")}},
        {QStringLiteral("Edit"),
         {QStringLiteral("undo"), QStringLiteral("redo"), separator, QStringLiteral("cut"), QStringLiteral("copy"),
          QStringLiteral("paste"), QStringLiteral("selectAll"), separator, findSubmenu}},
        {QStringLiteral("View"), view},
        {QStringLiteral("Format"), {elementSubmenu, separator, QStringLiteral("dualDialogue")}},
        {QStringLiteral("Insert"),
         {QStringLiteral("pageBreak"), separator, QStringLiteral("bookmark"), QStringLiteral("scriptNote")}},
        {QStringLiteral("Document"),
         {QStringLiteral("titlePage"), QStringLiteral("writingStats"), QStringLiteral("scriptAssist"),
          QStringLiteral("pageLayout"), QStringLiteral("headerFooter"), QStringLiteral("mores"),
          QStringLiteral("watermark")}},
        {QStringLiteral("Help"), {QStringLiteral("sendDiagnostics")}},
    };
}

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

} // namespace

QuirewellMenuCommands::QuirewellMenuCommands(const QuirewellServices& services, ApplicationCommands application,
                                             QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_application(std::move(application))
{
    const auto run = [](const std::function<void()>& command) {
        return [command] {
            if (command)
                command();
        };
    };
    ScreenplayWindowCommands* const windowCommands = m_application.windowCommands;
    const auto postForKeyScript = [windowCommands](const char* command) {
        return [windowCommands, command] {
            QuirewellDocumentActions::postForKeyScript(windowCommands, QLatin1StringView(command));
        };
    };
    const auto postForKeyWindow = [windowCommands](const char* command) {
        return [windowCommands, command] {
            QuirewellDocumentActions::postForKeyWindow(windowCommands, QLatin1StringView(command));
        };
    };
    const auto sendAction = [](const char* action) {
        return [action] { QuirewellDocumentActions::sendAction(action); };
    };
    const auto never = [] {};

    // The application menu.
    add(QStringLiteral("about"), QStringLiteral("About Quirewell"), {}, run(m_application.about))
        ->setMenuRole(QAction::AboutRole);
    add(QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates…"), {}, [this] {
        checkForUpdates();
    })->setMenuRole(QAction::ApplicationSpecificRole);
    add(QStringLiteral("settings"), QStringLiteral("Settings…"), {keys(Qt::CTRL | Qt::Key_Comma)},
        run(m_application.showSettings))
        ->setMenuRole(QAction::PreferencesRole);
    add(QStringLiteral("quit"), QStringLiteral("Quit Quirewell"), {keys(Qt::CTRL | Qt::Key_Q)}, run(m_application.quit))
        ->setMenuRole(QAction::QuitRole);

    // File.
    add(QStringLiteral("newScreenplay"), QStringLiteral("New Screenplay"), {keys(Qt::CTRL | Qt::Key_N)}, [this] {
        if (LocalLibraryService* library = m_services.localLibrary)
            library->createDocument(QStringLiteral("Untitled Screenplay"), library->cloudFolderForNewScripts());
    });
    add(QStringLiteral("open"), QStringLiteral("Open…"), {keys(Qt::CTRL | Qt::Key_O)}, [this] {
        if (m_services.localLibrary)
            m_services.localLibrary->chooseAndOpenDocument();
    });
    add(QStringLiteral("showFolder"), QStringLiteral("Show Quirewell Folder"), {}, [this] {
        if (m_services.localLibrary)
            m_services.localLibrary->showLibraryFolder();
    });
    addItemCommands(saveItemKeys);
    add(QStringLiteral("restoreUnsaved"), QStringLiteral("Restore Unsaved Changes…"), {}, [this] {
        if (m_services.recovery)
            m_services.recovery->showFromMenu();
    });
    addItemCommands(exportItemKeys);
    // The toolbar's Share and Changes, for a writer on the keyboard: each does what its button does.
    add(QStringLiteral("share"), QStringLiteral("Share…"), {}, [] {
        if (NativeShareToolbarButton* share = keyShareButton(); share && share->button()->isEnabled())
            share->press();
    });
    add(QStringLiteral("print"), QStringLiteral("Print…"), {keys(Qt::CTRL | Qt::Key_P)}, [] {
        if (ScreenplayDocument* script = QuirewellDocumentActions::keyWindowDocument())
            ScreenplayDocumentExport::print(*script);
    });
    add(QStringLiteral("close"), QStringLiteral("Close"), {keys(Qt::CTRL | Qt::Key_W)}, [] {
        if (QWidget* window = QuirewellDocumentActions::keyWindow())
            window->close();
    });
    // The menu bars are the script and library windows' own: Close also answers in the windows without one
    // (the title page, the writing stats), as it does where one menu bar serves every window. A modal
    // dialog in front still blocks it.
    m_actions.value(QStringLiteral("close"))->setShortcutContext(Qt::ApplicationShortcut);
    // Every window that edits a script saves it, the title page's too; and Quit answers in every window,
    // Settings and the writing stats included.
    for (const char* key : {"save", "saveAs", "quit"})
        m_actions.value(QLatin1StringView(key))->setShortcutContext(Qt::ApplicationShortcut);

    // Edit: a script window's undo is its script's; elsewhere the widget with the keyboard answers.
    // A shared script's editor claims them for the shared history.
    add(QStringLiteral("undo"), QStringLiteral("Undo"), {keys(Qt::CTRL | Qt::Key_Z)}, [] {
        ScreenplayDocument* script = QuirewellDocumentActions::keyWindowDocument();
        if (script && !QuirewellDocumentActions::focusClaims("undo"))
            script->undoStack()->undo();
        else
            QuirewellDocumentActions::sendAction("undo");
    });
    add(QStringLiteral("redo"), QStringLiteral("Redo"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, [] {
        ScreenplayDocument* script = QuirewellDocumentActions::keyWindowDocument();
        if (script && !QuirewellDocumentActions::focusClaims("redo"))
            script->undoStack()->redo();
        else
            QuirewellDocumentActions::sendAction("redo");
    });
    add(QStringLiteral("cut"), QStringLiteral("Cut"), {keys(Qt::CTRL | Qt::Key_X)}, sendAction("cut"));
    add(QStringLiteral("copy"), QStringLiteral("Copy"), {keys(Qt::CTRL | Qt::Key_C)}, sendAction("copy"));
    add(QStringLiteral("paste"), QStringLiteral("Paste"), {keys(Qt::CTRL | Qt::Key_V)}, sendAction("paste"));
    add(QStringLiteral("selectAll"), QStringLiteral("Select All"), {keys(Qt::CTRL | Qt::Key_A)},
        sendAction("selectAll"));
    // Find works on the key window's script wherever the keyboard is in that window.
    add(QStringLiteral("find"), QStringLiteral("Find…"), {keys(Qt::CTRL | Qt::Key_F)}, [] {
        if (ScreenplayFindBar* bar = keyFindBar())
            bar->open();
    });
    // Without a search text yet, finding again asks for one.
    const auto findAgain = [](bool backwards) {
        return [backwards] {
            ScreenplayFindBar* bar = keyFindBar();
            if (!bar)
                return;
            if (bar->findField()->text().isEmpty())
                bar->open();
            else if (backwards)
                bar->findPrevious();
            else
                bar->findNext();
        };
    };
    add(QStringLiteral("findNext"), QStringLiteral("Find Next"), {keys(Qt::CTRL | Qt::Key_G)}, findAgain(false));
    add(QStringLiteral("findPrevious"), QStringLiteral("Find Previous"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
        findAgain(true));
    add(QStringLiteral("useSelectionForFind"), QStringLiteral("Use Selection for Find"), {keys(Qt::CTRL | Qt::Key_E)},
        [] {
            if (ScreenplayFindBar* bar = keyFindBar())
                bar->useSelection();
        });
    // The bar holds both fields; Replace… opens it as Find… does, with the keyboard in the search field.
    add(QStringLiteral("replace"), QStringLiteral("Replace…"), {keys(Qt::CTRL | Qt::Key_H)}, [] {
        if (ScreenplayFindBar* bar = keyFindBar())
            bar->open();
    });

    // View. Ctrl+Alt+L locks the screen on several desktops, so Listen takes Ctrl+Shift+L.
    add(QStringLiteral("showLibrary"), QStringLiteral("Show Local Library"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        [this] {
            if (m_application.showLibrary)
                m_application.showLibrary();
        });
    add(QStringLiteral("toggleNavigator"), QStringLiteral("Show/Hide Scene Navigator"),
        {keys(Qt::CTRL | Qt::ALT | Qt::Key_0)}, postForKeyScript(Commands::toggleNavigator));
    add(QStringLiteral("toggleAnalysis"), QStringLiteral("Show/Hide Analysis"), {keys(Qt::CTRL | Qt::ALT | Qt::Key_A)},
        postForKeyScript(Commands::toggleAnalysis));
    add(QStringLiteral("toggleListen"), QStringLiteral("Show/Hide Listen"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        postForKeyScript(Commands::toggleListen));
    add(QStringLiteral("toggleChanges"), QStringLiteral("Show/Hide Changes"), {}, [] {
        if (QAbstractButton* changes = keyChangesButton(); changes && changes->isEnabled())
            changes->click();
    });
    for (const auto& [mode, title] : viewModes) {
        add(viewModeCommandKey(mode), QString::fromUtf8(title), {},
            [windowCommands, mode] { QuirewellDocumentActions::setViewMode(windowCommands, mode); });
    }
    add(QStringLiteral("toggleSceneStrip"), QStringLiteral("Show/Hide Scene Outline"), {},
        postForKeyWindow(Commands::toggleSceneStrip));
    add(QStringLiteral("toggleRuler"), QStringLiteral("Show/Hide Ruler"), {}, postForKeyWindow(Commands::toggleRuler));
    add(QStringLiteral("toggleScriptNotes"), QStringLiteral("Show/Hide ScriptNotes"), {},
        postForKeyWindow(Commands::toggleScriptNotes));
    // "+" needs Shift on most keyboards, so Ctrl+= zooms in as well.
    add(QStringLiteral("zoomIn"), QStringLiteral("Zoom In"),
        {keys(Qt::CTRL | Qt::Key_Plus), keys(Qt::CTRL | Qt::Key_Equal)},
        [windowCommands] { QuirewellDocumentActions::adjustZoom(windowCommands, 10); });
    add(QStringLiteral("zoomOut"), QStringLiteral("Zoom Out"), {keys(Qt::CTRL | Qt::Key_Minus)},
        [windowCommands] { QuirewellDocumentActions::adjustZoom(windowCommands, -10); });
    add(QStringLiteral("actualSize"), QStringLiteral("Actual Size"), {keys(Qt::CTRL | Qt::Key_0)},
        postForKeyWindow(Commands::actualSize));

    // Format. "Change Element To" retypes the caret paragraph through the editor.
    for (const auto& [type, label] : elementOptions) {
        add(elementCommandKey(type), QString::fromUtf8(label), {},
            [type] { QuirewellDocumentActions::setElementType(type); });
    }
    add(QStringLiteral("dualDialogue"), QStringLiteral("Dual Dialogue"), {}, never);

    // Insert.
    add(QStringLiteral("pageBreak"), QStringLiteral("Page Break"),
        {keys(Qt::CTRL | Qt::Key_Return), keys(Qt::CTRL | Qt::Key_Enter)}, sendAction("insertScreenplayPageBreak"));
    add(QStringLiteral("bookmark"), QStringLiteral("Bookmark"), {}, never);
    addItemCommands({QStringLiteral("scriptNote")});

    // Document. Ctrl+Alt+T opens a terminal on several desktops, so the title page takes Ctrl+Shift+T.
    add(QStringLiteral("titlePage"), QStringLiteral("Title Page…"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        postForKeyScript(Commands::showTitlePage));
    add(QStringLiteral("writingStats"), QStringLiteral("Writing Stats…"), {},
        postForKeyScript(Commands::showWritingStats));
    addItemCommands({QStringLiteral("scriptAssist")});
    add(QStringLiteral("pageLayout"), QStringLiteral("Page Layout…"), {}, never);
    add(QStringLiteral("headerFooter"), QStringLiteral("Header and Footer…"), {}, never);
    add(QStringLiteral("mores"), QStringLiteral("Mores and Continueds…"), {}, never);
    add(QStringLiteral("watermark"), QStringLiteral("Watermark…"), {}, never);

    // Help.
    add(QStringLiteral("sendDiagnostics"), QStringLiteral("Send Diagnostics…"), {}, [this] {
        if (m_services.diagnostics)
            m_services.diagnostics->show();
    });

    if (qApp) {
        // Where the keyboard was before a menu took it, for Escape to give it back.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && !qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenu*>(now))
                m_keyboardHome = now;
        });
    }
    if (qGuiApp) {
        // Queued, so that the application has settled on its new active window.
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QuirewellMenuCommands::refresh,
                Qt::QueuedConnection);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QuirewellMenuCommands::refreshToolbarCommands,
                Qt::QueuedConnection);
    }
    assignMnemonics();
    refresh();
    refreshToolbarCommands();
}

QuirewellMenuCommands::~QuirewellMenuCommands()
{
    follow(nullptr);
}

QAction* QuirewellMenuCommands::add(const QString& key, const QString& title, const QList<QKeySequence>& shortcuts,
                                    std::function<void()> run)
{
    auto* action = new QAction(MenuMnemonics::marked(title, {}), this);
    action->setObjectName(key);
    action->setShortcuts(shortcuts);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    m_actions.insert(key, action);
    return action;
}

void QuirewellMenuCommands::addItemCommands(const QStringList& keys)
{
    // Titles, shortcuts and actions come from the item views at each refresh.
    for (const QString& key : keys) {
        add(key, itemTitles.value(key, key), {}, [this, key] {
            if (const std::function<void()> run = m_itemActions.value(key))
                run();
        });
    }
}

QAction* QuirewellMenuCommands::action(const QString& key) const
{
    return m_actions.value(key);
}

void QuirewellMenuCommands::install(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    bar->clear();
    build(*bar);
    // F10 opens the first menu of the bar, as on this desktop's other windows.
    static const QString openMenuBar = QStringLiteral("openMenuBar");
    if (!window.findChild<QAction*>(openMenuBar, Qt::FindDirectChildrenOnly)) {
        auto* open = new QAction(&window);
        open->setObjectName(openMenuBar);
        open->setShortcut(QKeySequence(Qt::Key_F10));
        open->setShortcutContext(Qt::WindowShortcut);
        window.addAction(open);
        connect(open, &QAction::triggered, &window, [&window] {
            QMenuBar* bar = window.menuBar();
            const QList<QAction*> menus = bar->actions();
            const auto first = std::find_if(menus.begin(), menus.end(),
                                            [](QAction* menu) { return menu->isVisible() && menu->isEnabled(); });
            if (first != menus.end())
                bar->setActiveAction(*first);
        });
    }
}

void QuirewellMenuCommands::build(QMenuBar& bar)
{
    for (const auto& [title, entries] : menuLayout()) {
        QMenu* menu = bar.addMenu(MenuMnemonics::marked(title, m_mnemonics.value(title)));
        menu->setObjectName(title);
        menu->installEventFilter(this);
        connect(menu, &QMenu::aboutToShow, this, &QuirewellMenuCommands::refresh);
        connect(menu, &QMenu::aboutToShow, this, &QuirewellMenuCommands::refreshToolbarCommands);
        for (const QString& entry : entries) {
            if (entry == separator) {
                menu->addSeparator();
            } else if (entry == elementSubmenu) {
                QMenu* submenu = menu->addMenu(
                    MenuMnemonics::marked(QStringLiteral("Change Element To"), m_mnemonics.value(elementSubmenu)));
                for (const auto& [type, label] : elementOptions)
                    submenu->addAction(m_actions.value(elementCommandKey(type)));
            } else if (entry == findSubmenu) {
                QMenu* submenu =
                    menu->addMenu(MenuMnemonics::marked(QStringLiteral("Find"), m_mnemonics.value(findSubmenu)));
                submenu->setObjectName(QStringLiteral("Find"));
                connect(submenu, &QMenu::aboutToShow, this, &QuirewellMenuCommands::refresh);
                for (const QString& key : findItemKeys)
                    submenu->addAction(m_actions.value(key));
            } else {
                menu->addAction(m_actions.value(entry));
            }
        }
    }
}

bool QuirewellMenuCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The bar's own Escape leaves its title lit with the keyboard on it: letters typed next vanish and
    // Return opens the menu again. Once the menu has closed, the bar lets the keyboard go too.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* bar = qobject_cast<QMenuBar*>(static_cast<QWidget*>(watched)->parentWidget());
        if (bar && key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
            QTimer::singleShot(0, bar, [this, bar] {
                if (QApplication::activePopupWidget() || !bar->hasFocus())
                    return;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(bar, &escape);
                // The bar remembers the open menu as where the keyboard was: the control before it is.
                if (m_keyboardHome && m_keyboardHome->window() == bar->window() && m_keyboardHome->isVisible()
                    && (bar->hasFocus() || !QApplication::focusWidget()))
                    m_keyboardHome->setFocus(Qt::MenuBarFocusReason);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void QuirewellMenuCommands::refresh()
{
    ScreenplayDocument* focused = QuirewellDocumentActions::keyWindowDocument();
    follow(focused);
    const QuirewellServices& services = m_services;

    // The item views of the focused script.
    const bool signedIn = services.account && services.account->isSignedIn();
    SaveMenuItems::Commands saveCommands;
    if (services.recovery) {
        RecoveryService* recovery = services.recovery;
        saveCommands.showEarlierVersions = [recovery](ScreenplayDocument& script) {
            if (!script.sharedWindow())
                recovery->showEarlierVersions(script);
        };
    }
    if (services.cloudSync) {
        CloudSyncService* cloud = services.cloudSync;
        saveCommands.move.turnOnAutoSave = [cloud](ScreenplayDocument& script) { cloud->turnOnAutoSave(script); };
        saveCommands.move.turnOffAutoSave = [cloud](ScreenplayDocument& script) { cloud->turnOffAutoSave(script); };
    }
    apply(SaveMenuItems(focused, signedIn, saveCommands).content(), saveItemKeys);
    ExportMenuItems::Commands exportCommands;
    exportCommands.exportPDF = [](ScreenplayDocument& script) { ScreenplayDocumentExport::exportPDF(script); };
    exportCommands.exportFDX = [](ScreenplayDocument& script) { ScreenplayDocumentExport::exportFDX(script); };
    exportCommands.exportFountain = [](ScreenplayDocument& script) {
        ScreenplayDocumentExport::exportFountain(script);
    };
    apply(ExportMenuItems(focused, exportCommands).content(), exportItemKeys);
    apply(ScriptNoteMenuItem(focused).content(), {QStringLiteral("scriptNote")});
    apply(ScriptAssistMenuItem(focused, m_application.windowCommands).content(), {QStringLiteral("scriptAssist")});
    m_actions.value(QStringLiteral("print"))->setEnabled(!focused || focused->accessPolicy().canPrint);
    // Find needs a script window (its commands do nothing while the beat board stands in for the editor);
    // replacing, a script the writer may change.
    for (const QString& key : findItemKeys)
        m_actions.value(key)->setEnabled(focused);
    m_actions.value(QStringLiteral("replace"))->setEnabled(focused && focused->accessPolicy().canEdit);

    // Undo and redo name the script's step.
    QAction* undo = m_actions.value(QStringLiteral("undo"));
    QAction* redo = m_actions.value(QStringLiteral("redo"));
    const QUndoStack* stack = focused ? focused->undoStack() : nullptr;
    const bool sharedHistory = stack && QuirewellDocumentActions::focusClaims("undo");
    undo->setEnabled(sharedHistory ? QuirewellDocumentActions::validateAction("undo") : !stack || stack->canUndo());
    redo->setEnabled(sharedHistory ? QuirewellDocumentActions::validateAction("redo") : !stack || stack->canRedo());
    setTitle(undo,
             stack && stack->canUndo() && !stack->undoText().isEmpty() ? QStringLiteral("Undo ") + stack->undoText()
                                                                       : QStringLiteral("Undo"));
    setTitle(redo,
             stack && stack->canRedo() && !stack->redoText().isEmpty() ? QStringLiteral("Redo ") + stack->redoText()
                                                                       : QStringLiteral("Redo"));

    // Commands of other subsystems: disabled until their service is there.
    m_actions.value(QStringLiteral("newScreenplay"))->setEnabled(services.localLibrary);
    m_actions.value(QStringLiteral("open"))->setEnabled(services.localLibrary);
    m_actions.value(QStringLiteral("showFolder"))->setEnabled(services.localLibrary);
    m_actions.value(QStringLiteral("restoreUnsaved"))->setEnabled(services.recovery);
    m_actions.value(QStringLiteral("checkForUpdates"))
        ->setEnabled(services.updates && services.updates->canCheckForUpdates());
    m_actions.value(QStringLiteral("sendDiagnostics"))->setEnabled(services.diagnostics);
    const bool listenAndAnalysis = services.listen && services.listen->isEnabled();
    m_actions.value(QStringLiteral("toggleAnalysis"))->setVisible(listenAndAnalysis);
    m_actions.value(QStringLiteral("toggleListen"))->setVisible(listenAndAnalysis);

    // Listed, never available.
    for (const char* key : {"dualDialogue", "bookmark", "pageLayout", "headerFooter", "mores", "watermark"})
        m_actions.value(QLatin1StringView(key))->setEnabled(false);
}

void QuirewellMenuCommands::refreshToolbarCommands()
{
    // As the toolbar offers them: Share while collaboration is on, Changes in a shared script. Read from the
    // key window's toolbar when a menu opens or another window comes forward, never in the middle of a
    // script's change (a window being taken down changes its script too).
    const NativeShareToolbarButton* share = keyShareButton();
    m_actions.value(QStringLiteral("share"))->setEnabled(share && share->button()->isEnabled());
    const QAbstractButton* changes = keyChangesButton();
    m_actions.value(QStringLiteral("toggleChanges"))->setVisible(changes);
    m_actions.value(QStringLiteral("toggleChanges"))->setEnabled(changes && changes->isEnabled());
}

void QuirewellMenuCommands::apply(const QList<QuirewellMenuItem>& items, const QStringList& keys)
{
    for (const QString& key : keys) {
        QAction* action = m_actions.value(key);
        const auto item = std::find_if(items.begin(), items.end(),
                                       [&key](const QuirewellMenuItem& candidate) { return candidate.key == key; });
        if (item == items.end()) {
            action->setVisible(false);
            action->setEnabled(false);
            m_itemActions.remove(key);
            continue;
        }
        setTitle(action, item->title);
        action->setShortcut(item->shortcut);
        action->setEnabled(item->enabled);
        action->setVisible(true);
        m_itemActions.insert(key, item->action);
    }
}

void QuirewellMenuCommands::setTitle(QAction* action, const QString& title)
{
    const QString marked = MenuMnemonics::marked(title, m_mnemonics.value(action->objectName()));
    if (action->text() != marked)
        action->setText(marked);
}

void QuirewellMenuCommands::assignMnemonics()
{
    // Letters are fixed once, from the titles the commands start with, hidden ones too: an item that
    // comes and goes, or whose title changes ("Undo Typing"), never moves another item's letter.
    const auto titleOf = [this](const QString& key) { return MenuMnemonics::plain(m_actions.value(key)->text()); };
    const auto merge = [this](const QHash<QString, QChar>& letters) {
        for (auto it = letters.begin(); it != letters.end(); ++it)
            m_mnemonics.insert(it.key(), it.value());
    };
    QList<std::pair<QString, QString>> bar;
    for (const auto& [menu, entries] : menuLayout()) {
        bar.append({menu, menu});
        QList<std::pair<QString, QString>> items;
        for (const QString& entry : entries) {
            if (entry == separator)
                continue;
            if (entry == elementSubmenu)
                items.append({entry, QStringLiteral("Change Element To")});
            else if (entry == findSubmenu)
                items.append({entry, QStringLiteral("Find")});
            else
                items.append({entry, titleOf(entry)});
        }
        merge(MenuMnemonics::assign(items, preferredLetters));
    }
    merge(MenuMnemonics::assign(bar, preferredLetters));
    QList<std::pair<QString, QString>> elements;
    for (const auto& [type, label] : elementOptions) {
        const QString key = elementCommandKey(type);
        elements.append({key, titleOf(key)});
    }
    merge(MenuMnemonics::assign(elements, preferredLetters));
    QList<std::pair<QString, QString>> find;
    for (const QString& key : findItemKeys)
        find.append({key, titleOf(key)});
    merge(MenuMnemonics::assign(find, preferredLetters));
    for (QAction* action : std::as_const(m_actions))
        setTitle(action, MenuMnemonics::plain(action->text()));
}

void QuirewellMenuCommands::follow(ScreenplayDocument* document)
{
    if (document == m_focused && (document || m_focusedConnections.isEmpty()))
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_focusedConnections))
        disconnect(connection);
    m_focusedConnections.clear();
    m_focused = document;
    if (!document)
        return;
    m_focusedConnections = {
        connect(document, &ScreenplayDocument::changed, this, &QuirewellMenuCommands::refresh),
        // A shared script's Undo and Redo follow its binding's history, which moves with every change.
        connect(document, &ScreenplayDocument::contentChanged, this, &QuirewellMenuCommands::refresh),
        connect(document, &ScreenplayDocument::editedChanged, this, &QuirewellMenuCommands::refresh),
        connect(document, &ScreenplayDocument::closed, this, &QuirewellMenuCommands::refresh, Qt::QueuedConnection),
        connect(document->undoStack(), &QUndoStack::indexChanged, this, &QuirewellMenuCommands::refresh),
        connect(document->undoStack(), &QUndoStack::cleanChanged, this, &QuirewellMenuCommands::refresh),
    };
}

void QuirewellMenuCommands::checkForUpdates()
{
    UpdateService* updates = m_services.updates;
    if (!updates || !updates->canCheckForUpdates())
        return;
    if (m_services.analytics)
        m_services.analytics->capture(
            QStringLiteral("update_check_started"),
            {{QStringLiteral("source"), NativeAnalyticsValue::member(QStringLiteral("app_menu"))}});
    updates->checkForUpdates();
}
