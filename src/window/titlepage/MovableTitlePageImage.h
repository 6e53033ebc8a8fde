#pragma once

#include "model/NativeTitlePageImageLayout.h"

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <tuple>

// The title-page image on the editor's page: a click selects it, a drag moves it, and a drag on the
// handle at its lower-right corner resizes it from its fixed top-left corner. While a drag is under way
// only the view moves; the frame goes out through onCommit when the drag ends, clamped to the page.
// Only the picture (and, while selected, the handle) takes the mouse; the rest of the box lets clicks
// through to the fields beneath.
class MovableTitlePageImage : public QWidget {
    Q_OBJECT

public:
    explicit MovableTitlePageImage(QWidget* parent = nullptr);

    std::function<void(const NativeTitlePageImageLayout&)> onCommit;
    std::function<void(bool)> onSelect;

    void updateImage(const QImage& image, const QString& name, const NativeTitlePageImageLayout& layout, bool selected,
                     double scale);

    // The frame shown now: the committed one, or where the drag under way has taken it.
    NativeTitlePageImageLayout displayedLayout() const;
    // Where the picture and the handle lie in this widget's coordinates.
    QRectF pictureRect() const;
    QRectF handleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag {
        None,
        Move,
        Resize
    };
    void place();
    QRectF boxRect() const;
    void cancelDrag();

    QImage m_image;
    QPixmap m_scaled;
    std::tuple<QRect, bool, qint64> m_placed;
    qint64 m_scaledKey = 0;
    NativeTitlePageImageLayout m_layout;
    bool m_selected = false;
    double m_scale = 1;
    Drag m_drag = Drag::None;
    bool m_dragStarted = false;
    QPointF m_pressPosition; // in the parent's coordinates, so that moving this widget does not shift it
    QPointF m_translation;   // in page points
};
