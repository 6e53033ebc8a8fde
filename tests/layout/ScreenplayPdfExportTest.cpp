/*
 * Exports small scripts to PDF and checks the files through poppler's reading of them: page count
 * and size, title, text and line positions in points. Most tests build a model with script(),
 * write it into the fixture's temporary folder and read it back, with exported() joining the last
 * two steps. Others keep a print view, to compare the file with its layout or to render it to
 * printers. Page 0 of a file is the title page, so script text starts at index 1. Expected tops
 * are given as 12-point line bands and go through popplerTop() before they are compared.
 */
#include "LayoutTestSupport.h"
#include "PopplerText.h"

#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPdfExport.h"
#include "model/QuirewellDocumentModel.h"

#include <QDir>
#include <QPrinter>
#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own, which QTemporaryDir removes afterwards.
class ScreenplayPdfExportTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder;

    // The default name lets a test call path() again after exported() and reach the file that was
    // just written.
    QString path(const QString& name = u"script.pdf"_s) const { return m_folder.filePath(name); }

    // Exports the model and reads the PDF back with poppler.
    QList<PopplerText::Page> exported(const QuirewellDocumentModel& model)
    {
        // A failed write is recorded with EXPECT, since ASSERT can't be used in a function that
        // returns a value. The error is read only when there is no result, and the reading below
        // still runs.
        const auto written = ScreenplayPdfExport::write(model, path());
        EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message().toStdString());
        return PopplerText::pages(path());
    }

    static QuirewellDocumentModel script(const QList<ScreenplayElement>& elements)
    {
        // blank() supplies the title page; the element list is then replaced whole, so script({})
        // gives a title page with no script text.
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
        model.elements = elements;
        return model;
    }
};

// Where poppler puts the top of a line's text (the font's ascent above its baseline), for a line whose
// 12-point band starts `top` points below the page's top.
double popplerTop(double top)
{
    // The baseline lies one descent above the band's bottom, at top + 12 - descent, and the text's
    // top one ascent above that. If ascent and descent add up to more than 12, the result lies
    // above the band.
    const QFontMetricsF metrics(ScreenplayFormatting::font());
    return top + 12 - metrics.descent() - metrics.ascent();
}

} // namespace

TEST_F(ScreenplayPdfExportTest, LetterPagesTitlePageFirst)
{
    QList<ScreenplayElement> elements = LayoutTest::sampleScene();
    // Element 9 is the sample's "ACT TWO". The forced break moves it to a second script page,
    // which makes three pages with the title page.
    elements[9].setPageBreakBefore(true);
    const ScreenplayDocumentPrintView view(script(elements));

    ASSERT_TRUE(ScreenplayPdfExport::write(view, path()).has_value());
    const PopplerText::Info info = PopplerText::info(path());
    const QList<PopplerText::Page> pages = PopplerText::pages(path());

    EXPECT_EQ(info.pages, 3);
    EXPECT_EQ(info.pageSize, u"612 x 792 pts (letter)"_s);
    ASSERT_EQ(pages.size(), 3);
    for (const PopplerText::Page& page : pages)
        EXPECT_EQ(page.size, QSizeF(612, 792));
    // Indexing an empty QList is undefined, so the line count is asserted before the first line is
    // read.
    ASSERT_FALSE(pages[0].lines.isEmpty());
    EXPECT_EQ(pages[0].lines[0].text, u"THE HARBOUR"_s);
    EXPECT_EQ(pages[2].lines[0].text, u"ACT TWO"_s);
}

// A reader names the file by the script's title, whether the script was written in one part or joined
// from several.
TEST_F(ScreenplayPdfExportTest, TheFileCarriesTheScriptsTitle)
{
    // Enough one-line paragraphs to pass the 48 pages asked for below; the sample scene covers the
    // short case.
    QList<ScreenplayElement> many;
    for (int i = 0; i < 3000; ++i)
        many.append(ScreenplayElement(i + 1, u"action"_s, u"Line %1 of the long night."_s.arg(i)));
    const struct {
        const char* name;
        QList<ScreenplayElement> elements;
    } cases[] = {{"one part", LayoutTest::sampleScene()}, {"joined parts", many}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const ScreenplayDocumentPrintView view(script(each.elements));
        ASSERT_TRUE(ScreenplayPdfExport::write(view, path()).has_value());
        const PopplerText::Info info = PopplerText::info(path());
        EXPECT_EQ(info.title, u"The Harbour"_s);
        // The view's own count includes the title page, so it is compared with the file's count
        // without adding one.
        EXPECT_EQ(info.pages, view.pageCount());
        EXPECT_GT(view.pageCount(), each.elements.size() > 100 ? 48 : 1);
    }
}

