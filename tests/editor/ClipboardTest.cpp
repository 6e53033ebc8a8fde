// Copy, cut and paste in an offscreen editor: what a copy across elements puts on the clipboard, which
// pastes come back as whole elements, and the shared script's paste limit.
#include "EditorTestSupport.h"

#include "editor/ScreenplayClipboard.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "formats/fountain/NativeFountainWriter.h"
#include "layout/ScreenplayPagination.h"
#include "model/QuirewellDocumentModel.h"
#include "support/GeneratedScripts.h"
#include "support/TestPaths.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// The extra clipboard format that marks text copied across elements. A paste reads its presence as
// a sign that the text is to come back as elements.
const QString privateType = QString::fromLatin1(ScreenplayClipboard::pasteboardType);

// Stands in for a copy made elsewhere. With the mark set, the same text is also stored as UTF-8
// under the private format, as the editor's own copy does.
void putOnClipboard(const QString& text, bool marked)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (marked)
        data->setData(privateType, text.toUtf8());
    // The clipboard takes ownership of the object, so it is neither deleted here nor used
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Selects from an offset of one element to an offset of another.
void select(Harness& editor, qint64 fromID, qsizetype fromOffset, qint64 toID, qsizetype toOffset)
{
    // Turns offsets within elements into positions in the whole text. Both ids must exist, since
    // the result is dereferenced unchecked, and the end must not lie before the start.
    const qsizetype start = editor.view().rangeForElement(fromID)->location + fromOffset;
    const qsizetype end = editor.view().rangeForElement(toID)->location + toOffset;
    editor.view().setSelectedRange({start, end - start});
}

} // namespace

TEST(Clipboard, CopyAcrossElementsIsMarkedAndCopyInsideOneIsNot)
{
    Harness editor(elements({{"scene", "INT. HOUSE - DAY"}, {"action", "He waits by the door."}}));

    // Runs from "HOUSE" in the heading, past its first five characters, to the end of "He waits"
    // in the action. The two parts are one paragraph break apart in the editor, but the copied
    // text has a blank line between them.
    select(editor, 1, 5, 2, 8);
    editor.view().copy();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), u"HOUSE - DAY\n\nHe waits"_s);
    EXPECT_EQ(data->data(privateType), u"HOUSE - DAY\n\nHe waits"_s.toUtf8());

    select(editor, 2, 3, 2, 8);
    editor.key(Qt::Key_C, Qt::ControlModifier);

    // Fetched again because the second copy has replaced the clipboard's contents, and the earlier
    // pointer must not be used after that.
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), u"waits"_s);
    EXPECT_FALSE(data->hasFormat(privateType));
}

