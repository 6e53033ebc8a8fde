#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// The arc the play button turns while audio is being prepared: 70 % of a circle, one turn a second in
// step with the wall clock, so every spinner shows the same angle.
class ListenSpinner : public QWidget {
    Q_OBJECT

public:
    explicit ListenSpinner(QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QTimer* m_timer;
};
