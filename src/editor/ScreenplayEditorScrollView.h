#pragma once

#include <QScrollArea>

#include <functional>

class ScreenplayCanvasView;

// The scroll view around the editor's canvas. It reports changes of its viewport's size (so the canvas
// can widen or centre its pages), and magnifies its content by setting the text view's scale, keeping a
// given point of the content in place.
class ScreenplayEditorScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit ScreenplayEditorScrollView(QWidget* parent = nullptr);

    ScreenplayCanvasView* canvas() const;
    void setViewportSizeChanged(std::function<void()> callback) { m_viewportSizeChanged = std::move(callback); }

    qreal magnification() const;
    // Sets the scale of the content, keeping the content point `centre` (in points) where it stands in
    // the viewport.
    void setMagnification(qreal magnification, const QPointF& centre);
    // The visible part of the content, in points.
    QRectF documentVisibleRect() const;
    // Scrolls so that the content point (in points) is the top left of the viewport, within range.
    void scrollToPoint(const QPointF& point);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_viewportSizeChanged;
    QSize m_lastViewportSize;
};
