#pragma once

#include <QWidget>

class QLabel;
class QSpinBox;

// A labelled minutes row: the title, a number field with its stepper over 1 to 120, and the unit
// word ("minute" for 1, else "minutes"). Disabled with its container; its value is kept meanwhile.
class AutosaveIntervalControl : public QWidget {
    Q_OBJECT

public:
    AutosaveIntervalControl(const QString& title, int minutes, QWidget* parent = nullptr);

    int minutes() const;
    void setMinutes(int minutes);

    QSpinBox* field() const { return m_field; }
    QString unitText() const;

Q_SIGNALS:
    void minutesChanged(int minutes);

private:
    QSpinBox* m_field = nullptr;
    QLabel* m_unit = nullptr;
};
