/*
 * Checks the print views of a screenplay by comparing page counts and rectangles and by rendering
 * pages to images and reading their pixels. Pages are 612 by 792 points and stand 816 points
 * apart, so a view of n pages is n * 816 - 24 high. The script view holds script pages alone,
 * while the document view puts a title page in front and so counts one more. The helpers build a
 * model or a PNG data URL, render one page and count the pixels that are not white.
 */
#include "LayoutTestSupport.h"

#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPagination.h"
#include "layout/ScreenplayPrintView.h"
#include "layout/TitlePagePrintView.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/Base64.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One page of the document view as an image, `scale` pixels to the point.
QImage pageImage(const ScreenplayDocumentPrintView& view, int index, double scale = 1)
{
    QImage image(QSize(int(612 * scale), int(792 * scale)), QImage::Format_RGB32);
    // Red marks whatever the view leaves unpainted. Such a pixel is not white, so a zero from
    // nonWhitePixels proves both that nothing is printed in the area and that the page painted its
    // own white background there.
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.scale(scale, scale);
    view.drawPage(painter, index);
    painter.end();
    return image;
}

// Counts pixels that differ from pure white, so the grey edge of an antialiased letter counts too.
// QRect's bottom() and right() are the last row and column inside it, hence the <= in both loops:
// QRect(0, 0, 612, 792) covers columns 0 to 611 and rows 0 to 791. The area must lie inside the
// image.
int nonWhitePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return count;
}

// Encodes a plain coloured image in memory, the buffer writing straight into `bytes`. The comma
// that ends the prefix is the one that the test of unreadable images removes or cuts at.
QString pngDataURL(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + Base64::encode(bytes);
}

// The newline in the contact field makes it a field of two lines. The script comes from the shared
// sample scene, so a document view of this model has a title page and at least one script page.
QuirewellDocumentModel titledModel()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    model.updateTitlePageField(u"authors"_s, u"Ann Writer"_s);
    model.updateTitlePageField(u"contact"_s, u"12 Quay Street\nPort Ellen"_s);
    model.updateTitlePageField(u"draftDate"_s, u"March 3, 2024"_s);
    model.elements = LayoutTest::sampleScene();
    return model;
}

} // namespace

TEST(ScreenplayPrintView, EmptyScriptIsOneBlankPage)
{
    const ScreenplayPrintView script({});
    QuirewellDocumentModel model;
    const ScreenplayDocumentPrintView document(model);

    EXPECT_EQ(script.pageCount(), 1);
    EXPECT_EQ(script.size(), QSizeF(612, 792));
    // The title page counts even when the model is untouched: 1 + 1 pages, and 2 * 816 - 24 = 1608
    // points of height.
    EXPECT_EQ(document.pageCount(), 2);
    EXPECT_EQ(document.size(), QSizeF(612, 1608));
    EXPECT_EQ(nonWhitePixels(pageImage(document, 1), QRect(0, 0, 612, 792)), 0);
}

// Page numbers start at 1 here, while drawPage takes an index from 0. The top of a page is (page -
// 1) * 816, so page 3 starts at 1632, and numbers below 1 give the rectangle of page 1.
TEST(ScreenplayPrintView, PageRectangles)
{
    EXPECT_EQ(ScreenplayPrintView::rectForPage(1), QRectF(0, 0, 612, 792));
    EXPECT_EQ(ScreenplayPrintView::rectForPage(0), QRectF(0, 0, 612, 792));
    EXPECT_EQ(ScreenplayPrintView::rectForPage(-4), QRectF(0, 0, 612, 792));
    EXPECT_EQ(ScreenplayPrintView::rectForPage(3), QRectF(0, 1632, 612, 792));
    EXPECT_EQ(ScreenplayDocumentPrintView::rectForPage(2), QRectF(0, 816, 612, 792));

    // The printer layout has no margins of its own, so page coordinates match the paper point for
    // point and the view places its margins inside the page.
    const QPageLayout layout = ScreenplayPrintView::pageLayout();
    EXPECT_EQ(layout.fullRectPoints(), QRect(0, 0, 612, 792));
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(layout.margins(), QMarginsF(0, 0, 0, 0));
}

