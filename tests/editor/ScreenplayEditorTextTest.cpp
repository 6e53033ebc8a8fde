// The editor's text: elements written as paragraphs and read back, in full and reusing the last read.
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextReader.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayParagraph.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Untouched = ScreenplayLayoutManager::Untouched;

namespace {

// A document with its layout manager, filled from a list of elements. Paragraph numbers start at 0
// while the ids from numbered() start at 1, so block(1) holds "Paragraph 2". The editing methods
// are const because constness of the struct does not reach through the pointer to the document.
struct Text {
    std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
    // Must stay below the document: members are initialised in the order they are declared, and
    // this one uses the document. Both exist before the constructor body fills in the text.
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(document.get());

    explicit Text(const QList<ScreenplayElement>& elements = {}) { ScreenplayEditorText::fill(*document, elements); }

    QTextBlock block(int n) const { return document->findBlockByNumber(n); }
    // With no reuse list this is a full read. The preserving list supplies, by id, the fields the
    // text itself does not carry.
    ScreenplayTextRead read(const QList<ScreenplayElement>& preserving = {},
                            const std::optional<QList<ScreenplayElement>>& reusing = {}, Untouched untouched = {}) const
    {
        return ScreenplayTextReader::read(*document, preserving, reusing, untouched);
    }
    // The position counts through the whole document, where the break between two paragraphs takes
    // one unit.
    void insert(int position, const QString& text) const
    {
        QTextCursor cursor(document.get());
        cursor.setPosition(position);
        cursor.insertText(text);
    }
    // A paragraph with no element id, as a paste of foreign text would leave it.
    void forgetID(int blockNumber) const
    {
        // Setting a block format replaces all of it, so the old one is copied and only the id
        // dropped. The paragraph keeps its type, which later checks rely on.
        QTextCursor cursor(block(blockNumber));
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(ScreenplayParagraph::ElementIdProperty);
        cursor.setBlockFormat(format);
    }
};

// The ids run from 1 to count in order, matching the number in each text.
QList<ScreenplayElement> numbered(int count)
{
    QList<ScreenplayElement> result;
    for (int i = 1; i <= count; ++i)
        result.append(ScreenplayElement(i, u"action"_s, u"Paragraph %1"_s.arg(i)));
    return result;
}

QList<qint64> ids(const QList<ScreenplayElement>& elements)
{
    QList<qint64> result;
    for (const ScreenplayElement& e : elements)
        result.append(e.id());
    return result;
}

} // namespace

TEST(ScreenplayEditorText, WritesOneParagraphPerElement)
{
    QList<ScreenplayElement> elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE"_s),
                                         ScreenplayElement(2, u"action"_s, u"He waits."_s)};
    // Only the second element gets the flags, so the first paragraph can show that they do not
    // spread to its neighbours.
    elements[1].setPageBreakBefore(true);
    elements[1].setOmitted(true);
    const Text text(elements);

    EXPECT_EQ(text.document->toPlainText(), u"INT. HOUSE\nHe waits."_s);
    EXPECT_EQ(ScreenplayParagraph::elementId(text.block(0)), 1);
    EXPECT_EQ(ScreenplayParagraph::elementTypeName(text.block(0)), u"scene"_s);
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(text.block(0)));
    EXPECT_EQ(ScreenplayParagraph::elementId(text.block(1)), 2);
    EXPECT_TRUE(ScreenplayParagraph::pageBreakBefore(text.block(1)));
    // Omitted text shows struck through.
    EXPECT_TRUE(text.block(1).begin().fragment().charFormat().fontStrikeOut());
}

TEST(ScreenplayEditorText, TypingFormatsOfANewParagraph)
{
    const ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::typingFormats(7, u"dialogue"_s);

    // The id is stored in the block format as a string, so it is read back here as "7" and not as
    // a number.
    EXPECT_EQ(formats.block.stringProperty(ScreenplayParagraph::ElementIdProperty), u"7"_s);
    EXPECT_EQ(formats.block.stringProperty(ScreenplayParagraph::ElementTypeProperty), u"dialogue"_s);
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(formats.block));
    EXPECT_EQ(formats.block.leftMargin(), ScreenplayFormatting::paragraphStyle(ElementType::Dialogue).headIndent);
    EXPECT_EQ(formats.chars.font().bold(),
              ScreenplayFormatting::textFormat(ElementType::Dialogue, false, false).font().bold());
}

