// Paragraphs far longer than any script holds: one unbroken word of a million characters, runs with no
// break opportunity among ordinary words, and the editor's layout that breaks such a paragraph a slice
// at a time. Each must give the lines the text engine gives an ordinary layout.
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayTextBuilder.h"
#include "layout/UnbrokenRuns.h"
#include "model/ScreenplayElement.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Like LaidOutScript, but with no choice of flow mode and with a choice of progressive layout, in
// which a very long paragraph is broken over several turns of the event loop instead of all at
// once.
struct ScreenplayLongParagraphLaidOut {
    std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
    ScreenplayLayoutManager* layout = ScreenplayLayoutManager::install(document.get());

    explicit ScreenplayLongParagraphLaidOut(const QList<ScreenplayElement>& elements, bool progressive = false)
    {
        // Set before the fill, so that the long paragraphs are broken in slices from the start.
        layout->setProgressive(progressive);
        ScreenplayTextBuilder::fill(*document, elements, true);
    }

    QTextBlock block(int number) const { return document->findBlockByNumber(number); }
    double top(int blockNumber, int line = 0) const { return layout->lineRect(block(blockNumber), line).top(); }

    // Where each line of a paragraph starts and how long it is.
    QList<std::pair<int, int>> lines(int blockNumber) const
    {
        QList<std::pair<int, int>> lines;
        const QTextLayout* text = block(blockNumber).layout();
        for (int i = 0; i < text->lineCount(); ++i)
            lines.append({text->lineAt(i).textStart(), text->lineAt(i).textLength()});
        return lines;
    }

    // Lets the slices of a progressive layout run until none is left, as the event loop would, with
    // the first page painted between them as a window would.
    void finish() const
    {
        QImage page(612, 792, QImage::Format_ARGB32_Premultiplied);
        // The limit on turns ends the loop even if the layout never completes, which is why the
        // tests assert isComplete afterwards.
        for (int turn = 0; turn < 100'000 && !layout->isComplete(); ++turn) {
            QCoreApplication::processEvents();
            QPainter painter(&page);
            QAbstractTextDocumentLayout::PaintContext context;
            // The clip is the text area of the first page, 432 by 648 points, so painting asks
            // only for the top of the text while the rest may still be unbroken.
            context.clip = QRectF(0, 0, 432, 648);
            layout->draw(&painter, context);
        }
    }
};

// The lines the text engine makes of the paragraph on its own, word by word with its fallback to
// characters, at the margins the screenplay layout uses.
QList<std::pair<int, int>> engineLines(const QTextBlock& block, double columnWidth)
{
    // This works in the block's own QTextLayout and replaces the lines the screenplay layout left
    // there. Read those lines before calling it, or the engine's lines are compared with
    // themselves.
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = layout->textOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    QList<std::pair<int, int>> lines;
    layout->beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        // The indent moves the first line only. It can be negative, as in a parenthetical, whose
        // first line starts left of the margin and is wider by the same amount. The width below is
        // held at 1 or more, so margins wider than the column cannot make it zero or negative.
        const double x = format.leftMargin() + (i == 0 ? format.textIndent() : 0);
        line.setLineWidth(std::max(columnWidth - format.rightMargin() - x, 1.0));
        lines.append({line.textStart(), line.textLength()});
    }
    layout->endLayout();
    return lines;
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(UnbrokenRuns, FindsOnlyRunsLongerThanTheMinimum)
{
    const QString text = u"short words "_s + QString(300, u'x') + u" more "_s + QString(100, u'y');

    // Twelve characters of ordinary words come first, then 300 x and the space after them, a run
    // of 301 from 12 to 313. That is more than 256 and is recorded; the 100 y at the end are not.
    UnbrokenRuns runs(text, 256);

    ASSERT_FALSE(runs.isEmpty());
    EXPECT_FALSE(runs.longRunAt(0));
    // The answer depends on how much of the run is left from the position asked about. At 56 there
    // are 313 - 56 = 257 characters, still over the minimum, and at 57 there are 256, which is
    // not.
    EXPECT_TRUE(runs.longRunAt(12));
    // The run ends at the break opportunity after the space that follows it.
    EXPECT_TRUE(runs.longRunAt(12 + 301 - 257));
    EXPECT_FALSE(runs.longRunAt(12 + 301 - 256)) << "what is left of the run fits the minimum";
    EXPECT_FALSE(runs.longRunAt(int(text.size()) - 1));
    EXPECT_TRUE(UnbrokenRuns(QString(200, u'x'), 256).isEmpty());
}