// The first argument is the bottom of the text and the second the distance between page tops.
// Empty text still needs one page. A small tolerance absorbs rounding: 816.0009 stays on page 1,
// while 816.002 opens page 2. In the last case 2280 lies between 1632 and 2448, which makes 3
// pages.
TEST(ScreenplayPrintView, TextEndingAtAPageBoundaryAddsNoPage)
{
    EXPECT_EQ(ScreenplayLayoutManager::pagesFromBottom(0, 816), 1);
    EXPECT_EQ(ScreenplayLayoutManager::pagesFromBottom(648, 816), 1);
    EXPECT_EQ(ScreenplayLayoutManager::pagesFromBottom(816, 816), 1);
    EXPECT_EQ(ScreenplayLayoutManager::pagesFromBottom(816.0009, 816), 1);
    EXPECT_EQ(ScreenplayLayoutManager::pagesFromBottom(816.002, 816), 2);
    EXPECT_EQ(ScreenplayLayoutManager::pagesFromBottom(1632 + 648, 816), 3);
}

TEST(ScreenplayPrintView, PagesEndOnTheTextsLastPageWhereTheEstimateCountsMore)
{
    // Page 1: 26 one-line actions use 52 lines and a two-line action splits across the page end. The
    // estimate moves that action whole to page 2, so 26 more actions overflow its page 2 but not the
    // layout's: the text fills 2 pages, the estimate counts 3. No blank third page follows the text.
    QList<ScreenplayElement> elements = LayoutTest::elements(26, u"action"_s);
    elements.append(ScreenplayElement(100, u"action"_s, LayoutTest::actionText(2)));
    elements.append(LayoutTest::elements(26, u"action"_s, 200));

    const ScreenplayPrintView view(elements);
    QuirewellDocumentModel model;
    model.elements = elements;
    const ScreenplayDocumentPrintView document(model);

    // These two asserts guard the premise. If the estimate and the layout agreed, the expectations
    // below could not tell which of them the view follows, so the test stops here.
    ASSERT_EQ(ScreenplayPagination::pageCount(elements), 3);
    ASSERT_EQ(view.layoutManager().pagesFromLayout(), 2);
    EXPECT_EQ(view.pageCount(), 2);
    EXPECT_EQ(view.size().height(), 2 * 816 - 24);
    EXPECT_EQ(document.pageCount(), 3);
    EXPECT_EQ(document.size().height(), 3 * 816 - 24);
    // Index 2 is the second script page, because index 0 is the title page.
    EXPECT_GT(nonWhitePixels(pageImage(document, 2), QRect(0, 0, 612, 792)), 0);
}

TEST(ScreenplayPrintView, TextLongerThanTheEstimatePrintsAllItsPages)
{
    // 130 one-line paragraphs without space before fill 3 pages; the estimate counts no more.
    const QList<ScreenplayElement> elements = LayoutTest::elements(130, u"general"_s);
    const ScreenplayPrintView view(elements);

    ASSERT_LE(ScreenplayPagination::pageCount(elements), 3);
    EXPECT_EQ(view.pageCount(), 3);
}

TEST(ScreenplayPrintView, ViewKeepsItsSnapshot)
{
    QList<ScreenplayElement> elements = LayoutTest::sampleScene();
    const ScreenplayPrintView view(elements);

    // Clearing the caller's list would empty the view as well if it held a reference to it. The
    // expected scene is therefore built afresh.
    elements.clear();

    EXPECT_EQ(view.elements(), LayoutTest::sampleScene());
}

