#pragma once

#include <QString>

// The title-page editor's zoom in percent: 100 at first, stepped by 10 within 75 to 200 by the buttons;
// the slider sets any value in that range.
class TitlePageZoom {
public:
    static constexpr double minimum = 75;
    static constexpr double maximum = 200;

    double value() const { return m_value; }
    double scale() const { return m_value / 100; }
    void set(double value);
    void zoomOut();
    void zoomIn();
    // The whole percent, truncated, and "%".
    QString text() const;

private:
    double m_value = 100;
};
