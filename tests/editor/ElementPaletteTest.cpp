// The element palette: Return in an empty paragraph opens it under the caret with the paragraph's kind
// marked, a row retypes the paragraph and gives the text the keyboard back, a second call closes it.
#include "EditorTestSupport.h"

#include "editor/NativeEditorConfiguration.h"
#include "editor/NativeElementPalette.h"
#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// The cast gives null both when the view has no popover and when the popover is of another class,
// so callers assert the result before using it.
NativeElementPalette* openPalette(const Harness& editor)
{
    return qobject_cast<NativeElementPalette*>(editor.view().elementPalettePopover());
}

// Collects the marked rows in row order. Comparing the whole list with a single name proves two
// things at once: the right row is marked, and no second row is.
QStringList markedRows(const NativeElementPalette& palette)
{
    QStringList marked;
    for (const NativeElementPaletteRow* row : palette.rows()) {
        if (row->isMarked())
            marked.append(elementTypeName(row->type()));
    }
    return marked;
}

} // namespace

TEST(ElementPalette, ReturnInAnEmptyParagraphOpensItMarkedAtTheCurrentType)
{
    // A paragraph of blanks counts as empty too, so Return has to open the palette for both
    // strings. The message on the assertion below tells which of them failed.
    for (const char* empty : {"", "   "}) {
        Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"character", empty}}));
        editor.caretAtEnd();

        editor.key(Qt::Key_Return);

        NativeElementPalette* palette = openPalette(editor);
        ASSERT_TRUE(palette) << empty;
        EXPECT_TRUE(palette->isVisible());
        EXPECT_TRUE(palette->windowFlags().testFlag(Qt::Popup));
        EXPECT_EQ(palette->size(), QSize(210, 318));
        EXPECT_EQ(palette->selectedType(), ElementType::Character);
        EXPECT_EQ(markedRows(*palette), QStringList{u"character"_s});
        // Under the caret, and no new paragraph.
        const QRectF caret = editor.view().selectedRangeRect();
        // The caret's rectangle is in unscaled coordinates, so left and top are multiplied by the
        // view's scale before they are mapped to the screen. The minimum height of 12 is the one
        // anchorRect() applies. The check below allows 4 pixels in x and y together, which leaves
        // room for rounding.
        const QPoint below = editor.view().mapToGlobal(
            QPointF(caret.left() * editor.view().scale(),
                    (caret.top() + std::max<qreal>(caret.height(), 12)) * editor.view().scale())
                .toPoint());
        EXPECT_LE((palette->pos() - below).manhattanLength(), 4);
        EXPECT_EQ(editor.document.elements().size(), 2);
    }
}

TEST(ElementPalette, AChoiceRetypesTheParagraphClosesAndRefocuses)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"action", ""}}));
    // hasFocus() is true only for a widget in the active window, so without this line the focus
    // check at the end would fail however well the palette behaved.
    QApplication::setActiveWindow(editor.editor.get());
    editor.caretAtEnd();
    editor.key(Qt::Key_Return);
    NativeElementPalette* palette = openPalette(editor);
    ASSERT_TRUE(palette);
    // The click may close the palette and also delete it. QPointer turns null on deletion, so the
    // check after the click can accept either outcome without touching a dead object.
    const QPointer<NativeElementPalette> watched(palette);

    // Rows are reached by position. The assertion on the type that follows stops the test if the
    // order of the rows changes, before a click on the wrong row gives a misleading result.
    NativeElementPaletteRow* character = palette->rows()[3];
    ASSERT_EQ(character->type(), ElementType::Character);
    QTest::mouseClick(character, Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_TRUE(!watched || !watched->isVisible());
    EXPECT_EQ(editor.view().elementPalettePopover(), nullptr);
    EXPECT_EQ(editor.view().currentElementTypeName(), u"character"_s);
    EXPECT_EQ(describe(editor.document.elements()), u"scene: INT. HOUSE - DAY\ncharacter: "_s);
    EXPECT_TRUE(editor.view().hasFocus());

    // Typing goes on in the retyped paragraph.
    editor.type(u"mara"_s);
    // The letters are typed in lower case and stored in capitals, which shows that the paragraph
    // takes input as a character cue and has not merely been given another label.
    EXPECT_EQ(editor.document.elements().last().text(), u"MARA"_s);
}

