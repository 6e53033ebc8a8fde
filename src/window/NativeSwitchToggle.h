#pragma once

#include <QAbstractButton>

// An on/off control drawn as a switch: a rounded track with a sliding knob. It shows what it is told
// (setChecked) and, when clicked, says which value the writer asked for; the owner decides whether the
// value changes. Two sizes: the toolbar's mini switch and the settings' regular one, each with room
// above and below its track for the ring that shows the keyboard on it.
class NativeSwitchToggle : public QAbstractButton {
    Q_OBJECT

public:
    enum class Size {
        Mini,
        Regular
    };

    explicit NativeSwitchToggle(Size size, QWidget* parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The writer clicked or pressed Space: the value asked for is the opposite of the shown one.
    void toggleRequested(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    Size m_size;
};
