// Text patches between two element lists, the caret carried through them, and the coordinator showing
// the document's list as the smallest patch.
#include "EditorTestSupport.h"

#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextPatch.h"
#include "editor/ScreenplayTextReader.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayParagraph.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::Harness;

namespace {

ScreenplayElement element(qint64 id, const QString& text, const QString& type = u"action"_s)
{
    return ScreenplayElement(id, type, text);
}

const QList<ScreenplayElement> abc = {element(1, u"Alpha"_s), element(2, u"Bravo"_s), element(3, u"Charlie"_s)};

// The old text with the patches applied, as text.
QString patched(const QList<ScreenplayElement>& old, const QList<ScreenplayTextPatch>& patches)
{
    QTextDocument document;
    ScreenplayLayoutManager::install(&document);
    ScreenplayEditorText::fill(document, old);
    for (qsizetype i = patches.size() - 1; i >= 0; --i)
        patches[i].apply(document);
    return describe(ScreenplayTextReader::read(document, {}, {}, {}).elements);
}

} // namespace

TEST(ScreenplayTextPatch, LengthOfAList)
{
    EXPECT_EQ(ScreenplayTextPatch::textLength({}), 0);
    EXPECT_EQ(ScreenplayTextPatch::textLength({element(1, {})}), 0);
    EXPECT_EQ(ScreenplayTextPatch::textLength({element(1, u"a"_s), element(2, u"bc"_s)}), 4);
}

TEST(ScreenplayTextPatch, BetweenHeadAndTail)
{
    // Deleting the last element starts one element early: no paragraph end is left at the end.
    const QList<ScreenplayElement> ab = abc.mid(0, 2);
    auto patch = ScreenplayTextPatch::between(abc, ab, {2, 0});
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->location, 6);
    EXPECT_EQ(patch->length, 13);
    EXPECT_EQ(describe(patch->replacement), u"action: Bravo"_s);
    EXPECT_FALSE(patch->endsWithParagraphEnd);
    EXPECT_EQ(patched(abc, {*patch}), describe(ab));

    // Appending rewrites the former last element with its new paragraph end.
    const QList<ScreenplayElement> abcd = abc + QList{element(4, u"Delta"_s)};
    patch = ScreenplayTextPatch::between(abc, abcd, {3, 0});
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->location, 12);
    EXPECT_EQ(patch->written, (ScreenplayTextPatch::IndexRange{2, 4}));
    EXPECT_EQ(patched(abc, {*patch}), describe(abcd));

    // A change in the middle replaces exactly the changed element's span.
    QList<ScreenplayElement> changed = abc;
    changed[1].setText(u"Bravissimo"_s);
    patch = ScreenplayTextPatch::between(abc, changed, {1, 1});
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->location, 6);
    EXPECT_EQ(patch->length, 6);
    EXPECT_TRUE(patch->endsWithParagraphEnd);
    EXPECT_EQ(patched(abc, {*patch}), describe(changed));

    // At the start of the text, and with types that differ, so a paragraph taking the wrong one shows.
    const QList<ScreenplayElement> typed = {element(1, u"INT. HOUSE"_s, u"scene"_s),
                                            element(2, u"JOHN"_s, u"character"_s), element(3, u"Hi."_s, u"dialogue"_s)};
    patch = ScreenplayTextPatch::between(typed, typed.mid(1), {0, 2});
    ASSERT_TRUE(patch);
    EXPECT_EQ(patched(typed, {*patch}), describe(typed.mid(1)));
    const QList<ScreenplayElement> front = QList{element(7, u"FADE IN:"_s, u"transition"_s)} + typed;
    patch = ScreenplayTextPatch::between(typed, front, {0, 3});
    ASSERT_TRUE(patch);
    EXPECT_EQ(patched(typed, {*patch}), describe(front));
    const QList<ScreenplayElement> middle = {typed[0], typed[2]};
    patch = ScreenplayTextPatch::between(typed, middle, {1, 1});
    ASSERT_TRUE(patch);
    EXPECT_EQ(patched(typed, {*patch}), describe(middle));

    EXPECT_FALSE(ScreenplayTextPatch::between({}, abc, {0, 0}));
    EXPECT_FALSE(ScreenplayTextPatch::between(abc, {}, {0, 0}));
}