TEST(ScreenplayEditorText, ReapplyingStylesUsesEachElementsOwnValues)
{
    QList<ScreenplayElement> elements = {ScreenplayElement(1, u"action"_s, u"One"_s),
                                         ScreenplayElement(2, u"action"_s, u"Two"_s)};
    elements[1].setIndentLeft(1.0);
    elements[1].setElementWidth(4.0);
    elements[1].setFirstLineIndent(0.0);
    Text text(elements);
    // The two paragraphs lose different things. This one loses its id and keeps its type, and must
    // get the plain action indent.
    text.forgetID(0);
    QTextCursor cursor(text.block(1));
    QTextBlockFormat noType = cursor.blockFormat();
    noType.clearProperty(ScreenplayParagraph::ElementTypeProperty);
    // The second paragraph keeps its id but loses its type, and gets a wrong margin that the call
    // has to overwrite.
    noType.setLeftMargin(300);
    cursor.setBlockFormat(noType);

    ScreenplayEditorText::reapplyParagraphStyles(*text.document, elements);

    EXPECT_EQ(text.block(0).blockFormat().leftMargin(),
              ScreenplayFormatting::paragraphStyle(ElementType::Action).headIndent);
    // The element's own left indent of 1.0 comes out as a margin of 72, in place of both the 300
    // set above and the usual action indent.
    EXPECT_EQ(text.block(1).blockFormat().leftMargin(), 72);
    EXPECT_EQ(text.document->toPlainText(), u"One\nTwo"_s) << "only formats change";
}

TEST(ScreenplayTextReader, ReadsEveryParagraph)
{
    // The text "old" must not come back: the paragraph's text wins, and only the scene number and
    // the dual dialogue side are taken from here. Element 2 has no preserved partner and is read
    // from its paragraph alone.
    QList<ScreenplayElement> preserving = {ScreenplayElement(1, u"scene"_s, u"old"_s)};
    preserving[0].setSceneNumber(u"12"_s);
    preserving[0].setDualDialogue(DualDialogueSide::Left);
    const Text text({ScreenplayElement(1, u"scene"_s, u"INT. HOUSE"_s), ScreenplayElement(2, u"action"_s, u"Go."_s)});

    const ScreenplayTextRead read = text.read(preserving);

    ASSERT_EQ(read.elements.size(), 2);
    EXPECT_EQ(read.elements[0].text(), u"INT. HOUSE"_s);
    EXPECT_EQ(read.elements[0].sceneNumber(), u"12"_s) << "fields the text does not carry come by id";
    EXPECT_EQ(read.elements[0].dualDialogue(), DualDialogueSide::Left);
    EXPECT_EQ(read.elements[1].typeName(), u"action"_s);
    EXPECT_TRUE(read.reusable);
    // Ranges include their start and exclude their end, so {0, 2} stands for paragraphs 0 and 1.
    EXPECT_EQ(read.readRanges, (QList<ScreenplayTextRead::IndexRange>{{0, 2}}));
}