TEST(Clipboard, PastesTakeElementsOrTypeText)
{
    // The selection is given relative to one element, but the caret is a position in the whole
    // text, where each paragraph break counts as one character.
    struct Case {
        const char* name;
        QList<ScreenplayElement> start;
        qint64 element;
        qsizetype offset;
        qsizetype length; // -1: the whole content
        const char* clipboard;
        bool marked;
        const char* expected;
        qsizetype caret; // in the text after the paste
    };
    // Element types are read anew from the text: "HOUSE - DAY", copied without its "INT.", comes
    // back as a cue and the line after it as dialogue. The caret there is 4 for "She ", 1, 11 for
    // the cue, 1 and 8 for "He waits", 25 in all. In the last case the two line feeds are typed
    // after "Rain.", which gives 5 + 2 = 7.
    const Case cases[] = {
        {"a copy across elements splits the caret paragraph around whole paragraphs",
         elements({{"action", "She sits still."}}), 1, 4, 0, "HOUSE - DAY\n\nHe waits", true,
         "action: She \ncharacter: HOUSE - DAY\ndialogue: He waits\naction: sits still.", 4 + 1 + 11 + 1 + 8},
        {"one marked line is typed", elements({{"action", "She sits."}}), 1, 4, 0, "Hello", true,
         "action: She Hellosits.", 9},
        {"lines without a blank line between are typed, each further line an element", elements({{"action", "Rain."}}),
         1, 5, 0, "One\nTwo", false, "action: Rain.One\naction: Two", 12},
        {"over a whole paragraph's content", elements({{"action", "Rain."}, {"action", "Wind."}}), 1, 0, -1,
         "INT. HOUSE - DAY\n\nHe waits.", false, "scene: INT. HOUSE - DAY\naction: He waits.\naction: Wind.", 26},
        {"at a caret in a non-empty paragraph, unmarked, screenplay text comes in as whole paragraphs",
         elements({{"action", "Rain."}}), 1, 5, 0, "INT. HOUSE - DAY\n\nHe waits.", false,
         "action: Rain.\nscene: INT. HOUSE - DAY\naction: He waits.", 32},
        {"in the middle of a paragraph, unmarked, the paragraph splits around the pasted ones",
         elements({{"action", "She sits still."}}), 1, 4, 0, "INT. HOUSE - DAY\n\nHe waits.", false,
         "action: She \nscene: INT. HOUSE - DAY\naction: He waits.\naction: sits still.", 4 + 1 + 16 + 1 + 9},
        {"at a caret in an empty paragraph, unmarked, blank lines make no empty elements",
         elements({{"action", "Rain."}, {"action", ""}}), 2, 0, 0,
         "INT. HOUSE - DAY\n\nMara waits.\n\nMARA\nNot yet.\n\nEXT. HARBOUR - NIGHT\n\nBoats.", false,
         "action: Rain.\nscene: INT. HOUSE - DAY\naction: Mara waits.\ncharacter: MARA\ndialogue: Not yet.\n"
         "scene: EXT. HARBOUR - NIGHT\naction: Boats.",
         6 + 16 + 1 + 11 + 1 + 4 + 1 + 8 + 1 + 20 + 1 + 6},
        {"a few words are typed", elements({{"action", "Rain."}}), 1, 5, 0, " and wind", false,
         "action: Rain. and wind", 14},
        {"an empty paragraph is replaced without extra paragraphs",
         elements({{"action", "Rain."}, {"action", ""}, {"action", "Wind."}}), 2, 0, 0, "INT. HOUSE - DAY\n\nHe waits.",
         true, "action: Rain.\nscene: INT. HOUSE - DAY\naction: He waits.\naction: Wind.", 6 + 26},
        {"leading key lines stay in the script", elements({{"action", ""}}), 1, 0, 0,
         "Author: Mara Lind\nDraft date: June\n\nINT. HOUSE - DAY", true,
         "action: Author: Mara Lind Draft date: June\nscene: INT. HOUSE - DAY", 51},
        {"carriage returns and no-break spaces are read as line feeds and spaces", elements({{"action", "Rain."}}), 1,
         0, -1, "INT. HOUSE\r\n\r\nHe\u00A0waits.", false, "scene: INT. HOUSE\naction: He waits.", 20},
        {"a block of one element falls back to typing", elements({{"action", "Rain."}}), 1, 5, 0, "\n\n", true,
         "action: Rain.\naction: \naction: ", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness editor(c.start);
        const ScreenplayTextRange range = *editor.view().rangeForElement(c.element);
        // A block's length includes its closing paragraph separator. Without the subtraction,
        // selecting the whole content would also take in the break before the next element.
        const qsizetype contentLength = editor.view().document()->findBlock(int(range.location)).length() - 1;
        editor.view().setSelectedRange({range.location + c.offset, c.length < 0 ? contentLength : c.length});
        putOnClipboard(QString::fromUtf8(c.clipboard), c.marked);

        editor.key(Qt::Key_V, Qt::ControlModifier);
        editor.settle();

        EXPECT_EQ(describe(editor.document.elements()).toStdString(), std::string(c.expected));
        // The caret must end up right behind the pasted text, before any remainder of a split
        // paragraph, with nothing selected.
        EXPECT_EQ(editor.view().selectedRange().location, c.caret);
        EXPECT_EQ(editor.view().selectedRange().length, 0);
    }
}

TEST(Clipboard, AScriptPastedAtTheCaretComesInAsItsElementsWithNoEmptyOnes)
{
    // Saving a picture does not create folders, so the folder has to exist before the grab further
    // down.
    QDir().mkpath(QwTest::artifactDir() + u"/editor"_s);
    // Fifty pages of screenplay text from another program, pasted where the writer stands in a script:
    // at a caret in an empty paragraph and in the middle of one.
    QuirewellDocumentModel pasted;
    pasted.elements = GeneratedScripts::script(50, true);
    // The script goes through Fountain text and back, so the comparison below also needs the paste
    // to read each element as the type it was written from.
    const QString text = NativeFountainWriter::text(pasted);
    const QString wanted = describe(pasted.elements);
    const int pages = ScreenplayPagination::pageCount(pasted.elements);

    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "in an empty paragraph" : "inside a paragraph");
        Harness editor(empty ? elements({{"action", ""}}) : elements({{"action", "Rain and wind."}}));
        // Offset 5 lies after "Rain ", so the paragraph splits into "Rain " and "and wind."; the
        // space stays with the first half.
        editor.caretAt(1, empty ? 0 : 5);
        // Left unmarked, as text from another program would be, so the paste has to recognise a
        // screenplay from the text itself.
        putOnClipboard(text, false);

        editor.key(Qt::Key_V, Qt::ControlModifier);
        editor.settle();

        const QList<ScreenplayElement>& result = editor.document.elements();
        // Blank lines separate elements in the pasted text. If they were taken as paragraphs of
        // their own, the script would fill with empty elements and grow in pages.
        EXPECT_TRUE(std::none_of(result.cbegin(), result.cend(), [](const ScreenplayElement& e) {
            return e.text().trimmed().isEmpty();
        })) << "no blank line became an empty element";
        if (empty) {
            EXPECT_EQ(describe(result), wanted);
            EXPECT_EQ(ScreenplayPagination::pageCount(result), pages) << "the script is as long as it was";
        } else {
            EXPECT_EQ(describe(result), u"action: Rain \n"_s + wanted + u"\naction: and wind."_s);
        }
        if (empty) {
            QScrollBar* scroll = editor.editor->scrollView()->verticalScrollBar();
            // Brings the top of the script into view, so the picture shows its beginning wherever
            // the paste left the view.
            scroll->setValue(0);
            editor.settle();
            EXPECT_TRUE(editor.editor->grab().save(QwTest::artifactDir() + u"/editor/pasted-script.png"_s));
        }
    }
}

