/*
 * Checks a paragraph layout of fixed-pitch text against the text engine's own layout of the same
 * paragraphs. A script goes through a QTextDocument to give the expected glyph runs and height,
 * then through FixedPitchParagraphs, which adds to a set of runs and moves y down. Runs are
 * compared as lines of description, heights as exact doubles with no tolerance. The last two tests
 * compare ScreenplayPrintView with the document layout pixel by pixel, page by page. The table of
 * cases feeds the tests singly, repeated in one long script, and mixed with the rows that are
 * refused.
 */
#include "LayoutTestSupport.h"

#include "layout/FixedPitchParagraphs.h"
#include "layout/LaidOutGlyphRuns.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPrintView.h"
#include "layout/ScreenplayTextBuilder.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One row of the table. The name appears in the failure trace, and the type is given by its name
// in text, as ScreenplayElement takes it.
struct Case {
    const char* name;
    QString type;
    QString text;
    bool laidOutHere; // false: the paragraph is left to the text engine
};

// Paragraphs of every kind of line a script holds, and of the characters and words the text engine
// alone can lay out.
const QList<Case>& cases()
{
    // Built on the first call and kept, so the references handed out stay valid. The longer tests
    // walk it by index, so new rows also change their scripts. Several texts are counted against
    // the 60 characters of an action line: 55 x, a blank and WWWW make exactly 60, as do 54 x, a
    // blank and yyyyy. Changing a letter there can lose the edge being tested.
    static const QList<Case> table = {
        {"plain ASCII over two lines", u"action"_s,
         u"Rain on the window. Mara crosses the kitchen and stops at the door, listening for the boats."_s, true},
        {"breaks after hyphens and inside punctuation", u"action"_s,
         u"A well-known, half-lit, twenty-five-year-old house--empty (again); 10:30/11:45 & \"quoted\" #3 @ $4.50!"_s,
         true},
        {"runs of spaces inside and at a line's end", u"action"_s,
         u"Two  spaces,   three   and    four     between words that wrap onto the next line      of the page."_s,
         true},
        {"spaces before and after the text", u"dialogue"_s, u"   Not yet.   "_s, true},
        {"only spaces", u"action"_s, u"     "_s, true},
        {"a word that fills its line to the last character", u"action"_s, QString(60, u'x'), true},
        {"words that end a line exactly", u"action"_s, LayoutTest::actionText(3) + u" abcd"_s, true},
        // W and y reach past their advance: a line they end is full sooner.
        {"a full line ending in a glyph that reaches past its advance", u"action"_s,
         QString(55, u'x') + u" WWWW next "_s + QString(54, u'x') + u" yyyyy"_s, true},
        {"accented letters and typographic punctuation", u"dialogue"_s,
         u"Señor Müller’s café, naïve façade — “quoted” ‘single’ … and ¿qué? ½ × ÷ «oui» Ærø"_s, true},
        {"an en dash between words", u"action"_s,
         u"Pages 10–12 and the long walk to the quay – alone, at dawn, in the rain."_s, true},
        {"centred over several lines", u"centered"_s,
         u"THE END OF THE FIRST PART OF A VERY LONG TITLE THAT WRAPS AROUND"_s, true},
        {"right-aligned", u"transition"_s, u"SMASH CUT TO:"_s, true},
        {"right-aligned with a space at its end", u"transition"_s, u"CUT TO: "_s, true},
        {"bold, underlined and centred", u"new-act"_s,
         u"ACT THREE AND A LONG NAME THAT WRAPS ONTO A SECOND LINE OF ITS OWN"_s, true},
        {"italic", u"lyrics"_s, u"Row the boat ashore, row the boat ashore, my darling, row it home"_s, true},
        {"a negative first-line indent", u"parenthetical"_s,
         u"(quietly, not looking up from the letter she is reading)"_s, true},
        {"a cue", u"character"_s, u"MARA (V.O.) (CONT'D)"_s, true},
        {"empty", u"action"_s, QString(), true},
        {"wide characters", u"dialogue"_s, u"日本語のテキストと the harbour"_s, false},
        {"right to left", u"dialogue"_s, u"שלום עולם, Mara"_s, false},
        {"a tab", u"action"_s, u"A\ttab"_s, false},
        {"a line break inside", u"dialogue"_s, u"First line\nsecond line"_s, false},
        {"a non-breaking space", u"action"_s, u"10\u00a0am"_s, false},
        {"a soft hyphen", u"action"_s, u"harbour\u00admaster"_s, false},
        {"Greek", u"dialogue"_s, u"Καλημέρα, Μάρα."_s, false},
        {"a word longer than its line", u"action"_s, u"Then "_s + QString(70, u'w') + u" ends"_s, false},
        {"a long address, broken after its slashes", u"dialogue"_s,
         u"see https://example.com/a/very/long/path/that/has/no/spaces"_s, true},
        {"a character the face lacks", u"action"_s, u"5 µs"_s, false},
    };
    return table;
}

