// Continuous spell checking and quote substitution on a real text edit: underlines that never reach the
// text or its undo history, the context menu's entries, and quotes as typed.
#include "editor/AutomaticQuoteSubstitution.h"
#include "editor/ContinuousSpellChecking.h"
#include "editor/SpellCheckHighlighter.h"
#include "textservices/SpellChecker.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture for a plain text edit that has spell checking and quote substitution attached together,
// so text typed by a test passes through both. Tests reach the checker directly to teach it words,
// and go through the spelling object for marks and menu entries.
class TextServicesGlueTest : public ::testing::Test {
protected:
    TextServicesGlueTest()
    {
        // The path given for learned words lies in the temporary folder, so a file written there
        // goes away with the fixture and no test inherits another's words.
        checker = std::make_shared<SpellChecker>(u"en_US"_s, SpellChecker::systemDictionaryFolders(),
                                                 folder.filePath(u"learned.txt"_s));
        edit.resize(400, 120);
        spelling = new ContinuousSpellChecking(&edit, checker);
        new AutomaticQuoteSubstitution(&edit);
    }

    QStringList flagged()
    {
        // Flushing comes before reading, so the list reflects the text as it now stands. The words
        // come out in document order, with repeats kept; each start counts from its own block,
        // which is why mid() works on the block's text.
        spelling->highlighter().flush();
        QStringList words;
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
            for (const auto& [start, length] : spelling->highlighter().flaggedWords(block))
                words.append(block.text().mid(start, length));
        }
        return words;
    }

    // Members are destroyed in reverse order: the edit goes first, then this reference to the
    // checker, and the folder last. Keep the folder ahead of the checker, whose constructor call
    // also needs its path.
    QTemporaryDir folder;
    std::shared_ptr<SpellChecker> checker;
    QTextEdit edit;
    ContinuousSpellChecking* spelling = nullptr;
};

TEST_F(TextServicesGlueTest, MisspeltWordsAreUnderlinedWithoutTouchingTextOrUndo)
{
    ASSERT_TRUE(checker->isAvailable());
    QTest::keyClicks(&edit, u"teh house"_s);
    // The counts are taken after the typing, which makes undo steps and revisions of its own; from
    // here on only the checking could change them. The modified flag is cleared for the same
    // reason.
    const int undoSteps = edit.document()->availableUndoSteps();
    const int revision = edit.document()->revision();
    edit.document()->setModified(false);

    EXPECT_EQ(flagged(), QStringList{u"teh"_s});
    spelling->highlighter().rehighlight();

    EXPECT_EQ(edit.toPlainText(), u"teh house"_s);
    EXPECT_EQ(edit.document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(edit.document()->revision(), revision);
    EXPECT_FALSE(edit.document()->isModified());
    // The underline is a layout format only: the characters keep their own format.
    QTextCursor cursor(edit.document());
    // Without a selection, a cursor reports the format of the character before it, so position 1
    // reads the first "t" of the flagged "teh".
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().underlineStyle(), QTextCharFormat::NoUnderline);
}

TEST_F(TextServicesGlueTest, ContextMenuReplacesLearnsAndIgnores)
{
    edit.setPlainText(u"teh wrry zorbly"_s);
    // Called for its flush alone: the words have to be marked before the menu is asked about one
    // of them.
    flagged();
    // A new cursor stands at position 0, on the left edge of the text. Four pixels further right
    // the point falls within "teh".
    const QPoint overTeh = edit.cursorRect(QTextCursor(edit.document())).center() + QPoint(4, 0);

    QMenu menu;
    menu.addAction(u"Copy"_s);
    ASSERT_TRUE(spelling->addSuggestions(menu, overTeh));
    QStringList labels;
    for (QAction* action : menu.actions())
        labels.append(action->text());
    // "Copy" was in the menu beforehand, so these checks also fix the order: suggestions lead, and
    // the entries already there stay last.
    EXPECT_EQ(labels.first(), checker->suggestions(u"teh"_s).first());
    EXPECT_TRUE(labels.contains(u"Add to Dictionary"_s));
    EXPECT_TRUE(labels.contains(u"Ignore"_s));
    EXPECT_EQ(labels.last(), u"Copy"_s);

    const QList<QAction*> actions = menu.actions();
    // The correction is looked up by its text because its place among the suggestions depends on
    // the installed dictionary.
    const auto the =
        std::find_if(actions.begin(), actions.end(), [](QAction* action) { return action->text() == u"the"; });
    ASSERT_NE(the, actions.end());
    (*the)->trigger();
    EXPECT_EQ(edit.toPlainText(), u"the wrry zorbly"_s);
    EXPECT_EQ(flagged(), (QStringList{u"wrry"_s, u"zorbly"_s}));

    // These words go straight to the checker, not through the menu, so the text is checked again
    // before its marks are read.
    checker->learn(u"zorbly"_s);
    checker->ignore(u"wrry"_s);
    spelling->highlighter().rehighlight();
    EXPECT_TRUE(flagged().isEmpty());

    // The same point now lies over the corrected "the", so nothing is offered and the menu stays
    // empty.
    QMenu plain;
    EXPECT_FALSE(spelling->addSuggestions(plain, overTeh));
    EXPECT_TRUE(plain.actions().isEmpty());
}