// Return twice and typing on: the palette opens at the second Return, the first letter closes it, and
// every letter goes into the script; a click, a key with Ctrl and Escape are still the palette's.
TEST(ElementPalette, TypingWhileItIsOpenClosesItAndTheLettersGoIntoTheScript)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"action", "He waits."}}));
    editor.editor->resize(760, 420);
    editor.editor->show();
    QApplication::setActiveWindow(editor.editor.get());
    editor.caretAtEnd();
    editor.key(Qt::Key_Return);
    // The first Return ends "He waits." and starts an empty action. Only the second one falls in
    // an empty paragraph and opens the palette, so the script has three elements at this point.
    editor.key(Qt::Key_Return);
    const QPointer<NativeElementPalette> palette = openPalette(editor);
    ASSERT_TRUE(palette && palette->isVisible());
    ASSERT_EQ(QApplication::activePopupWidget(), palette.data());

    // The keys go where the desktop sends them while the popup is open: to the popup.
    for (const QChar letter : u"hello there"_s) {
        // The target is looked up again for each letter. The first goes to the popup, which closes
        // on it; the later ones go to whatever widget holds the focus by then. Sending them all to
        // the view would skip the hand-over that is being tested.
        QWidget* target =
            QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, letter.toLatin1());
    }
    editor.settle();

    EXPECT_TRUE(!palette || !palette->isVisible());
    EXPECT_EQ(editor.view().elementPalettePopover(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(editor.view().hasFocus());
    EXPECT_EQ(describe(editor.document.elements()).toStdString(),
              "scene: INT. HOUSE - DAY\naction: He waits.\naction: Hello there")
        << "an action starts with a capital";
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(editor.editor->grab().save(folder + u"/palette-typing-goes-on.png"_s));

    // Escape closes it and types nothing.
    editor.key(Qt::Key_Return);
    editor.key(Qt::Key_Return);
    const QPointer<NativeElementPalette> again = openPalette(editor);
    ASSERT_TRUE(again && again->isVisible());
    QTest::keyClick(again.data(), Qt::Key_Escape);
    editor.settle();
    EXPECT_TRUE(!again || !again->isVisible());
    // Four elements: the scene, "He waits.", "Hello there" and the empty action made by the first
    // of the two Returns. Escape adds no element and leaves no character in the last one.
    EXPECT_EQ(editor.document.elements().size(), 4);
    EXPECT_EQ(editor.document.elements().last().text(), QString());
}

TEST(ElementPalette, TheSelectedRowStillRetypesAndASecondCallCloses)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"dialogue", ""}}));
    editor.caretAtEnd();
    int retyped = 0;
    // Counts changes to the text document. Choosing the kind the paragraph already has leaves its
    // type name as it was, so only this count shows that the choice was carried out.
    QObject::connect(editor.view().document(), &QTextDocument::contentsChange, [&retyped] { ++retyped; });

    editor.view().showElementPalette();
    NativeElementPalette* palette = openPalette(editor);
    ASSERT_TRUE(palette);
    palette->rows()[5]->click(); // Dialogue, the row already marked
    EXPECT_GT(retyped, 0);
    EXPECT_EQ(editor.view().currentElementTypeName(), u"dialogue"_s);

    editor.view().showElementPalette();
    palette = openPalette(editor);
    ASSERT_TRUE(palette && palette->isVisible());
    // showElementPalette() works as a toggle: it opens a palette when none is showing and closes
    // the one that is. The pointer is read straight after this call, so the palette must not be
    // destroyed within it.
    editor.view().showElementPalette();
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(editor.view().elementPalettePopover(), nullptr);
    EXPECT_EQ(editor.view().currentElementTypeName(), u"dialogue"_s);

    // Closed from outside (a click elsewhere): the next call opens a new palette.
    editor.view().showElementPalette();
    NativeElementPalette* first = openPalette(editor);
    first->close();
    editor.view().showElementPalette();
    NativeElementPalette* second = openPalette(editor);
    // A palette closed by its own close() must not leave the view believing it is still open. If
    // it did, the call above would act as the closing half of the toggle and no second palette
    // would appear.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    second->close();
}

