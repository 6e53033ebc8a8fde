#include "LayoutTestSupport.h"

#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPagination.h"
#include "layout/ScreenplayParagraph.h"
#include "layout/ScreenplayTextBuilder.h"
#include "layout/ScreenplayTextContainer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QScrollBar>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Mode = ScreenplayPageFlowMode;

namespace {

// A document of screenplay text laid out by the screenplay layout.
struct LaidOutScript {
    std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
    // Declared after the document because members are initialised in declaration order and this
    // initialiser needs document.get(). A test that swaps the document has to install a layout
    // again, or this pointer still refers to the old one.
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(document.get());

    explicit LaidOutScript(const QList<ScreenplayElement>& elements, Mode mode = Mode::Page)
    {
        // The mode is set before the text goes in, so the paragraphs are placed in the mode under
        // test from the start.
        layout->setPageFlowMode(mode);
        ScreenplayTextBuilder::fill(*document, elements, true);
    }

    QTextBlock block(int number) const { return document->findBlockByNumber(number); }
    // The top of a paragraph's line in container coordinates.
    double top(int blockNumber, int line = 0) const { return layout->lineRect(block(blockNumber), line).top(); }
    // Counts the lines held by the block's own QTextLayout, so it shows what the last layout pass
    // left there and breaks nothing itself.
    int lines(int blockNumber) const { return block(blockNumber).layout()->lineCount(); }
};

} // namespace

