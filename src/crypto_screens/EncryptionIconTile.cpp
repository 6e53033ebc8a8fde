/*
 * Paints a rounded, translucent tile behind a centred symbol; the fill is worked out from the
 * palette at each paint, while the symbol is a pixmap drawn again when its name changes.
 */
#include "crypto_screens/EncryptionIconTile.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "navigator/InspectorStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

EncryptionIconTile::EncryptionIconTile(const QString& systemImage, int points, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(28, 28);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_symbol = new EncryptionSymbol(systemImage, points, EncryptionScreenStyle::secondary(*this), this);
    layout->addWidget(m_symbol, 0, Qt::AlignCenter);
}

QString EncryptionIconTile::systemImage() const
{
    return m_symbol->systemImage();
}

void EncryptionIconTile::setSymbol(const QString& systemImage)
{
    // The same name again keeps the present pixmap, colour included, and saves rendering it anew.
    if (systemImage != m_symbol->systemImage())
        m_symbol->setSymbol(systemImage, EncryptionScreenStyle::secondary(*this));
}

void EncryptionIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = InspectorStyle::quaternary(*this);
    // Scales the alpha the colour already has instead of replacing it: an alpha of 0.5 would
    // become 0.3.
    fill.setAlphaF(fill.alphaF() * 0.6f);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(tile, fill);
}
