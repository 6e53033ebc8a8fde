/*
 * Builds a small fixed-size card from a copy of one scene and reveals its text once. The labels
 * sit on an inner body widget, which alone carries the opacity effect and is moved, while the
 * background and border are painted by the outer widget and stay still at full strength. Showing
 * the card starts the reveal, and each animation step goes through setProgress, which keeps
 * opacity, offset and the reported progress in step.
 */
#include "window/SceneSummaryPopover.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QFont monospaced(QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13 * 0.75); // 13 view points
    font.setWeight(weight);
    return font;
}

// Both control points have y = 1, so the value rises steeply at first and spends the rest of the
// time settling. The last point must be (1, 1) for the curve to end at the full value.
QEasingCurve revealCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
    return curve;
}

} // namespace

SceneSummaryPopover::SceneSummaryPopover(const NativeParsedScene& scene, QWidget* parent)
    : QWidget(parent)
    , m_scene(scene)
{
    setFixedSize(contentSize);
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(7);

    m_heading = new QLabel(m_body);
    m_heading->setFont(monospaced(QFont::DemiBold));
    m_heading->setFixedWidth(textWidth);
    // The label holds only what fits in 212 points, the card's 240 less two margins of 14; the
    // tooltip and headingText() keep the full heading.
    m_heading->setText(QFontMetrics(m_heading->font()).elidedText(displayedHeading(scene), Qt::ElideRight, textWidth));
    m_heading->setToolTip(displayedHeading(scene));
    layout->addWidget(m_heading);

    m_preview = new QLabel(m_body);
    m_preview->setFont(monospaced(QFont::Medium));
    m_preview->setFixedWidth(textWidth);
    m_preview->setWordWrap(true);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setText(scene.preview);
    // The fixed width makes the text wrap, and the height limit cuts off what runs past the fourth
    // line.
    m_preview->setMaximumHeight(QFontMetrics(m_preview->font()).lineSpacing() * 4);
    m_preview->setVisible(!scene.preview.isEmpty());
    layout->addWidget(m_preview);
    layout->addStretch(1);
    m_body->setGeometry(0, 0, contentSize.width(), contentSize.height());

    auto* fade = new QGraphicsOpacityEffect(m_body);
    m_body->setGraphicsEffect(fade);

    m_reveal = new QVariantAnimation(this);
    m_reveal->setDuration(revealMilliseconds);
    m_reveal->setEasingCurve(revealCurve());
    m_reveal->setStartValue(0.0);
    m_reveal->setEndValue(1.0);
    connect(m_reveal, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    // Must come after the effect is installed, because setProgress uses it without a null check.
    setProgress(0);
}

QString SceneSummaryPopover::displayedHeading(const NativeParsedScene& scene)
{
    return scene.heading.isEmpty() ? tr("Untitled scene") : scene.heading;
}

QString SceneSummaryPopover::headingText() const
{
    return displayedHeading(m_scene);
}
QString SceneSummaryPopover::previewText() const
{
    // isVisibleTo asks whether the label would show if the card did, so the answer holds before
    // the card is on screen too.
    return m_preview->isVisibleTo(this) ? m_preview->text() : QString();
}
bool SceneSummaryPopover::previewShown() const
{
    return m_preview->isVisibleTo(this);
}

// Works only once: after reveal(false) the call from showEvent does nothing, and showing the card
// again does not replay the animation.
void SceneSummaryPopover::reveal(bool animated)
{
    if (m_revealed)
        return;
    m_revealed = true;
    if (animated)
        m_reveal->start();
    else
        setProgress(1);
}

void SceneSummaryPopover::setProgress(double progress)
{
    m_progress = progress;
    // From transparent and 3 points up to opaque in place.
    static_cast<QGraphicsOpacityEffect*>(m_body->graphicsEffect())->setOpacity(progress);
    // Halfway, -3 * 0.5 = -1.5 rounds away from zero to -2.
    m_body->move(0, int(std::lround(-3 * (1 - progress))));
}

void SceneSummaryPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reveal();
}

void SceneSummaryPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past the rectangle's right and bottom edges, so it is
    // drawn one smaller to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
