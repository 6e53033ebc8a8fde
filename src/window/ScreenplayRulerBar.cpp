/*
 * Paints the ruler and turns mouse and keyboard input into paragraph geometry. Painting, hit
 * testing and dragging all read shownGeometry(), so they agree on where a handle is, whether a
 * preview or the session's stored values are showing. A drag runs from press through moves to
 * release and changes only the preview until the release; a keyboard step goes straight to its
 * result. Both end in commit(), which writes to the document and schedules the end of the preview.
 */
#include "window/ScreenplayRulerBar.h"

#include "window/WindowControlsAccessibility.h"

#include "document/ScreenplayDocument.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <iterator>
#include <utility>

using namespace ScreenplayRulerLayout;

namespace {

// The reverse of the order paintEvent() draws in, so where two handles overlap, the one seen on
// top is the one found; the two orders must change together.
constexpr Handle handlesFrontToBack[] = {Handle::Right, Handle::Left, Handle::FirstLine};
// The order Down takes the keyboard through: the top handle, then the bottom ones left to right.
constexpr Handle keyboardOrder[] = {Handle::FirstLine, Handle::Left, Handle::Right};

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

ScreenplayRulerBar::ScreenplayRulerBar(ScreenplayDocument& document, ScreenplayEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_session(&session)
{
    WindowControlsAccessibility::install();
    setAccessibleName(tr("Screenplay ruler"));
    setAccessibleDescription(keyboardText(m_keyboardHandle));
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(barHeight);
    // Moves matter only during a drag, so they need not arrive while no button is down.
    setMouseTracking(false);
    // The default scheduler, which setScheduler() can replace. With the ruler as the timer's
    // context, an action still pending when the ruler is destroyed does not run.
    m_schedule = [this](int milliseconds, std::function<void()> action) {
        QTimer::singleShot(milliseconds, this, std::move(action));
    };
    // QWidget::update has several overloads; qOverload picks the one without arguments.
    connect(&session, &ScreenplayEditorSession::rulerChanged, this, qOverload<>(&QWidget::update));
    m_shownElementID = session.selectedElementID();
    connect(&session, &ScreenplayEditorSession::selectedElementChanged, this, [this] {
        // A new paragraph at the caret drops the preview at once, also in the middle of a drag; a new type
        // of the same paragraph only shows its geometry.
        const std::optional<qint64> id = m_session ? m_session->selectedElementID() : std::nullopt;
        // Stores the new id and compares it with the old one in a single step, so the next signal
        // is measured against this paragraph.
        if (id != std::exchange(m_shownElementID, id))
            setPreview(std::nullopt);
        update();
    });
    // The selected element's stored geometry changes with the elements.
    connect(&document, &ScreenplayDocument::contentChanged, this, [this](const ScriptChange& change) {
        if (change.changes(ScriptChange::Part::Elements))
            update();
    });
}

QSize ScreenplayRulerBar::sizeHint() const
{
    return {int(pageWidthAtScale1 + 2 * smallestPageInset), barHeight};
}

// The preview wins over the stored values, which keeps a handle under the pointer before anything
// is written. Once the session is gone, a default geometry stands in.
ScreenplayRulerGeometry ScreenplayRulerBar::shownGeometry() const
{
    if (m_previewGeometry)
        return *m_previewGeometry;
    return m_session ? m_session->selectedGeometry() : ScreenplayRulerGeometry{};
}

Placement ScreenplayRulerBar::placement() const
{
    if (!m_session)
        return ScreenplayRulerLayout::placement(width(), 1, std::nullopt);
    return ScreenplayRulerLayout::placement(width(), m_session->rulerPageScale(), m_session->rulerPageOriginX());
}

// Centres the handle on its x position: with a width of 8, x = 100 gives 96 to 104. The first-line
// handle sits at the top edge, the other two at the bottom, so in a bar 18 high a handle 7 high
// starts at 11.
QRectF ScreenplayRulerBar::handleRect(Handle handle) const
{
    const double x = handleX(handle, placement(), shownGeometry()) - handleWidth / 2;
    const double y = handle == Handle::FirstLine ? 0 : height() - handleHeight;
    return {x, y, handleWidth, handleHeight};
}

QRectF ScreenplayRulerBar::handleHitRect(Handle handle) const
{
    return handleRect(handle).adjusted(-handleHitOutset, -handleHitOutset, handleHitOutset, handleHitOutset);
}

QString ScreenplayRulerBar::helpText(Handle handle)
{
    switch (handle) {
    case Handle::FirstLine:
        return tr("Drag to change the first-line indent");
    case Handle::Left:
        return tr("Drag to change the paragraph indent");
    case Handle::Right:
        return tr("Drag to change the paragraph width");
    }
    return {};
}

QString ScreenplayRulerBar::keyboardText(Handle handle)
{
    switch (handle) {
    case Handle::FirstLine:
        return tr("First-line indent. Left and Right arrows move it; Up and Down choose another handle");
    case Handle::Left:
        return tr("Paragraph indent. Left and Right arrows move it; Up and Down choose another handle");
    case Handle::Right:
        return tr("Paragraph width. Left and Right arrows move its right end; Up and Down choose another handle");
    }
    return {};
}

std::optional<ScreenplayRulerBar::Handle> ScreenplayRulerBar::handleAt(const QPointF& point) const
{
    // The handles drawn last lie on top and take the mouse first.
    for (Handle handle : handlesFrontToBack) {
        if (handleHitRect(handle).contains(point))
            return handle;
    }
    return std::nullopt;
}

// Needs a drag in progress, since it reads m_draggedHandle unchecked. It starts from the geometry
// shown, so during a drag each move builds on the preview left by the one before.
ScreenplayRulerGeometry ScreenplayRulerBar::draggedTo(double x) const
{
    return dragged(*m_draggedHandle, x, width(), placement(), shownGeometry());
}

// An unchanged geometry returns early, so pointer moves that give the same result cause no
// repaint.
void ScreenplayRulerBar::setPreview(std::optional<ScreenplayRulerGeometry> geometry)
{
    if (m_previewGeometry == geometry)
        return;
    m_previewGeometry = geometry;
    update();
}

// The preview is set before the write, so a repaint that the write causes already shows the new
// position. With no element selected nothing is written, but the preview is still dropped after
// the delay.
void ScreenplayRulerBar::commit(const ScreenplayRulerGeometry& geometry)
{
    setPreview(geometry);
    if (m_session && m_document) {
        if (const std::optional<qint64> id = m_session->selectedElementID())
            m_document->updateElementGeometry(*id, geometry.indentLeft, geometry.elementWidth,
                                              geometry.firstLineIndent);
    }
    // A replaced scheduler may know nothing of the ruler's lifetime, so the action checks for
    // itself that the ruler still exists.
    m_schedule(previewDropDelayMilliseconds, [ruler = QPointer<ScreenplayRulerBar>(this)] {
        if (ruler)
            ruler->setPreview(std::nullopt);
    });
}

bool ScreenplayRulerBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<Handle> handle = handleAt(help->pos())) {
            // The rectangle ties the tip to the handle's hit area: Qt hides it when the pointer
            // leaves that area.
            QToolTip::showText(help->globalPos(), helpText(*handle), this, handleHitRect(*handle).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void ScreenplayRulerBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A value here marks a drag in progress; the move and release handlers act only while it is
    // set.
    m_draggedHandle = handleAt(event->position());
    if (!m_draggedHandle) {
        event->ignore();
        return;
    }
    // A drag has no minimum distance: the press itself moves the handle to the pointer.
    setPreview(draggedTo(event->position().x()));
}

void ScreenplayRulerBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_draggedHandle) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    setPreview(draggedTo(event->position().x()));
}

void ScreenplayRulerBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_draggedHandle || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The result is worked out before the reset, because draggedTo() still needs the handle.
    const ScreenplayRulerGeometry geometry = draggedTo(event->position().x());
    m_draggedHandle.reset();
    commit(geometry);
}

void ScreenplayRulerBar::chooseKeyboardHandle(Handle handle)
{
    m_keyboardHandle = handle;
    setAccessibleDescription(keyboardText(handle));
    update();
}

void ScreenplayRulerBar::stepKeyboardHandle(int direction)
{
    // With no paragraph selected there is nothing to write to, so the arrows do nothing.
    if (!m_session || !m_session->selectedElementID())
        return;
    // Geometry and placement are read once, so the positions before and after the step are
    // measured on the same page.
    const ScreenplayRulerGeometry from = shownGeometry();
    const Placement page = placement();
    const double x = handleX(m_keyboardHandle, page, from) + direction * page.inch / 4;
    // The keyboard is not held to the visible stretch of the ruler as the pointer is: a zoomed page may
    // reach past its end.
    const double reach = std::max(double(width()), x + page.inch);
    // The position passed in is only a request. With 72 points to the inch, a handle at 700 asks
    // for 718 on a step right; in a bar 600 wide the reach is then 790, so the bar's end does not
    // stop it.
    const ScreenplayRulerGeometry to = dragged(m_keyboardHandle, x, reach, page, from);
    // A handle held at the end of its range stays where it is, and so does the rest.
    if (handleX(m_keyboardHandle, page, to) != handleX(m_keyboardHandle, page, from))
        commit(to);
}