TEST(ScreenplayTextPatch, RunsMatchElementsById)
{
    const QList<ScreenplayElement> abcd = abc + QList{element(4, u"Delta"_s)};
    QList<ScreenplayElement> next = abcd;
    next[0].setText(u"Alpine"_s);
    next[2].setText(u"Charlotte"_s);
    auto runs = ScreenplayTextPatch::runs(abcd, next, std::nullopt);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2);
    EXPECT_EQ((*runs)[0].written, (ScreenplayTextPatch::IndexRange{0, 1}));
    EXPECT_EQ((*runs)[1].written, (ScreenplayTextPatch::IndexRange{2, 3}));
    EXPECT_EQ(patched(abcd, *runs), describe(next));

    // A run that reaches the end starts one early, and joins a run that ends where it now starts.
    QList<ScreenplayElement> ends = abc;
    ends[0].setText(u"Alpine"_s);
    ends[2].setText(u"Charlotte"_s);
    runs = ScreenplayTextPatch::runs(abc, ends, std::nullopt);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1);
    EXPECT_EQ((*runs)[0].written, (ScreenplayTextPatch::IndexRange{0, 3}));
    EXPECT_EQ(patched(abc, *runs), describe(ends));

    // Deleting the last element: one patch, as between() gives.
    runs = ScreenplayTextPatch::runs(abc, abc.mid(0, 2), std::nullopt);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1);
    EXPECT_EQ((*runs)[0].location, 6);
    EXPECT_EQ(patched(abc, *runs), describe(abc.mid(0, 2)));

    // An insertion in the middle.
    QList<ScreenplayElement> inserted = abc;
    inserted.insert(1, element(9, u"Inserted"_s));
    runs = ScreenplayTextPatch::runs(abc, inserted, std::nullopt);
    ASSERT_TRUE(runs);
    EXPECT_EQ(patched(abc, *runs), describe(inserted));

    // Swapped elements cannot be matched; repeated ids neither.
    EXPECT_FALSE(ScreenplayTextPatch::runs(abc, {abc[1], abc[0], abc[2]}, std::nullopt));
    QList<ScreenplayElement> repeated = abc;
    repeated[2].setId(2);
    EXPECT_FALSE(ScreenplayTextPatch::runs(abc, repeated, std::nullopt));

    // Only the ids that may differ are compared.
    EXPECT_EQ(ScreenplayTextPatch::runs(abcd, next, QSet<qint64>{})->size(), 0);
    EXPECT_EQ(ScreenplayTextPatch::runs(abcd, next, QSet<qint64>{1})->size(), 1);
    EXPECT_FALSE(ScreenplayTextPatch::runs({}, abc, std::nullopt));
}

TEST(ScreenplayTextPatch, CarriesTheCaret)
{
    const QList<ScreenplayElement> old = {element(1, u"Hello world"_s), element(2, u"Second"_s)};
    QList<ScreenplayElement> next = old;
    next[0].setText(u"Hi world"_s);

    EXPECT_EQ(ScreenplayTextPatch::carry(8, old, next), 5) << "after the edit: shifted";
    EXPECT_EQ(ScreenplayTextPatch::carry(1, old, next), 1) << "before the edit: kept";
    EXPECT_EQ(ScreenplayTextPatch::carry(3, old, next), 3) << "inside the rewritten stretch: kept";
    EXPECT_EQ(ScreenplayTextPatch::carry(13, old, next), 10) << "in the next element";
    EXPECT_FALSE(ScreenplayTextPatch::carry(99, old, next));
    EXPECT_FALSE(ScreenplayTextPatch::carry(13, old, {next[0]}));

    // Never between the halves of a surrogate pair.
    const QList<ScreenplayElement> emoji = {element(1, u"ab\U0001F600cd"_s)};
    const QList<ScreenplayElement> shorter = {element(1, u"a\U0001F600x"_s)};
    EXPECT_EQ(ScreenplayTextPatch::carry(2, emoji, shorter), 1);

    // Text inserted exactly at the caret goes after it.
    const QList<ScreenplayElement> grown = {element(1, u"Hello big world"_s), element(2, u"Second"_s)};
    EXPECT_EQ(ScreenplayTextPatch::carry(6, old, grown), 6);
}

