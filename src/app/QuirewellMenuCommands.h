#pragma once

#include "app/QuirewellMenuItem.h"
#include "app/QuirewellServices.h"
#include "document/ScreenplayDocument.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;
class ScreenplayWindowCommands;

// The application's menu bar: the menus Quirewell, File, Edit, View, Format, Insert, Document and Help
// with every command in its order, with its shortcut. Each window has a menu bar of its own on this
// desktop; one set of commands serves them all.
//
// Commands take their titles, visibility and enabled states from the focused script (the key window's)
// and the services: recomputed when the key window changes, when the focused script changes and before
// a menu opens. A command whose service is missing is shown disabled, and "Show/Hide Analysis" and
// "Show/Hide Listen" appear only while Listen and Analysis may send script text. Commands act on the
// key window at the moment they are chosen. Every menu and command has an underlined letter of its own
// within its menu (MenuMnemonics), and F10 opens a window's first menu. Main thread only.
class QuirewellMenuCommands : public QObject {
    Q_OBJECT

public:
    // What the application object does itself.
    struct ApplicationCommands {
        std::function<void()> about;
        std::function<void()> showSettings;
        std::function<void()> quit;
        // The window-command centre the View and Document commands post to; none reaches no window.
        ScreenplayWindowCommands* windowCommands = nullptr;
        // Brings the library window forward; none does nothing.
        std::function<void()> showLibrary{};
    };

    QuirewellMenuCommands(const QuirewellServices& services, ApplicationCommands application,
                          QObject* parent = nullptr);
    ~QuirewellMenuCommands() override;

    // Fills the menu bar of `window` with the application's menus (replacing what it held).
    void install(QMainWindow& window);
    // Brings titles, visibility and enabled states up to date.
    void refresh();
    // Brings Share and Show/Hide Changes up to date with the key window's toolbar.
    void refreshToolbarCommands();

    // The command with this key ("save", "zoomIn", "element.scene"), or none.
    QAction* action(const QString& key) const;
    // The script the commands last took their states from, or none.
    ScreenplayDocument* focusedScript() const { return m_focused; }

protected:
    // Escape in a menu of a window's bar gives the keyboard back to where it was.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(const QString& key, const QString& title, const QList<QKeySequence>& shortcuts,
                 std::function<void()> run);
    void addItemCommands(const QStringList& keys);
    void apply(const QList<QuirewellMenuItem>& items, const QStringList& keys);
    void follow(ScreenplayDocument* document);
    void build(QMenuBar& bar);
    // Sets the title with the command's underlined letter marked in it.
    void setTitle(QAction* action, const QString& title);
    void assignMnemonics();
    void checkForUpdates();

    QuirewellServices m_services;
    ApplicationCommands m_application;
    QHash<QString, QAction*> m_actions;
    // The underlined letter of each command, submenu (by its layout entry) and menu (by its title).
    QHash<QString, QChar> m_mnemonics;
    // The actions of the item views' current content, by key.
    QHash<QString, std::function<void()>> m_itemActions;
    QPointer<ScreenplayDocument> m_focused;
    // The last control with the keyboard that is no menu or menu bar.
    QPointer<QWidget> m_keyboardHome;
    QList<QMetaObject::Connection> m_focusedConnections;
};
