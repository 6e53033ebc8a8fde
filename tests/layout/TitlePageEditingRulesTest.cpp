// The rules under the title-page editor: image data URLs and their decoding, the image frame while it is
// dragged, the ruler's ticks and the zoom steps.
#include "layout/HeifImage.h"
#include "layout/TitlePageImageData.h"
#include "layout/TitlePageImageFrame.h"
#include "layout/TitlePageRuler.h"
#include "layout/TitlePageZoom.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <link.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Whether a shared library whose file name contains `name` is mapped into this process.
bool libraryMapped(const char* name)
{
    bool found = false;
    struct Search {
        const char* name;
        bool* found;
    } search{name, &found};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->name))
                *s->found = true;
            return 0;
        },
        &search);
    return found;
}

// Taken before main runs: what the program loaded at its start.
const bool heifMappedAtStart = libraryMapped("libheif");

QByteArray pngBytes(QSize size = {40, 20})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 48 x 32 HEIC picture, red on its left half and blue on its right (tests/layout/fixtures/README.md).
QByteArray heicBytes()
{
    QFile file(QwTest::sourceDir() + u"/tests/layout/fixtures/title-page.heic"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

TEST(TitlePageImageDataTest, HeicPicturesDecodeWithTheirColours)
{
    const QImage image = TitlePageImageData::decode(TitlePageImageData::dataURL(heicBytes(), u"Poster.heic"_s));

    ASSERT_EQ(image.size(), QSize(48, 32));
    const QColor left = image.pixelColor(6, 16);
    const QColor right = image.pixelColor(42, 16);
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 100);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 100);
    EXPECT_EQ(left.alpha(), 255);
}

TEST(TitlePageImageDataTest, HeicReaderLoadsOnTheFirstHeicPicture)
{
    // libheif and its codecs stay out of a start: only a HEIC picture opens them.
    EXPECT_FALSE(heifMappedAtStart);
    EXPECT_FALSE(TitlePageImageData::decode(TitlePageImageData::dataURL(heicBytes(), u"a.heic"_s)).isNull());
    EXPECT_TRUE(libraryMapped("libheif"));
}

TEST(TitlePageImageDataTest, BrokenOrOversizedHeicShowsNothing)
{
    const QByteArray bytes = heicBytes();
    ASSERT_TRUE(HeifImage::canRead(bytes));

    // Cut short after its header: still recognised, never decoded.
    EXPECT_TRUE(
        TitlePageImageData::decode(TitlePageImageData::dataURL(bytes.left(bytes.size() / 2), u"a.heic"_s)).isNull());
    EXPECT_TRUE(TitlePageImageData::decode(TitlePageImageData::dataURL(bytes.left(40), u"a.heic"_s)).isNull());
    // Past the allocation limit (here, any picture at all) nothing is decoded.
    EXPECT_TRUE(HeifImage::read(bytes, 0).isNull());
    EXPECT_FALSE(HeifImage::read(bytes, 1).isNull());
    // A grid that names a far larger picture than the file announces is refused before it is decoded.
    QFile grid(QwTest::sourceDir() + u"/tests/layout/fixtures/grid-larger-than-announced.heic"_s);
    ASSERT_TRUE(grid.open(QIODevice::ReadOnly));
    const QByteArray gridBytes = grid.readAll();
    ASSERT_TRUE(HeifImage::canRead(gridBytes));
    EXPECT_TRUE(HeifImage::read(gridBytes, TitlePageImageData::allocationLimitMB).isNull());
    // Other kinds are left to Qt's readers.
    EXPECT_FALSE(HeifImage::canRead(pngBytes()));
    EXPECT_FALSE(HeifImage::canRead(QByteArray(5, 'x')));
}

