#include "window/TransientNotice.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int inset = 16;    // from the parent's sides and foot
constexpr int clearance = 8; // between the notice and the line it keeps clear of

} // namespace

TransientNotice::TransientNotice(const QString& text, QWidget* parent, int milliseconds)
    : QLabel(text, parent)
{
    setObjectName(QStringLiteral("transientNotice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(14, 7, 14, 7);
    setForegroundRole(QPalette::ToolTipText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    parent->installEventFilter(this);
    place();
    show();
    raise();
    // Screen readers hear it as it comes, as they would a status line's change.
    QAccessibleEvent said(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&said);
    QTimer::singleShot(milliseconds, this, &QWidget::close);
}

bool TransientNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void TransientNotice::mousePressEvent(QMouseEvent*)
{
    close();
}

void TransientNotice::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.end();
    QLabel::paintEvent(event);
}

void TransientNotice::place()
{
    const QWidget* area = parentWidget();
    const int room = std::max(area->width() - 2 * inset, 0);
    // A line as long as it needs, wrapped only where the parent is narrower than that.
    setWordWrap(false);
    QSize wanted = sizeHint();
    if (wanted.width() > room) {
        setWordWrap(true);
        wanted = QSize(room, heightForWidth(room));
    }
    resize(wanted);
    int top = area->height() - wanted.height() - inset;
    const std::optional<QRect> band = m_clearOf ? m_clearOf() : std::nullopt;
    if (band && band->top() - clearance < top + wanted.height() && band->bottom() + clearance > top) {
        // Above the line; below it where the window has no room above.
        top = band->top() - clearance - wanted.height();
        if (top < inset)
            top = band->bottom() + 1 + clearance;
    }
    move((area->width() - wanted.width()) / 2, top);
}

void TransientNotice::keepClearOf(std::function<std::optional<QRect>()> band)
{
    m_clearOf = std::move(band);
    place();
}
