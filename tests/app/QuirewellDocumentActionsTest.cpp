// Commands reach the script of the key window only: view mode, zoom, the window's switches and panes,
// and the element type at the caret.
#include "app/QuirewellDocumentActions.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellWindowActions.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentLibrary.h"
#include "platform/Defaults.h"
#include "recovery/AutosavePreferences.h"
#include "window/ScreenplayWindowCommands.h"

#include "ScriptFixtures.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplaySharedUndo.h"
#include "editor/ScreenplayTextView.h"
#include "window/ScreenplayWindowServices.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

ScreenplayTextView* textViewOf(ScreenplayDocumentWindow* window)
{
    return window->editor()->textView();
}

QString caretType(ScreenplayDocumentWindow* window)
{
    return textViewOf(window)->currentElementTypeName();
}

// undo() counts its calls but leaves undoSteps as it is, so the number a test sets there alone
// decides whether an undo is offered.
class CountingSharedUndo final : public ScreenplaySharedUndo {
public:
    bool hasUndoSteps() const override { return undoSteps > 0; }
    bool hasRedoSteps() const override { return false; }
    bool isWorking() const override { return false; }
    void undo() override { ++undoCalls; }
    void redo() override {}

    int undoSteps = 0;
    int undoCalls = 0;
};

// The window-command centre, handed to the script windows in their services as the application hands its own.
class HandedCommands {
public:
    // The services keep the address of m_centre, so this object must stay in place for as long as
    // a window uses them.
    HandedCommands() { m_services->commands = &m_centre; }

    ScreenplayWindowCommands& centre() { return m_centre; }
    const std::shared_ptr<ScreenplayWindowServices>& services() const { return m_services; }

private:
    ScreenplayWindowCommands m_centre;
    std::shared_ptr<ScreenplayWindowServices> m_services = std::make_shared<ScreenplayWindowServices>();
};

class QuirewellDocumentActionsTest : public ::testing::Test {
protected:
    QuirewellDocumentActionsTest()
    {
        first = windows.open(QStringLiteral("First"));
        second = windows.open(QStringLiteral("Second"));
    }

    // The centre the menus post to, as the application hands them its own.
    QuirewellMenuCommands::ApplicationCommands posting() { return {{}, {}, {}, &commands.centre()}; }
    ScreenplayWindowCommands* centre() { return &commands.centre(); }

    // The order of these members matters: the commands are built before the windows and the spy
    // that use them, and destroyed after them. Moved lower, they would be handed out before they
    // exist.
    HandedCommands commands;
    WindowedScripts windows{commands.services()};
    ScreenplayDocumentWindow* first = nullptr;
    ScreenplayDocumentWindow* second = nullptr;
    // Listens from before the constructor's body opens the two windows, so posts made while they
    // open would be counted too.
    QSignalSpy posted{&commands.centre(), &ScreenplayWindowCommands::posted};
};

} // namespace

// Sends four commands while the second window is key, then checks both windows. The first must
// keep its starting values, so a command that reached every window would fail here as well.
TEST_F(QuirewellDocumentActionsTest, commandsReachOnlyTheKeyWindowsScript)
{
    ASSERT_TRUE(WindowedScripts::makeKey(second));
    QSignalSpy firstPanes(first, &ScreenplayDocumentWindow::paneRequested);
    QSignalSpy secondPanes(second, &ScreenplayDocumentWindow::paneRequested);

    // The amount is added to the zoom in percent: 100 + 10 gives the 110 expected below.
    QuirewellDocumentActions::adjustZoom(centre(), 10);
    QuirewellDocumentActions::setViewMode(centre(), NativeEditorViewMode::Speed);
    QuirewellDocumentActions::postForKeyWindow(centre(), QLatin1StringView(ScreenplayWindowCommands::toggleRuler));
    QuirewellDocumentActions::postForKeyScript(centre(), QLatin1StringView(ScreenplayWindowCommands::showTitlePage));

    EXPECT_EQ(second->zoom(), 110);
    EXPECT_EQ(second->viewMode(), NativeEditorViewMode::Speed);
    EXPECT_FALSE(second->showsRuler());
    // The title page command comes out of the window as a paneRequested signal that carries the
    // command's name. Zoom, view mode and ruler raise no such signal, hence the count of one.
    ASSERT_EQ(secondPanes.size(), 1);
    EXPECT_EQ(secondPanes[0][0].toString(), QStringLiteral("QuirewellShowTitlePage"));
    EXPECT_EQ(first->zoom(), 100);
    EXPECT_EQ(first->viewMode(), NativeEditorViewMode::Page);
    EXPECT_TRUE(first->showsRuler());
    EXPECT_TRUE(firstPanes.isEmpty());
}

