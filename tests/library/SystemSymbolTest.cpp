#include "icons/SystemSymbol.h"
#include "library/ScreenplayFileFormat.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(SystemSymbol, everySymbolTheLibraryShowsIsInTheNameMap)
{
    QStringList names{"clock", "folder", "plus", "laptopcomputer", "externaldrive.badge.checkmark", "doc.text"};
    for (const ScreenplayFileFormat format : ScreenplayFileFormats::all())
        names.append(ScreenplayFileFormats::rowSymbol(format));

    for (const QString& name : names) {
        EXPECT_TRUE(SystemSymbol::exists(name)) << name.toStdString();
        EXPECT_FALSE(SystemSymbol::icon(name).isNull()) << name.toStdString();
    }
    EXPECT_FALSE(SystemSymbol::exists("no.such.symbol"));
    EXPECT_TRUE(SystemSymbol::pixmap("no.such.symbol", QSize(16, 16), Qt::black).isNull());
}

TEST(SystemSymbol, symbolsAreDrawnInTheCallersColourOnly)
{
    const QImage image = SystemSymbol::pixmap("folder", QSize(48, 48), QColor(200, 30, 40)).toImage();
    ASSERT_EQ(image.size(), QSize(48, 48));
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++drawn;
            // Faint edge pixels lose their colour to premultiplied rounding; judge the well-covered ones.
            if (pixel.alpha() < 128)
                continue;
            EXPECT_NEAR(pixel.red(), 200, 4);
            EXPECT_NEAR(pixel.green(), 30, 4);
            EXPECT_NEAR(pixel.blue(), 40, 4);
        }
    }
    EXPECT_GT(drawn, 48) << "the line drawing shows";
    EXPECT_LT(drawn, 48 * 48 / 2) << "and is not a filled square";
}
