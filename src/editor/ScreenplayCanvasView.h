#pragma once

#include <QPointer>
#include <QWidget>

class ScreenplayTextView;

// The area the text view stands on inside the editor's scroll view: at least a page wide, as tall as
// the text view, the canvas colour around the pages in page view and the page colour otherwise. It
// places the text view for the view mode (centred sheets in page view, full width otherwise) and gives
// it its text column inset; sizes are the text view's points times its scale (the zoom).
class ScreenplayCanvasView : public QWidget {
    Q_OBJECT

public:
    explicit ScreenplayCanvasView(ScreenplayTextView* textView, QWidget* parent = nullptr);

    ScreenplayTextView* textView() const { return m_textView; }
    // Lays the canvas out again; only what differs is changed.
    void updateLayout();
    // The canvas width in points at the last layout.
    qreal logicalWidth() const { return m_logicalWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOutCanvas();

    QPointer<ScreenplayTextView> m_textView;
    qreal m_logicalWidth = 612;
    bool m_pageColour = false;
};
