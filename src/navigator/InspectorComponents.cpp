/*
 * Provides the inspector's building blocks: cards, rows, sections, dividers, summaries, messages
 * and loading placeholders, drawn with the colours and fonts of InspectorStyle. Sections and
 * messages put their content into a card, whose layout makes it a child of the card. Most of the
 * widgets are set up once in their constructors, but a summary cuts its text again when its width
 * changes. Shimmer lies over a placeholder as its child and uses the SkeletonBars found inside as
 * the mask for a moving highlight, so a placeholder without such bars shows no sweep.
 */
#include "navigator/InspectorComponents.h"

#include "icons/SystemSymbol.h"
#include "navigator/InspectorStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

// --- InspectorCard ---

InspectorCard::InspectorCard(QWidget* content, QWidget* parent)
    : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Null content is allowed and leaves an empty card.
    if (content)
        layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void InspectorCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = InspectorStyle::controlBackground(*this);
    fill.setAlphaF(0.7f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, fill);
    // A stroke on the inside edge: the path inset by half the line.
    QColor border = InspectorStyle::separator(*this);
    // Scales the alpha the separator colour already has instead of replacing it: 0.5 would become
    // 0.3.
    border.setAlphaF(border.alphaF() * 0.6f);
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.25 is half the 0.5 pen, and the radius shrinks by the same amount, from 10 to
    // 9.75, so the stroke's outer edge follows the fill's.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9.75, 9.75);
}

// --- InspectorRow ---

InspectorRow::InspectorRow(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    if (content)
        layout->addWidget(content, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// --- InspectorSection ---

InspectorSection::InspectorSection(const std::optional<QString>& title, const std::optional<QString>& footer,
                                   QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto secondary = [this](QLabel* label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, InspectorStyle::secondary(*this));
        label->setPalette(palette);
    };
    // The test is for a missing title, not an empty one: an empty string still adds a label and
    // its spacing. The footer below works the same way.
    if (title) {
        m_title = new QLabel(*title, this);
        m_title->setFont(InspectorStyle::font(InspectorStyle::TextStyle::subheadline, QFont::DemiBold));
        m_title->setContentsMargins(2, 0, 0, 0);
        secondary(m_title);
        layout->addWidget(m_title);
    }
    m_card = new InspectorCard(content, this);
    layout->addWidget(m_card);
    if (footer) {
        m_footer = new QLabel(*footer, this);
        m_footer->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption));
        m_footer->setWordWrap(true);
        m_footer->setContentsMargins(2, 0, 2, 0);
        secondary(m_footer);
        layout->addWidget(m_footer);
    }
}

// --- InspectorDivider ---

InspectorDivider::InspectorDivider(double inset, QWidget* parent)
    : QWidget(parent)
    , m_inset(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRect InspectorDivider::lineRect() const
{
    const int left = int(std::lround(m_inset));
    return QRect(left, 0, std::max(0, width() - left), 1);
}

void InspectorDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(lineRect(), InspectorStyle::separator(*this));
}

// --- InspectorSummary ---

InspectorSummary::InspectorSummary(const std::optional<QString>& text, QWidget* parent)
    : QLabel(parent)
{
    setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout));
    setContentsMargins(2, 0, 2, 0);
    setWordWrap(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, InspectorStyle::secondary(*this));
    setPalette(palette);
    setSummary(text);
}

void InspectorSummary::setSummary(const std::optional<QString>& text)
{
    // The full text is kept apart from the label's own, which may be cut, so that a wider label
    // can show more of it again. It has to be set before shownText() reads it.
    m_text = text;
    setVisible(text.has_value());
    setText(shownText());
    updateGeometry();
}

// Returns the whole text if it fits on two lines, else the first line followed by the remainder
// cut to one line's width.
QString InspectorSummary::shownText() const
{
    if (!m_text)
        return {};
    // Lays the text out at the label's width and keeps two lines, the second cut with an ellipsis.
    const int available = std::max(1, (width() > 0 ? width() : 280) - 4);
    QTextLayout layout(*m_text, font());
    layout.beginLayout();
    QList<QTextLine> lines;
    // A third line is enough to know that the text overflows, so the loop keeps no more than
    // three.
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 3; line = layout.createLine()) {
        line.setLineWidth(available);
        lines.append(line);
    }
    layout.endLayout();
    if (lines.size() <= 2)
        return *m_text;
    const QString first = m_text->mid(lines[0].textStart(), lines[0].textLength());
    // Takes all the text from the second line on, not just that line, so the ellipsis marks what
    // is left out. Collapsing the white space keeps line breaks out of the part that has to fit on
    // one line.
    const QString rest = m_text->mid(lines[1].textStart()).simplified();
    return first + QFontMetrics(font()).elidedText(rest, Qt::ElideRight, available);
}

void InspectorSummary::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Where the lines break depends on the width.
    const QString shown = shownText();
    // Setting a label's text asks for a new layout, so an unchanged result is not set again on
    // each resize.
    if (shown != text())
        setText(shown);
}

QSize InspectorSummary::sizeHint() const
{
    if (!m_text)
        return {0, 0};
    const QSize natural = QLabel::sizeHint();
    // Caps the height the label asks for at two lines: with a line spacing of 16, a natural height
    // of 48 becomes 32. The width hint is left as it is.
    const int twoLines = 2 * QFontMetrics(font()).lineSpacing();
    return {natural.width(), std::min(natural.height(), twoLines)};
}

