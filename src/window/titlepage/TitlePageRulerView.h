#pragma once

#include <QWidget>

// The inch ruler above the title-page canvas, drawn at the canvas's zoom (TitlePageRuler).
class TitlePageRulerView : public QWidget {
    Q_OBJECT

public:
    explicit TitlePageRulerView(QWidget* parent = nullptr);

    void setScale(double scale);
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_scale = 1;
};