TEST_F(ScreenplayPdfExportTest, LinesStartWhereTheMetricsSay)
{
    const QList<PopplerText::Page> pages = exported(script(LayoutTest::sampleScene()));
    ASSERT_EQ(pages.size(), 2);
    const QList<PopplerText::Line>& lines = pages[1].lines;

    // Each row checks the one horizontal position that its alignment fixes: the left edge for
    // indented text, the right edge for "CUT TO:", the middle for centred lines. Centred script
    // lines sit at 108 + 216 = 324, not at the sheet's middle of 306, which the title page uses.
    struct Expected {
        QString text;
        double left;  // negative: not checked
        double right; // negative: not checked
        double centre;
    };
    // 108 points of margin plus each type's indent; one screenplay line below another, 12 points apart,
    // with each type's space before.
    const Expected expected[] = {
        {u"INT. HARBOUR HOUSE - KITCHEN - NIGHT"_s, 108, -1, -1},
        {u"Rain on the window. Mara crosses the kitchen and stops at"_s, 108, -1, -1},
        {u"the door."_s, 108, -1, -1},
        {u"MARA"_s, 108 + 144, -1, -1},
        {u"(quietly, not looking up"_s, 108 + 100.8, -1, -1},
        {u"from the kettle)"_s, 108 + 108, -1, -1},
        {u"Not yet. You said that last week,"_s, 108 + 72, -1, -1},
        {u"and the week before."_s, 108 + 72, -1, -1},
        {u"CUT TO:"_s, -1, 108 + 403.2, -1},
        {u"THE END"_s, -1, -1, 108 + 216},
        {u"CLOSE ON THE KETTLE"_s, 108, -1, -1},
        {u"Row the boat ashore"_s, 108 + 72, -1, -1},
        {u"ACT TWO"_s, -1, -1, 108 + 216},
        {u"An outline point"_s, 108 + 18, -1, -1},
    };
    // The first line is at 96, 24 points below the 72-point top margin, so space before is kept at
    // the top of this page. After that a step of 12 is the next line, 24 leaves one blank line,
    // and 300 to 348 leaves three.
    const double tops[] = {96, 120, 132, 156, 168, 180, 192, 204, 228, 252, 276, 300, 348, 372};
    // The counts must match before the loop, which uses one index for the lines, the expected rows
    // and the tops.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const QRectF box = lines[i].box;
        SCOPED_TRACE(e.text.toStdString());
        EXPECT_EQ(lines[i].text, e.text);
        // Positions hold to the 1/64 point the text engine works in, and poppler's rounding.
        if (e.left >= 0) {
            EXPECT_NEAR(box.left(), e.left, 0.02);
        }
        if (e.right >= 0) {
            EXPECT_NEAR(box.right(), e.right, 0.02);
        }
        if (e.centre >= 0) {
            EXPECT_NEAR(box.center().x(), e.centre, 0.02);
        }
        EXPECT_NEAR(box.top(), popplerTop(tops[i]), 0.02);
    }
}

TEST_F(ScreenplayPdfExportTest, EveryPageHoldsItsOwnLines)
{
    // 130 one-line paragraphs without space before: 54, 54 and 22 lines.
    const QList<PopplerText::Page> pages = exported(script(LayoutTest::elements(130, u"general"_s)));

    // The title page and three script pages. A full page is 54 lines of 12 points, 648 in all,
    // which is 792 less 72 at the top and bottom.
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[1].lines.size(), 54);
    EXPECT_EQ(pages[2].lines.size(), 54);
    EXPECT_EQ(pages[3].lines.size(), 22);
    EXPECT_EQ(pages[2].lines.first().text, u"Line 55"_s);
    EXPECT_EQ(pages[3].lines.last().text, u"Line 130"_s);
    for (int page = 1; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(pages[page].lines.first().box.top(), popplerTop(72), 0.02);
        // The last of 54 lines has its band at 72 + 12 * 53 = 708; on the last page, with 22
        // lines, it is at 324.
        EXPECT_NEAR(pages[page].lines.last().box.top(), popplerTop(72 + 12 * (pages[page].lines.size() - 1)), 0.02);
    }
}