// Another writer breaks the caret's line in two: the line keeps its id with the words before the break, and
// the words after it go on in a new line of theirs. The caret stays among its own words.
TEST(ScreenplayTextPatch, CarriesTheCaretIntoTheWordsAnotherWriterBrokeOff)
{
    const QList<ScreenplayElement> old = {element(1, u"Lamp."_s), element(2, u"Waves break below."_s),
                                          element(3, u"Maren"_s)};
    // The start of line k of a list, plus an offset.
    const auto at = [](const QList<ScreenplayElement>& list, qsizetype line, qsizetype offset) {
        qsizetype pos = 0;
        for (qsizetype k = 0; k < line; ++k)
            pos += list[k].text().size() + 1;
        return pos + offset;
    };
    const auto broken = [&](const QString& kept, const QString& wentOn) {
        return QList<ScreenplayElement>{old[0], element(2, kept), element(9, wentOn), old[2]};
    };
    struct Case {
        const char* what;
        QList<ScreenplayElement> next;
        qsizetype offset;           // in line 1 of the old list
        qsizetype line, lineOffset; // where it is carried to
    };
    const QList<Case> cases{
        {"broken at its start: the caret at the start goes with the words", broken({}, u"Waves break below."_s), 0, 2,
         0},
        {"broken at its start: among the words", broken({}, u"Waves break below."_s), 6, 2, 6},
        {"broken at its start: at the end", broken({}, u"Waves break below."_s), 18, 2, 18},
        {"broken at its start, then typed into the empty line", broken(u"Fog."_s, u"Waves break below."_s), 17, 2, 17},
        {"broken at its start, then typed before the words", broken({}, u"Hi Waves break below."_s), 0, 2, 3},
        {"broken in the middle: after the break", broken(u"Waves "_s, u"break below."_s), 9, 2, 3},
        {"broken in the middle: at the end", broken(u"Waves "_s, u"break below."_s), 18, 2, 12},
        {"broken in the middle: at the break it stays before it", broken(u"Waves "_s, u"break below."_s), 6, 1, 6},
        {"broken in the middle: before the break", broken(u"Waves "_s, u"break below."_s), 2, 1, 2},
        {"a new line after it ending alike: the caret stays",
         QList<ScreenplayElement>{old[0], old[1], element(9, u"Far below."_s), old[2]}, 12, 1, 12},
        {"a new line after it, its own words edited before the caret",
         QList<ScreenplayElement>{old[0], element(2, u"Big waves break below."_s), element(9, u"Far below."_s), old[2]},
         17, 1, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenplayTextPatch::carry(at(old, 1, c.offset), old, c.next), at(c.next, c.line, c.lineOffset))
            << c.what;
    }
    // Another writer joins the caret's line to the one before (Backspace at its start): the caret stays
    // among its words, now at the end of that line.
    const QList<ScreenplayElement> joined = {old[0], element(2, u"Waves break below.Maren"_s)};
    EXPECT_EQ(ScreenplayTextPatch::carry(at(old, 2, 3), old, joined), at(joined, 1, 21)) << "joined to the line before";
    EXPECT_EQ(ScreenplayTextPatch::carry(at(old, 2, 0), old, joined), at(joined, 1, 18)) << "at the join";
    // A line deleted whole is no join: its caret is not carried.
    const QList<ScreenplayElement> gone = {old[0], old[1]};
    EXPECT_FALSE(ScreenplayTextPatch::carry(at(old, 2, 3), old, gone));

    // An empty line keeps its caret when a line comes after it.
    const QList<ScreenplayElement> empty = {element(1, u"Lamp."_s), element(2, {}), element(3, u"Maren"_s)};
    const QList<ScreenplayElement> after = {empty[0], empty[1], element(9, u"Fog."_s), empty[2]};
    EXPECT_EQ(ScreenplayTextPatch::carry(6, empty, after), 6);
}

TEST(NativeScreenplayEditorCoordinator, ShowsAChangedListAsASmallPatch)
{
    QList<ScreenplayElement> elements;
    for (int i = 1; i <= 40; ++i)
        elements.append(element(i, u"Paragraph number %1."_s.arg(i)));
    Harness editor(elements);
    editor.caretAt(30, 4);
    // Every paragraph is marked; a paragraph written anew loses its mark.
    QTextDocument& text = *editor.view().document();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        block.setUserState(block.blockNumber());
    int changes = 0;
    QObject::connect(&text, &QTextDocument::contentsChange, [&] { ++changes; });

    QList<ScreenplayElement> next = elements;
    next[9].setText(u"Paragraph ten, rewritten."_s);
    editor.document.setElements(next);
    editor.settle();

    EXPECT_EQ(changes, 1) << "one edit";
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        if (block.blockNumber() != 9) {
            EXPECT_EQ(block.userState(), block.blockNumber())
                << "paragraph " << block.blockNumber() << " was rewritten";
        }
    }
    EXPECT_EQ(describe(ScreenplayTextReader::read(*editor.view().document(), {}, {}, {}).elements), describe(next));
    EXPECT_EQ(editor.view().currentElementID(), 30);
    EXPECT_EQ(editor.view().selectedRange().location, editor.view().rangeForElement(30)->location + 4)
        << "the caret stays in its element";

    // The list the text already shows changes nothing.
    changes = 0;
    EXPECT_FALSE(editor.editor->coordinator()->apply(next, true));
    EXPECT_EQ(changes, 0);
}

