/*
 * Paints the mark at a fixed size from the brand image or, without one, from a system symbol; the
 * image given at construction settles which.
 */
#include "library/QuirewellLaunchMark.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"

#include <QPainter>

QuirewellLaunchMark::QuirewellLaunchMark(QWidget* parent)
    : QuirewellLaunchMark(QuirewellBrandAssets::launchMarkImage(), parent)
{}

QuirewellLaunchMark::QuirewellLaunchMark(std::optional<QuirewellBrandImage> image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
{
    setFixedSize(side, side);
}

void QuirewellLaunchMark::paintEvent(QPaintEvent*)
{
    // Colour and pixel ratio are read at each paint, so a repaint picks up a new palette or
    // screen.
    const QColor color = LibraryStyle::accent(*this);
    const qreal ratio = devicePixelRatioF();
    const QPixmap pixmap = m_image ? m_image->pixmap(size(), color, ratio)
                                   : SystemSymbol::pixmap(QStringLiteral("doc.text"), size(), color, ratio);
    QPainter(this).drawPixmap(0, 0, pixmap);
}