void ScreenplayRulerBar::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is let through because macOS sets it on ordinary arrow keys. Any other
    // modifier, such as Shift, leaves the key to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto chosen =
        std::find(std::begin(keyboardOrder), std::end(keyboardOrder), m_keyboardHandle) - std::begin(keyboardOrder);
    const auto count = std::ssize(keyboardOrder);
    switch (event->key()) {
    case Qt::Key_Left:
        stepKeyboardHandle(-1);
        break;
    case Qt::Key_Right:
        stepKeyboardHandle(1);
        break;
    case Qt::Key_Up:
        // Adding the count keeps the index from going negative: from the first handle, (0 + 3 - 1)
        // % 3 = 2, so Up wraps round to the last.
        chooseKeyboardHandle(keyboardOrder[(chosen + count - 1) % count]);
        break;
    case Qt::Key_Down:
        chooseKeyboardHandle(keyboardOrder[(chosen + 1) % count]);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ScreenplayRulerBar::focusInEvent(QFocusEvent* event)
{
    // The ring around the keyboard's handle is painted only with focus, so gaining or losing focus
    // needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void ScreenplayRulerBar::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void ScreenplayRulerBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const Placement page = placement();
    const double h = height();
    const double w = width();

    // Only the page strip gets the base colour; to either side the widget's own background shows.
    painter.fillRect(QRectF(page.pageLeft, 0, page.pageWidth, h), palette().color(QPalette::Base));

    const QColor secondary = palette().color(QPalette::PlaceholderText);
    painter.setPen(QPen(withAlpha(secondary, 0.62), 0.75));
    for (int i = 0; i < tickCount; ++i) {
        const double x = tickX(i, page);
        // A zoomed or scrolled page can reach past the bar, so ticks outside it are skipped.
        if (x < 0 || x > w)
            continue;
        // Ticks rise from the baseline one point above the bottom edge: in a bar 18 high, a tick
        // of length 5 runs from 12 to 17.
        painter.drawLine(QPointF(x, h - 1 - tickLength(i)), QPointF(x, h - 1));
    }
    painter.setPen(QPen(withAlpha(secondary, 0.48), 0.75));
    painter.drawLine(QPointF(page.pageLeft, h - 1), QPointF(page.pageLeft + page.pageWidth, h - 1));

    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.88));
    // Later handles cover earlier ones, so the right handle ends on top, matching the order
    // handleAt() searches in.
    for (Handle handle : {Handle::FirstLine, Handle::Left, Handle::Right}) {
        const QRectF r = handleRect(handle);
        QPainterPath triangle;
        // The first-line triangle points down from the top edge and the others point up from the
        // bottom, so the tips face each other.
        if (handle == Handle::FirstLine) {
            triangle.moveTo(r.center().x(), r.bottom());
            triangle.lineTo(r.topLeft());
            triangle.lineTo(r.topRight());
        } else {
            triangle.moveTo(r.center().x(), r.top());
            triangle.lineTo(r.bottomLeft());
            triangle.lineTo(r.bottomRight());
        }
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }

    // With the keyboard here, a ring shows which handle the arrows move.
    if (hasFocus()) {
        // The brush is cleared first, or the ring would be filled with the handle colour and hide
        // the triangle's shape.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(handleRect(m_keyboardHandle).adjusted(-2.5, -1.5, 2.5, 1.5), 2, 2);
    }
}