TEST_F(ScreenplayPdfExportTest, PagesEndOnTheTextsLastPageWhereTheEstimateCountsMore)
{
    // The estimate counts 3 script pages here; the text fills 2 (see the print view's test), and the
    // PDF ends on the second, with the script's last line.
    QList<ScreenplayElement> elements = LayoutTest::elements(26, u"action"_s);
    elements.append(ScreenplayElement(100, u"action"_s, LayoutTest::actionText(2)));
    elements.append(LayoutTest::elements(26, u"action"_s, 200));

    const QList<PopplerText::Page> pages = exported(script(elements));

    // Title page plus the two pages the text fills. Following the estimate would give four.
    EXPECT_EQ(PopplerText::info(path()).pages, 3);
    ASSERT_EQ(pages.size(), 3);
    ASSERT_FALSE(pages[2].lines.isEmpty());
    EXPECT_EQ(pages[2].lines.last().text, elements.last().text());
}

TEST_F(ScreenplayPdfExportTest, EmptyScriptExportsTitlePageAndOneBlankPage)
{
    const QList<PopplerText::Page> pages = exported(script({}));

    // A script without elements still gets one script page after the title page, and that page
    // carries no text.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages[0].lines.isEmpty());
    EXPECT_TRUE(pages[1].lines.isEmpty());
}

// An emoji (a character beyond the Basic Multilingual Plane, drawn in a fallback face) is text in the
// file, on the title page and on the script's pages, whether the script was written in one part or
// joined from several.
TEST_F(ScreenplayPdfExportTest, EmojiAreTextInTheFile)
{
    // i % 500 == 7 holds for 7, 507, 1007, 1507, 2007 and 2507, hence the six lines expected of
    // the joined case.
    QList<ScreenplayElement> many;
    for (int i = 0; i < 3000; ++i)
        many.append(ScreenplayElement(i + 1, u"action"_s,
                                      i % 500 == 7 ? u"She smiles 🙂 at the moon 🌙."_s
                                                   : u"Line %1 of the long night."_s.arg(i)));
    QList<ScreenplayElement> few = LayoutTest::sampleScene();
    few.insert(2, ScreenplayElement(100, u"action"_s, u"She smiles 🙂 at the moon 🌙."_s));
    const struct {
        const char* name;
        QList<ScreenplayElement> elements;
        int lines;
    } cases[] = {{"one part", few, 1}, {"joined parts", many, 6}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        QuirewellDocumentModel model = script(each.elements);
        model.updateTitlePageField(u"title"_s, u"The Owl 🦉"_s);

        const QList<PopplerText::Page> pages = exported(model);

        ASSERT_GT(pages.size(), 1);
        ASSERT_FALSE(pages[0].lines.isEmpty());
        // The title is drawn in capitals, and the emoji must come through that conversion
        // unchanged.
        EXPECT_EQ(pages[0].lines[0].text.toStdString(), "THE OWL 🦉");
        int found = 0;
        // The title page is skipped, and each exact match adds one. An emoji lost or split in any
        // of the lines makes the count fall short.
        for (const PopplerText::Page& page : pages.mid(1)) {
            for (const PopplerText::Line& line : page.lines)
                found += line.text == u"She smiles 🙂 at the moon 🌙."_s;
        }
        EXPECT_EQ(found, each.lines);
    }
}

TEST_F(ScreenplayPdfExportTest, ReplacesAnExistingFileWhole)
{
    // The longer script goes first, four pages against two, so anything left of the old file would
    // show in the page count.
    ASSERT_TRUE(ScreenplayPdfExport::write(script(LayoutTest::elements(130, u"general"_s)), path()).has_value());

    ASSERT_TRUE(ScreenplayPdfExport::write(script({}), path()).has_value());

    EXPECT_EQ(PopplerText::info(path()).pages, 2);
    // Hidden files are listed too, so a temporary file left beside the PDF fails the test.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"script.pdf"_s});
}