// The id comes from the caller, so one row can stand many times in a script under different ids.
ScreenplayElement element(const Case& row, qint64 id)
{
    return ScreenplayElement(id, row.type, row.text);
}

// What the page layout's text document gives `elements`, from `top` on.
struct DocumentLayout {
    // A QTextDocument can be neither copied nor moved, so this struct can't be either and is
    // handed round by unique_ptr. The layout pointer belongs to this document and is of use only
    // while the struct lives.
    QTextDocument document;
    ScreenplayLayoutManager* layout = nullptr;
    LaidOutGlyphRuns runs;
};

// The layout is installed and given its settings before the text goes in, so the filling already
// happens under them. The runs are read last, from the filled document. With the default top of 0
// the script starts at the first page's text area.
std::unique_ptr<DocumentLayout> documentLayout(const QList<ScreenplayElement>& elements, double top = 0)
{
    auto laid = std::make_unique<DocumentLayout>();
    laid->layout = ScreenplayLayoutManager::install(&laid->document);
    laid->layout->setKeepsShapedText(true);
    laid->layout->setTop(top);
    ScreenplayTextBuilder::fill(laid->document, elements, true);
    laid->runs = LaidOutGlyphRuns::fromDocument(laid->document);
    return laid;
}

// One string with a line for each entry lets a failed comparison show which lines differ.
std::string joined(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

} // namespace

// Each row gets a new FixedPitchParagraphs and empty runs, so no row depends on the one before it.
TEST(FixedPitchParagraphsTest, LaysOutEachParagraphAsTheTextEngineOrLeavesItToIt)
{
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        // Below the top of a page, so that the line positions are not all round.
        const double top = 816 * 2 + 3.5;
        // The top comes to 1635.5, and both layouts must start from it: y begins there, and
        // usedHeight is compared with y directly, so it counts from the document's start and not
        // from the paragraph's.
        const ScreenplayElement paragraph = element(row, 1);
        const auto expected = documentLayout({paragraph}, top);
        FixedPitchParagraphs paragraphs;
        LaidOutGlyphRuns runs;
        double y = top;

        // y goes in as the paragraph's top and comes back as its bottom.
        const bool laid = paragraphs.layOut(paragraph, y, runs);

        EXPECT_EQ(laid, row.laidOutHere);
        if (laid) {
            EXPECT_EQ(joined(runs.description()), joined(expected->runs.description()));
            EXPECT_EQ(y, expected->layout->usedHeight());
        } else {
            // A refusal must leave runs and y as they were, so that a caller can give the same
            // paragraph to the text engine at the same place.
            EXPECT_TRUE(runs.description().isEmpty());
            EXPECT_EQ(y, top);
        }
    }
}

TEST(FixedPitchParagraphsTest, FollowsEveryTypeFormatAndGeometry)
{
    // Every element type, omitted (struck out, grey) or not, with and without geometry of its own, and
    // one that starts a page.
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    // The types come from the model's own list, so a type added there is tested here without a
    // change.
    for (ElementType type : knownElementTypes()) {
        for (const bool omitted : {false, true}) {
            ScreenplayElement paragraph(
                id++, type,
                u"The kettle whistles and nobody moves to take it off the stove, so the sound fills the room."_s);
            paragraph.setOmitted(omitted);
            elements.append(paragraph);
        }
    }
    ScreenplayElement narrow(id++, u"dialogue"_s,
                             u"A narrower column of dialogue than its type gives, indented a little more."_s);
    // Indent, width and first-line indent are set together, so the paragraph's own values must win
    // over its type's in all three. The first-line indent is positive here, while the table has a
    // row for a negative one.
    narrow.setIndentLeft(2.0);
    narrow.setElementWidth(2.0);
    narrow.setFirstLineIndent(0.25);
    elements.append(narrow);
    ScreenplayElement breaking(id++, u"action"_s, u"This one starts a page of its own."_s);
    // Laid out alone from the middle of a page, this one has to move on before its first line, and
    // y must include the space skipped.
    breaking.setPageBreakBefore(true);
    elements.append(breaking);

    for (const ScreenplayElement& paragraph : elements) {
        SCOPED_TRACE(paragraph.typeName().toStdString() + (paragraph.omitted() == true ? " omitted" : ""));
        // Pages follow each other every 816 points, so 1416 is 600 points into the second.
        const double top = 816 + 600; // near a page's end: the paragraph crosses it
        const auto expected = documentLayout({paragraph}, top);
        FixedPitchParagraphs paragraphs;
        LaidOutGlyphRuns runs;
        double y = top;

        // No type may be refused, and without a layout the comparisons below would say little, so
        // a refusal ends the test.
        ASSERT_TRUE(paragraphs.layOut(paragraph, y, runs));

        EXPECT_EQ(joined(runs.description()), joined(expected->runs.description()));
        EXPECT_EQ(y, expected->layout->usedHeight());
    }
}