TEST(TitlePageImageDataTest, MediaTypeFollowsTheExtensionElsePng)
{
    const std::pair<QString, QString> cases[] = {
        {u"Logo.jpg"_s, u"image/jpeg"_s},     {u"logo.JPEG"_s, u"image/jpeg"_s}, {u"mark.png"_s, u"image/png"_s},
        {u"scan.tiff"_s, u"image/tiff"_s},    {u"anim.gif"_s, u"image/gif"_s},   {u"noextension"_s, u"image/png"_s},
        {u"mystery.qqqzz"_s, u"image/png"_s},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(TitlePageImageData::mediaType(name), type) << name.toStdString();
    EXPECT_TRUE(TitlePageImageData::dataURL("abc", u"a.jpg"_s).startsWith(u"data:image/jpeg;base64,YWJj"_s));
}

TEST(TitlePageImageDataTest, OnlyStrictBase64AfterTheFirstCommaDecodes)
{
    const QString good = TitlePageImageData::dataURL(pngBytes(), u"logo.png"_s);
    EXPECT_EQ(TitlePageImageData::decode(good).size(), QSize(40, 20));
    // The media type is not read: any text before the first comma will do.
    const QString base64 = good.mid(good.indexOf(u',') + 1);
    EXPECT_FALSE(TitlePageImageData::decode(u"whatever,"_s + base64).isNull());

    const QString bad[] = {
        u""_s,
        u"data:image/png;base64"_s + base64,                                      // no comma
        u"data:image/png;base64,"_s + base64.left(20) + u"\n"_s + base64.mid(20), // a line break
        u"data:image/png;base64,"_s + base64.chopped(1),                          // cut short
        u"data:image/png;base64,"_s + u"bm90IGFuIGltYWdl"_s,                      // "not an image"
    };
    for (const QString& url : bad)
        EXPECT_TRUE(TitlePageImageData::decode(url).isNull()) << url.left(40).toStdString();
}

TEST(TitlePageImageDataTest, ImagesPastTheAllocationLimitAreNotDecoded)
{
    QByteArray huge = "P6\n30000 30000\n255\n";
    huge.append(QByteArray(64, '\x7f'));
    EXPECT_TRUE(TitlePageImageData::decode(TitlePageImageData::dataURL(huge, u"big.ppm"_s)).isNull());
}

TEST(TitlePageImageDataTest, CacheDecodesEachDataUrlOnce)
{
    TitlePageImageCache cache;
    const QString first = TitlePageImageData::dataURL(pngBytes(), u"a.png"_s);
    QString equal = first;
    equal.detach(); // same text, other storage
    EXPECT_FALSE(cache.image(first).isNull());
    EXPECT_FALSE(cache.image(first).isNull());
    EXPECT_FALSE(cache.image(equal).isNull());
    EXPECT_EQ(cache.decodeCount(), 1);
    EXPECT_EQ(cache.image(TitlePageImageData::dataURL(pngBytes({8, 8}), u"b.png"_s)).size(), QSize(8, 8));
    EXPECT_TRUE(cache.image(u"broken"_s).isNull());
    EXPECT_EQ(cache.decodeCount(), 3);
}

TEST(TitlePageImageFrameTest, MovesStopAtThePageEdges)
{
    const NativeTitlePageImageLayout start; // 216 x 96 centred at (306, 86)
    const NativeTitlePageImageLayout left = TitlePageImageFrame::moved(start, {-1000, 0});
    EXPECT_DOUBLE_EQ(left.x, 108);
    const NativeTitlePageImageLayout corner = TitlePageImageFrame::moved(start, {5000, 5000});
    EXPECT_DOUBLE_EQ(corner.x, 612 - 108);
    EXPECT_DOUBLE_EQ(corner.y, 792 - 48);
    EXPECT_DOUBLE_EQ(corner.width, 216);
}

TEST(TitlePageImageFrameTest, ResizeKeepsTheTopLeftCornerAndStopsAtTheFloorAndThePage)
{
    const NativeTitlePageImageLayout start{300, 400, 200, 100}; // top-left (200, 350)
    const NativeTitlePageImageLayout small = TitlePageImageFrame::resized(start, {-500, -500});
    EXPECT_DOUBLE_EQ(small.width, 72);
    EXPECT_DOUBLE_EQ(small.height, 36);
    EXPECT_DOUBLE_EQ(small.x - small.width / 2, 200);
    EXPECT_DOUBLE_EQ(small.y - small.height / 2, 350);

    const NativeTitlePageImageLayout grown = TitlePageImageFrame::resized(start, {40, 10});
    EXPECT_DOUBLE_EQ(grown.x - grown.width / 2, 200);
    EXPECT_DOUBLE_EQ(grown.y - grown.height / 2, 350);
    EXPECT_DOUBLE_EQ(grown.width, 240);

    const NativeTitlePageImageLayout huge = TitlePageImageFrame::resized(start, {5000, 5000});
    EXPECT_DOUBLE_EQ(huge.width, 612);
    EXPECT_DOUBLE_EQ(huge.height, 792);
    EXPECT_DOUBLE_EQ(huge.x, 306); // pulled back onto the page
    EXPECT_DOUBLE_EQ(huge.y, 396);
}

TEST(TitlePageImageFrameTest, ThresholdsTellClicksFromDrags)
{
    EXPECT_FALSE(TitlePageImageFrame::passes({1.9, 0}, TitlePageImageFrame::moveThreshold));
    EXPECT_TRUE(TitlePageImageFrame::passes({2, 0}, TitlePageImageFrame::moveThreshold));
    EXPECT_FALSE(TitlePageImageFrame::passes({0.5, 0.5}, TitlePageImageFrame::resizeThreshold));
}

TEST(TitlePageRulerTest, MarksAreNinePointsApartAtScaleOneAndNumberTheInches)
{
    const QList<TitlePageRuler::Tick> ticks = TitlePageRuler::ticks(700, 1);
    ASSERT_EQ(ticks.size(), 69);
    EXPECT_DOUBLE_EQ(ticks[0].x, 44);
    EXPECT_DOUBLE_EQ(ticks[1].x - ticks[0].x, 9);
    EXPECT_DOUBLE_EQ(ticks[68].x - ticks[0].x, 612);
    EXPECT_EQ(ticks[0].length, 10);
    EXPECT_EQ(ticks[4].length, 7);
    EXPECT_EQ(ticks[5].length, 4);
    EXPECT_EQ(ticks[4].number, 1);
    EXPECT_EQ(ticks[60].number, 8);
    EXPECT_EQ(ticks[68].number, 0);

    // Narrower than the page: the zero mark stays 16 points from the left end.
    EXPECT_DOUBLE_EQ(TitlePageRuler::ticks(300, 1.5)[0].x, 16);
    EXPECT_DOUBLE_EQ(TitlePageRuler::ticks(300, 2)[1].x - 16, 18);
}

TEST(TitlePageZoomTest, ButtonsStepByTenWithinTheRangeAndTheSliderSetsAnyValue)
{
    TitlePageZoom zoom;
    EXPECT_EQ(zoom.text(), u"100%"_s);
    zoom.set(80);
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(zoom.value(), 75);
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(zoom.value(), 75);
    zoom.set(195);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.value(), 200);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.value(), 200);
    zoom.set(137.4);
    EXPECT_EQ(zoom.text(), u"137%"_s);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.value(), 147.4);
    EXPECT_EQ(zoom.text(), u"147%"_s);
}

} // namespace