TEST_F(ScreenplayPdfExportTest, FailedWritesAreReportedAndLeaveNothingBehind)
{
    // A directory already standing at the destination makes the second case fail even though its
    // parent folder exists.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"folder.pdf"_s));
    const QString missingFolder = path(u"missing/script.pdf"_s);
    const QString folder = path(u"folder.pdf"_s);

    const QList<std::pair<QString, QString>> cases{
        {missingFolder, u"The file “script.pdf” couldn’t be saved because its folder is gone."_s},
        {folder, u"The PDF “folder.pdf” could not be saved."_s},
    };
    for (const auto& [destination, message] : cases) {
        SCOPED_TRACE(destination.toStdString());

        const auto written = ScreenplayPdfExport::write(script(LayoutTest::sampleScene()), destination);

        // error() may be read only when there is no value, so the test stops here if the write
        // succeeded.
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, ScreenplayExportError::Kind::Write);
        EXPECT_EQ(written.error().path, destination);
        // Only the opening of the message is compared, which leaves room for further text after
        // it.
        EXPECT_TRUE(written.error().message().startsWith(message)) << written.error().message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missingFolder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The listing takes in folders and hidden entries: the export must neither create "missing"
    // nor leave a partial file.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"folder.pdf"_s});
}

TEST_F(ScreenplayPdfExportTest, PdfDataIsTheSameLayoutAsThePageView)
{
    // The PDF's lines stand where the view's layout put them.
    const ScreenplayDocumentPrintView view(script(LayoutTest::sampleScene()));
    const ScreenplayLayoutManager& layout = view.screenplayView().layoutManager();
    ASSERT_TRUE(ScreenplayPdfExport::write(view, path()).has_value());
    const QList<PopplerText::Page> pages = PopplerText::pages(path());
    ASSERT_EQ(pages.size(), 2);

    // Counts lines across all blocks, to match poppler's flat list for the page. This works
    // because the sample fits on one script page, so box.top() needs no page offset.
    int line = 0;
    for (QTextBlock block = layout.document()->firstBlock(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i, ++line) {
            ASSERT_LT(line, pages[1].lines.size());
            const QRectF box = layout.lineRect(block, i);
            // lineRect() measures from the corner of the text area, so the 108-point left margin
            // and the 72-point top margin are added to get positions on the sheet.
            EXPECT_NEAR(pages[1].lines[line].box.left(), 108 + box.left(), 0.02);
            EXPECT_NEAR(pages[1].lines[line].box.top(), popplerTop(72 + box.top()), 0.02);
        }
    }
    // Catches lines in the PDF that the layout doesn't have; the loop alone would only notice
    // missing ones.
    EXPECT_EQ(line, pages[1].lines.size());
}