TEST(ScreenplayTextReader, EdgeCases)
{
    // An empty text is one empty action, or the preserved element of id 1.
    {
        const Text text;
        const ScreenplayTextRead read = text.read();
        ASSERT_EQ(read.elements.size(), 1);
        EXPECT_EQ(read.elements[0].id(), 1);
        EXPECT_EQ(read.elements[0].typeName(), u"action"_s);
        EXPECT_TRUE(read.reusable);
        EXPECT_EQ(text.read({ScreenplayElement(1, u"character"_s, u"X"_s)}).elements[0].typeName(), u"character"_s);
    }
    // Paragraphs without an id take the next id after those read so far.
    {
        QList<ScreenplayElement> elements = numbered(4);
        // The ids are out of order on purpose: the largest, 9, is not the last one read.
        elements[0].setId(4);
        elements[1].setId(9);
        elements[2].setId(2);
        const Text text(elements);
        text.forgetID(3);
        const ScreenplayTextRead read = text.read();
        // The new id is 11, not 10. It is certain to lie beyond the ids read before it, but not to
        // follow the largest directly.
        EXPECT_EQ(ids(read.elements), (QList<qint64>{4, 9, 2, 11}));
        EXPECT_TRUE(read.reusable) << "only the last paragraph lacks an id";
    }
    // A paragraph without an id in the middle takes an id that may be taken, with that element's fields.
    {
        QList<ScreenplayElement> shown = numbered(3);
        // The second paragraph's 7 is dropped below. After id 1 it is given 2, which the third
        // paragraph already holds, so the result has 2 twice and cannot serve as a reuse list.
        shown[1].setId(7);
        shown[2].setId(2);
        const Text text(shown);
        text.forgetID(1);
        QList<ScreenplayElement> preserving = {ScreenplayElement(2, u"character"_s, u"X"_s)};
        preserving[0].setRevised(true);
        const ScreenplayTextRead read = text.read(preserving);
        EXPECT_EQ(ids(read.elements), (QList<qint64>{1, 2, 2}));
        EXPECT_EQ(read.elements[1].revised(), true);
        EXPECT_EQ(read.elements[1].typeName(), u"action"_s) << "the paragraph's own type wins";
        EXPECT_FALSE(read.reusable);
    }
    // A false page break and none read alike; a preserved one does not come back.
    {
        // The preserved element says true and the shown one false. The result is no value at all,
        // so neither of them survives the round trip.
        QList<ScreenplayElement> preserving = numbered(1);
        preserving[0].setPageBreakBefore(true);
        QList<ScreenplayElement> shown = numbered(1);
        shown[0].setPageBreakBefore(false);
        const Text text(shown);
        EXPECT_EQ(text.read(preserving).elements[0].pageBreakBefore(), std::nullopt);
    }
    // Two preserved elements of one id: the later one's fields.
    {
        QList<ScreenplayElement> preserving = {ScreenplayElement(5, u"action"_s, u"a"_s),
                                               ScreenplayElement(5, u"action"_s, u"b"_s)};
        preserving[1].setSceneNumber(u"later"_s);
        const Text text({ScreenplayElement(5, u"action"_s, u"x"_s)});
        EXPECT_EQ(text.read(preserving).elements[0].sceneNumber(), u"later"_s);
    }
}

TEST(ScreenplayTextReader, ALineBreakInsideAnElementReadsBackAsALineFeed)
{
    const Text text({ScreenplayElement(1, u"action"_s, u"One\nTwo"_s), ScreenplayElement(2, u"action"_s, u"Three"_s)});

    const ScreenplayTextRead read = text.read();

    ASSERT_EQ(read.elements.size(), 2);
    EXPECT_EQ(read.elements[0].text(), u"One\nTwo"_s);
    // The document counts one more character after its last paragraph, hence the subtraction. The
    // rest is 7 for "One\nTwo", 1 between the paragraphs and 5 for "Three".
    EXPECT_EQ(text.document->characterCount() - 1, 13) << "the break is one unit, as in the element";
}

TEST(ScreenplayTextReader, ReusesWhatNoEditTouched)
{
    const QList<ScreenplayElement> elements = numbered(5);
    const Text text(elements);
    // Marks the whole text as untouched once it is filled and before the edit, so that what the
    // layout reports afterwards describes the insertion alone.
    text.layout->setUntouched(Untouched::reset());

    // One character typed inside the second paragraph.
    const int position = text.block(1).position() + 3;
    text.insert(position, u"x"_s);
    const ScreenplayTextRead read = text.read(elements, elements, text.layout->untouched());

    // Paragraph 1 was edited. The last paragraph is read again although the edit did not reach it.
    EXPECT_EQ(read.readRanges, (QList<ScreenplayTextRead::IndexRange>{{1, 2}, {4, 5}}));
    EXPECT_EQ(read.elements[1].text(), u"Parxagraph 2"_s);
    EXPECT_EQ(ids(read.elements), (QList<qint64>{1, 2, 3, 4, 5}));
    // A paragraph read again could hold equal text in new storage, so pointers are compared
    // instead of values. Index 4 is left out because it was read again.
    for (int k : {0, 2, 3})
        EXPECT_EQ(read.elements[k].text().constData(), elements[k].text().constData()) << "reused as it was";
}

