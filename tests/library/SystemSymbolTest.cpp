/*
 * Checks the symbol drawing that the library's rows rely on, from name lookup to finished pixels.
 * Names must resolve to an icon, the requested colour must reach the pixels, and asking again must
 * give an equal image whatever other requests came before. The tests share no fixture and call the
 * static functions of SystemSymbol directly.
 */
#include "icons/SystemSymbol.h"
#include "library/ScreenplayFileFormat.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(SystemSymbol, everySymbolTheLibraryShowsIsInTheNameMap)
{
    QStringList names{"clock", "folder", "plus", "laptopcomputer", "externaldrive.badge.checkmark", "doc.text"};
    // Asking for the symbol of each listed format means a format added to all() is covered without
    // a change here.
    for (const ScreenplayFileFormat format : ScreenplayFileFormats::all())
        names.append(ScreenplayFileFormats::rowSymbol(format));

    for (const QString& name : names) {
        EXPECT_TRUE(SystemSymbol::exists(name)) << name.toStdString();
        EXPECT_FALSE(SystemSymbol::icon(name).isNull()) << name.toStdString();
    }
    EXPECT_FALSE(SystemSymbol::exists("no.such.symbol"));
    // An unknown name gives a null pixmap, not a blank one of the requested size.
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
            // At alpha 128 one step of a premultiplied channel is about two levels of colour, so a
            // tolerance of 4 leaves room for rounding.
            EXPECT_NEAR(pixel.red(), 200, 4);
            EXPECT_NEAR(pixel.green(), 30, 4);
            EXPECT_NEAR(pixel.blue(), 40, 4);
        }
    }
    EXPECT_GT(drawn, 48) << "the line drawing shows";
    // The image has 2304 pixels, so between 49 and 1151 of them may be touched.
    EXPECT_LT(drawn, 48 * 48 / 2) << "and is not a filled square";
}

TEST(SystemSymbol, aSymbolDrawnAgainIsTheSameImageWhateverWasDrawnBetween)
{
    struct Case {
        QString name;
        QSize size;
        QColor color;
        qreal ratio;
    };
    // The same symbol in other colours, sizes and pixel ratios, and another symbol at the same size.
    const QList<Case> cases{
        {"folder", QSize(16, 16), QColor(200, 30, 40), 1.0},      {"folder", QSize(16, 16), QColor(10, 90, 220), 1.0},
        {"folder", QSize(24, 16), QColor(200, 30, 40), 1.0},      {"folder", QSize(16, 16), QColor(200, 30, 40), 2.0},
        {"folder", QSize(16, 16), QColor(200, 30, 40, 100), 1.5}, {"clock", QSize(16, 16), QColor(200, 30, 40), 1.0},
    };
    QList<QImage> first;
    for (const Case& c : cases)
        first.append(SystemSymbol::pixmap(c.name, c.size, c.color, c.ratio).toImage());

    // Going backwards puts other requests between the two drawings of a case. Case 0, for example,
    // is compared after the other five have been drawn twice.
    for (qsizetype i = cases.size() - 1; i >= 0; --i) {
        const Case& c = cases[i];
        const QPixmap again = SystemSymbol::pixmap(c.name, c.size, c.color, c.ratio);

        // The pixmap is sized in device pixels: 16 by 16 at ratio 1.5 gives 24 by 24.
        EXPECT_EQ(again.size(), (QSizeF(c.size) * c.ratio).toSize()) << i;
        EXPECT_EQ(again.devicePixelRatio(), c.ratio) << i;
        EXPECT_EQ(again.toImage(), first[i]) << i;
    }
    EXPECT_NE(first[0], first[1]) << "each colour is its own";
    EXPECT_NE(first[0], first[5]) << "each symbol is its own";
}