TEST_F(QuirewellDocumentActionsTest, withTheLibraryKeyWindowCommandsGoToNobodyAndScriptCommandsAreNotSent)
{
    LocalDocumentLibrary scripts{LocalDocumentLibrary::Services{}};
    AutosavePreferences autosave(Defaults::standard(), false, nullptr);
    LibraryWindow library(scripts, autosave);
    ASSERT_TRUE(WindowedScripts::makeKey(&library));

    QuirewellDocumentActions::setViewMode(centre(), NativeEditorViewMode::Normal);
    QuirewellDocumentActions::adjustZoom(centre(), 10);
    QuirewellDocumentActions::postForKeyScript(centre(), QLatin1StringView(ScreenplayWindowCommands::toggleNavigator));

    // Three commands were sent but two posts arrive. The window commands are posted with a null
    // target, while the script command is dropped because no script is key. In a post, argument 1
    // is the target and argument 2 the map of values.
    ASSERT_EQ(posted.size(), 2);
    for (const QList<QVariant>& post : posted)
        EXPECT_EQ(post[1].value<QObject*>(), nullptr);
    EXPECT_EQ(posted[0][2].toMap().value(QStringLiteral("mode")), QStringLiteral("normal"));
    EXPECT_EQ(posted[1][2].toMap().value(QStringLiteral("amount")), 10.0);
    // A null target must not be read as "every window": both scripts keep their starting view mode
    // and zoom.
    for (ScreenplayDocumentWindow* window : {first, second}) {
        EXPECT_EQ(window->viewMode(), NativeEditorViewMode::Page);
        EXPECT_EQ(window->zoom(), 100);
    }
}

TEST_F(QuirewellDocumentActionsTest, zoomStepsStayBetweenTheLimits)
{
    ASSERT_TRUE(WindowedScripts::makeKey(first));

    // From 100, 25 steps of 10 would reach 350 without a limit, and from 300 the 25 steps down
    // would reach 50. Both loops therefore run into their limits, at 300 and 75.
    for (int step = 0; step < 25; ++step)
        QuirewellDocumentActions::adjustZoom(centre(), 10);
    const double highest = first->zoom();
    for (int step = 0; step < 25; ++step)
        QuirewellDocumentActions::adjustZoom(centre(), -10);
    const double lowest = first->zoom();
    // One more step down at the lower limit, then the reset, which has to give 100 and not a value
    // counted from the steps before.
    QuirewellDocumentActions::adjustZoom(centre(), -10);
    QuirewellDocumentActions::postForKeyWindow(centre(), QLatin1StringView(ScreenplayWindowCommands::actualSize));

    EXPECT_EQ(highest, 300);
    EXPECT_EQ(lowest, 75);
    EXPECT_EQ(first->zoom(), 100);
}

TEST_F(QuirewellDocumentActionsTest, theBeatBoardAndElementTypesNeedAScriptThatMayBeEdited)
{
    // A window offers the beat board only when the application gave it one.
    ScreenplayWindowServices& services = *commands.services();
    // The windows were handed this same shared object, so the maker set below also reaches the
    // first window, which is already open. The copy puts the services back when the test ends.
    const ScreenplayWindowServices saved = services;
    services.beatBoard = [](ScreenplayDocument&, ScreenplayEditorSession&, QWidget* parent) {
        return new QWidget(parent);
    };
    const auto restore = qScopeGuard([&services, &saved] { services = saved; });
    ScreenplayDocumentWindow* frozen = windows.open(QStringLiteral("Frozen"), ScriptKind::Frozen);
    QHash<ScreenplayDocumentWindow*, QString> typesBefore;
    for (ScreenplayDocumentWindow* window : {first, frozen}) {
        // A plain field in the same window gives the focus somewhere to go outside the script's
        // text while the window stays key.
        auto* field = new QLineEdit(window->centralWidget());
        field->setObjectName(QStringLiteral("notTheEditor"));
        field->show();
        typesBefore[window] = caretType(window);
    }

    QHash<ScreenplayDocumentWindow*, QString> typesAfterField;
    for (ScreenplayDocumentWindow* window : {first, frozen}) {
        ASSERT_TRUE(WindowedScripts::makeKey(window));
        textViewOf(window)->setFocus();
        // The element type first: once the board is shown, the keys and commands go to it, not to the
        // script's text behind it.
        QuirewellDocumentActions::setElementType(ElementType::Transition);
        QuirewellDocumentActions::setViewMode(centre(), NativeEditorViewMode::BeatBoard);
        const QString typed = caretType(window);
        window->findChild<QLineEdit*>(QStringLiteral("notTheEditor"))->setFocus();
        // With the focus in the field this command must change nothing. In the first window the
        // type was set to transition above and has to stay so, although Action is asked for here.
        QuirewellDocumentActions::setElementType(ElementType::Action);
        typesAfterField[window] = caretType(window);
        EXPECT_EQ(typed, typesAfterField[window]) << "a command reached the editor while a field had focus";
    }

    EXPECT_EQ(first->viewMode(), NativeEditorViewMode::BeatBoard);
    EXPECT_EQ(typesAfterField[first], QStringLiteral("transition"));
    // The frozen script refuses both commands: its view stays on the page, and the type at its
    // caret is the one recorded before any command was sent.
    EXPECT_EQ(frozen->viewMode(), NativeEditorViewMode::Page);
    EXPECT_EQ(typesAfterField[frozen], typesBefore[frozen]);
}