TEST(ScreenplayTextReader, ChoosesHowMuchToRead)
{
    // The two special values are opposites: Untouched::reset() says that the whole text is
    // untouched, a default Untouched that nothing is known to be. The list passed for reuse must
    // also fit the text, and the last two checks show a full read when it does not.
    const QList<ScreenplayElement> elements = numbered(4);
    const Text text(elements);

    EXPECT_EQ(text.read(elements, elements, Untouched::reset()).readRanges,
              (QList<ScreenplayTextRead::IndexRange>{{3, 4}}))
        << "nothing edited: only the last paragraph";
    EXPECT_EQ(text.read(elements, elements, Untouched{}).readRanges, (QList<ScreenplayTextRead::IndexRange>{{0, 4}}))
        << "nothing known untouched: everything, through the incremental path";
    EXPECT_EQ(text.read(elements, elements.mid(0, 1), Untouched::reset()).readRanges,
              (QList<ScreenplayTextRead::IndexRange>{{0, 4}}))
        << "a reuse list of one element is never used";
    EXPECT_EQ(text.read(elements, numbered(3), Untouched::reset()).readRanges,
              (QList<ScreenplayTextRead::IndexRange>{{0, 4}}))
        << "a stale reuse list falls back to a full read";
}

namespace ReaderLengthCases {

qsizetype lengthOf(const QList<ScreenplayElement>& elements)
{
    // Starts at -1 because each element adds one for a break, yet there is one break fewer than
    // elements. Five paragraphs of 11 characters give -1 + 5 * 12 = 59. An empty list gives -1.
    qsizetype length = -1;
    for (const ScreenplayElement& element : elements)
        length += element.text().size() + 1;
    return length;
}

} // namespace ReaderLengthCases

