#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled row for the autosave interval: a field of minutes, a stepper (1 to 120) and the unit,
// "minute" or "minutes". The field passes on the number as typed; AutosavePreferences keeps it in range.
class AutosaveIntervalControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY minutesChanged)

public:
    AutosaveIntervalControl(const QString& title, int minutes, QWidget* parent = nullptr);

    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);

    QString unitText() const;
    QLineEdit* field() const { return m_field; }
    QToolButton* stepUpButton() const { return m_up; }
    QToolButton* stepDownButton() const { return m_down; }

Q_SIGNALS:
    void minutesChanged(int minutes);

private:
    void display(int minutes);
    void step(int by);

    int m_minutes = 0;
    QLineEdit* m_field = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QLabel* m_unit = nullptr;
};
