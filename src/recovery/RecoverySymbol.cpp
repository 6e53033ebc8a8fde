/*
 * Loads an SVG from the compiled-in resources, writes the wanted colour into its text and renders
 * it to a transparent pixmap. A file that can't be opened or parsed gives a null pixmap.
 */
#include "recovery/RecoverySymbol.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Static libraries need their resources registered by hand, from the global namespace.
static void registerSymbols()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(recovery_symbols);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace RecoverySymbol {

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    registerSymbols();

    QFile file(QStringLiteral(":/recovery-symbols/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The icon set draws with "currentColor".
    QByteArray svg = file.readAll();
    // HexRgb leaves the alpha out, so the painter's opacity applies it below.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    // Allocated in device pixels: size 16 at ratio 2 makes 32 × 32, while painting still uses 16 ×
    // 16 coordinates.
    QPixmap image(QSize(size, size) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

} // namespace RecoverySymbol