TEST(TitlePagePrintView, FieldRectangles)
{
    EXPECT_EQ(TitlePagePrintView::fieldRect(u"title"_s), QRectF(126, 197, 360, 62));
    EXPECT_EQ(TitlePagePrintView::fieldRect(u"credit"_s), QRectF(141, 270, 330, 40));
    EXPECT_EQ(TitlePagePrintView::fieldRect(u"authors"_s), QRectF(111, 313, 390, 58));
    EXPECT_EQ(TitlePagePrintView::fieldRect(u"source"_s), QRectF(91, 403, 430, 126));
    EXPECT_EQ(TitlePagePrintView::fieldRect(u"contact"_s), QRectF(54, 680, 260, 72));
    EXPECT_EQ(TitlePagePrintView::fieldRect(u"draftDate"_s), QRectF(358, 680, 200, 72));
    // An unknown field name yields a null rectangle, with no width and no height.
    EXPECT_TRUE(TitlePagePrintView::fieldRect(u"notes"_s).isNull());
}

// A colour is read only from "#" and exactly six hex digits, in either case; other text prints
// black. The value #f1f1f1 is well formed but also becomes black. The "#+12345" row matters
// because number parsing that accepts a sign would take it for six valid characters.
TEST(TitlePagePrintView, PrintColours)
{
    const std::pair<QString, QColor> cases[] = {
        {u"#f1f1f1"_s, Qt::black},         {u"#F1F1F1"_s, Qt::black},
        {u"#ff0000"_s, QColor(255, 0, 0)}, {u"#1A2b3C"_s, QColor(0x1a, 0x2b, 0x3c)},
        {u"ff0000"_s, Qt::black},          {u"#ff00"_s, Qt::black},
        {u"#ff00000"_s, Qt::black},        {u"#ggg000"_s, Qt::black},
        {u"#+12345"_s, Qt::black},         {u""_s, Qt::black},
    };
    for (const auto& [text, colour] : cases)
        EXPECT_EQ(TitlePagePrintView::printColor(text), colour) << text.toStdString();
}

// The scale is the smaller of the two side ratios, and the spare room is split evenly. For 20 x 10
// that is min(10.8, 9.6) = 9.6, giving 192 x 96 with x = 198 + 24 / 2 = 210. For 432 x 96 it is
// 0.5, giving 216 x 48 with y = 38 + 48 / 2 = 62. A size with a zero or negative side has no
// usable ratio and gets the whole box.
TEST(TitlePagePrintView, ImageFitsItsBoxWithoutStretching)
{
    const QRectF box(198, 38, 216, 96);

    EXPECT_EQ(TitlePagePrintView::imageAspectFitRect(QSizeF(20, 10), box), QRectF(210, 38, 192, 96));
    EXPECT_EQ(TitlePagePrintView::imageAspectFitRect(QSizeF(432, 96), box), QRectF(198, 62, 216, 48));
    EXPECT_EQ(TitlePagePrintView::imageAspectFitRect(QSizeF(0, 10), box), box);
    EXPECT_EQ(TitlePagePrintView::imageAspectFitRect(QSizeF(10, -1), box), box);
}

TEST(TitlePagePrintView, DrawsTheImageFittedInItsBox)
{
    QuirewellDocumentModel model;
    model.updateTitlePageImage(pngDataURL(QSize(20, 10), Qt::blue), u"logo.png"_s);
    const ScreenplayDocumentPrintView view(model);

    const QImage page = pageImage(view, 0);

    // The default box is 216 x 96 around (306, 86); the 2:1 image fills 192 x 96 of it, centred.
    EXPECT_EQ(page.pixel(306, 86), qRgb(0, 0, 255));
    // The fitted image spans x from 210 to 402 and y from 38 to 134. This point is just inside its
    // top left corner; the next two lie in the box, at 198 to 414, but beside the image.
    EXPECT_EQ(page.pixel(212, 40), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(205, 86), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(408, 86), qRgb(255, 255, 255));
}

