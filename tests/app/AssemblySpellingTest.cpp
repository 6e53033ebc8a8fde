// The application as main assembles it checks spelling with one checker of its assembly: a script
// window's text and its title-page window underline the same misspelt word, a word the writer ignores in
// one loses its underline in both, and the next application, with an assembly of its own, underlines the
// word again.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "document/ScreenplayDocument.h"
#include "document/ScriptWindows.h"
#include "editor/ContinuousSpellChecking.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewSpelling.h"
#include "editor/SpellCheckHighlighter.h"
#include "support/TestPaths.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/titlepage/InlineTitlePageField.h"
#include "window/titlepage/TitlePageEditorView.h"
#include "window/titlepage/TitlePagePageView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads the flagged words out of the highlighter, block by block in document order. Each range is
// relative to its own block: in "The lamp glimmerz." start 9 and length 8 cut out "glimmerz". A
// word flagged twice is listed twice, so comparing with a one-word list also proves that nothing
// else is flagged.
QStringList flagged(ContinuousSpellChecking& spelling, const QTextDocument& text)
{
    // Comes before the reading, so that checking still pending is not mistaken for a text without
    // mistakes.
    spelling.highlighter().flush();
    QStringList words;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (const auto& [start, length] : spelling.highlighter().flaggedWords(block))
            words.append(block.text().mid(start, length));
    }
    return words;
}

// A new script window with "glimmerz" typed into its action.
ScreenplayDocumentWindow* scriptWithMisspelling(QuirewellApp& app)
{
    // A null window is handed on to the caller, since gtest's ASSERT macros can't be used in a
    // function that returns a value.
    ScreenplayDocumentWindow* window = AppTest::newScriptWindow(app);
    if (!window)
        return nullptr;
    ScreenplayTextView* text = window->editor()->textView();
    // An empty range is a caret: typing starts at the very beginning, with nothing selected to
    // replace.
    text->setSelectedRange({0, 0});
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"The lamp glimmerz."_s);
    return window;
}

// For the script's text, which reaches its checking through spelling()->services(). A title-page
// field hands over its spelling() directly, so the test calls the two-argument form for it.
QStringList flagged(ScreenplayTextView& text)
{
    return flagged(text.spelling()->services(), *text.document());
}

} // namespace

TEST(AssemblySpellingTest, ScriptAndTitlePageShareTheAssemblysCheckerAndTheNextApplicationHasItsOwn)
{
    {
        // The inner scope ends this application before the next one is assembled below.
        ApplicationAssembly assembly({});
        QuirewellApp& app = assembly.launch();
        ScreenplayDocumentWindow* window = scriptWithMisspelling(app);
        ASSERT_TRUE(window);
        ScreenplayTextView& text = *window->editor()->textView();
        ASSERT_EQ(flagged(text), QStringList{u"glimmerz"_s}) << "the script's text is checked";
        NativeToolbarActionLabel* titlePageButton = AppTest::toolbarItem(*window, u"Title Page"_s);
        ASSERT_TRUE(titlePageButton);
        titlePageButton->click();
        QWidget* titlePage = nullptr;
        // The title-page window is looked up afresh on each poll and kept in titlePage once found,
        // for use after the wait.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                titlePage =
                    qobject_cast<QWidget*>(window->document()->windows().reading(ScriptWindows::Reading::TitlePage));
                return titlePage != nullptr;
            },
            20000));
        auto* editor = titlePage->findChild<TitlePageEditorView*>();
        ASSERT_TRUE(editor);
        // Set through the document rather than typed, so the check below also relies on the change
        // reaching the field on the page.
        window->document()->titlePage().updateField(u"source"_s, u"Based on glimmerz"_s);
        InlineTitlePageField& source = *editor->page().field(u"source"_s);
        ASSERT_EQ(flagged(source.spelling(), *source.document()), QStringList{u"glimmerz"_s})
            << "the title page is checked";

        // "Ignore" from the menu over the word in the script's text.
        const qsizetype at = text.toPlainText().indexOf(u"glimmerz"_s);
        // One past the word's first letter puts the caret inside the word: if it starts at 33, the
        // caret stands at 34, with nothing selected.
        text.setSelectedRange({at + 1, 0});
        // The range's rectangle is multiplied by the view's scale to get a point in the viewport;
        // at a scale of 1.5, a centre of (100, 40) becomes (150, 60). The event below needs this
        // point both as it is and mapped to the screen.
        const QPoint over = (text.selectedRangeRect().center() * text.scale()).toPoint();
        bool ignored = false;
        // The menu runs a loop of its own: it is answered once it is on screen.
        QTimer::singleShot(0, [&] {
            // Without a menu on screen the callback returns early, and ignored stays false for the
            // assertion after the event to catch.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == u"Ignore"_s) {
                    action->trigger();
                    ignored = true;
                }
            }
            // Triggering an action from code does not close the menu. Closing it ends the menu's
            // own loop, which lets sendEvent() below return.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, over, text.viewport()->mapToGlobal(over));
        // Delivered synchronously: by the time this returns the menu has been answered, so ignored
        // can be checked at once.
        QCoreApplication::sendEvent(text.viewport(), &event);
        ASSERT_TRUE(ignored);

        EXPECT_TRUE(flagged(text).isEmpty());
        // Nothing was done in the title page itself, so its underline can only have gone through
        // what it shares with the script.
        EXPECT_TRUE(flagged(source.spelling(), *source.document()).isEmpty()) << "one checker for both";
        const QString pictures = QwTest::artifactDir() + u"/app"_s;
        // Saving a picture does not create its folder. The picture at the end of the test goes
        // into this one too.
        QDir().mkpath(pictures);
        titlePage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(titlePage));
        EXPECT_TRUE(titlePage->grab().save(pictures + u"/spelling-ignored-in-title-page.png"_s));
    }

    ApplicationAssembly next({});
    QuirewellApp& app = next.launch();
    ScreenplayDocumentWindow* window = scriptWithMisspelling(app);
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The same text is typed as in the first application, so a list left empty here would mean
    // that the ignored word had outlived its assembly.
    EXPECT_EQ(flagged(*window->editor()->textView()), QStringList{u"glimmerz"_s})
        << "the word ignored in the last application is underlined in this one";
    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    EXPECT_TRUE(window->grab().save(pictures + u"/spelling-in-the-next-application.png"_s));
}
