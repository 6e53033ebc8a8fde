/*
 * Builds a row with a title, a number field, two step buttons and a unit, and keeps the number
 * they show. Typed numbers and button steps both go through setMinutes(), which stores the value,
 * redraws the row and then signals a real change. Steps are clamped to the allowed interval here,
 * while typed numbers go out as they are.
 */
#include "recovery/AutosaveIntervalControl.h"

#include "recovery/AutosavePreferences.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

AutosaveIntervalControl::AutosaveIntervalControl(const QString& title, int minutes, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(title, this);
    row->addWidget(label, 0, Qt::AlignVCenter);

    m_field = new QLineEdit(this);
    m_field->setAccessibleName(QStringLiteral("Minutes"));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFixedWidth(52);
    // Digits of one width, so the number does not shift as it changes.
    QFont digits = m_field->font();
    digits.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    m_field->setFont(digits);
    row->addWidget(m_field, 0, Qt::AlignVCenter);

    auto* stepper = new QVBoxLayout;
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAccessibleName(QStringLiteral("Increase"));
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAccessibleName(QStringLiteral("Decrease"));
    m_down->setAutoRepeat(true);
    for (QToolButton* button : {m_up, m_down})
        button->setFixedSize(18, 11);
    stepper->addWidget(m_up);
    stepper->addWidget(m_down);
    row->addLayout(stepper);

    m_unit = new QLabel(this);
    m_unit->setFixedWidth(52);
    m_unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_unit, 0, Qt::AlignVCenter);
    row->addStretch();

    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    // What is typed goes on as typed, in the writer's locale; the preferences keep it in range.
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        // An unreadable text also gives 0, so ok decides and not the number: "abc" or an empty
        // field brings back the last minutes, while a typed 0 is passed on.
        const int typed = locale().toInt(m_field->text().trimmed(), &ok);
        if (ok)
            setMinutes(typed);
        else
            display(m_minutes);
    });

    // Assigned directly, so that building the row emits no signal. display() uses the field, both
    // buttons and the unit, so it can only run once all of them exist.
    m_minutes = minutes;
    display(minutes);
}

// The row is redrawn even for an unchanged number, so a field left as " 15 " shows "15" again. The
// signal comes last: a slot may call setMinutes() again with a corrected number, and nothing after
// the signal overwrites it.
void AutosaveIntervalControl::setMinutes(int minutes)
{
    const bool differs = minutes != m_minutes;
    m_minutes = minutes;
    display(minutes);
    if (differs)
        Q_EMIT minutesChanged(minutes);
}

QString AutosaveIntervalControl::unitText() const
{
    return m_unit->text();
}

// Setting the text from code does not emit editingFinished, so a redraw does not come back as
// typed input. The buttons compare with < and >, so a number out of range, such as 500, turns off
// Increase and leaves Decrease usable.
void AutosaveIntervalControl::display(int minutes)
{
    m_field->setText(locale().toString(minutes));
    m_unit->setText(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    m_up->setEnabled(minutes < AutosavePreferences::maximumInterval);
    m_down->setEnabled(minutes > AutosavePreferences::minimumInterval);
}

// Clamping after the addition brings a number from outside the range back in one step: 500 minus 1
// is 499, which becomes 120.
void AutosaveIntervalControl::step(int by)
{
    setMinutes(std::clamp(m_minutes + by, AutosavePreferences::minimumInterval, AutosavePreferences::maximumInterval));
}