TEST(TitlePagePrintView, UnreadableImagesAndPlaceholdersPrintNothing)
{
    const QString image = pngDataURL(QSize(20, 10), Qt::blue);
    // The copy is needed because remove() changes the string in place and `image` is used again
    // below.
    const QString noComma = QString(image).remove(u',');
    const QString badBase64 = image.left(image.indexOf(u',') + 1) + u"not base64!"_s;
    const QString notAnImage = u"data:image/png;base64,"_s + Base64::encode(QByteArray("plain text"));
    for (const QString& dataURL : {noComma, badBase64, notAnImage}) {
        QuirewellDocumentModel model;
        // The fields are set as raw JSON. The placeholder texts differ in line endings and outer
        // blanks and must still count as placeholders, and a credit that is a number prints
        // nothing.
        model.titlePage = JSONObject{
            {u"imageDataUrl"_s, dataURL},
            {u"title"_s, u""_s},
            {u"authors"_s, u"Name of First Writer"_s},
            {u"contact"_s, u"Address\r\nPhone Number\n"_s},
            {u"source"_s, u" Based on, If Any "_s},
            {u"credit"_s, JSONValue(3.0)},
        };
        const ScreenplayDocumentPrintView view(model);

        EXPECT_EQ(nonWhitePixels(pageImage(view, 0), QRect(0, 0, 612, 792)), 0) << dataURL.left(40).toStdString();
    }
}

TEST(TitlePagePrintView, FieldsWrapAndStayInTheirRectangles)
{
    QuirewellDocumentModel model;
    model.updateTitlePageField(u"source"_s, LayoutTest::actionText(12));
    const ScreenplayDocumentPrintView view(model);
    const QRect source = TitlePagePrintView::fieldRect(u"source"_s).toRect();

    const QImage page = pageImage(view, 0);

    // Seven 18-point lines fit the 126-point rectangle; nothing is drawn below it or beside it.
    EXPECT_GT(nonWhitePixels(page, QRect(source.left(), source.top() + 6 * 18, source.width(), 18)), 0);
    // The rectangle ends at row 528, so this band runs from 531 to 670 and stops short of the
    // contact field at 680. The next check covers columns 0 to 89, beside the left edge at 91.
    EXPECT_EQ(nonWhitePixels(page, QRect(0, source.bottom() + 3, 612, 140)), 0);
    EXPECT_EQ(nonWhitePixels(page, QRect(0, source.top(), source.left() - 1, source.height())), 0);
}

TEST(ScreenplayDocumentPrintView, SavesPicturesOfTheTitlePageAndTheFirstPage)
{
    const ScreenplayDocumentPrintView view(titledModel());
    const QString folder = QwTest::artifactDir() + u"/layout"_s;
    QDir().mkpath(folder);

    // At scale 2 a page is 1224 x 1584 pixels. The top margin of 72 points becomes 144 pixels and
    // the left one of 108 points 216; the checks below stop 8 pixels short of each.
    const QImage title = pageImage(view, 0, 2);
    const QImage first = pageImage(view, 1, 2);

    EXPECT_GT(nonWhitePixels(title, title.rect()), 0);
    EXPECT_GT(nonWhitePixels(first, first.rect()), 0);
    // Nothing is drawn in the margins.
    EXPECT_EQ(nonWhitePixels(first, QRect(0, 0, 1224, 2 * 72 - 8)), 0);
    EXPECT_EQ(nonWhitePixels(first, QRect(0, 0, 2 * 108 - 8, 1584)), 0);
    EXPECT_TRUE(title.save(folder + u"/title-page.png"_s));
    EXPECT_TRUE(first.save(folder + u"/first-script-page.png"_s));
}

TEST(ScreenplayDocumentPrintView, TallViewStacksTheTitlePageAboveTheScript)
{
    const ScreenplayDocumentPrintView view(titledModel());
    QImage tall(view.size().toSize(), QImage::Format_RGB32);
    tall.fill(Qt::red);

    QPainter painter(&tall);
    view.draw(painter, QRectF(QPointF(0, 0), view.size()));
    painter.end();

    // Image equality compares pixels, so draw() must give the same result at an offset of 816 as
    // drawPage() gives for the page alone.
    EXPECT_EQ(tall.copy(0, 816, 612, 792), pageImage(view, 1));
    EXPECT_EQ(tall.copy(0, 0, 612, 792), pageImage(view, 0));
    // The gap between the pages is left unpainted.
    EXPECT_EQ(tall.pixel(300, 800), qRgb(255, 0, 0));
}