TEST(ScreenplayTextContainer, PlacesLinesOnPageBands)
{
    struct Case {
        const char* what;
        Mode mode;
        double y;
        double height;
        // Stands for a page break before the line: the fragment has to start a page unless it is
        // already at the top of one.
        bool forced;
        double expectedY;
        double expectedHeight;
    };
    // In Page mode, page n counted from 0 holds lines from 816n to 816n + 648, and the rest is
    // margin. A fragment that would end past its band moves whole to the next one: 636.5 + 12 =
    // 648.5 passes 648, so it goes to 816, while 636.001 + 12 is over by only 0.001 and stays.
    // Likewise 1452.5 + 12 passes page 2's end at 816 + 648 = 1464. Heights are held between one
    // line, 12, and one band, 648, except in Speed mode.
    const Case cases[] = {
        {"last line of page 1", Mode::Page, 636, 12, false, 636, 12},
        {"a line crossing the band's end", Mode::Page, 636.5, 12, false, 816, 12},
        {"a line starting in the margin", Mode::Page, 648, 12, false, 816, 12},
        {"within the allowance at the band's end", Mode::Page, 636.001, 12, false, 636.001, 12},
        {"first line of page 2", Mode::Page, 816, 12, false, 816, 12},
        {"first line of page 3", Mode::Page, 1632, 12, false, 1632, 12},
        {"crossing page 2's band", Mode::Page, 1452.5, 12, false, 1632, 12},
        {"normal view, crossing the band", Mode::Normal, 636.5, 12, false, 792, 12},
        {"normal view, page 2", Mode::Normal, 792, 12, false, 792, 12},
        {"a line taller than a band", Mode::Page, 0, 700, false, 0, 648},
        {"a line shorter than a line", Mode::Page, 100, 5, false, 100, 12},
        {"forced, within 0.001 of the top", Mode::Page, 0.0005, 12, true, 0.0005, 12},
        {"forced, below the top", Mode::Page, 12, 12, true, 816, 12},
        {"forced at the top of page 2", Mode::Page, 816, 12, true, 816, 12},
        {"forced with space before", Mode::Page, 300, 36, true, 816, 36},
        {"space before that crosses the band", Mode::Page, 624, 36, false, 816, 36},
        {"above the first page", Mode::Page, -5, 12, false, -5, 12},
        {"speed view ignores bands", Mode::Speed, 636.5, 12, false, 636.5, 12},
        {"speed view ignores forced pages", Mode::Speed, 12, 12, true, 12, 12},
        {"speed view keeps heights", Mode::Speed, 12, 5, false, 12, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenplayTextContainer container;
        container.setPageFlowMode(c.mode);

        // The height passed in covers the space before as well as the line. A 36 point fragment
        // stands for 24 points of space and one line, and both move to the next page together.
        const QRectF placed = container.lineFragmentRect(QRectF(0, c.y, 432, c.height), c.forced);

        EXPECT_DOUBLE_EQ(placed.top(), c.expectedY);
        EXPECT_DOUBLE_EQ(placed.height(), c.expectedHeight);
        // Only the top and the height may change; the left edge and the width come back as given.
        EXPECT_DOUBLE_EQ(placed.left(), 0);
        EXPECT_DOUBLE_EQ(placed.width(), 432);
    }
}

TEST(ScreenplayLayoutManager, FillsFiftyFourLinesAPage)
{
    // General paragraphs have no space before them, so 110 one-line elements are 110 lines of 12
    // points: 54 + 54 + 2, which makes three pages.
    const QList<ScreenplayElement> elements = LayoutTest::elements(110, u"general"_s);
    struct Case {
        Mode mode;
        // Tops of the 55th and 109th lines, which open pages 2 and 3 where there are bands.
        // Counted from 0 they are blocks 54 and 108.
        double line55;
        double line109;
        int pages;
    };
    // Without bands the same two lines simply follow at 54 * 12 = 648 and 108 * 12 = 1296, and the
    // script counts as one page.
    for (const Case& c :
         {Case{Mode::Page, 816, 1632, 3}, Case{Mode::Normal, 792, 1584, 3}, Case{Mode::Speed, 648, 1296, 1}}) {
        SCOPED_TRACE(int(c.mode));

        LaidOutScript text(elements, c.mode);

        EXPECT_DOUBLE_EQ(text.top(0), 0);
        EXPECT_DOUBLE_EQ(text.top(53), 636);
        EXPECT_DOUBLE_EQ(text.top(54), c.line55);
        EXPECT_DOUBLE_EQ(text.top(108), c.line109);
        EXPECT_EQ(text.layout->pageCount(), c.pages);
    }
}

TEST(ScreenplayLayoutManager, SpaceBeforeRidesOnAParagraphsFirstLine)
{
    QList<ScreenplayElement> elements = LayoutTest::elements(52, u"general"_s);
    elements.append(ScreenplayElement(100, u"scene"_s, u"INT. HOUSE - DAY"_s));
    elements.append(ScreenplayElement(101, u"action"_s, LayoutTest::actionText(3)));

    LaidOutScript text(elements);

    // 52 lines end at 624; the heading's 24 points of space and its line would reach 660, so the
    // heading goes to page 2 with its space above it.
    EXPECT_DOUBLE_EQ(text.top(52), 816 + 24);
    // The heading fills 816 to 816 + 36. The action then adds 12 points of space above its first
    // line only, so its third line stands just two plain lines, 24 points, further down.
    EXPECT_DOUBLE_EQ(text.top(53, 0), 816 + 36 + 12);
    EXPECT_EQ(text.lines(53), 3);
    EXPECT_DOUBLE_EQ(text.top(53, 2), 816 + 36 + 36);
}

TEST(ScreenplayLayoutManager, SplitsAParagraphAtTheBandsEnd)
{
    QList<ScreenplayElement> elements = LayoutTest::elements(52, u"general"_s);
    elements.append(ScreenplayElement(100, u"general"_s, LayoutTest::actionText(4)));

    LaidOutScript text(elements);

    ASSERT_EQ(text.lines(52), 4);
    EXPECT_DOUBLE_EQ(text.top(52, 0), 624);
    EXPECT_DOUBLE_EQ(text.top(52, 1), 636);
    EXPECT_DOUBLE_EQ(text.top(52, 2), 816);
    EXPECT_DOUBLE_EQ(text.top(52, 3), 828);
}

TEST(ScreenplayLayoutManager, ForcedPageBreaks)
{
    // Each action takes 24 points, 12 of space and 12 of text, so the second one on a page has its
    // line at 24 + 12 = 36 below the page's start. The breaks before blocks 2 and 4 leave two
    // paragraphs on each of three pages.
    QList<ScreenplayElement> elements = LayoutTest::elements(6, u"action"_s);
    elements[0].setPageBreakBefore(true); // at the very top: no blank page
    elements[2].setPageBreakBefore(true);
    elements[3].setPageBreakBefore(false);
    elements[4].setPageBreakBefore(true);
    elements[4].setOmitted(true); // omitted text still prints, and still starts its page

    LaidOutScript text(elements);

    EXPECT_DOUBLE_EQ(text.top(0), 12);
    EXPECT_DOUBLE_EQ(text.top(1), 36);
    EXPECT_DOUBLE_EQ(text.top(2), 816 + 12);
    EXPECT_DOUBLE_EQ(text.top(3), 816 + 36);
    EXPECT_DOUBLE_EQ(text.top(4), 1632 + 12);
    EXPECT_DOUBLE_EQ(text.top(5), 1632 + 36);
    EXPECT_EQ(text.layout->pagesFromLayout(), 3);
}

TEST(ScreenplayLayoutManager, ForcedBreakOnAParagraphThatAlreadyStartsAPage)
{
    QList<ScreenplayElement> elements = LayoutTest::elements(55, u"general"_s);
    // Block 54 is the 55th line and falls at 816 without help. The forced break finds it at the
    // top of a page and must not push it on to 1632.
    elements[54].setPageBreakBefore(true);

    LaidOutScript text(elements);

    EXPECT_DOUBLE_EQ(text.top(54), 816);
    EXPECT_EQ(text.layout->pagesFromLayout(), 2);
}

TEST(ScreenplayLayoutManager, SpeedViewIgnoresForcedBreaks)
{
    QList<ScreenplayElement> elements = LayoutTest::elements(2, u"general"_s);
    // The flag stays on the paragraph but moves nothing in Speed mode: the second line follows the
    // first at 12.
    elements[1].setPageBreakBefore(true);

    LaidOutScript text(elements, Mode::Speed);

    EXPECT_DOUBLE_EQ(text.top(1), 12);
    EXPECT_EQ(text.layout->pageCount(), 1);
}

TEST(ScreenplayLayoutManager, LinesStartWhereTheMetricsSay)
{
    LaidOutScript text(LayoutTest::sampleScene());

    struct Case {
        int block;
        int line;
        // A negative value marks a side that the case does not check.
        double left;
        double right;
    };
    // Offsets are points from the column's left edge, 72 to the inch. The parenthetical's margin
    // is 1.5 inches, 108 points, and its first line hangs 0.1 inch, 7.2 points, further left, at
    // 100.8.
    const Case cases[] = {
        {0, 0, 0, -1},     // scene
        {1, 0, 0, -1},     // action
        {2, 0, 144, -1},   // character
        {3, 0, 100.8, -1}, // parenthetical, first line hanging
        {3, 1, 108, -1},   // parenthetical, later lines
        {4, 0, 72, -1},    // dialogue
        {5, 0, -1, 403.2}, // transition, right-aligned
        {8, 0, 72, -1},    // lyrics
        {10, 0, 18, -1},   // outline-2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const QRectF box = text.layout->lineRect(text.block(c.block), c.line);
        // Stops the test on a null rectangle, whose edges would only give misleading numbers in
        // the comparisons below.
        ASSERT_FALSE(box.isNull());
        // Positions are exact to the 1/64 point the text engine works in.
        if (c.left >= 0) {
            EXPECT_NEAR(box.left(), c.left, 1 / 64.0);
        }
        if (c.right >= 0) {
            EXPECT_NEAR(box.right(), c.right, 1 / 64.0);
        }
    }
    // Centred text is checked by its middle, which does not depend on how long the text is. Its
    // column starts at 72 and is 288 wide, so the middle is 216, the same as that of the full 432
    // point column used for the act below.
    const QRectF centred = text.layout->lineRect(text.block(6), 0);
    EXPECT_NEAR(centred.center().x(), 72 + 288 / 2.0, 1 / 64.0);
    const QRectF act = text.layout->lineRect(text.block(9), 0);
    EXPECT_NEAR(act.center().x(), 216, 1 / 64.0);
}

TEST(ScreenplayLayoutManager, WrapsAtTheEstimatesCharactersPerLine)
{
    // A line's worth of characters for each type stays on one line, and one more word wraps.
    for (const QString& type : {u"action"_s, u"character"_s, u"parenthetical"_s, u"dialogue"_s, u"transition"_s,
                                u"centered"_s, u"outline-2"_s, u"outline-3"_s}) {
        SCOPED_TRACE(type.toStdString());
        // The expected width comes from the page estimate, which ties the two together: if they
        // disagreed, the estimate would count other lines than the layout makes.
        const int cpl = ScreenplayPagination::charactersPerLine(elementTypeFromName(type));
        // Parentheticals hang their first line 7.2 points left: one character more fits there.
        const int firstLine = type == u"parenthetical" ? cpl + 1 : cpl;

        // The first text fills the line exactly. The second has one x less, then a space and a y,
        // which makes it one character too long: for action, 60 characters against 61.
        LaidOutScript text({ScreenplayElement(1, type, QString(firstLine, u'x')),
                            ScreenplayElement(2, type, QString(firstLine - 1, u'x') + u" y"_s)});

        EXPECT_EQ(text.lines(0), 1);
        EXPECT_EQ(text.lines(1), 2);
    }
}

TEST(ScreenplayLayoutManager, EditsReplaceTheLinesAfterThem)
{
    LaidOutScript text(LayoutTest::elements(60, u"general"_s));
    ASSERT_DOUBLE_EQ(text.top(54), 816);

    QTextCursor cursor(text.block(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    // The added words wrap block 1 onto three lines. Block 2 then starts after 1 + 3 lines, at 48,
    // and the 52 blocks before block 52 take 54 lines, which puts that block at the top of page 2.
    cursor.insertText(u" "_s + LayoutTest::actionText(2));

    EXPECT_EQ(text.lines(1), 3);
    EXPECT_DOUBLE_EQ(text.top(2), 48);
    EXPECT_DOUBLE_EQ(text.top(52), 816);
    EXPECT_EQ(text.layout->pagesFromLayout(), 2);

    // BlockUnderCursor also takes in the separator before the block, so the paragraph goes
    // entirely and leaves no empty one behind: 60 blocks become 59 of one line each, and block 54
    // opens page 2 again.
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.removeSelectedText();

    EXPECT_EQ(text.document->blockCount(), 59);
    EXPECT_DOUBLE_EQ(text.top(53), 636);
    EXPECT_DOUBLE_EQ(text.top(54), 816);
}

TEST(ScreenplayLayoutManager, ChangingAPageBreakLaysOutAgain)
{
    LaidOutScript text(LayoutTest::elements(3, u"action"_s));

    QTextCursor cursor(text.block(1));
    // Starting from the present format keeps the margins and other properties, since
    // setBlockFormat replaces the whole format. No text changes, yet this paragraph and the one
    // after it have to move.
    QTextBlockFormat format = cursor.blockFormat();
    ScreenplayParagraph::setPageBreakBefore(format, true);
    cursor.setBlockFormat(format);

    EXPECT_DOUBLE_EQ(text.top(1), 816 + 12);
    EXPECT_DOUBLE_EQ(text.top(2), 816 + 36);
}

TEST(ScreenplayLayoutManager, ChangingTheFlowModePlacesLinesAgain)
{
    LaidOutScript text(LayoutTest::elements(60, u"general"_s));

    // The text stays as it is, so the new positions must come from the mode alone. In Speed mode
    // the 60 lines make a document 60 * 12 = 720 points high.
    text.layout->setPageFlowMode(Mode::Normal);
    EXPECT_DOUBLE_EQ(text.top(54), 792);
    EXPECT_EQ(text.layout->textContainer().pageFlowMode(), Mode::Normal);
    text.layout->setPageFlowMode(Mode::Speed);
    EXPECT_DOUBLE_EQ(text.top(54), 648);
    EXPECT_DOUBLE_EQ(text.layout->documentSize().height(), 720);
}

TEST(ScreenplayLayoutManager, BlockRectanglesAndHitTests)
{
    LaidOutScript text(LayoutTest::sampleScene());
    const QTextBlock character = text.block(2);
    const QRectF box = text.layout->lineRect(character, 0);

    const QRectF blockRect = text.layout->blockBoundingRect(character);
    // The point lies two character widths and one point more from the line's left edge, halfway
    // down the line, so the nearest caret position is the one after the second character.
    const int hit = text.layout->hitTest(box.topLeft() + QPointF(7.2 * 2 + 1, 6), Qt::FuzzyHit);

    // The block's rectangle takes in the 12 points of space before the cue, while lineRect starts
    // at the line itself.
    EXPECT_DOUBLE_EQ(blockRect.top(), box.top() - 12);
    EXPECT_DOUBLE_EQ(blockRect.bottom(), box.bottom());
    EXPECT_EQ(hit, character.position() + 2);
    // At 400 the point is level with the cue but to the right of its text, so an exact hit finds
    // nothing.
    EXPECT_EQ(text.layout->hitTest(QPointF(400, box.center().y()), Qt::ExactHit), -1);
    EXPECT_EQ(text.layout->frameBoundingRect(text.document->rootFrame()).size(), text.layout->documentSize());
}

TEST(ScreenplayLayoutManager, RecordsTheUntouchedStretch)
{
    auto document = std::make_unique<QTextDocument>();
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(document.get());
    EXPECT_EQ(layout->untouched(), (ScreenplayLayoutManager::Untouched{0, 0, 0}));

    QTextCursor(document.get()).insertText(QString(100, u'a'));
    layout->setUntouched(ScreenplayLayoutManager::Untouched::reset());
    QTextCursor cursor(document.get());
    cursor.setPosition(10);
    cursor.insertText(u"bbbbb"_s);
    // The three values are the characters untouched at the start, those untouched at the end and
    // the change in length. Inserting 5 characters at 10 leaves 10 before, 100 - 10 = 90 after,
    // and a change of 5.
    EXPECT_EQ(layout->untouched(), (ScreenplayLayoutManager::Untouched{10, 90, 5}));

    cursor.setPosition(50);
    cursor.setPosition(53, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The record gathers edits until it is reset. Removing 50 to 53 from 105 characters leaves a
    // tail of 105 - 53 = 52, which is shorter than 90 and replaces it. The start stays at 10, the
    // smaller of 10 and 50, and the length change becomes 5 - 3 = 2.
    EXPECT_EQ(layout->untouched(), (ScreenplayLayoutManager::Untouched{10, 52, 2}));
}

TEST(ScreenplayTextBuilder, OneParagraphPerElement)
{
    QList<ScreenplayElement> elements = {
        ScreenplayElement(41, u"scene"_s, u"INT. HOUSE - DAY"_s),
        ScreenplayElement(42, u"action"_s, u"One\nTwo\r\nThree\rFour\u2029Five"_s),
        ScreenplayElement(-3, u"transition"_s, u"CUT TO:"_s),
    };
    elements[2].setPageBreakBefore(true);
    QTextDocument document;

    ScreenplayTextBuilder::fill(document, elements, true);

    ASSERT_EQ(document.blockCount(), 3);
    const QTextBlock action = document.findBlockByNumber(1);
    const QTextBlock transition = document.findBlockByNumber(2);
    // The line breaks inside the element, with CR LF as one, become U+2028, which breaks a line
    // within a block. A separator that started a new block would put the block numbers out of step
    // with the elements.
    EXPECT_EQ(action.text(), u"One\u2028Two\u2028Three\u2028Four\u2028Five"_s);
    EXPECT_EQ(ScreenplayParagraph::elementId(action), 42);
    EXPECT_EQ(ScreenplayParagraph::elementTypeName(action), u"action"_s);
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(action));
    EXPECT_EQ(ScreenplayParagraph::elementId(transition), -3);
    EXPECT_TRUE(ScreenplayParagraph::pageBreakBefore(transition));
    EXPECT_TRUE(transition.charFormat().font().bold());
    EXPECT_EQ(transition.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(ScreenplayTextBuilder, EmptyScriptIsOneEmptyParagraph)
{
    QTextDocument document;
    // Text already in the document shows that fill replaces it. A QTextDocument keeps at least one
    // block, so an empty script gives a count of 1, not 0.
    QTextCursor(&document).insertText(u"old text"_s);

    ScreenplayTextBuilder::fill(document, {}, true);

    EXPECT_EQ(document.blockCount(), 1);
    EXPECT_TRUE(document.toPlainText().isEmpty());
}

TEST(ScreenplayParagraph, OnlyTheBooleanTrueForcesAPage)
{
    QTextBlockFormat format;
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(format));
    // QVariant can convert both the number 1 and the string "true" to a true boolean, so the
    // reader has to look at the stored type and not just convert the value.
    format.setProperty(ScreenplayParagraph::PageBreakBeforeProperty, 1);
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(format));
    format.setProperty(ScreenplayParagraph::PageBreakBeforeProperty, u"true"_s);
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(format));
    ScreenplayParagraph::setPageBreakBefore(format, false);
    EXPECT_FALSE(ScreenplayParagraph::pageBreakBefore(format));
    ScreenplayParagraph::setPageBreakBefore(format, true);
    EXPECT_TRUE(ScreenplayParagraph::pageBreakBefore(format));
}

TEST(ScreenplayLayoutManager, DrivesATextEdit)
{
    QTextEdit edit;
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(edit.document());
    ScreenplayTextBuilder::fill(*edit.document(), LayoutTest::sampleScene(), false);
    edit.resize(700, 900);
    const QTextBlock character = edit.document()->findBlockByNumber(2);
    QTextCursor cursor(character);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    edit.setTextCursor(cursor);

    const QRect caret = edit.cursorRect();
    // Grabbing the widget paints it, which takes the layout through drawing in an ordinary view.
    // The test asks only that a picture comes back.
    const QImage picture = edit.grab().toImage();

    const QRectF line = layout->lineRect(character, 0);
    // The caret stands on the character cue's line, two characters in, wherever the view scrolled.
    const QPointF offset(edit.horizontalScrollBar()->value(), edit.verticalScrollBar()->value());
    // The caret's rectangle is in viewport coordinates and the line's in the document's, so the
    // scroll offsets are added before comparing. 7.1875 is 460/64, the 7.2 point character width
    // cut down to the text engine's steps of 1/64.
    EXPECT_NEAR(caret.left() + offset.x(), line.left() + 2 * 7.1875, 2);
    EXPECT_LT(std::abs(caret.center().y() + offset.y() - line.center().y()), 8);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(layout->hitTest(line.topLeft() + QPointF(0.5, 6), Qt::FuzzyHit), character.position());
}

TEST(ScreenplayLayoutManager, EditsPlaceTheTextAsAFreshLayoutWould)
{
    QList<ScreenplayElement> elements;
    for (int i = 1; i <= 120; ++i) {
        elements.append(ScreenplayElement(i, i % 3 ? u"action"_s : u"character"_s,
                                          i % 3 ? u"Line %1 of the scene."_s.arg(i) : u"MARA"_s));
    }
    elements[60].setPageBreakBefore(true);
    for (Mode mode : {Mode::Page, Mode::Normal, Mode::Speed}) {
        LaidOutScript text(elements, mode);
        QTextCursor cursor(text.document.get());
        // Replaces the given number of characters from the position on. With removed at 0 nothing
        // is selected and it is a plain insertion; with empty text it is a plain removal.
        const auto edit = [&](int position, const QString& inserted, int removed = 0) {
            cursor.setPosition(position);
            cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
            cursor.insertText(inserted);
        };
        // A character that keeps the line count, a paragraph that grows a line, paragraphs split,
        // joined and removed, and a forced break early in the text.
        edit(text.block(10).position() + 3, u"x"_s);
        edit(text.block(20).position() + 5, u" and a good deal more text, enough to wrap onto another line"_s);
        cursor.setPosition(text.block(30).position() + 4);
        cursor.insertBlock();
        // Positions are read again for each edit because the earlier ones have moved the text. The
        // character before block 41 is the separator that ends block 40, so removing it joins the
        // two. The next edit removes blocks 50 and 51 whole. With the split above, 120 + 1 - 1 - 2
        // = 118 blocks remain.
        edit(text.block(41).position() - 1, QString(), 1);
        edit(text.block(50).position(), QString(), text.block(52).position() - text.block(50).position());
        QTextBlockFormat forced = text.block(5).blockFormat();
        ScreenplayParagraph::setPageBreakBefore(forced, true);
        QTextCursor(text.block(5)).setBlockFormat(forced);

        LaidOutScript fresh({}, mode);
        // The clone carries the edited text and formats but is laid out from nothing, which gives
        // the positions to match. The layout pointer is set again because the old one went with
        // the replaced document.
        fresh.document.reset(text.document->clone());
        fresh.layout = ScreenplayLayoutManager::install(fresh.document.get());
        fresh.layout->setPageFlowMode(mode);
        ASSERT_EQ(text.document->blockCount(), fresh.document->blockCount());
        // Tops are compared for exact equality, so repeated edits may not let positions drift by
        // even a rounding error.
        for (int n = 0; n < text.document->blockCount(); ++n) {
            ASSERT_EQ(text.lines(n), fresh.lines(n)) << "block " << n;
            for (int line = 0; line < text.lines(n); ++line)
                EXPECT_EQ(text.top(n, line), fresh.top(n, line)) << "block " << n << " line " << line;
        }
        EXPECT_EQ(text.layout->usedHeight(), fresh.layout->usedHeight());
    }
}