TEST(NativeScreenplayEditorCoordinator, KeepsTheCaretWhenItsElementGoes)
{
    Harness editor({element(1, u"First"_s), element(2, u"Second"_s), element(3, u"Third"_s)});
    editor.caretAt(2, 0);

    editor.document.setElements({element(1, u"First"_s), element(3, u"Third"_s)});
    editor.settle();

    // With an empty selection the caret goes to the element before it, at the end of its text.
    EXPECT_EQ(editor.view().currentElementID(), 1);
    EXPECT_EQ(editor.view().selectedRange().location, 5);

    // With a selection, to the old place, within the text.
    editor.view().setSelectedRange({7, 3});
    editor.document.setElements({element(1, u"First"_s)});
    editor.settle();
    EXPECT_EQ(editor.view().selectedRange(), (ScreenplayTextRange{5, 0}));
}

TEST(NativeScreenplayEditorCoordinator, UndoShowsTheDocumentsListAgain)
{
    Harness editor({element(1, u"One."_s)});
    editor.caretAtEnd();
    editor.type(u" Two."_s);
    ASSERT_EQ(describe(editor.document.elements()), u"action: One. Two."_s);

    editor.key(Qt::Key_Z, Qt::ControlModifier);
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()), u"action: One. Two"_s);
    EXPECT_EQ(editor.view().toPlainText(), u"One. Two"_s);
    EXPECT_EQ(editor.view().selectedRange().location, 8);
}

TEST(NativeScreenplayEditorCoordinator, TakesEveryEditInWithItsRange)
{
    Harness editor({element(1, u"Hello"_s), element(2, u"World"_s)});
    editor.caretAt(2, 5);

    editor.type(u"!"_s);

    ASSERT_FALSE(editor.document.editedRanges().isEmpty());
    EXPECT_EQ(editor.document.editedRanges().last(), (EditedRange{11, 1}));
    EXPECT_EQ(describe(editor.document.elements()), u"action: Hello\naction: World!"_s);
    EXPECT_EQ(editor.editor->coordinator()->lastRead()->size(), 2) << "the next keystroke reuses this read";
}

TEST(NativeScreenplayEditorCoordinator, UnionOfEditedRanges)
{
    using C = NativeScreenplayEditorCoordinator;
    EXPECT_EQ(C::unionRange(std::nullopt, {4, 2}, 2), (EditedRange{4, 2}));
    // A deletion before the earlier range shifts it.
    EXPECT_EQ(C::unionRange(EditedRange{10, 3}, {2, 0}, -2), (EditedRange{2, 9}));
    // An insertion inside it stretches it.
    EXPECT_EQ(C::unionRange(EditedRange{10, 3}, {11, 4}, 4), (EditedRange{10, 7}));
    // An edit after it joins it.
    EXPECT_EQ(C::unionRange(EditedRange{2, 2}, {8, 1}, 1), (EditedRange{2, 7}));
}

TEST(NativeScreenplayEditorCoordinator, ReadsBackTellsWhatTheTextCannotCarry)
{
    using C = NativeScreenplayEditorCoordinator;
    QList<ScreenplayElement> elements = {element(1, u"Fine"_s), element(2, u"Line\nfeed"_s)};
    EXPECT_TRUE(C::readsBack(elements, std::nullopt)) << "a line feed now reads back as itself";
    elements[0].setPageBreakBefore(false);
    EXPECT_FALSE(C::readsBack(elements, std::nullopt));
    EXPECT_TRUE(C::readsBack(elements, QList<C::IndexRange>{{1, 2}}));
    elements[1].setText(u"Carriage\rreturn"_s);
    EXPECT_FALSE(C::readsBack(elements, QList<C::IndexRange>{{1, 2}}));
}

TEST(NativeScreenplayEditorCoordinator, ADocumentThatMayNotBeEditedTakesNothingIn)
{
    Harness editor({element(1, u"Frozen."_s)});
    editor.document.setCanEdit(false);
    editor.settle();

    EXPECT_FALSE(editor.view().isEditable());
    editor.caretAtEnd();
    editor.type(u"x"_s);
    EXPECT_EQ(editor.document.editCount(), 0);
    EXPECT_EQ(editor.view().toPlainText(), u"Frozen."_s);
}

TEST(NativeScreenplayEditorCoordinator, ForwardOnlyWritingRefusesWhatShortens)
{
    Harness editor({element(1, u"Onward"_s)});
    editor.session.setForwardOnlyActive(true);
    editor.caretAtEnd();

    editor.key(Qt::Key_Backspace);
    editor.view().setSelectedRange({0, 3});
    editor.type(u"x"_s);
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.view().toPlainText(), u"Onward"_s);

    editor.caretAtEnd();
    editor.type(u"s"_s);
    editor.key(Qt::Key_Return);
    EXPECT_EQ(describe(editor.document.elements()), u"action: Onwards\naction: "_s);
}