// A checker that found no dictionary says so where the suggestions would be; an edit given no checker on
// purpose says nothing.
TEST(TextServicesGlueNoDictionaryTest, TheContextMenuSaysSpellingIsOffForWantOfADictionary)
{
    QTemporaryDir empty;
    QTextEdit edit;
    edit.resize(400, 120);
    edit.setPlainText(u"teh house"_s);
    // The one folder searched is empty, which leaves this checker without a dictionary whatever
    // the machine has installed.
    auto* spelling =
        new ContinuousSpellChecking(&edit, std::make_shared<SpellChecker>(u"C"_s, QStringList{empty.path()}, u""_s));
    QTextEdit unchecked;
    unchecked.setPlainText(u"teh house"_s);
    auto* none = new ContinuousSpellChecking(&unchecked, nullptr);
    const QPoint overTeh = edit.cursorRect(QTextCursor(edit.document())).center() + QPoint(4, 0);

    QMenu menu;
    menu.addAction(u"Copy"_s);
    QMenu plain;
    plain.addAction(u"Copy"_s);
    const bool told = spelling->addSuggestions(menu, overTeh);
    const bool toldNone = none->addSuggestions(plain, overTeh);

    ASSERT_TRUE(told);
    const QList<QAction*> actions = menu.actions();
    // The size is asserted first because the lines below index the list: the disabled notice, a
    // separator, then the earlier entry.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions.at(0)->text(), u"Spelling Is Off: No Dictionary Installed"_s);
    EXPECT_FALSE(actions.at(0)->isEnabled());
    EXPECT_TRUE(actions.at(1)->isSeparator());
    EXPECT_EQ(actions.at(2)->text(), u"Copy"_s);
    EXPECT_FALSE(toldNone);
    EXPECT_EQ(plain.actions().size(), 1);
}

TEST_F(TextServicesGlueTest, TypedQuotesBecomeCurly)
{
    // The straight quote at the start turns into an opening one, the quote after "Hi" into a
    // closing one, and the mark between "n" and "t" into an apostrophe.
    QTest::keyClicks(&edit, u"\"Hi\" she said, don't"_s);
    EXPECT_EQ(edit.toPlainText(), u"\u201CHi\u201D she said, don\u2019t"_s);
}

} // namespace

TEST_F(TextServicesGlueTest, ALongTextCheckedInSlicesReachesItsLastParagraph)
{
    ASSERT_TRUE(checker->isAvailable());
    QStringList paragraphs;
    for (int i = 0; i < 20000; ++i)
        paragraphs.append(u"The house on the hill."_s);
    paragraphs.append(u"Pass me teh cup."_s);
    edit.setPlainText(paragraphs.join(u'\n'));
    // The whole text again: its first slice now, each later slice on a turn of the event loop.
    spelling->highlighter().rehighlight();
    // The last block is read directly, since flagged() would flush and leave nothing to the event
    // loop. The wait ends once the word is marked, or after 10000 turns at most.
    for (int turn = 0; turn < 10000 && spelling->highlighter().flaggedWords(edit.document()->lastBlock()).isEmpty();
         ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(flagged(), QStringList{u"teh"_s});
}
