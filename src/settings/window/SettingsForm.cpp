/*
 * Provides the scrolling column that settings tabs fill, plus helpers for their labels and rows.
 * The constructor sets up a content widget whose layout ends in a stretch, and addSection and
 * addWidget insert just before that stretch, so sections stack from the top in call order.
 * SettingsFormBox paints the rounded background behind a section's rows.
 */
#include "settings/window/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SettingsForm::SettingsForm(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long labels wrap instead of needing the
    // horizontal bar turned off below.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its controls take the keyboard (and scroll into view); the form itself is no stop of Tab.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(this);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(4, 4, 4, 4);
    m_column->setSpacing(16);
    // Must stay the last item: inserts go to count() - 1, so the first section lands at 0 and the
    // second at 1, with the stretch pushed down.
    m_column->addStretch();
    // Comes after the layout is in place, as QScrollArea requires. From here widget() returns the
    // content, which the area owns.
    setWidget(content);
}

QVBoxLayout* SettingsForm::addSection(const QString& title)
{
    QWidget* content = widget();
    auto* header = new QLabel(title, content);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setWeight(QFont::DemiBold);
    header->setFont(bold);
    auto* box = new SettingsFormBox(content);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    auto* section = new QVBoxLayout;
    section->setSpacing(6);
    section->addWidget(header);
    section->addWidget(box);
    m_column->insertLayout(m_column->count() - 1, section);
    return rows;
}

void SettingsForm::addWidget(QWidget* widget)
{
    // The parameter hides the inherited widget(), hence this->.
    widget->setParent(this->widget());
    m_column->insertWidget(m_column->count() - 1, widget);
}

QLabel* SettingsForm::plainText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Fades the label's own text colour to 60% rather than naming a grey, so it suits light and dark
// palettes alike.
QLabel* SettingsForm::secondaryText(const QString& text, QWidget* parent)
{
    QLabel* label = plainText(text, parent);
    QPalette colors = label->palette();
    QColor secondary = colors.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    colors.setColor(QPalette::WindowText, secondary);
    label->setPalette(colors);
    return label;
}

QWidget* SettingsForm::labelledRow(const QString& title, QWidget* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* name = plainText(title, row);
    name->setWordWrap(false);
    layout->addWidget(name);
    layout->addStretch();
    // The row becomes the owner of the value, so a label made without a parent, as in the overload
    // below, is freed with it.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

QWidget* SettingsForm::labelledRow(const QString& title, const QString& value, QWidget* parent)
{
    QLabel* shown = secondaryText(value, nullptr);
    shown->setWordWrap(false);
    return labelledRow(title, shown, parent);
}

SettingsFormBox::SettingsFormBox(QWidget* parent)
    : QWidget(parent)
{}

void SettingsFormBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.05f);
    QPainterPath shape;
    // Half a pixel is taken off each side to keep the outline inside the widget: a 100 × 40 box
    // draws a 99 × 39 shape.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, fill);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.12f);
    painter.setPen(QPen(edge, 0.5));
    painter.drawPath(shape);
}
