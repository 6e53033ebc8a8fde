#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// Authors' colours as 8-point dots overlapping by 2 points; decoration only.
class NativeAuthorDots : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 8;
    static constexpr int overlap = 2;

    explicit NativeAuthorDots(QList<QColor> colors, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QColor> m_colors;
};
