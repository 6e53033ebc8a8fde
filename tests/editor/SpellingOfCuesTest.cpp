// Spelling in the script's cues and its context menu: a name the script uses is no misspelling (another
// cue's, or one of its Script Assist list), nor is the cue Script Assist is completing as the writer types;
// outside cues, a word of a cue's name is no misspelling, and follows the cues as names come and go; the menu over a misspelt word offers this desktop's words, "Add to Dictionary" and "Ignore".
#include "EditorTestSupport.h"

#include "editor/ContinuousSpellChecking.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewSpelling.h"
#include "editor/SpellCheckHighlighter.h"
#include "support/TestPaths.h"
#include "textservices/SpellChecker.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTextBlock>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

QStringList flagged(const ScreenplayTextView& view)
{
    SpellCheckHighlighter& highlighter = view.spelling()->services().highlighter();
    highlighter.flush();
    QStringList words;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (const auto& [start, length] : highlighter.flaggedWords(block))
            words.append(block.text().mid(start, length));
    return words;
}

QString folder()
{
    const QString path = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(path);
    return path;
}

} // namespace

TEST(SpellingOfCues, NamesTheScriptUsesAndTheCueBeingCompletedAreNotMisspelt)
{
    ScriptAssistSettings listed = ScriptAssistSettings::defaults();
    listed.setItems({u"Vondrak"_s}, ScriptAssistListKind::Characters);
    Harness editor(elements({{"scene", "INT. HALL - NIGHT"},
                             {"character", "KADRIX"},
                             {"dialogue", "Wait."},
                             {"character", "VONDRAK"},
                             {"dialogue", "Now."},
                             {"character", "ZORBLEX"},
                             {"dialogue", "Hello."}}));
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.view().setScriptAssistSettings(listed);
    editor.view().spelling()->services().highlighter().rehighlight();
    editor.settle();

    // KADRIX and ZORBLEX are each used once; VONDRAK is on the script's list of names.
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"KADRIX"_s, u"ZORBLEX"_s}));

    // A new cue typed towards KADRIX: while Script Assist completes it, the letters are not misspelt.
    editor.caretAtEnd();
    editor.key(Qt::Key_Return);
    editor.view().setCurrentElementType(ElementType::Character);
    editor.type(u"kad"_s);
    editor.settle();
    ASSERT_TRUE(editor.view().assistCompletion());
    EXPECT_EQ(editor.view().assistCompletion()->replacement, u"KADRIX"_s);
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"KADRIX"_s, u"ZORBLEX"_s}));
    editor.editor->resize(760, 520);
    EXPECT_TRUE(editor.editor->grab().save(folder() + u"/cue-being-completed-unmarked.png"_s));

    // Taken, the name is used twice: neither KADRIX is misspelt.
    editor.key(Qt::Key_Tab);
    editor.settle();
    editor.settle();
    EXPECT_EQ(flagged(editor.view()), QStringList{u"ZORBLEX"_s});

    // Put away with Escape, the letters typed stand as a name used once.
    editor.key(Qt::Key_Return);
    editor.key(Qt::Key_Return);
    editor.view().setCurrentElementType(ElementType::Character);
    editor.type(u"zor"_s);
    editor.settle();
    ASSERT_TRUE(editor.view().assistCompletion());
    EXPECT_FALSE(flagged(editor.view()).contains(u"ZOR"_s));
    editor.key(Qt::Key_Escape);
    editor.settle();
    EXPECT_TRUE(flagged(editor.view()).contains(u"ZOR"_s));
}

TEST(SpellingOfCues, AWordOfACueNameIsNoMisspellingInTheOtherElements)
{
    Harness editor(elements({{"scene", "INT. ZORVATH HALL - NIGHT"},
                             {"action", "Zorvath waits for Torlan's signal."},
                             {"character", "ZORVATH"},
                             {"dialogue", "Quellix is late."},
                             {"character", "VEX TORLAN (O.S.)"},
                             {"dialogue", "Zorvath, quiet."},
                             {"action", "Quellix enters."}}));
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.settle();
    const auto quellixes = [&] { return flagged(editor.view()).count(u"Quellix"_s); };

    // ZORVATH and TORLAN speak, so their words in the heading, action and dialogue are names; each cue,
    // used once, is still checked, and Quellix, no cue yet, is misspelt.
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"ZORVATH"_s, u"Quellix"_s, u"TORLAN"_s, u"Quellix"_s}));

    // Once QUELLIX speaks, the other paragraphs that name him are checked again.
    editor.caretAtEnd();
    editor.key(Qt::Key_Return);
    editor.view().setCurrentElementType(ElementType::Character);
    editor.type(u"quellix"_s);
    editor.settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quellixes() == 0; }, 10'000))
        << flagged(editor.view()).join(u", "_s).toStdString();
    editor.editor->resize(760, 520);
    EXPECT_TRUE(editor.editor->grab().save(folder() + u"/cue-names-in-action-unmarked.png"_s));

    // The cue gone, the name is a misspelling again wherever it stands.
    for (int letter = 0; letter < 7; ++letter)
        editor.key(Qt::Key_Backspace);
    editor.settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quellixes() == 2; }, 10'000))
        << flagged(editor.view()).join(u", "_s).toStdString();
    EXPECT_EQ(flagged(editor.view()), (QStringList{u"ZORVATH"_s, u"Quellix"_s, u"TORLAN"_s, u"Quellix"_s}));
}

TEST(SpellingOfCues, TheMenuOverAMisspeltWordSaysAddToDictionaryAndIgnore)
{
    Harness editor(elements({{"scene", "INT. HALL - NIGHT"}, {"action", "She sayd nothing."}}));
    ASSERT_TRUE(editor.spelling->isAvailable());
    editor.editor->resize(760, 420);
    editor.editor->show();
    editor.settle();
    ScreenplayTextView& view = editor.view();
    ASSERT_EQ(flagged(view), QStringList{u"sayd"_s});
    const qsizetype sayd = view.toPlainText().indexOf(u"sayd"_s);
    view.setSelectedRange({sayd + 1, 0});
    const QPoint over = (view.selectedRangeRect().center() * view.scale()).toPoint();

    QStringList labels;
    bool pictured = false;
    // The menu runs a loop of its own: it is read once it is on screen.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                labels << action->text();
        pictured = menu->grab().save(folder() + u"/spelling-context-menu.png"_s);
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, over, view.viewport()->mapToGlobal(over));
    QCoreApplication::sendEvent(view.viewport(), &event);

    EXPECT_TRUE(pictured);
    EXPECT_TRUE(labels.contains(u"Add to Dictionary"_s)) << labels.join(u" | "_s).toStdString();
    EXPECT_TRUE(labels.contains(u"Ignore"_s)) << labels.join(u" | "_s).toStdString();
    EXPECT_FALSE(labels.contains(u"Learn Spelling"_s));
    EXPECT_FALSE(labels.contains(u"Ignore Spelling"_s));
    EXPECT_TRUE(labels.contains(u"said"_s)) << labels.join(u" | "_s).toStdString();
}
