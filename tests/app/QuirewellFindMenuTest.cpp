// Find and Replace from the Edit menu: its items and keys, and that they reach the key window's script
// wherever the keyboard is in that window, not only in the text.
#include "app/MenuMnemonics.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayFindBar.h"
#include "editor/ScreenplayTextView.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "support/TestPaths.h"

#include "ScriptFixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QMenu* menuNamed(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions()) {
        if (action->menu() && MenuMnemonics::plain(action->menu()->title()) == title)
            return action->menu();
    }
    return nullptr;
}

// "title | keys" per item of a menu, "—" for a separator, "▸" for a submenu, "off" when disabled.
QStringList items(QMenu* menu)
{
    QStringList rows;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            rows << u"—"_s;
            continue;
        }
        QString row = MenuMnemonics::plain(action->text()) + (action->menu() ? u" ▸"_s : QString());
        if (!action->shortcut().isEmpty())
            row += u" | "_s + action->shortcut().toString(QKeySequence::PortableText);
        if (!action->isEnabled())
            row += u" | off"_s;
        rows << row;
    }
    return rows;
}

// A script window with the application's menus, made key. The menus go in before the window shows, as
// the application puts them into every script window it makes.
ScreenplayDocumentWindow* scriptWindow(WindowedScripts& windows, QuirewellMenuCommands& commands)
{
    ScreenplayDocumentWindow* window = windows.open(u"Hall"_s);
    window->hide();
    commands.install(*window);
    window->document()->replaceElements({ScreenplayElement(1, u"scene"_s, u"INT. HALL - NIGHT"_s),
                                         ScreenplayElement(2, u"action"_s, u"A door. Another door."_s),
                                         ScreenplayElement(3, u"character"_s, u"MARA"_s),
                                         ScreenplayElement(4, u"dialogue"_s, u"Which door?"_s)});
    // The editor shows the document's change on the next turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(WindowedScripts::makeKey(window));
    commands.refresh();
    return window;
}

} // namespace

TEST(QuirewellFindMenu, theEditMenuHoldsFindWithItsKeys)
{
    WindowedScripts windows;
    QuirewellMenuCommands commands(QuirewellServices{}, {});
    ScreenplayDocumentWindow* window = scriptWindow(windows, commands);

    QMenu* edit = menuNamed(window->menuBar(), u"Edit"_s);
    ASSERT_TRUE(edit);
    const QStringList editItems = items(edit);
    ASSERT_GE(editItems.size(), 2);
    EXPECT_EQ(editItems.mid(editItems.size() - 2), (QStringList{u"—"_s, u"Find ▸"_s}));
    QMenu* find = edit->actions().last()->menu();
    EXPECT_EQ(items(find),
              (QStringList{u"Find… | Ctrl+F"_s, u"Find Next | Ctrl+G"_s, u"Find Previous | Ctrl+Shift+G"_s,
                           u"Use Selection for Find | Ctrl+E"_s, u"Replace… | Ctrl+H"_s}));

    // Without a script window there is nothing to search.
    QMainWindow other;
    commands.install(other);
    ASSERT_TRUE(WindowedScripts::makeKey(&other));
    commands.refresh();
    EXPECT_EQ(
        items(find),
        (QStringList{u"Find… | Ctrl+F | off"_s, u"Find Next | Ctrl+G | off"_s, u"Find Previous | Ctrl+Shift+G | off"_s,
                     u"Use Selection for Find | Ctrl+E | off"_s, u"Replace… | Ctrl+H | off"_s}));
}

TEST(QuirewellFindMenu, ctrlFOpensTheFindBarWhereverTheKeyboardIsInTheScriptWindow)
{
    WindowedScripts windows;
    QuirewellMenuCommands commands(QuirewellServices{}, {});
    ScreenplayDocumentWindow* window = scriptWindow(windows, commands);
    ScreenplayFindBar* bar = window->editor()->findBar();
    ScreenplayTextView* text = window->editor()->textView();
    // The keyboard is in the toolbar, not the script.
    auto* toolbar = window->findChild<ScreenplayDocumentToolbar*>();
    ASSERT_TRUE(toolbar);
    toolbar->setFocusPolicy(Qt::StrongFocus);
    toolbar->setFocus();
    ASSERT_TRUE(toolbar->hasFocus());
    ASSERT_FALSE(bar->isVisible());

    QTest::keyClick(toolbar, Qt::Key_F, Qt::ControlModifier);

    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findField()->hasFocus());
    QTest::keyClicks(bar->findField(), u"door"_s);
    // Find Next from the find field, then from the toolbar again.
    QTest::keyClick(bar->findField(), Qt::Key_G, Qt::ControlModifier);
    const qsizetype first = text->selectedRange().location;
    toolbar->setFocus();
    QTest::keyClick(toolbar, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(text->textCursor().selectedText(), u"door"_s);
    EXPECT_GT(text->selectedRange().location, first);
    QTest::keyClick(toolbar, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text->selectedRange().location, first);

    const QString folder = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + u"/find-bar-from-the-menu.png"_s));

    // Replace… opens the bar with the keyboard in the search field, its text selected to be typed over;
    // what it replaces is the script's.
    bar->close();
    toolbar->setFocus();
    QTest::keyClick(toolbar, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findField()->hasFocus()) << "Replace… put the keyboard in the replace field";
    EXPECT_EQ(bar->findField()->selectedText(), u"door"_s);
    EXPECT_TRUE(window->grab().save(folder + u"/find-bar-from-replace.png"_s));
    bar->replaceField()->setFocus();
    QTest::keyClicks(bar->replaceField(), u"gate"_s);
    bar->replaceAll();
    EXPECT_EQ(bar->status()->text(), u"3 replaced"_s);
}

TEST(QuirewellFindMenu, useSelectionForFindTakesTheSelectedWordWithoutOpeningTheBar)
{
    WindowedScripts windows;
    QuirewellMenuCommands commands(QuirewellServices{}, {});
    ScreenplayDocumentWindow* window = scriptWindow(windows, commands);
    ScreenplayTextView* text = window->editor()->textView();
    ScreenplayFindBar* bar = window->editor()->findBar();
    text->setFocus();
    const qsizetype mara = text->rangeForElement(3)->location;
    text->setSelectedRange({mara, 4});

    QTest::keyClick(text, Qt::Key_E, Qt::ControlModifier);
    text->setSelectedRange({0, 0});
    QTest::keyClick(text, Qt::Key_G, Qt::ControlModifier);

    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->findField()->text(), u"MARA"_s);
    EXPECT_EQ(text->selectedRange().location, mara);
}