TEST(Clipboard, AClipboardOfHtmlAlonePastesItsText)
{
    QDir().mkpath(QwTest::artifactDir() + u"/editor"_s);
    Harness editor(elements({{"action", "Rain and "}}));
    editor.caretAtEnd();
    auto* data = new QMimeData;
    data->setHtml(u"<html><body><p><b>wind</b> off the&nbsp;<i>sea</i>.</p></body></html>"_s);
    QGuiApplication::clipboard()->setMimeData(data);
    // Makes sure that HTML is the only source. If the clipboard also offered plain text, the paste
    // could use that and the test would prove nothing about HTML.
    ASSERT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());

    editor.key(Qt::Key_V, Qt::ControlModifier);
    editor.settle();

    // Tags are dropped and the no-break space of the HTML becomes an ordinary one. The caret is
    // then at 9 for "Rain and " plus 17 for the pasted words, which is 26.
    EXPECT_EQ(describe(editor.document.elements()), u"action: Rain and wind off the sea."_s);
    EXPECT_EQ(editor.view().selectedRange().location, 26);
    EXPECT_TRUE(editor.editor->grab().save(QwTest::artifactDir() + u"/editor/pasted-html.png"_s));
}

TEST(Clipboard, CopyThenPasteRestoresTheElements)
{
    Harness editor(elements(
        {{"scene", "INT. HOUSE - DAY"}, {"action", "He waits."}, {"character", "MARA"}, {"dialogue", "Now."}}));
    // Covers the script from the first character of the heading to the end of "Now.", so the cut
    // leaves a single empty element, and the paste must replace it and not add to it.
    select(editor, 1, 0, 4, 4);
    editor.key(Qt::Key_X, Qt::ControlModifier);
    editor.settle();
    ASSERT_EQ(editor.document.elements().size(), 1);
    ASSERT_EQ(editor.document.elements()[0].text(), QString());

    editor.key(Qt::Key_V, Qt::ControlModifier);
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()).toStdString(),
              "scene: INT. HOUSE - DAY\naction: He waits.\ncharacter: MARA\ndialogue: Now.");
}

TEST(Clipboard, PastedElementsTakeIdsFromTheNextOne)
{
    Harness editor(elements({{"action", "Rain."}, {"action", ""}}));
    // A value far from the ids in use, so that the new ids can be told from the old ones.
    editor.view().setNextElementID(70);
    editor.caretAt(2, 0);
    putOnClipboard(u"INT. HOUSE - DAY\n\nHe waits.\n\nMARA\nNow."_s, true);

    editor.view().paste();
    editor.settle();

    const QList<ScreenplayElement>& result = editor.document.elements();
    ASSERT_EQ(result.size(), 5);
    // Four elements take 70 to 73 in order, and the counter moves on to 74. The empty paragraph
    // they replace is gone, which leaves five with "Rain."
    EXPECT_EQ(result[1].id(), 70);
    EXPECT_EQ(result[4].id(), 73);
    EXPECT_EQ(editor.view().nextElementID(), 74);
}