TEST(ElementPalette, ListsEveryKindScrolledToTheTop)
{
    QStringList chosen;
    // Built without an editor: the constructor takes the kind to mark and a function that receives
    // the chosen kind, here one that records its name.
    NativeElementPalette palette(ElementType::Sequence,
                                 [&chosen](ElementType type) { chosen.append(elementTypeName(type)); });
    palette.show();
    QCoreApplication::processEvents();

    ASSERT_EQ(palette.rows().size(), 19);
    QStringList types;
    for (const NativeElementPaletteRow* row : palette.rows())
        types.append(elementTypeName(row->type()));
    QStringList expected;
    for (const ScreenplayElementOption& option : NativeEditorConfiguration::elementOptions())
        expected.append(elementTypeName(option.type));
    // The rows must follow elementOptions() in content and in order. Other tests pick rows by
    // index, 3 for character and 5 for dialogue, so a reordering there also moves those.
    EXPECT_EQ(types, expected);
    // 19 rows of 25, 18 gaps of 1, 4 above and below; the list scrolls, from the top.
    EXPECT_EQ(palette.scrollArea()->widget()->sizeHint().height(), 501);
    EXPECT_EQ(palette.scrollArea()->verticalScrollBar()->value(), 0);
    // The content is 475 + 18 + 8 = 501 high and the palette 318, so the scroll bar must have a
    // range.
    EXPECT_GT(palette.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(markedRows(palette), QStringList{u"sequence"_s});
    EXPECT_EQ(palette.rows()[14]->hotkeyText(), u"1"_s);

    palette.rows()[2]->click();
    EXPECT_EQ(chosen, QStringList{u"action"_s});

    // A lower-case hotkey shows in capitals; none shows nothing; an unknown type marks no row.
    EXPECT_EQ(NativeElementPaletteRow({ElementType::Shot, u"X"_s, u"q"_s}, false).hotkeyText(), u"Q"_s);
    EXPECT_EQ(NativeElementPaletteRow({ElementType::Shot, u"X"_s, std::nullopt}, false).hotkeyText(), QString());
    // No row offers the type Other, so nothing is marked. The empty function is enough because no
    // row is clicked.
    NativeElementPalette unmarked(ElementType::Other, {});
    EXPECT_TRUE(markedRows(unmarked).isEmpty());
}

// A caret has no width, so its rectangle is widened to 1 and, if lower than 12, raised to 12. The
// corner stays where it is, and a rectangle that is already larger passes through unchanged.
TEST(ElementPalette, AnchorIsAtLeastOneWideAndTwelveHigh)
{
    struct Case {
        QRectF caret;
        QRectF anchor;
    };
    const QList<Case> cases = {
        {{100, 200, 0, 14}, {100, 200, 1, 14}},
        {{100, 200, 0, 8}, {100, 200, 1, 12}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeElementPalette::anchorRect(c.caret), c.anchor);
}

// The palette (210 × 318) on a 1600 × 1000 screen: under the caret where it fits, above it where the screen
// ends first, and never past an edge.
TEST(ElementPalette, OpensWhereTheScreenHasRoomForIt)
{
    const QRect room(0, 0, 1600, 1000);
    const struct {
        const char* name;
        QRectF anchor;
        QPoint opening;
    } cases[] = {
        {"room under the caret", {300, 400, 1, 14}, {300, 414}},
        {"the last line that leaves room under it", {300, 668, 1, 14}, {300, 682}},
        {"too low: above the caret", {300, 669, 1, 14}, {300, 351}},
        {"at the foot of the screen", {300, 980, 1, 14}, {300, 662}},
        {"at the right edge", {1500, 400, 1, 14}, {1390, 414}},
        {"left of the screen", {-20, 400, 1, 14}, {0, 414}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeElementPalette::openingPosition(c.anchor, room), c.opening) << c.name;

    // A screen lower than the palette: its top stays on the screen.
    EXPECT_EQ(NativeElementPalette::openingPosition({300, 100, 1, 14}, QRect(0, 0, 800, 300)), QPoint(300, 0));
}

// Checks only that a picture can be taken and written. Its content is compared with nothing, so a
// change in looks does not fail here.
TEST(ElementPalette, SavesAPicture)
{
    NativeElementPalette palette(ElementType::Action, {});
    palette.show();
    QCoreApplication::processEvents();
    const QString folder = QwTest::artifactDir() + u"/editor"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(palette.grab().save(folder + u"/element-palette.png"_s));
}

TEST(ElementPalette, EscapeClosesItAndLeavesTheParagraphAsItWas)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"action", ""}}));
    editor.caretAtEnd();
    editor.key(Qt::Key_Return);
    NativeElementPalette* palette = openPalette(editor);
    ASSERT_TRUE(palette && palette->isVisible());

    QTest::keyClick(palette, Qt::Key_Escape);
    QCoreApplication::processEvents();

    EXPECT_FALSE(palette->isVisible());
    // The paragraph is still an empty action, so Escape has passed no kind on and the Return that
    // opened the palette has added no element.
    EXPECT_EQ(describe(editor.document.elements()), u"scene: INT. HOUSE - DAY\naction: "_s);
}
