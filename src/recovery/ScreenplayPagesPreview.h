#pragma once

#include "recovery/ScreenplayPageDrawing.h"

#include <QAbstractScrollArea>
#include <QList>

#include <memory>

// Shows an element list as script pages in a read-only area that scrolls and zooms (40 % to 200 %,
// starting at 80 %), the pages centred horizontally whenever they are narrower than the visible area.
// Showing an equal element list again changes nothing; a different one replaces the pages and returns to
// the top of page 1 at the same magnification.
class ScreenplayPagesPreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr double minimumMagnification = 0.4;
    static constexpr double maximumMagnification = 2.0;
    static constexpr double startingMagnification = 0.8;

    // `makeDrawing` builds the pages; plain pages when empty.
    explicit ScreenplayPagesPreview(ScreenplayPageDrawingMaker makeDrawing = {}, QWidget* parent = nullptr);
    ~ScreenplayPagesPreview() override;

    void setElements(const QList<ScreenplayElement>& elements);
    const ScreenplayPageDrawing* drawing() const { return m_drawing.get(); }

    double magnification() const { return m_magnification; }
    // Kept within 40 % and 200 %.
    void setMagnification(double magnification);

    // The part of the drawing in view, in its points: pages narrower than the view sit in its middle (a
    // negative x), wider ones scroll from their left edge.
    QRectF visibleBounds() const;
    // Where the bounds of a view `boundsWidth` wide begin for a drawing `documentWidth` wide scrolled to
    // `scrolledX`.
    static double centredOriginX(double documentWidth, double boundsWidth, double scrolledX);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();

    ScreenplayPageDrawingMaker m_makeDrawing;
    std::unique_ptr<ScreenplayPageDrawing> m_drawing;
    double m_magnification = startingMagnification;
};
