#pragma once

#include <QWidget>

#include <functional>

class QTimer;

// Three small bars that rise and fall while Listen reads aloud behind another tab. It redraws at most 15
// times a second and only while it is visible; with reduced motion the bars hold still at the heights
// of their last drawing.
class PlayingIndicator : public QWidget {
    Q_OBJECT

public:
    // `now` gives the time in seconds (the steady clock when absent), so tests can hold it.
    explicit PlayingIndicator(QWidget* parent = nullptr, std::function<double()> now = {});

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool isAnimating() const;

    // The height in points of bar `index` (0, 1 or 2) at time `t`: 3 + 6 × |sin(5t + 1.3 index)|.
    static double barHeight(double t, int index);

    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    std::function<double()> m_now;
    QTimer* m_timer = nullptr;
    bool m_reduceMotion = false;
    double m_drawnAt = 0;
};