// Each read says the length of text its elements stand for, and a read handed the length of the list
// it reuses reads as one that sums it again.
TEST(ScreenplayTextReader, KnowsTheLengthItStandsFor)
{
    struct Case {
        const char* what;
        int block;
        int offset; // -1: the paragraph's end
        QString typed;
    };
    // The line separator stays inside its paragraph, while the "\n" in the last row starts a new
    // one, so the length is checked both with the number of elements unchanged and with one added.
    const QList<Case> cases = {
        {"a letter inside a paragraph", 1, 3, u"x"_s},
        {"a word at the end of the last paragraph", 4, -1, u" more"_s},
        {"a letter at the start of the first", 0, 0, u"A"_s},
        {"a line break inside a paragraph", 2, 4, QString(QChar::LineSeparator)},
        {"a new paragraph", 3, -1, u"\nNew"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ScreenplayElement> elements = numbered(5);
        const Text text(elements);
        // Taken before the edit. Its elements are the list that both later reads reuse, and its
        // length belongs to exactly that list.
        const ScreenplayTextRead first = text.read(elements, elements, Untouched::reset());
        EXPECT_EQ(first.length, ReaderLengthCases::lengthOf(first.elements));
        text.layout->setUntouched(Untouched::reset());
        const QTextBlock block = text.block(c.block);
        // The block's length includes its closing break, so one less is the place right after its
        // last character.
        text.insert(block.position() + (c.offset < 0 ? block.length() - 1 : c.offset), c.typed);

        const ScreenplayTextRead summed = text.read(elements, first.elements, text.layout->untouched());
        // The same read as above, except that it is told the length of the reused list. Passing
        // the length of another list would break the comparison, as the result is worked out from
        // it.
        const ScreenplayTextRead known = ScreenplayTextReader::read(*text.document, elements, first.elements,
                                                                    text.layout->untouched(), false, first.length);
        EXPECT_EQ(summed.length, ReaderLengthCases::lengthOf(summed.elements));
        EXPECT_EQ(summed.length, text.document->characterCount() - 1);
        EXPECT_EQ(known.length, summed.length);
        EXPECT_EQ(known.readRanges, summed.readRanges);
        // Stops the test on a size mismatch, since the loop indexes both lists by the size of one.
        ASSERT_EQ(known.elements.size(), summed.elements.size());
        for (qsizetype k = 0; k < known.elements.size(); ++k)
            EXPECT_EQ(known.elements[k], summed.elements[k]);
    }
}

TEST(ScreenplayTextReader, AParagraphReadAfreshAsItStoodKeepsItsElement)
{
    const QList<ScreenplayElement> elements = numbered(5);
    const Text text(elements);
    text.layout->setUntouched(Untouched::reset());
    text.insert(text.block(1).position() + 3, u"x"_s);
    const ScreenplayTextRead read = text.read(elements, elements, text.layout->untouched());

    ASSERT_EQ(read.readRanges, (QList<ScreenplayTextRead::IndexRange>{{1, 2}, {4, 5}}));
    // Sharing storage is stricter than being equal: the paragraph was read again, found to be as
    // before, and its old element kept instead of an equal new one.
    EXPECT_TRUE(read.elements[4].sharesStorageWith(elements[4])) << "the last paragraph, read again unchanged";
    EXPECT_FALSE(read.elements[1].sharesStorageWith(elements[1])) << "the typed paragraph";
}

namespace ReaderEditCases {

struct Edit {
    const char* what;
    int block;
    int offset;  // within the block; -1: its end
    int removed; // characters removed from there, across paragraphs too
    QString typed;
};

// Compares id, type and text only, and gives readable lines when a check fails.
QStringList described(const QList<ScreenplayElement>& elements)
{
    QStringList result;
    for (const ScreenplayElement& e : elements)
        result.append(QString::number(e.id()) + u' ' + e.typeName() + u' ' + e.text());
    return result;
}

} // namespace ReaderEditCases

// One edit after another, each read reusing the last read (as the editor reads a keystroke): every read
// holds what a full read of the text holds, wherever the edit falls.
TEST(ScreenplayTextReader, EachReadReusingTheLastReadsAsAFullRead)
{
    using ReaderEditCases::Edit;
    // The edits build on each other, so a block number means the paragraph at that place after all
    // earlier edits, not the one with that number in its text. Moving or removing a row changes
    // what the later ones hit.
    const QList<Edit> edits = {
        {"a letter in the middle", 6, 4, 0, u"x"_s},
        {"a letter at the start of the first paragraph", 0, 0, 0, u"A"_s},
        {"a letter at the end of the last", 11, -1, 0, u"z"_s},
        {"a letter at the end of the one before last", 10, -1, 0, u"y"_s},
        {"a letter deleted at the start of a paragraph", 7, 0, 1, QString()},
        {"a paragraph end deleted: two made one", 3, -1, 1, QString()},
        {"a paragraph split", 5, 3, 0, u"\n"_s},
        {"a stretch across three paragraphs cut", 2, 2, 30, QString()},
        {"a block of paragraphs pasted", 4, -1, 0, u"\nOne pasted\nTwo pasted\nThree"_s},
        {"a letter typed in the second", 1, 2, 0, u"q"_s},
        {"nothing changed", 0, 0, 0, QString()},
        {"a letter in the paragraph after the cut", 3, 1, 0, u"w"_s},
    };
    const QList<ScreenplayElement> elements = numbered(12);
    const Text text(elements);
    // The first read has nothing to reuse and is a full one. From then on each round reuses the
    // result of the round before.
    ScreenplayTextRead last = text.read(elements);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // Needed in each round: the reuse list is the last read, so the layout must report only
        // what changed since then.
        text.layout->setUntouched(Untouched::reset());
        const QTextBlock block = text.block(std::min(edit.block, text.document->blockCount() - 1));
        QTextCursor cursor(text.document.get());
        // An offset past the paragraph's text is cut back to its end, so an edit starts in the
        // block it names.
        cursor.setPosition(block.position()
                           + (edit.offset < 0 ? block.length() - 1 : std::min(edit.offset, block.length() - 1)));
        if (edit.removed > 0) {
            // Moving with the anchor kept selects the stretch to remove, held within the
            // document's last position. At a paragraph's end, removing one character takes the
            // break itself and joins the next paragraph on.
            cursor.setPosition(std::min(cursor.position() + edit.removed, text.document->characterCount() - 1),
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        if (!edit.typed.isEmpty())
            cursor.insertText(edit.typed);

        // The yardstick: the same preserved elements but no reuse list, so every paragraph is read
        // from the text.
        const ScreenplayTextRead full = text.read(last.elements);
        const ScreenplayTextRead reused = ScreenplayTextReader::read(*text.document, last.elements, last.elements,
                                                                     text.layout->untouched(), true, last.length);
        EXPECT_EQ(ReaderEditCases::described(reused.elements), ReaderEditCases::described(full.elements));
        EXPECT_EQ(reused.length, full.length);
        qsizetype readAfresh = 0;
        for (const auto& [from, to] : reused.readRanges)
            readAfresh += to - from;
        // Only single typed letters are held to this limit. Deletions, splits and pastes may read
        // more, and the round without an edit is not checked.
        if (edit.removed == 0 && edit.typed.size() == 1 && edit.typed != u"\n"_s)
            EXPECT_LE(readAfresh, 3) << "a letter reads its paragraph and the last";
        // Carries the reused read forward, not the full one, so the next round builds on what the
        // incremental path produced, as it would while typing.
        last = reused;
    }
}
