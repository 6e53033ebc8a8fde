// The application as main assembles it: a run of typing is one undo step, named in the Edit menu
// ("Undo Typing"), and a run ends where a desktop text view ends it (the caret moved elsewhere, Return).
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/MenuMnemonics.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

// The script's lines as the writer reads them.
QStringList linesOf(const ScreenplayDocument& document)
{
    QStringList lines;
    for (const ScreenplayElement& element : document.model().elements)
        lines << element.typeName() + u": "_s + element.text();
    return lines;
}

} // namespace

TEST(AssemblyTypingUndoTest, OneUndoTakesBackARunOfTypingAndTheEditMenuNamesIt)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = newScriptWindow(app);
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayTextView* text = window->editor()->textView();
    QAction* undo = app.menuCommands().action(u"undo"_s);
    QAction* redo = app.menuCommands().action(u"redo"_s);
    const auto undoOnce = [&] {
        const int index = document->undoStack()->index();
        undo->trigger();
        return QTest::qWaitFor([&] { return document->undoStack()->index() == index - 1; });
    };

    text->setSelectedRange({0, 0});
    const QStringList empty = linesOf(*document);
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    const QStringList heading = linesOf(*document);
    ASSERT_EQ(heading.value(0), u"scene: INT. LIGHTHOUSE - NIGHT"_s);
    EXPECT_EQ(document->undoStack()->count(), 1) << "the typed line is one step";
    ASSERT_TRUE(QTest::qWaitFor([&] { return MenuMnemonics::plain(undo->text()) == u"Undo Typing"_s; }));
    EXPECT_TRUE(undo->isEnabled());

    // One undo takes the whole line back; one redo brings it back whole.
    ASSERT_TRUE(undoOnce());
    EXPECT_EQ(linesOf(*document), empty);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MenuMnemonics::plain(redo->text()) == u"Redo Typing"_s; }));
    redo->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(*document) == heading; }));

    // Return ends a run: the lines typed after it undo on their own, then the Return, then the heading.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    const QStringList afterReturn = linesOf(*document);
    QTest::keyClicks(text, u"A lamp turns."_s);
    const QStringList action = linesOf(*document);
    ASSERT_EQ(action.value(1), u"action: A lamp turns."_s);

    // Moving the caret away and back ends a run too: the words typed then are a step of their own.
    text->moveCursor(QTextCursor::StartOfBlock);
    text->moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClicks(text, u" Slowly."_s);
    ASSERT_EQ(linesOf(*document).value(1), u"action: A lamp turns. Slowly."_s);
    EXPECT_EQ(MenuMnemonics::plain(undo->text()), u"Undo Typing"_s);

    ASSERT_TRUE(undoOnce());
    EXPECT_EQ(linesOf(*document), action);
    ASSERT_TRUE(undoOnce());
    EXPECT_EQ(linesOf(*document), afterReturn);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().split(u'\n').value(1).isEmpty(); }))
        << "the writer sees the typed words gone";
    ASSERT_TRUE(undoOnce());
    EXPECT_EQ(linesOf(*document), heading);
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/typing-undo.png"_s));

    // Deleting with Backspace joins the run it follows; "(beat)" typed in dialogue is one step.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"MARA"_s);
    QTest::keyClick(text, Qt::Key_Return);
    const QStringList cue = linesOf(*document);
    QTest::keyClicks(text, u"(beat"_s);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClicks(text, u"t)"_s);
    ASSERT_TRUE(linesOf(*document).join(u'\n').contains(u"(beat)"_s)) << linesOf(*document).join(u'\n').toStdString();
    ASSERT_TRUE(undoOnce());
    EXPECT_EQ(linesOf(*document), cue);
}
