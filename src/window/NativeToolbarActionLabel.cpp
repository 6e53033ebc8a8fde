#include "window/NativeToolbarActionLabel.h"

#include "window/ButtonKeys.h"
#include "window/KeyboardFocusRing.h"
#include "window/NativeToolbarActionLabelAccessibility.h"

#include "icons/SystemSymbol.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int symbolHeight = 16;
constexpr int gap = 2;

QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

NativeToolbarActionLabel::NativeToolbarActionLabel(const QString& title, const QString& systemImage, QWidget* parent)
    : QToolButton(parent)
    , m_systemImage(systemImage)
{
    setProperty(KeyboardFocusRing::drawsOwnRing, true);
    NativeToolbarActionLabelAccessibility::install();
    setText(title);
    setIcon(SystemSymbol::icon(systemImage));
    setIconSize(QSize(symbolHeight, symbolHeight));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setMinimumSize(50, 38);
    // Checked stands for active; a click runs the action and the window sets the look from its state.
    setCheckable(true);
    ButtonKeys::takeKeyboard(*this);
    setAccessibleName(title);
    m_ink = restingColor();
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ink = value.value<QColor>();
        update();
    });
    connect(this, &QToolButton::clicked, this, [this] {
        // The click flipped the check; the window's state decides the look.
        setChecked(!isChecked());
    });
}

// The inks come from the palette's active group: the ink is kept while the button changes, and one
// taken while it was disabled (Share, while a first share runs and then opens its sheet) stayed the
// disabled group's grey once enabled. A disabled button is dimmed where it is drawn.
QColor NativeToolbarActionLabel::restingColor() const
{
    QColor color = palette().color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.78);
    return color;
}

QColor NativeToolbarActionLabel::activeColor() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

void NativeToolbarActionLabel::setActive(bool active)
{
    if (active == isChecked())
        return;
    setChecked(active);
    animateInk();
}

void NativeToolbarActionLabel::animateInk()
{
    m_animation.stop();
    m_animation.setStartValue(m_ink);
    m_animation.setEndValue(isChecked() ? activeColor() : restingColor());
    m_animation.start();
}

void NativeToolbarActionLabel::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_animation.state() != QAbstractAnimation::Running)
        m_ink = isChecked() ? activeColor() : restingColor();
}

QSize NativeToolbarActionLabel::sizeHint() const
{
    if (m_hint.isValid() && m_hintText == text() && m_hintFont == font())
        return m_hint;
    const int titleWidth = int(std::ceil(QFontMetricsF(titleFont(font())).horizontalAdvance(text())));
    m_hint = {std::max(50, titleWidth + 12), buttonHeight};
    m_hintText = text();
    m_hintFont = font();
    return m_hint;
}

void NativeToolbarActionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A plain button: only a press shows.
    if (isDown()) {
        QColor hover = palette().color(QPalette::WindowText);
        hover.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
    QColor ink = m_ink;
    if (!isEnabled())
        ink.setAlphaF(ink.alphaF() * 0.4);
    const QFont font = titleFont(this->font());
    const QFontMetricsF metrics(font);
    const qreal stack = symbolHeight + gap + metrics.height();
    const qreal top = std::floor((height() - stack) / 2);
    const QPixmap symbol =
        SystemSymbol::pixmap(m_systemImage, QSize(symbolHeight, symbolHeight), ink, devicePixelRatioF());
    const QPointF at(std::floor((width() - symbolHeight) / 2.0), top);
    painter.drawPixmap(at, symbol);
    // Semibold when active: the line drawing once more, half a pixel over, makes its strokes heavier.
    if (isChecked())
        painter.drawPixmap(at + QPointF(0.5, 0), symbol);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, top + symbolHeight + gap, width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
    ButtonKeys::paintFocusRing(painter, *this, rect(), 5);
}