TEST_F(ScreenplayPdfExportTest, TitlePageFieldsSitInTheirRectangles)
{
    QuirewellDocumentModel model = script({});
    model.updateTitlePageField(u"title"_s, u"the harbour"_s);
    model.updateTitlePageField(u"authors"_s, u"Ann Writer"_s);
    // The CR LF pair must count as one line break: "Port Ellen" is expected 18 points below the
    // street, with no blank line between.
    model.updateTitlePageField(u"contact"_s, u"12 Quay Street\r\nPort Ellen"_s);
    model.updateTitlePageField(u"draftDate"_s, u"March 3, 2024"_s);
    // The style is read, changed in its alignment only and stored again, so the field's other
    // settings stay as they were.
    NativeTitlePageStyle credit = model.titlePageStyle(u"credit"_s);
    credit.align = TitlePageAlign::Left;
    model.updateTitlePageStyle(u"credit"_s, credit);
    NativeTitlePageStyle authors = model.titlePageStyle(u"authors"_s);
    authors.align = TitlePageAlignWord::fromText(u"middle"_s);
    model.updateTitlePageStyle(u"authors"_s, authors);

    const QList<PopplerText::Page> pages = exported(model);

    ASSERT_FALSE(pages.isEmpty());
    QHash<QString, QRectF> boxes;
    for (const PopplerText::Line& line : pages[0].lines)
        boxes.insert(line.text, line.box);
    // Title, credit, author, two contact lines and the date. Boxes are keyed by text, so two lines
    // with equal text would count as one.
    ASSERT_EQ(boxes.size(), 6) << QStringList(boxes.keys()).join(u" | "_s).toStdString();
    // Each field's first line sits on the 18-point line at its rectangle's top.
    const double firstLine = 18 - QFontMetricsF(ScreenplayFormatting::font()).descent()
        - QFontMetricsF(ScreenplayFormatting::font()).ascent();
    EXPECT_NEAR(boxes[u"THE HARBOUR"_s].center().x(), 306, 0.05);
    EXPECT_NEAR(boxes[u"THE HARBOUR"_s].top(), 197 + firstLine, 0.05);
    EXPECT_NEAR(boxes[u"Written by"_s].left(), 141, 0.05);
    EXPECT_NEAR(boxes[u"Ann Writer"_s].center().x(), 306, 0.05);
    EXPECT_NEAR(boxes[u"12 Quay Street"_s].left(), 54, 0.05);
    EXPECT_NEAR(boxes[u"12 Quay Street"_s].top(), 680 + firstLine, 0.05);
    EXPECT_NEAR(boxes[u"Port Ellen"_s].top(), 680 + 18 + firstLine, 0.05);
    // 558 is 612 - 54, the mirror of the contact field's left edge.
    EXPECT_NEAR(boxes[u"March 3, 2024"_s].right(), 558, 0.05);
}

TEST_F(ScreenplayPdfExportTest, PrintersGetTheSamePagesScaledToTheirPaper)
{
    const ScreenplayDocumentPrintView view(script(LayoutTest::sampleScene()));
    const QString letterPath = path(u"letter.pdf"_s);
    const QString a4Path = path(u"a4.pdf"_s);
    QPrinter letter(QPrinter::HighResolution);
    letter.setOutputFormat(QPrinter::PdfFormat);
    letter.setOutputFileName(letterPath);
    letter.setPageLayout(ScreenplayPrintView::pageLayout());
    QPrinter a4(QPrinter::HighResolution);
    a4.setOutputFormat(QPrinter::PdfFormat);
    a4.setOutputFileName(a4Path);
    a4.setPageLayout(ScreenplayPrintView::pageLayout());
    // A print setting that names another paper replaces the letter size; the pages shrink to fit it.
    a4.setPageSize(QPageSize(QPageSize::A4));

    ASSERT_TRUE(view.render(letter));
    ASSERT_TRUE(view.render(a4));

    // The files are read while both printers are still in scope, so render() must have completed
    // them by the time it returns.
    EXPECT_EQ(PopplerText::info(letterPath).pages, 2);
    EXPECT_EQ(PopplerText::info(letterPath).pageSize, u"612 x 792 pts (letter)"_s);
    EXPECT_EQ(PopplerText::info(a4Path).pages, 2);
    const QList<PopplerText::Page> letterPages = PopplerText::pages(letterPath);
    const QList<PopplerText::Page> a4Pages = PopplerText::pages(a4Path);
    ASSERT_EQ(letterPages.size(), 2);
    ASSERT_EQ(a4Pages.size(), 2);
    EXPECT_NEAR(letterPages[1].lines[0].box.left(), 108, 0.05);
    EXPECT_NEAR(letterPages[1].lines[0].box.top(), popplerTop(96), 0.05);
    // The smaller ratio lets the page fit both ways. A4 is about 595 x 842 points, so width
    // decides: 595 / 612 is about 0.97, which moves the left edge from 108 to about 105.
    const double scale = std::min(a4Pages[1].size.width() / 612, a4Pages[1].size.height() / 792);
    EXPECT_NEAR(a4Pages[1].lines[0].box.left(), 108 * scale, 0.1);
    // An equal line count shows that the page was scaled as it stood, not broken into new lines
    // for the narrower paper.
    EXPECT_EQ(a4Pages[1].lines.size(), letterPages[1].lines.size());
}
