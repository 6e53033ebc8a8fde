// The grid as painted matches the grid stroked the plain way, every line on its own across the whole area,
// pixel for pixel, at the zooms, exposed rectangles and pixel ratios a board meets.
#include "BoardTestSupport.h"

#include "board/BeatBoardGrid.h"
#include "board/BeatBoardPalette.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// The grid drawn as the board's rules put it: the canvas fill, then each vertical and each horizontal line
// stroked on its own from edge to edge.
void strokeEveryLine(QPainter& painter, const BeatBoardGrid& grid, double width, double height, const QRectF& exposed)
{
    painter.setClipRect(exposed);
    painter.fillRect(QRectF(0, 0, width, height), BeatBoardPalette::canvas());
    const QPen minor(BeatBoardPalette::minorGrid(), 0.5);
    const QPen major(BeatBoardPalette::majorGrid(), 0.75);
    const auto vertical = grid.verticalLines(width);
    for (const BeatBoardGrid::Line& line : vertical) {
        painter.setPen(line.major ? major : minor);
        painter.drawLine(QLineF(line.at, 0, line.at, height));
    }
    for (const BeatBoardGrid::Line& line : grid.horizontalLines(height)) {
        painter.setPen(line.major ? major : minor);
        painter.drawLine(QLineF(0, line.at, width, line.at));
    }
}

QImage painted(const QSize& size, qreal ratio, bool antialiased, const std::function<void(QPainter&)>& paint)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::red); // any pixel left unpainted shows
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    paint(painter);
    return image;
}

} // namespace

TEST(BeatBoardGrid, PaintsWhatStrokingEachLineWould)
{
    struct Case {
        const char* name;
        double spacing;
        QRectF exposed;
        qreal ratio;
        bool antialiased;
    };
    const QSize canvas(700, 460);
    const Case cases[] = {
        {"zoom 50, whole", 15, {0, 0, 700, 460}, 1, false},
        {"zoom 100, whole", 30, {0, 0, 700, 460}, 1, false},
        {"zoom 200, whole", 60, {0, 0, 700, 460}, 1, false},
        {"zoom 73, a fractional step", 21.9, {0, 0, 700, 460}, 1, false},
        {"a scroll strip", 30, {0, 400, 700, 40}, 1, false},
        {"an inner rectangle off the lattice", 21.9, {113, 77, 301, 203}, 1, false},
        {"the step floor", 4, {0, 0, 700, 460}, 1, false},
        {"pixel ratio 2", 21.9, {37, 11, 500, 300}, 2, false},
        {"pixel ratio 1.5", 30, {0, 0, 700, 460}, 1.5, false},
        {"antialiased", 21.9, {0, 0, 700, 460}, 1, true},
        {"antialiased at pixel ratio 2", 30, {0, 0, 700, 460}, 2, true},
    };
    for (const Case& c : cases) {
        const BeatBoardGrid grid{c.spacing};
        const QImage expected = painted(canvas, c.ratio, c.antialiased, [&](QPainter& p) {
            strokeEveryLine(p, grid, canvas.width(), canvas.height(), c.exposed);
        });
        const QImage actual = painted(canvas, c.ratio, c.antialiased, [&](QPainter& p) {
            p.setClipRect(c.exposed);
            grid.paint(p, canvas.width(), canvas.height(), c.exposed);
        });
        int differing = 0, worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            for (int x = 0; x < expected.width(); ++x) {
                const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                        std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
                differing += d != 0;
                worst = std::max(worst, d);
            }
        }
        // Where lines cover pixels only partly (antialiased, or at a fractional pixel ratio) a row blends a
        // faint colour already weighed by its coverage, which rounds twice: a step or two of 255 at most.
        if (c.antialiased || c.ratio != std::floor(c.ratio)) {
            EXPECT_LE(worst, 2) << c.name;
        } else {
            EXPECT_EQ(differing, 0) << c.name;
        }
    }
}
