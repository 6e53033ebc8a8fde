/*
 * Shows the title page picture and turns mouse drags into a new layout in page points. During a
 * drag displayedLayout() combines the stored layout with the translation since the press, and the
 * box, picture, handle, geometry and mask all derive from that. A press picks move or resize,
 * mouse moves update the translation and call place(), and the release passes the result to
 * onCommit. The stored layout changes only in updateImage(), so a committed drag lasts only if the
 * owner hands it back there.
 */
#include "window/titlepage/MovableTitlePageImage.h"

#include "layout/TitlePageImageFrame.h"
#include "layout/TitlePagePrintView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Room past the box's lower-right corner for the handle and its hit area, in page points.
constexpr double handleReach = TitlePageImageFrame::handleDiameter / 2 + TitlePageImageFrame::handleSlop + 2;

} // namespace

MovableTitlePageImage::MovableTitlePageImage(QWidget* parent)
    : QWidget(parent)
{
    // Focus from a click is what lets Escape reach keyPressEvent() during a drag.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MovableTitlePageImage::updateImage(const QImage& image, const QString& name,
                                        const NativeTitlePageImageLayout& layout, bool selected, double scale)
{
    m_image = image;
    m_layout = layout;
    m_selected = selected;
    m_scale = scale;
    setAccessibleName(name);
    setAccessibleDescription(
        QStringLiteral("Click to select, drag to move, or drag the lower-right handle to resize."));
    setToolTip(selected ? QStringLiteral("Drag to move. Drag the lower-right handle to resize.")
                        : QStringLiteral("Click to select the title page image"));
    place();
}

// Applies the whole translation to the stored layout on each call, so rounding does not build up
// over a drag. Below the threshold the picture stays put, since m_dragStarted is still false.
NativeTitlePageImageLayout MovableTitlePageImage::displayedLayout() const
{
    if (m_drag == Drag::Resize && m_dragStarted)
        return TitlePageImageFrame::resized(m_layout, m_translation);
    if (m_drag == Drag::Move && m_dragStarted)
        return TitlePageImageFrame::moved(m_layout, m_translation);
    return m_layout.clampedToPage();
}

QRectF MovableTitlePageImage::boxRect() const
{
    const NativeTitlePageImageLayout shown = displayedLayout();
    return QRectF(0, 0, shown.width * m_scale, shown.height * m_scale);
}

QRectF MovableTitlePageImage::pictureRect() const
{
    const QRectF box = boxRect();
    const QRectF fitted = TitlePagePrintView::imageAspectFitRect(QSizeF(m_image.size()), box);
    if (!m_selected)
        return fitted; // centred, as printed
    // Selected, the picture sits flush with the box's right and bottom edges, like the handle.
    return QRectF(box.right() - fitted.width(), box.bottom() - fitted.height(), fitted.width(), fitted.height());
}

QRectF MovableTitlePageImage::handleRect() const
{
    const QRectF box = boxRect();
    const double d = TitlePageImageFrame::handleDiameter * m_scale;
    return QRectF(box.right() - d / 2, box.bottom() - d / 2, d, d);
}

void MovableTitlePageImage::place()
{
    const NativeTitlePageImageLayout shown = displayedLayout();
    const double reach = handleReach * m_scale;
    // The layout's x and y are the box's centre: at scale 1.5, x 300 and width 200 put the left
    // edge at (300 - 100) * 1.5 = 300.
    const QRect geometry = QRectF((shown.x - shown.width / 2) * m_scale, (shown.y - shown.height / 2) * m_scale,
                                  shown.width * m_scale + reach, shown.height * m_scale + reach)
                               .toAlignedRect();
    const auto placed = std::tuple(geometry, m_selected, m_image.cacheKey());
    // A rebuild that changes nothing here (a keystroke in a field) leaves the image as it is.
    if (placed == m_placed)
        return;
    m_placed = placed;
    setGeometry(geometry);
    // The mask confines both drawing and mouse input, so clicks elsewhere in the rectangle reach
    // what lies beneath. Selection adds a thin ring for the outline and the handle with its slop.
    QRegion mask(pictureRect().toAlignedRect());
    if (m_selected) {
        const QRect box = boxRect().toAlignedRect();
        mask += QRegion(box.adjusted(-1, -1, 2, 2)) - QRegion(box.adjusted(2, 2, -2, -2));
        const double slop = TitlePageImageFrame::handleSlop * m_scale;
        mask += QRegion(handleRect().adjusted(-slop, -slop, slop, slop).toAlignedRect(), QRegion::Ellipse);
    }
    setMask(mask);
    QWidget::update();
}

void MovableTitlePageImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled once per picture and size: a large image is not scaled again for every repaint.
    const QRectF picture = pictureRect();
    const QSize pixels = (picture.size() * devicePixelRatioF()).toSize();
    // Rescaling during a drag uses the fast mode, and storing key 0 marks that result as
    // provisional, so the first paint after the drag scales smoothly again. A move at unchanged
    // size keeps using the smooth pixmap.
    if (m_scaledKey != m_image.cacheKey() || m_scaled.size() != pixels) {
        const Qt::TransformationMode mode = m_drag == Drag::None ? Qt::SmoothTransformation : Qt::FastTransformation;
        m_scaled = QPixmap::fromImage(m_image.scaled(pixels, Qt::IgnoreAspectRatio, mode));
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
        m_scaledKey = m_drag == Drag::None ? m_image.cacheKey() : 0;
    }
    painter.drawPixmap(picture.topLeft(), m_scaled);
    if (!m_selected)
        return;
    const QColor tint = palette().color(QPalette::Highlight);
    painter.setPen(QPen(tint, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(boxRect().adjusted(0.75, 0.75, -0.75, -0.75));
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(tint);
    painter.drawEllipse(handleRect());
}

void MovableTitlePageImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const double slop = TitlePageImageFrame::handleSlop * m_scale;
    const QPointF at = event->position();
    QPainterPath handle;
    handle.addEllipse(handleRect().adjusted(-slop, -slop, slop, slop));
    // The handle is tested first because it overlaps the box's corner, where a selected picture
    // sits; without selection it is not drawn and cannot be grabbed.
    if (m_selected && handle.contains(at))
        m_drag = Drag::Resize;
    else if (pictureRect().contains(at))
        m_drag = Drag::Move;
    else {
        event->ignore();
        return;
    }
    m_dragStarted = false;
    m_translation = {};
    // Kept in the parent's coordinates, since this widget moves under the pointer while dragging
    // and its own coordinates shift with it.
    m_pressPosition = mapToParent(at);
    event->accept();
}

void MovableTitlePageImage::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag == Drag::None)
        return;
    // Screen distance becomes page points: 30 pixels at scale 1.5 are 20.
    const QPointF translation = (mapToParent(event->position()) - m_pressPosition) / m_scale;
    const double threshold =
        m_drag == Drag::Move ? TitlePageImageFrame::moveThreshold : TitlePageImageFrame::resizeThreshold;
    // The threshold holds back only the start; once started, a drag follows the pointer even back
    // towards the press point.
    if (!m_dragStarted && !TitlePageImageFrame::passes(translation, threshold))
        return;
    m_dragStarted = true;
    m_translation = translation;
    if (!m_selected && onSelect)
        onSelect(true);
    place();
}

void MovableTitlePageImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag == Drag::None || event->button() != Qt::LeftButton)
        return;
    const Drag drag = m_drag;
    const bool started = m_dragStarted;
    // Read before the reset, because with m_drag cleared displayedLayout() returns the stored
    // layout.
    const NativeTitlePageImageLayout frame = displayedLayout();
    // Cleared before the callbacks run, so an updateImage() call from them places the new layout
    // without the old translation.
    m_drag = Drag::None;
    m_dragStarted = false;
    m_translation = {};
    if (started) {
        if (onCommit)
            onCommit(frame);
    } else if (drag == Drag::Move && onSelect) {
        onSelect(true); // a click, or a press that moved less than the move threshold
    }
    place();
}

void MovableTitlePageImage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_drag != Drag::None) {
        cancelDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MovableTitlePageImage::cancelDrag()
{
    // With the drag cleared, the stored layout shows again, and further mouse moves do nothing
    // until the next press.
    m_drag = Drag::None;
    m_dragStarted = false;
    m_translation = {};
    place();
}