TEST(ScreenplayLayoutManager, LongRunsBreakAsTheTextEngineBreaksThem)
{
    // The texts differ in where a line may break: not at a non-breaking space, but after a hyphen
    // and between ideographs. A combining mark has to stay with its letter, so a long run cannot
    // be cut at just any character.
    const struct {
        const char* what;
        QString type;
        QString text;
    } cases[] = {
        {"one long word", u"action"_s, QString(3000, u'x')},
        {"words around a long word", u"action"_s,
         u"The code reads "_s + QString(1500, u'7') + u" and then it stops. Mara sighs."_s},
        {"a long word in dialogue", u"dialogue"_s, u"Say "_s + QString(900, u'a') + u" again."_s},
        {"long words one after another", u"action"_s, repeated(QString(400, u'q') + u' ', 6)},
        {"a run just under the threshold", u"action"_s, u"a "_s + QString(255, u'z') + u" b "_s + QString(257, u'z')},
        {"non-breaking spaces", u"action"_s, repeated(u"x\u00a0"_s, 900)},
        {"a hyphenated chain", u"action"_s, repeated(u"ab-"_s, 600)},
        {"ideographs", u"action"_s, repeated(u"\u6f22\u5b57"_s, 500)},
        {"combining marks", u"action"_s, repeated(u"e\u0301"_s, 700)},
        {"ordinary prose", u"action"_s, repeated(u"Rain on the window, and the boats are late again. "_s, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenplayLongParagraphLaidOut text({ScreenplayElement(1, c.type, c.text)});

        const auto laid = text.lines(0);
        const auto expected = engineLines(text.block(0), text.layout->textContainer().width());

        EXPECT_EQ(laid, expected);
    }
}

TEST(ScreenplayLayoutManager, AMillionCharacterWordWrapsAtTheColumnWidth)
{
    constexpr int length = 1'000'000;
    ScreenplayLongParagraphLaidOut text(
        {ScreenplayElement(1, u"action"_s, QString(length, u'x')), ScreenplayElement(2, u"action"_s, u"After."_s)});

    // Rounded up, 1,000,000 characters at 60 a line make 16,667 lines: 16,666 full ones and a last
    // one of 40.
    const auto lines = text.lines(0);

    // Sixty characters of action fill a line.
    ASSERT_EQ(lines.size(), (length + 59) / 60);
    // ASSERT stops at the first wrong line; EXPECT could report thousands of them.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i], std::make_pair(int(i) * 60, 60)) << "line " << i;
    EXPECT_EQ(lines.last().second, length - (lines.size() - 1) * 60);
    EXPECT_GT(text.top(1), text.top(0, int(lines.size()) - 1));
    // 816 is the distance between page starts in Page mode. The check after this one does not use
    // the height: 16,667 / 54 is 308 in whole numbers, and the lines left over need at least one
    // page more.
    EXPECT_EQ(text.layout->pageCount(), ScreenplayLayoutManager::pagesFromBottom(text.layout->usedHeight(), 816));
    EXPECT_GT(text.layout->pageCount(), lines.size() / 54);
}

TEST(ScreenplayLayoutManager, ProgressiveLayoutEndsWithTheLinesOfAWholeOne)
{
    // Five times the progressive length takes more than one slice, so the fill returns with this
    // paragraph unfinished.
    const QString word(5 * ScreenplayLayoutManager::progressiveLength, u'w');
    const QList<ScreenplayElement> elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - NIGHT"_s),
                                               ScreenplayElement(2, u"action"_s, u"Before. "_s + word),
                                               ScreenplayElement(3, u"action"_s, u"After."_s)};
    const ScreenplayLongParagraphLaidOut whole(elements);

    const ScreenplayLongParagraphLaidOut progressive(elements, true);

    // The first slice is there at once; the rest follows over later turns of the event loop.
    EXPECT_FALSE(progressive.layout->isComplete());
    EXPECT_LT(progressive.lines(1).size(), whole.lines(1).size());
    // The first line is already the one the whole layout has; what is missing so far is further
    // down the paragraph.
    EXPECT_EQ(progressive.lines(1).first(), whole.lines(1).first());
    // Until the long paragraph is finished, the one after it stands below an estimated height,
    // which may put it off by up to 2 percent of its true position.
    EXPECT_NEAR(progressive.top(2), whole.top(2), 0.02 * whole.top(2)) << "the estimate stands in for the rest";
    progressive.finish();
    ASSERT_TRUE(progressive.layout->isComplete());
    EXPECT_EQ(progressive.lines(1), whole.lines(1));
    // Exact equality here: once the layout is complete, nothing of the estimate may remain in the
    // positions.
    EXPECT_EQ(progressive.top(2), whole.top(2));
    EXPECT_EQ(progressive.layout->pageCount(), whole.layout->pageCount());
}

TEST(ScreenplayLayoutManager, EditsWhileAParagraphIsBrokenInSlices)
{
    const QString word(4 * ScreenplayLayoutManager::progressiveLength, u'w');
    const QList<ScreenplayElement> elements = {ScreenplayElement(1, u"action"_s, u"First."_s),
                                               ScreenplayElement(2, u"action"_s, word),
                                               ScreenplayElement(3, u"action"_s, u"Last."_s)};
    const struct {
        const char* what;
        std::function<void(QTextDocument&)> edit;
    } cases[] = {
        {"typing before it", [](QTextDocument& d) { QTextCursor(d.findBlockByNumber(0)).insertText(u"So. "_s); }},
        {"typing into it",
         [](QTextDocument& d) {
             QTextCursor cursor(d.findBlockByNumber(1));
             // Ten characters in is within the part already broken, so lines that were done have
             // to be made again, and the spaces typed here give the word its first places to
             // break.
             cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 10);
             cursor.insertText(u" and "_s);
         }},
        {"typing after it", [](QTextDocument& d) { QTextCursor(d.findBlockByNumber(2)).insertText(u"So. "_s); }},
        {"joining it to the one before",
         [](QTextDocument& d) {
             // At the start of block 1 the previous character is the separator that ends block 0.
             // Removing it makes the long word part of the first paragraph, and the blocks after
             // it move down by one number.
             QTextCursor cursor(d.findBlockByNumber(1));
             cursor.deletePreviousChar();
         }},
        {"removing it",
         [](QTextDocument& d) {
             QTextCursor cursor(d.findBlockByNumber(1));
             // The selection runs to the start of the next block and so takes the separator with
             // it: the paragraph disappears, instead of staying as an empty one, while slices of
             // it were still due.
             cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
        {"replacing the whole text", [](QTextDocument& d) { d.setPlainText(u"Only this."_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenplayLongParagraphLaidOut progressive(elements, true);
        // Makes sure that the case starts from an unfinished paragraph; a word that fitted into
        // one slice would not test this.
        ASSERT_FALSE(progressive.layout->isComplete());
        QCoreApplication::processEvents(); // one slice more

        c.edit(*progressive.document);
        progressive.finish();

        ASSERT_TRUE(progressive.layout->isComplete());
        // The layout installed on the clone is not told to be progressive, so its lines are there
        // without waiting for the event loop. As the document is replaced, the layout pointer has
        // to be renewed with it.
        ScreenplayLongParagraphLaidOut fresh({});
        fresh.document.reset(progressive.document->clone());
        fresh.layout = ScreenplayLayoutManager::install(fresh.document.get());
        ASSERT_EQ(progressive.document->blockCount(), fresh.document->blockCount());
        for (int n = 0; n < fresh.document->blockCount(); ++n) {
            EXPECT_EQ(progressive.lines(n), fresh.lines(n)) << "block " << n;
            EXPECT_EQ(progressive.top(n), fresh.top(n)) << "block " << n;
        }
        EXPECT_EQ(progressive.layout->usedHeight(), fresh.layout->usedHeight());
    }
}

TEST(ScreenplayLayoutManager, CompleteBreaksTheRestAtOnce)
{
    ScreenplayLongParagraphLaidOut progressive(
        {ScreenplayElement(1, u"action"_s, QString(3 * ScreenplayLayoutManager::progressiveLength, u'w'))}, true);
    const ScreenplayLongParagraphLaidOut whole(
        {ScreenplayElement(1, u"action"_s, QString(3 * ScreenplayLayoutManager::progressiveLength, u'w'))});
    ASSERT_FALSE(progressive.layout->isComplete());

    // Leaving progressive mode breaks what remains before the call returns. No events are
    // processed in this test, so the finished lines cannot come from a later turn of the event
    // loop.
    progressive.layout->setProgressive(false);

    EXPECT_TRUE(progressive.layout->isComplete());
    EXPECT_EQ(progressive.lines(0), whole.lines(0));
    EXPECT_EQ(progressive.layout->usedHeight(), whole.layout->usedHeight());
}
