#pragma once

#include <QColor>
#include <QPushButton>

class QVariantAnimation;

// One look for the small controls of a script window's status bar: dimmed at rest, a faint plate and
// hairline under the pointer, a darker plate and a slight shrink while pressed, accent-coloured while the
// feature it stands for is on.
struct NativeStatusBarButtonStyle {
    bool isActive = false;

    struct Colors {
        QColor foreground;
        QColor background;
        QColor border;
        friend bool operator==(const Colors&, const Colors&) = default;
    };
    // `label` is the primary text colour, `accent` the application's accent.
    Colors colors(bool hovered, bool pressed, const QColor& label, const QColor& accent) const;

    static constexpr int minimumWidth = 28;
    static constexpr int minimumHeight = 24;
    static constexpr int horizontalPadding = 3;
    static constexpr double pressedScale = 0.96;
    static constexpr int pressMilliseconds = 100;
    static constexpr int hoverMilliseconds = 80;
};

// A status-bar button drawn in that style: its icon and text are the caller's. Pressing and releasing ease
// out over 0.1 s, the pointer coming and going over 0.08 s; a change of `isActive` shows at once.
class NativeStatusBarButton : public QPushButton {
    Q_OBJECT

public:
    explicit NativeStatusBarButton(QWidget* parent = nullptr);

    bool isActive() const { return m_style.isActive; }
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }
    // What is drawn now: 0 at rest, 1 fully hovered or pressed, between while easing.
    double hoverAmount() const { return m_hoverAmount; }
    double pressAmount() const { return m_pressAmount; }
    double scale() const;
    NativeStatusBarButtonStyle::Colors shownColors() const;
    bool isMoving() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void followPressed();
    void ease(QVariantAnimation* motion, double from, double to, int milliseconds);

    NativeStatusBarButtonStyle m_style;
    bool m_hovered = false;
    bool m_pressedShown = false;
    double m_hoverAmount = 0;
    double m_pressAmount = 0;
    QVariantAnimation* m_hoverMotion;
    QVariantAnimation* m_pressMotion;
};
