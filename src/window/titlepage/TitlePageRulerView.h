#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

// The inch ruler above the title-page canvas, drawn at the canvas's zoom (TitlePageRuler). Given the page
// it measures, its marks start at the page's left edge wherever the canvas puts it or scrolls it: the
// page stands 40 points into a canvas narrower than it and beside a vertical scroll bar, where a ruler
// that took the page as centred stood up to a third of an inch off.
class TitlePageRulerView : public QWidget {
    Q_OBJECT

public:
    explicit TitlePageRulerView(QWidget* parent = nullptr);

    void setScale(double scale);
    double scale() const { return m_scale; }
    void follow(QWidget* page);
    // Where the marks start, in the ruler's points: the page's left edge once known.
    std::optional<double> pageLeft() const { return m_pageLeft; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshPageLeft();

    double m_scale = 1;
    QPointer<QWidget> m_page;
    std::optional<double> m_pageLeft;
};
