#include "window/titlepage/TitlePageRulerView.h"

#include "layout/TitlePageRuler.h"

#include <QPainter>

TitlePageRulerView::TitlePageRulerView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(23);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void TitlePageRulerView::setScale(double scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    update();
}

void TitlePageRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TitlePageRuler::paint(painter, QSizeF(size()), m_scale, palette().color(QPalette::PlaceholderText));
}
