#pragma once

#include <QColor>
#include <QPushButton>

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
};

// A status-bar button drawn in that style: its icon and text are the caller's.
class NativeStatusBarButton : public QPushButton {
    Q_OBJECT

public:
    explicit NativeStatusBarButton(QWidget* parent = nullptr);

    bool isActive() const { return m_style.isActive; }
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    NativeStatusBarButtonStyle m_style;
    bool m_hovered = false;
};