TEST(Clipboard, RefusedChangeLeavesEverything)
{
    Harness editor(elements({{"action", "A long paragraph of rain and wind."}}));
    // With forward-only writing active, a paste over selected text would remove words and has to
    // be refused. Everything is selected so that the paste can't pass as a plain addition.
    editor.view().setForwardOnlyActive(true);
    editor.view().setNextElementID(9);
    editor.view().selectAll();
    const ScreenplayTextRange before = editor.view().selectedRange();

    editor.view().insertPastedText(u"INT. A\n\nB."_s);
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()), u"action: A long paragraph of rain and wind."_s);
    EXPECT_EQ(editor.view().selectedRange(), before);
    // The refused paste must not use up ids either: the counter stays at 9, although the text
    // holds two elements.
    EXPECT_EQ(editor.view().nextElementID(), 9);
}

TEST(Clipboard, SharedLimitRefusesLongerPastes)
{
    constexpr qsizetype limit = 4'194'304;
    Harness editor(elements({{"action", "Rain."}}));
    editor.view().setSharedPasteLimit(limit);
    int refusals = 0;
    editor.view().setOnPasteRefused([&refusals] { ++refusals; });
    editor.caretAtEnd();

    // One character over the limit. The letter is one unit in UTF-16 and one byte in UTF-8, so the
    // size is the same by either measure.
    putOnClipboard(QString(limit + 1, u'x'), false);
    editor.view().paste();
    editor.settle();
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(describe(editor.document.elements()), u"action: Rain."_s);

    // A drop is read by the same limit.
    QMimeData dropped;
    dropped.setText(QString(limit + 1, u'x'));
    const QPoint at = editor.view().viewport()->rect().center();
    // A drag enter goes before the drop, the order in which Qt delivers them. Both events hold
    // just a pointer to the data, so it has to outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.view().viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.view().viewport(), &drop);
    editor.settle();
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(describe(editor.document.elements()), u"action: Rain."_s);
    // (A short drop goes in, so the refusal above is the limit's.)
    dropped.setText(u"!"_s);
    // The same two events serve again: they point to the data object, so they now carry the new
    // short text.
    QCoreApplication::sendEvent(editor.view().viewport(), &enter);
    QCoreApplication::sendEvent(editor.view().viewport(), &drop);
    editor.settle();
    EXPECT_EQ(describe(editor.document.elements()), u"action: Rain.!"_s);
    editor.caretAtEnd();

    // Exactly at the limit is still accepted. The limit applies to the pasted text and not to the
    // script's total, which ends up 6 characters longer because "Rain.!" is already there.
    putOnClipboard(QString(limit, u'x'), false);
    editor.view().paste();
    editor.settle();
    EXPECT_EQ(refusals, 2);
    ASSERT_EQ(editor.document.elements().size(), 1);
    EXPECT_EQ(editor.document.elements()[0].text().size(), 6 + limit);
}

TEST(Clipboard, BlankLinesAreFoundAsTheReaderWouldSplit)
{
    // A line of spaces, tabs or other Unicode spaces counts as blank, and so does an empty line
    // between carriage return pairs. A line feed that merely ends the last line makes no blank
    // line, as "a\n b\n" shows.
    const std::pair<const char*, bool> cases[] = {
        {"a\n\nb", true}, {"a\n \t\nb", true},    {"a\nb\nc", false}, {"a\n b\n", false},
        {"\n\n", true},   {"a\n\u2003\nb", true}, {"", false},        {"a\r\n\r\nb", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScreenplayClipboard::hasBlankLine(QString::fromUtf8(text)), expected);
    }
}

TEST(Clipboard, PasteReadingKeepsLeadingKeyLinesAsText)
{
    // In Fountain, leading "Key: value" lines form a title page. A paste has to keep them as
    // script text, so they become one action with the line break turned into a space. Ids count up
    // from the number passed in, here 5 and then 6.
    const QList<ScreenplayElement> read =
        ScreenplayClipboard::pastedElements(u"Author: Mara Lind\nDraft date: June\n\nINT. HOUSE - DAY"_s, 5);

    EXPECT_EQ(describe(read).toStdString(), "action: Author: Mara Lind Draft date: June\nscene: INT. HOUSE - DAY");
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id(), 5);
    EXPECT_EQ(read[1].id(), 6);
}