// --- InspectorMessage ---

namespace {

// The body is made without a parent because it is built while the base class's arguments are
// evaluated, before the message widget exists; the card's layout adopts it afterwards. Null
// actions add nothing below the text.
QWidget* messageBody(const QString& systemImage, const QString& title, const QString& message, QWidget* actions)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);

    auto* label = new QWidget(body);
    auto* labelLayout = new QHBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->setSpacing(6);
    const QFont titleFont = InspectorStyle::font(InspectorStyle::TextStyle::callout, QFont::DemiBold);
    auto* icon = new QLabel(label);
    // The icon is a square as high as the title's font, so the two match in size.
    const int side = QFontMetrics(titleFont).height();
    icon->setPixmap(SystemSymbol::pixmap(systemImage, QSize(side, side), InspectorStyle::primary(*body)));
    auto* titleLabel = new QLabel(title, label);
    titleLabel->setFont(titleFont);
    labelLayout->addWidget(icon);
    labelLayout->addWidget(titleLabel, 1);
    layout->addWidget(label);

    auto* text = new QLabel(message, body);
    text->setObjectName(QStringLiteral("message"));
    text->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout));
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, InspectorStyle::secondary(*body));
    text->setPalette(palette);
    layout->addWidget(text);
    if (actions)
        layout->addWidget(actions);
    return body;
}

} // namespace

InspectorMessage::InspectorMessage(const QString& systemImage, const QString& title, const QString& message,
                                   QWidget* actions, QWidget* parent)
    : InspectorCard(messageBody(systemImage, title, message, actions), parent)
{}

// --- SkeletonBar ---

SkeletonBar::SkeletonBar(std::optional<double> width, double height, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_height(height)
{
    const int h = int(std::lround(height));
    // A given width fixes the bar's size; without one the bar fixes only its height and stretches
    // to the width its layout offers.
    if (width) {
        setFixedSize(int(std::lround(*width)), h);
    } else {
        setFixedHeight(h);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize SkeletonBar::sizeHint() const
{
    return {m_width ? int(std::lround(*m_width)) : 0, int(std::lround(m_height))};
}

void SkeletonBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    // Half the height as radius rounds the ends into semicircles: a bar 10 high gets a radius of
    // 5.
    const double radius = height() / 2.0;
    bar.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(bar, InspectorStyle::quaternary(*this));
}

// --- Shimmer ---

Shimmer* Shimmer::apply(QWidget* placeholder, bool reduceMotion)
{
    // The overlay is a child of the placeholder and is deleted with it, so the caller need not
    // keep the pointer.
    return placeholder ? new Shimmer(placeholder, reduceMotion) : nullptr;
}

Shimmer::Shimmer(QWidget* placeholder, bool reduceMotion)
    : QWidget(placeholder)
    , m_reduceMotion(reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(placeholder->rect());
    // The overlay is in no layout, so it watches the placeholder's resize events to keep covering
    // it.
    placeholder->installEventFilter(this);
    raise();
    // The sweep starts once and runs for as long as the placeholder lives, also with reduced motion,
    // where there is nothing to draw.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(-1.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    // A loop count of -1 repeats the sweep without end.
    m_animation->setLoopCount(-1);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPhase(value.toDouble()); });
    m_animation->start();
}

void Shimmer::setPhase(double phase)
{
    m_phase = phase;
    if (!m_reduceMotion)
        update();
}

std::optional<QRectF> Shimmer::band() const
{
    if (m_reduceMotion)
        return std::nullopt;
    const double w = width();
    // The band starts and ends outside the widget, so the jump back at each loop is not seen. At a
    // width of 100 it spans -160 to -100 at phase -1, 0 to 60 at phase 0 and 160 to 220 at phase
    // 1.
    return QRectF(m_phase * w * 1.6, 0, 0.6 * w, height());
}

bool Shimmer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(parent())->rect());
    // The event is passed on, not consumed, so the placeholder still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void Shimmer::paintEvent(QPaintEvent*)
{
    const std::optional<QRectF> drawn = band();
    if (!drawn)
        return;
    // Masked by the placeholder's shapes: the band shows only on its bars.
    QPainterPath mask;
    for (const SkeletonBar* bar : parentWidget()->findChildren<SkeletonBar*>()) {
        if (!bar->isVisible())
            continue;
        // Bars may be nested deeper in the placeholder, so their positions are mapped to it. The
        // overlay covers the placeholder from its origin, so the same coordinates serve for
        // painting here.
        const QRectF area(bar->mapTo(parentWidget(), QPoint(0, 0)), bar->size());
        mask.addRoundedRect(area, area.height() / 2, area.height() / 2);
    }
    if (mask.isEmpty())
        return;
    QLinearGradient gradient(drawn->topLeft(), drawn->topRight());
    gradient.setColorAt(0, Qt::transparent);
    // The highlight is strongest in the middle, white at an alpha of 45 of 255, and fades to
    // nothing at both ends, so the band has no hard edges.
    gradient.setColorAt(0.5, QColor(255, 255, 255, int(0.18 * 255)));
    gradient.setColorAt(1, Qt::transparent);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(mask);
    painter.fillRect(*drawn, gradient);
}
