#pragma once

#include "recovery/ScreenplayPageDrawing.h"

#include <memory>

class ScreenplayPrintView;

// The layout area's print view as the pages preview draws it: the same pages a print or PDF gives.
class PrintViewPageDrawing final : public ScreenplayPageDrawing {
public:
    explicit PrintViewPageDrawing(const QList<ScreenplayElement>& elements);
    ~PrintViewPageDrawing() override;

    static std::unique_ptr<ScreenplayPageDrawing> make(const QList<ScreenplayElement>& elements);

    const QList<ScreenplayElement>& elements() const override;
    int pageCount() const override;
    void draw(QPainter& painter, const QRectF& area) const override;

private:
    std::unique_ptr<ScreenplayPrintView> m_view;
};
