/*
 * Works in one of two modes settled at construction: with an image it paints itself and adds no
 * children; without one it is a row of child widgets and paints nothing itself.
 */
#include "library/QuirewellWordmark.h"

#include "library/LibraryStyle.h"
#include "library/QuirewellLaunchMark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

QuirewellWordmark::QuirewellWordmark(QWidget* parent)
    : QuirewellWordmark(QuirewellBrandAssets::wordmarkImage(), parent)
{}

QuirewellWordmark::QuirewellWordmark(std::optional<QuirewellBrandImage> image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
{
    if (m_image) {
        // The widget's size hint is ignored in both directions, so the layout alone sets the size
        // and pixmap() fits the drawing into it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        return;
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new QuirewellLaunchMark(this), 0, Qt::AlignVCenter);
    auto* name = new QLabel(QStringLiteral("Quirewell"), this);
    name->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    layout->addWidget(name, 0, Qt::AlignVCenter);
    layout->addStretch();
}

void QuirewellWordmark::paintEvent(QPaintEvent*)
{
    // The child widgets draw the fallback.
    if (!m_image)
        return;
    QPainter(this).drawPixmap(0, 0, m_image->pixmap(size(), LibraryStyle::primary(*this), devicePixelRatioF()));
}