TEST(FixedPitchParagraphsTest, PlacesParagraphsOverPageEndsAsOneDocument)
{
    // The rows laid out here, over and over for five pages, one after another.
    QList<ScreenplayElement> elements;
    // The id counts rows tried, not rows kept, so refused rows leave gaps in the ids. Of the 28
    // rows 19 are kept: 15 rounds give 285 elements, and the first 15 rows of the next round
    // complete the 300, with 435 as the last id.
    for (qint64 id = 1; elements.size() < 300; ++id) {
        const Case& row = cases()[(id - 1) % cases().size()];
        if (row.laidOutHere)
            elements.append(element(row, id));
    }
    const auto expected = documentLayout(elements);
    // Guards the test itself: shorter texts in the table could otherwise leave too few page ends
    // to cross.
    ASSERT_GE(expected->layout->pagesFromLayout(), 5);
    FixedPitchParagraphs paragraphs;
    LaidOutGlyphRuns runs;
    double y = 0;

    // One object, one set of runs and one y serve the whole script. Each paragraph starts where
    // the last one ended, so an error in one height shifts all that follow.
    for (const ScreenplayElement& paragraph : elements)
        ASSERT_TRUE(paragraphs.layOut(paragraph, y, runs));

    EXPECT_EQ(joined(runs.description()), joined(expected->runs.description()));
    EXPECT_EQ(y, expected->layout->usedHeight());
}

// Every page of `view` against the document layout's own drawing of `elements`, 2 pixels to the point;
// the first page's picture saved as `picture`.
void expectPagesAsTheDocumentLayout(const ScreenplayPrintView& view, const QList<ScreenplayElement>& elements,
                                    const QString& picture)
{
    const auto expected = documentLayout(elements);
    const int pages = expected->layout->pagesFromLayout();
    // A different page count returns from this helper only, not from the test that called it.
    ASSERT_EQ(view.pageCount(), pages);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QRectF rect = ScreenplayPrintView::rectForPage(page);
        // 612 by 792 points at 2 pixels each. This image is not filled first, so a match needs the
        // view to paint the page's background itself, while the layout's image is given its white
        // below.
        QImage drawn(QSize(1224, 1584), QImage::Format_RGB32);
        QImage layoutDrawn(drawn.size(), drawn.format());
        layoutDrawn.fill(Qt::white);
        {
            // The inner blocks end each painter before its image is compared or saved.
            QPainter painter(&drawn);
            painter.scale(2, 2);
            painter.translate(-rect.topLeft());
            view.draw(painter, rect);
        }
        {
            QPainter painter(&layoutDrawn);
            painter.scale(2, 2);
            painter.translate(-rect.topLeft());
            // The document's origin is the corner of the text area, 108 points in and 72 down from
            // the page's corner. The clip is moved the other way, since it is given in the
            // document's coordinates: a page at 0, 0 is clipped from -108, -72.
            painter.translate(108, 72);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = rect.translated(-108, -72);
            context.palette.setColor(QPalette::Text, Qt::black);
            expected->layout->draw(&painter, context);
        }
        EXPECT_TRUE(drawn == layoutDrawn);
        // Saved whether or not the pages matched, so a failure leaves a picture to look at. The
        // folder is made first because saving an image does not create it.
        if (page == 1) {
            const QString folder = QwTest::artifactDir() + u"/layout"_s;
            QDir().mkpath(folder);
            drawn.save(folder + u"/"_s + picture);
        }
    }
}

TEST(FixedPitchParagraphsTest, PrintViewDrawsPagesOfMixedParagraphsAsTheDocumentLayout)
{
    // Every row in turn, those the text engine lays out among the others, for three pages and more.
    QList<ScreenplayElement> elements;
    // No row is skipped here: 200 elements are seven rounds of 28 and the first four rows again.
    for (qint64 id = 1; elements.size() < 200; ++id)
        elements.append(element(cases()[(id - 1) % cases().size()], id));
    ASSERT_GE(documentLayout(elements)->layout->pagesFromLayout(), 3);

    const ScreenplayPrintView view(elements);

    expectPagesAsTheDocumentLayout(view, elements, u"fixed-pitch-mixed-page-1.png"_s);
}

TEST(FixedPitchParagraphsTest, PrintViewOfParagraphsRefusedOneByOneDrawsAsTheDocumentLayout)
{
    // A word wider than its line in every other paragraph: more stretches of refused paragraphs than are
    // laid out in documents of their own, so the script is laid out in documents whole.
    QList<ScreenplayElement> elements;
    // Odd ids get the 70-letter word, which can't fit in 60 characters, so 80 of the 160 are
    // refused and no two of them are neighbours.
    for (qint64 id = 1; elements.size() < 160; ++id) {
        elements.append(
            ScreenplayElement(id, u"action"_s, id % 2 ? u"Then "_s + QString(70, u'w') : u"He looks up."_s));
    }

    const ScreenplayPrintView view(elements);

    expectPagesAsTheDocumentLayout(view, elements, u"fixed-pitch-refused-page-1.png"_s);
}
