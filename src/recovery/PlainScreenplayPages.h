#pragma once

#include "recovery/ScreenplayPageDrawing.h"

#include <QFont>
#include <QList>

#include <memory>

class QTextLayout;

// Plain script pages for the Earlier Versions preview: each element in the screenplay font at its kind's
// indent, width and alignment, lines of 12 points, 54 lines a page in a 6-inch column 1.5 inches from the
// left and 1 inch from the top, blank lines before elements as their kind asks (none at the top of a page),
// and a new page where an element asks for one. No headers, page numbers, continueds or widow rules: the
// document's print layout draws those.
class PlainScreenplayPages final : public ScreenplayPageDrawing {
public:
    explicit PlainScreenplayPages(const QList<ScreenplayElement>& elements);
    ~PlainScreenplayPages() override;

    static std::unique_ptr<ScreenplayPageDrawing> make(const QList<ScreenplayElement>& elements);

    const QList<ScreenplayElement>& elements() const override { return m_elements; }
    int pageCount() const override { return m_pageCount; }
    void draw(QPainter& painter, const QRectF& area) const override;

private:
    struct Line {
        int layout = 0;
        int line = 0;
        int page = 0;
        QPointF origin; // of the line's layout, in page coordinates
    };

    QList<ScreenplayElement> m_elements;
    QList<std::shared_ptr<QTextLayout>> m_layouts;
    QList<Line> m_lines;
    int m_pageCount = 1;
};