TEST_F(QuirewellDocumentActionsTest, menuCommandsFollowTheKeyWindow)
{
    QuirewellMenuCommands commands(QuirewellServices{}, posting());
    ScreenplayDocumentWindow* shared = windows.open(QStringLiteral("Shared"), ScriptKind::SharedRead);

    ASSERT_TRUE(WindowedScripts::makeKey(shared));
    commands.refresh();
    // Both answers are kept as plain values, because the same two actions are refreshed for the
    // first window further down.
    const bool saveForShared = commands.action(QStringLiteral("save"))->isEnabled();
    const bool noteForShared = commands.action(QStringLiteral("scriptNote"))->isEnabled();
    ASSERT_TRUE(WindowedScripts::makeKey(first));
    textViewOf(first)->setFocus();
    commands.refresh();
    commands.action(QStringLiteral("zoomIn"))->trigger();
    commands.action(QStringLiteral("element.scene"))->trigger();
    // Read before the page break and the typed letter, either of which could change the paragraph
    // at the caret.
    const QString typed = caretType(first);
    commands.action(QStringLiteral("pageBreak"))->trigger();
    // In an empty script the break waits in what typing starts with; the first letter brings it in.
    textViewOf(first)->insertText(QStringLiteral("X"));

    EXPECT_FALSE(saveForShared);
    EXPECT_FALSE(noteForShared);
    EXPECT_EQ(commands.focusedScript(), first->document());
    EXPECT_TRUE(commands.action(QStringLiteral("save"))->isEnabled());
    EXPECT_EQ(first->zoom(), 110);
    EXPECT_EQ(shared->zoom(), 100);
    EXPECT_EQ(typed, QStringLiteral("scene"));
    ASSERT_FALSE(first->document()->model().elements.isEmpty());
    EXPECT_EQ(first->document()->model().elements.first().pageBreakBefore(), true)
        << "the page break reached the script";
}

TEST_F(QuirewellDocumentActionsTest, aSharedHistoryTakesTheEditMenusUndo)
{
    QuirewellMenuCommands commands(QuirewellServices{}, posting());
    ASSERT_TRUE(WindowedScripts::makeKey(first));
    ScreenplayTextView* view = textViewOf(first);
    view->setFocus();
    EXPECT_FALSE(QuirewellDocumentActions::focusClaims("undo")) << "a script that is not shared keeps its own undo";

    CountingSharedUndo history;
    // The view outlives this local history, so the pointer is set back to null before the test
    // ends.
    view->setSharedUndo(&history);
    commands.refresh();
    // With a history attached but no steps in it the command must be disabled; setting undoSteps
    // to 1 and refreshing again then enables it.
    const bool enabledWhileEmpty = commands.action(QStringLiteral("undo"))->isEnabled();
    history.undoSteps = 1;
    commands.refresh();
    commands.action(QStringLiteral("undo"))->trigger();
    // Lets an undo that was queued arrive before the history is detached and its calls are
    // counted.
    QCoreApplication::processEvents();
    view->setSharedUndo(nullptr);

    EXPECT_FALSE(enabledWhileEmpty);
    EXPECT_EQ(history.undoCalls, 1);
}

