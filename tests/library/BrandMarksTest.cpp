/*
 * Checks the brand images carried by the application, the folder search that loads them and the
 * two widgets that draw them. Tests write small drawings into temporary folders, load them as
 * optional images and hand these to the widgets; an empty optional brings up the fallback. Colours
 * are checked by grabbing a widget and scanning its pixels for a colour from its own palette.
 */
#include "LibraryTestSupport.h"

#include "library/QuirewellBrandAssets.h"
#include "library/QuirewellLaunchMark.h"
#include "library/QuirewellWordmark.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fill is black, so a non-black accent found in a grab comes from tinting and not from the
// drawing.
const QByteArray square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                          R"(<rect width="10" height="10" fill="#000"/></svg>)";

// A failed ASSERT leaves this helper but not the calling test. The file is closed on return, so
// its contents are ready to load.
void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// One fully opaque, exact match is enough. Alpha is tested separately because QColor::rgb()
// ignores it, and blended edge pixels must not count.
bool holdsColor(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255 && pixel.rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

} // namespace

TEST(QuirewellBrandAssets, theApplicationCarriesBothImages)
{
    ASSERT_TRUE(QuirewellBrandAssets::launchMarkImage().has_value());
    ASSERT_TRUE(QuirewellBrandAssets::wordmarkImage().has_value());
    const QSizeF wordmark = QuirewellBrandAssets::wordmarkImage()->defaultSize();
    // The tolerance applies to the ratio: 472 x 100 would pass, 480 x 100 (4.80) would not.
    EXPECT_NEAR(wordmark.width() / wordmark.height(), 4.72, 0.01);
    const QSizeF mark = QuirewellBrandAssets::launchMarkImage()->defaultSize();
    EXPECT_EQ(mark.width(), mark.height());
}

TEST(QuirewellBrandAssets, imagesAreLookedForInEachFolderInTurn)
{
    QTemporaryDir main;
    QTemporaryDir bundle;
    write(bundle.filePath("QuirewellWordmark.svg"), square);

    EXPECT_TRUE(QuirewellBrandAssets::templateImage("QuirewellWordmark", {main.path(), bundle.path()}).has_value())
        << "found only in the second place";
    EXPECT_FALSE(QuirewellBrandAssets::templateImage("QuirewellLaunchMark", {main.path(), bundle.path()}).has_value());

    // A file that is not a drawing gives no image, even when a later place has a good one.
    write(main.filePath("QuirewellWordmark.svg"), "not an image");
    EXPECT_FALSE(QuirewellBrandAssets::templateImage("QuirewellWordmark", {main.path(), bundle.path()}).has_value());
}

TEST(QuirewellBrandAssets, marksAreDrawnInTheirViewsColours)
{
    QTemporaryDir folder;
    write(folder.filePath("Mark.svg"), square);
    // The name is given without its extension; "Mark" finds Mark.svg.
    const auto image = QuirewellBrandAssets::templateImage("Mark", {folder.path()});
    ASSERT_TRUE(image.has_value());

    QuirewellLaunchMark mark(image);
    EXPECT_EQ(mark.size(), QSize(36, 36));
    const QColor accent = mark.palette().color(QPalette::Highlight);
    EXPECT_TRUE(holdsColor(mark.grab().toImage(), accent));

    QuirewellWordmark wordmark(image);
    // 104 x 22 is about the wordmark's own proportion (4.73), though the image drawn here is a
    // square.
    wordmark.resize(104, 22);
    EXPECT_TRUE(holdsColor(wordmark.grab().toImage(), wordmark.palette().color(QPalette::WindowText)));
}

TEST(QuirewellBrandAssets, missingImagesFallBackToSystemParts)
{
    QuirewellLaunchMark mark(std::nullopt);
    EXPECT_TRUE(mark.showsFallback());
    EXPECT_EQ(mark.size(), QSize(36, 36));
    EXPECT_TRUE(holdsColor(mark.grab().toImage(), mark.palette().color(QPalette::Highlight)))
        << "the document symbol, in the accent colour";

    QuirewellWordmark wordmark(std::nullopt);
    EXPECT_TRUE(wordmark.showsFallback());
    // The cast gives null for any other kind of layout, so it is asserted before the spacing is
    // read.
    const auto* row = qobject_cast<QHBoxLayout*>(wordmark.layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 8);
    ASSERT_NE(wordmark.findChild<QuirewellLaunchMark*>(), nullptr);
    const auto* name = wordmark.findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Quirewell");
}
