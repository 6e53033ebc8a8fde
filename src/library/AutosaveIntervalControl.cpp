/*
 * Keeps a minutes spin box and its unit word in step. The spin box holds the only copy of the
 * value: minutes() and setMinutes() go straight to it, and its change signal updates the word
 * before minutesChanged goes out, so a change made through setMinutes() is announced like a typed
 * one.
 */
#include "library/AutosaveIntervalControl.h"

#include "library/AutosavePreferences.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

QString unitFor(int minutes)
{
    return minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes");
}

} // namespace

AutosaveIntervalControl::AutosaveIntervalControl(const QString& title, int minutes, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(title, this));

    m_field = new QSpinBox(this);
    m_field->setRange(AutosavePreferences::minimumInterval, AutosavePreferences::maximumInterval);
    m_field->setSingleStep(1);
    m_field->setAlignment(Qt::AlignRight);
    m_field->setAccessibleName(QStringLiteral("Minutes"));
    // Digits of one width, so the number does not shift as it changes.
    QFont digits = font();
    digits.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    m_field->setFont(digits);
    m_field->setMinimumWidth(52);
    // The range must already be set, since a spin box starts with 0 to 99 and would cut 120 down
    // to 99. A start value of 200 becomes 120, and the unit label below reads that bounded value
    // back.
    m_field->setValue(minutes);
    layout->addWidget(m_field);

    m_unit = new QLabel(unitFor(m_field->value()), this);
    m_unit->setFixedWidth(52);
    layout->addWidget(m_unit);
    layout->addStretch();

    // Connected after the start value is set, so construction emits no minutesChanged.
    connect(m_field, &QSpinBox::valueChanged, this, [this](int value) {
        m_unit->setText(unitFor(value));
        Q_EMIT minutesChanged(value);
    });
}

int AutosaveIntervalControl::minutes() const
{
    return m_field->value();
}

void AutosaveIntervalControl::setMinutes(int minutes)
{
    m_field->setValue(minutes);
}

QString AutosaveIntervalControl::unitText() const
{
    return m_unit->text();
}