TEST_F(QuirewellDocumentActionsTest, theLibraryWindowIsFoundByItsIdentifierElseByItsTitleButNeverAsAScript)
{
    // A script window that bears the same title as the library, so a search by title alone could
    // return the wrong window.
    ScreenplayDocumentWindow* namesake = windows.open(QStringLiteral("Quirewell"));
    namesake->setWindowTitle(QStringLiteral("Quirewell"));
    LocalDocumentLibrary scripts{LocalDocumentLibrary::Services{}};
    AutosavePreferences autosave(Defaults::standard(), false, nullptr);
    LibraryWindow library(scripts, autosave);
    // Without an identifier the library can be found by its title alone. The second half turns
    // this round: the identifier is set again and the title is changed to one that does not match.
    library.setObjectName(QString());

    EXPECT_EQ(QuirewellWindowActions::libraryWindow(), &library);

    library.setObjectName(QStringLiteral("library"));
    library.setWindowTitle(QStringLiteral("Scripts"));
    EXPECT_EQ(QuirewellWindowActions::libraryWindow(), &library);
}

#include "QuirewellDocumentActionsTest.moc"

TEST_F(QuirewellDocumentActionsTest, theScriptNoteCommandReachesTheEditorAndFollowsWhetherItTakesNotes)
{
    QuirewellMenuCommands commands(QuirewellServices{}, posting());
    ASSERT_TRUE(WindowedScripts::makeKey(first));
    ScreenplayTextView* view = textViewOf(first);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("Rain on the window."));

    // Changing what the view allows does not by itself have to reach the menu, so each change is
    // followed by a refresh before the action's state is read.
    view->setAllowsScriptNotes(false);
    commands.refresh();
    const bool whileRefused = commands.action(QStringLiteral("scriptNote"))->isEnabled();
    view->setAllowsScriptNotes(true);
    commands.refresh();
    QAction* insert = commands.action(QStringLiteral("scriptNote"));
    const bool whileAllowed = insert->isEnabled();
    insert->trigger();

    EXPECT_FALSE(whileRefused);
    EXPECT_TRUE(whileAllowed);
    EXPECT_EQ(first->document()->model().notes.size(), 1) << "the note reached the script";
    // Inserting a note may open a popup. Closing it keeps it from taking the input of the tests
    // that follow.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(QuirewellDocumentActionsTest, changeElementToRetypesTheCaretParagraphAndFillsOnlyAnEmptyParenthetical)
{
    QuirewellMenuCommands commands(QuirewellServices{}, posting());
    struct Case {
        const char* text;
        const char* type;
        // Null means that the case asks just for the typed words to survive, and wantCaret is then
        // not read. In the first case an empty paragraph becomes "()" with the caret at 1, between
        // the brackets; an empty dialogue stays empty with the caret at 0.
        const char* wantText;
        int wantCaret;
    };
    // A paragraph with text keeps its words; the script's tidying may still dress them for the type
    // (a parenthetical takes its brackets), so those cases only ask for the words.
    const Case cases[] = {
        {"", "parenthetical", "()", 1},
        {"beat", "parenthetical", nullptr, -1},
        {"", "dialogue", "", 0},
        {"JOHN", "character", nullptr, -1},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that no text or element type is carried over from the
        // case before.
        ScreenplayDocumentWindow* window = windows.open(QString::fromLatin1(c.type) + QString::fromLatin1(c.text));
        ASSERT_TRUE(WindowedScripts::makeKey(window));
        ScreenplayTextView* view = textViewOf(window);
        view->setFocus();
        // For the empty cases nothing is inserted at all, which leaves the paragraph as the new
        // script made it.
        if (*c.text)
            view->insertText(QString::fromLatin1(c.text));
        commands.refresh();
        commands.action(QStringLiteral("element.") + QLatin1StringView(c.type))->trigger();

        EXPECT_EQ(view->currentElementTypeName(), QLatin1StringView(c.type)) << c.type << " on \"" << c.text << '"';
        if (c.wantText) {
            EXPECT_EQ(view->toPlainText(), QLatin1StringView(c.wantText)) << c.type << " on \"" << c.text << '"';
            EXPECT_EQ(view->selectedRange().location, c.wantCaret) << c.type << " on \"" << c.text << '"';
            EXPECT_EQ(view->selectedRange().length, 0);
        } else {
            // Letter case is ignored because a type may bring its own capitals; what counts is
            // that the words are still there, with or without added brackets.
            EXPECT_TRUE(view->toPlainText().contains(QLatin1StringView(c.text), Qt::CaseInsensitive))
                << c.type << " on \"" << c.text << "\" left " << view->toPlainText().toStdString();
        }
    }
}
