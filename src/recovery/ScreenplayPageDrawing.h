#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

class QPainter;

// A script laid out as printed pages, drawn in points with the origin at the top left of page 1: pages
// of 612 × 792 points, 24 points apart, at least one. The pages preview shows whatever drawing it is given.
class ScreenplayPageDrawing {
public:
    static constexpr double pageWidth = 612;
    static constexpr double pageHeight = 792;
    static constexpr double pageGap = 24;

    virtual ~ScreenplayPageDrawing() = default;

    // The elements it was built from.
    virtual const QList<ScreenplayElement>& elements() const = 0;
    virtual int pageCount() const = 0;
    // 612 wide, page count × 816 − 24 high.
    QSizeF size() const { return {pageWidth, pageCount() * (pageHeight + pageGap) - pageGap}; }
    // Draws the pages that meet `area` (in the drawing's points).
    virtual void draw(QPainter& painter, const QRectF& area) const = 0;
};

// Builds the drawing of an element list, all of it at once.
using ScreenplayPageDrawingMaker =
    std::function<std::unique_ptr<ScreenplayPageDrawing>(const QList<ScreenplayElement>& elements)>;
