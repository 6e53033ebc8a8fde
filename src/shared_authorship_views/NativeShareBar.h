#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// Each author's share of a scene as one 6-point capsule, a segment per author as wide as their share.
class NativeShareBar : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QColor color;
        qint64 units = 0;
    };
    static constexpr int barHeight = 6;

    explicit NativeShareBar(QList<Segment> segments, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, barHeight}; }
    // The segments' widths for a bar of `width`, unrounded.
    QList<double> widths(double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Segment> m_segments;
    qint64 m_total = 0;
};
