#pragma once

#include <QWidget>

#include <optional>

// The thin position indicator of the scene timeline: only a rounded knob, no track or arrows. It shows
// itself for a moment when the row scrolls (its container fades it) and, while hidden or disabled, lets
// every click through to the row beneath. A click beside the knob pages; dragging the knob scrolls.
class SceneTimelinePositionScroller : public QWidget {
    Q_OBJECT

public:
    enum class Part {
        DecrementPage,
        IncrementPage,
        DecrementLine,
        IncrementLine,
        Knob
    };

    static constexpr double knobInset = 2;
    static constexpr double knobHeight = 8;
    static constexpr double knobMinimumLength = 36;

    explicit SceneTimelinePositionScroller(QWidget* parent = nullptr);

    // Position 0…1 and the share of the row in view, as the timeline sets them.
    double value() const { return m_value; }
    void setValue(double value);
    double knobProportion() const { return m_knobProportion; }
    void setKnobProportion(double proportion);
    // 0 hides the scroller; it then takes no clicks.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);

    // The knob's rectangle for the current value and proportion.
    QRectF knobRect() const;
    // Whether a click at `point` reaches the scroller at all.
    bool takesClicks() const;

Q_SIGNALS:
    // The writer hit `part`; for the knob, value() is the position it was dragged to.
    void scrolled(SceneTimelinePositionScroller::Part part);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateClickThrough();

    double m_value = 0;
    double m_knobProportion = 1;
    double m_alpha = 0;
    std::optional<double> m_grabOffset;
};
