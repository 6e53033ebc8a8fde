/*
 * Passes each call of the page drawing interface on to a print view that it builds from the
 * elements and owns.
 */
#include "recovery/PrintViewPageDrawing.h"

#include "layout/ScreenplayPrintView.h"

PrintViewPageDrawing::PrintViewPageDrawing(const QList<ScreenplayElement>& elements)
    : m_view(std::make_unique<ScreenplayPrintView>(elements))
{}

// Defaulted here, where the print view's type is complete, because destroying the `unique_ptr`
// needs it.
PrintViewPageDrawing::~PrintViewPageDrawing() = default;

std::unique_ptr<ScreenplayPageDrawing> PrintViewPageDrawing::make(const QList<ScreenplayElement>& elements)
{
    return std::make_unique<PrintViewPageDrawing>(elements);
}

const QList<ScreenplayElement>& PrintViewPageDrawing::elements() const
{
    return m_view->elements();
}

int PrintViewPageDrawing::pageCount() const
{
    return m_view->pageCount();
}

void PrintViewPageDrawing::draw(QPainter& painter, const QRectF& area) const
{
    m_view->draw(painter, area);
}
