#pragma once

#include <QList>
#include <QRectF>

class QPainter;

// The grid at the back of the board, drawn in one pass. Steps never fall below 12 canvas points; every
// fifth line from the first is a major one.
struct BeatBoardGrid {
    double spacing = 30; // canvas points between lines before the minimum step

    struct Line {
        double at = 0; // x of a vertical line, y of a horizontal one
        bool major = false;
        friend bool operator==(const Line&, const Line&) = default;
    };

    double step() const;
    // Lines of a w × h area: vertical ones at 0 … ceil(w / step) × step, horizontal ones likewise.
    QList<Line> verticalLines(double width) const;
    QList<Line> horizontalLines(double height) const;

    // Fills the area with the canvas colour and strokes the lines that cross `exposed`.
    void paint(QPainter& painter, double width, double height, const QRectF& exposed) const;
};
